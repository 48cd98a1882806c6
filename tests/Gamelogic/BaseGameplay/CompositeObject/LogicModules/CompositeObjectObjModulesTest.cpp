/*
 * Builds composite objects from a single crawl, moving or multi-material argument block and checks
 * the wrapper module that results, together with the object module inside it. A helper writes the
 * block, makes the object and, when asked, flushes posted messages; after a frame the wrapper must
 * report its inner module as the current one of layer 0. Crawl registration is checked both for an
 * object built active and for one switched off before its logic is attached.
 */
#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectObjModules.h"

#include <deque>

#include <gtest/gtest.h>

#include "../CompositeObjectFixture.h"
#include "Engine/GameObj/GOAutoDeactivationMgr.h"

namespace CompositeObjectObjModulesTest_cpp {

namespace {

constexpr float kStep = 0.1f;

class CompositeObjectObjModulesTest : public CompositeObjectFixture {
protected:
    // A block of the given type with a few argument words.
    GOGameObj* MakeWith(uint32_t block, bool flush)
    {
        // The three words follow the 12-byte record header, so the tests read 0x1111 back at
        // offset 12 and 0x2222 at offset 16.
        romwriter::ArgsRecordWriter w(block);
        w.U32(0x1111).U32(0x2222).U32(0x3333);
        mBlockLists.push_back({w.Build()});
        GOGameObj* object = Make(mBlockLists.back());
        // Without the flush the posted initialisation stays pending, which lets a test look at the
        // state between PostInit and that message.
        if (flush)
            FlushAll();
        return object;
    }

    template <class T>
    static T* Module(GOGameObj* object)
    {
        // The cast is unchecked, so T has to be the wrapper class that the object's first block
        // creates.
        return static_cast<T*>(Modules(object).mapModules[0]);
    }

    // A crawl object built while its game object is switched off.
    GOGameObj* MakeInactiveCrawl()
    {
        romwriter::ArgsRecordWriter w(Gameplay::kCrawlBlock);
        w.U32(CrawlObjModule::kKindMarked);
        mBlockLists.push_back({w.Build()});
        GOGameObj* object = Object("CompositeObject");
        object->nameCrc = 0xFFFFFFFF;
        // The flags are cleared ahead of the life-cycle calls below; an object still active at
        // that point would register its crawl surface.
        object->flags &= ~GOGameObj::kFlagsFullyActive;
        Attach(object, mBlockLists.back());
        mArgBytes.push_back(std::make_unique<std::vector<uint8_t>>(CompositeArgs(Args())));
        // The parameter block is filled before Constructor, Init and PostInit run. The flush after
        // them delivers what they posted, so a missing registration comes from the inactive flags
        // and not from a message still waiting.
        gpParamBlockMgrPtr->Create(reinterpret_cast<const BaseArgs*>(mArgBytes.back()->data()),
                                   Instance(object)->mpParamBlock);
        Instance(object)->Constructor();
        Instance(object)->Init();
        Instance(object)->PostInit();
        FlushAll();
        return object;
    }

    static const CrawlObjModule& Crawl(GOGameObj* object)
    {
        return Module<CompositeObjectCrawl>(object)->GetObjModule();
    }

    // A deque leaves its elements in place on push_back, so references to earlier block lists stay
    // valid while a test builds more objects.
    std::deque<std::vector<std::vector<uint8_t>>> mBlockLists;
};

TEST_F(CompositeObjectObjModulesTest, EachWrapperRunsItsObjectModuleInItsLayer)
{
    GOGameObj* crawl = MakeWith(Gameplay::kCrawlBlock, true);
    GOGameObj* moving = MakeWith(Gameplay::kMovingBlock, true);
    GOGameObj* multi = MakeWith(Gameplay::kMultiMaterialBlock, true);
    for (GOGameObj* object : {crawl, moving, multi})
        Frame(object, kStep);

    auto* crawlModule = Module<CompositeObjectCrawl>(crawl);
    EXPECT_EQ(crawlModule->GetObjModule().GetOwner(), crawlModule);
    EXPECT_EQ(crawlModule->GetCurrentModule(0), &crawlModule->GetObjModule());
    // Fatal on failure, because the next lines read through the pointer.
    ASSERT_NE(crawlModule->GetObjModule().GetArgs(), nullptr);
    EXPECT_EQ(crawlModule->GetObjModule().GetArgs()->muiTypeId, Gameplay::kCrawlBlock);
    EXPECT_EQ(crawlModule->GetObjModule().GetArgs()->ReadField<uint32_t>(12, 0), 0x1111u);

    // A moving block with arguments still builds the module with its
    // defaults: nothing measured before the first physics frame.
    auto* movingModule = Module<CompositeObjectMovingObject>(moving);
    EXPECT_EQ(movingModule->GetObjModule().GetVelocity(), BUVector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(movingModule->GetObjModule().GetOwner(), movingModule);
    EXPECT_EQ(movingModule->GetCurrentModule(0), &movingModule->GetObjModule());

    auto* multiModule = Module<CompositeObjectMultiMaterial>(multi);
    EXPECT_EQ(multiModule->GetCurrentModule(0), &multiModule->GetObjModule());
    ASSERT_NE(multiModule->GetObjModule().GetArgs(), nullptr);
    EXPECT_EQ(multiModule->GetObjModule().GetArgs()->muiTypeId, Gameplay::kMultiMaterialBlock);
    EXPECT_EQ(multiModule->GetObjModule().GetArgs()->ReadField<uint32_t>(16, 0), 0x2222u);
}

TEST_F(CompositeObjectObjModulesTest, MultiMaterialModuleKeepsItsRecordAndRunsAfterThePostedInitialisation)
{
    GOGameObj* multi = MakeWith(Gameplay::kMultiMaterialBlock, false);
    auto* module = Module<CompositeObjectMultiMaterial>(multi);
    // The composite's PostInit ran; its posted initialisation has not.
    ASSERT_NE(module->GetObjModule().GetArgs(), nullptr);
    EXPECT_EQ(module->GetObjModule().GetArgs()->muiTypeId, Gameplay::kMultiMaterialBlock);
    // The record is already set here while the layer is still empty; the module enters it only
    // after the flush and a frame.
    EXPECT_EQ(module->GetCurrentModule(0), nullptr);
    FlushAll();
    Frame(multi, kStep);
    EXPECT_EQ(module->GetCurrentModule(0), &module->GetObjModule());
}

// Built active, the crawl surface registers itself through its posted
// message; built inactive, it waits for the auto-activation manager. The
// activation notices switch it; twice the same does nothing.
TEST_F(CompositeObjectObjModulesTest, CrawlSurfaceFollowsActivation)
{
    GOGameObj* active = MakeWith(Gameplay::kCrawlBlock, true);
    EXPECT_TRUE(Crawl(active).IsRegistered());

    GOGameObj* crawl = MakeInactiveCrawl();
    EXPECT_FALSE(Crawl(crawl).IsRegistered());
    struct Step {
        uint32_t id;
        uint8_t payload;
        bool registered;
    };
    // Both messages can switch the surface on. The second and fourth steps ask for the state
    // already reached, and the last one shows that registering works again after a switch-off.
    const Step steps[] = {{GOAutoDeactivationMgr::kMsgAutoDeactivation, 1, true},
                          {CrawlObjModule::kMsgRegisterCrawl, 1, true},
                          {GOAutoDeactivationMgr::kMsgAutoDeactivation, 0, false},
                          {GOAutoDeactivationMgr::kMsgAutoDeactivation, 0, false},
                          {CrawlObjModule::kMsgRegisterCrawl, 1, true}};
    for (const Step& step : steps) {
        // The table is const, so the message gets a pointer to a local copy of the payload.
        uint8_t payload = step.payload;
        Send(crawl, step.id, &payload);
        EXPECT_EQ(Crawl(crawl).IsRegistered(), step.registered) << step.id << " " << int(step.payload);
    }
}

} // namespace

} // namespace CompositeObjectObjModulesTest_cpp
