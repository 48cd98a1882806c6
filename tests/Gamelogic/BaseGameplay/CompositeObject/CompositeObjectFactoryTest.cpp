// The factory slots, the gameplay table and how a composite object's blocks
// become modules: which blocks, in which order and layers, with which saved
// bytes and pathfinding block.
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObjectFactory.h"

#include <gtest/gtest.h>

#include "BaseUtils/BUCRC.h"
#include "CompositeObjectFixture.h"

namespace CompositeObjectFactoryTest_cpp {

namespace {

// Fills the create column of a row. It reports a size of 0, and the slot test that uses it never
// builds an object.
uint32_t NullCreate(uint8_t*, const BaseArgs*)
{
    return 0;
}

// Both factories have the same rows, so only their addresses tell them apart: a slot must remember
// which factory holds it. The test needs both slots to be empty when it starts.
TEST(CompositeObjectFactorySlotsTest, FirstRegistrationWinsAndOnlyTheHolderEmptiesASlot)
{
    const CompositeObjectModuleInfo rows[] = {{1, &NullCreate, 0, 0}};
    const CompositeObjectFactory first(rows, 1);
    const CompositeObjectFactory second(rows, 1);
    using F = CompositeObjectFactory;
    const auto hero = COMPOSITEOBJECTFACTORY_HERO;

    F::RegisterFactory(hero, nullptr);
    EXPECT_EQ(F::GetFactory(hero), nullptr);
    // COUNT is one past the last slot, so registering there must be ignored and reading there must
    // give null.
    F::RegisterFactory(COMPOSITEOBJECTFACTORY_COUNT, &first);
    EXPECT_EQ(F::GetFactory(COMPOSITEOBJECTFACTORY_COUNT), nullptr);
    F::RegisterFactory(hero, &first);
    F::RegisterFactory(hero, &second);
    EXPECT_EQ(F::GetFactory(hero), &first);
    // The second factory never got the slot, so its unregistration must leave the first in place.
    // Otherwise a refused factory would evict the holder when it goes away.
    F::UnregisterFactory(hero, &second);
    EXPECT_EQ(F::GetFactory(hero), &first);
    // Names the holder of the hero slot but a different slot, so nothing may change.
    F::UnregisterFactory(COMPOSITEOBJECTFACTORY_GAMEPLAY, &first);
    EXPECT_EQ(F::GetFactory(hero), &first);
    F::UnregisterFactory(hero, &first);
    EXPECT_EQ(F::GetFactory(hero), nullptr);
    EXPECT_EQ(F::GetFactory(COMPOSITEOBJECTFACTORY_GAMEPLAY), nullptr);
}

TEST(BaseGameplayCompositeObjectFactoryTest, RowsAreTheCrcsOfTheirBlockNamesWithTheirSavedBytes)
{
    // The checksum needs its table. It is built only if nothing in the process has done so yet.
    if (gpuiCrc32_table == nullptr)
        BUCrcInitTable();
    // The cases stand in the factory's row order, because the loop compares them by index. The
    // array is sized by the row count, so a new row needs its case at the same position.
    struct Case {
        const char* name;
        uint32_t id;
        uint16_t saved;
        uint16_t flags;
    } const cases[Gameplay::kRowCount] = {
        {"COMPOSITEOBJECTFOLLOWSPLINE", Gameplay::kFollowSplineBlock, 0, 0},
        {"COMPOSITEOBJECTDESTRUCTIBLE", Gameplay::kDestructibleBlock, 4, 0},
        {"COMPOSITEOBJECTFADE", Gameplay::kFadeBlock, 0, 0},
        {"COMPOSITEOBJECTREACTOR", Gameplay::kReactorBlock, 0, 0},
        {"COMPOSITEOBJECTARRIVEONTARGET", Gameplay::kArriveOnTargetBlock, 0, 0},
        {"COMPOSITEOBJECTWSHOTTARGET", Gameplay::kWShotTargetBlock, 0, 0},
        {"COMPOSITEOBJECTANIMATED", Gameplay::kAnimatedBlock, 0, 0},
        {"COMPOSITEOBJECTFOLLOWPOS", Gameplay::kFollowPosBlock, 0, 0},
        {"COMPOSITEOBJECTHUMANPATROL", Gameplay::kHumanPatrolBlock, 12, 1},
        {"COMPOSITEOBJECTHUMANBACKPACK", Gameplay::kHumanBackpackBlock, 4, 0},
        {"COMPOSITEOBJECTINTERACTIVE", Gameplay::kInteractiveBlock, 4, 0},
        {"COMPOSITEOBJECTVORANDOM", Gameplay::kVORandomBlock, 0, 0},
        {"COMPOSITEOBJECTNPCMODEL", Gameplay::kNPCModelBlock, 0, 0},
        {"COMPOSITEOBJECTVISION", Gameplay::kVisionBlock, 0, 0},
        {"COMPOSITEOBJECTHITTABLE", Gameplay::kHittableBlock, 0, 0},
        {"COMPOSITEOBJECTMOVING", Gameplay::kMovingBlock, 0, 0},
        {"COMPOSITEOBJECTCRAWL", Gameplay::kCrawlBlock, 0, 0},
        {"COMPOSITEOBJECTTHROWTARGET", Gameplay::kThrowTargetBlock, 0, 0},
        {"COMPOSITEOBJECTHUNTERSEWERS", Gameplay::kHunterSewersBlock, 0, 0},
        {"COMPOSITEOBJECTMULTIMATERIAL", Gameplay::kMultiMaterialBlock, 0, 0},
    };
    const Gameplay factory;
    ASSERT_EQ(factory.GetRowCount(), Gameplay::kRowCount);
    for (uint32_t i = 0; i < Gameplay::kRowCount; ++i) {
        SCOPED_TRACE(cases[i].name);
        const CompositeObjectModuleInfo& row = factory.GetRow(i);
        // Checks the constant against its name first, then the row against the constant, so a
        // failure tells a wrong id from a row in the wrong place.
        EXPECT_EQ(cases[i].id, BUCRCGenerate(cases[i].name));
        EXPECT_EQ(row.muiBlockTypeId, cases[i].id);
        EXPECT_EQ(row.muiSavedBytes, cases[i].saved);
        EXPECT_EQ(row.muiFlags, cases[i].flags);
    }
}

TEST(BaseGameplayCompositeObjectFactoryTest, TakesSlotZeroForItsLifeOnlyWhenFree)
{
    using F = CompositeObjectFactory;
    const auto slot = COMPOSITEOBJECTFACTORY_GAMEPLAY;
    auto first = std::make_unique<Gameplay>();
    EXPECT_EQ(F::GetFactory(slot), first.get());
    {
        // The slot is taken, so this factory gets none. Its destruction at the end of the block
        // must not empty the slot of the first.
        const Gameplay second;
        EXPECT_EQ(F::GetFactory(slot), first.get());
    }
    EXPECT_EQ(F::GetFactory(slot), first.get());
    first.reset();
    EXPECT_EQ(F::GetFactory(slot), nullptr);
}

class CompositeObjectFactoryTest : public CompositeObjectFixture {
protected:
    void SetUp() override
    {
        // The base set-up copies the gameplay rows into mTestRows, so the gameplay factory is no
        // longer needed once this returns.
        CompositeObjectFixture::SetUp();
        // Framework tests: the test modules of slot 1 stand in for every
        // block, whichever gameplay modules are built.
        mGameplay.reset();
    }

    static std::vector<uint8_t> Physics() { return PhysicsBlock(PhysicsFields{}); }
    static std::vector<uint8_t> Block(uint32_t id) { return ModuleBlock(id); }

    // Blocks asked about by the factory: every create call, sizing or not.
    static std::vector<uint32_t>& Asked()
    {
        // A static list, because the create functions are plain function pointers and carry no
        // object of their own.
        static std::vector<uint32_t> asked;
        return asked;
    }
    // Notes the block type when called without a buffer, which is the call that asks for the size.
    // The later call that builds the module is passed on without a note, so a module that gets
    // built appears once.
    static uint32_t CountingCreate(uint8_t* buffer, const BaseArgs* args)
    {
        if (buffer == nullptr)
            Asked().push_back(args->muiTypeId);
        return CreateTestModule(buffer, args);
    }
};

TEST_F(CompositeObjectFactoryTest, BlocksBecomeModulesInBlockOrderWithTheirSavedBytes)
{
    struct Case {
        const char* what;
        std::vector<std::vector<uint8_t>> blocks;
        std::vector<uint32_t> modules;
        uint32_t saved;
        bool pathfinding;
    };
    // The saved total starts with the object's own 4 bytes. Patrol and backpack give 4 + 12 + 4 =
    // 20. Of the seven blocks the first five are taken, so only the interactive block adds 4 to
    // make 8. The patrol block comes sixth, which is why no pathfinding block is expected there.
    const Case cases[] = {
        {"physics only", {Physics()}, {}, 4, false},
        {"NPC model, physics, multi-material",
         {Block(Gameplay::kNPCModelBlock), Physics(), Block(Gameplay::kMultiMaterialBlock)},
         {Gameplay::kNPCModelBlock, Gameplay::kMultiMaterialBlock},
         4,
         false},
        {"unknown block skipped",
         {Block(0x1234), Block(Gameplay::kInteractiveBlock)},
         {Gameplay::kInteractiveBlock},
         8,
         false},
        {"patrol and backpack",
         {Block(Gameplay::kHumanPatrolBlock), Block(Gameplay::kHumanBackpackBlock)},
         {Gameplay::kHumanPatrolBlock, Gameplay::kHumanBackpackBlock},
         20,
         true},
        {"seven blocks",
         {Block(Gameplay::kNPCModelBlock), Block(Gameplay::kMultiMaterialBlock), Block(Gameplay::kInteractiveBlock),
          Block(Gameplay::kCrawlBlock), Block(Gameplay::kMovingBlock), Block(Gameplay::kHumanPatrolBlock),
          Block(Gameplay::kDestructibleBlock)},
         {Gameplay::kNPCModelBlock, Gameplay::kMultiMaterialBlock, Gameplay::kInteractiveBlock, Gameplay::kCrawlBlock,
          Gameplay::kMovingBlock},
         8,
         false},
    };
    // Changing the rows in place is enough, since the test factory was built on this very array.
    for (CompositeObjectModuleInfo& row : mTestRows)
        row.mCreate = &CountingCreate;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Asked().clear();
        GOGameObj* object = Make(c.blocks);
        const CompositeObjectModuleData& data = Modules(object);
        ASSERT_EQ(data.muiCount, c.modules.size());
        // Blocks that become no module must not even be asked for their size: not the physics
        // block, not the unknown one, nor those past the fifth module.
        EXPECT_EQ(Asked(), c.modules);
        for (uint32_t i = 0; i < data.muiCount; ++i)
            EXPECT_EQ(ModuleAt(object, i)->muiBlock, c.modules[i]);
        EXPECT_EQ(data.muiSavedBytes, c.saved);
        EXPECT_EQ(data.mpPathfinding != nullptr, c.pathfinding);
        EXPECT_EQ(data.mpAvoidance != nullptr, c.pathfinding);
        EXPECT_EQ(data.mpBuffer != nullptr, !c.modules.empty());
        // Without modules there is no buffer, so the layout checks below have nothing to look at.
        if (data.mpBuffer == nullptr)
            continue;
        // Modules lie back to back, aligned, followed by the pathfinding block.
        const uint32_t step = CompositeObjectFactory::AlignModuleSize(sizeof(TestCompositeModule));
        const auto* first = reinterpret_cast<const uint8_t*>(data.mapModules[0]);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % CompositeObjectFactory::kModuleAlignment, 0u);
        for (uint32_t i = 1; i < data.muiCount; ++i)
            EXPECT_EQ(reinterpret_cast<const uint8_t*>(data.mapModules[i]), first + i * step);
        const uint8_t* end = first + data.muiCount * step;
        if (c.pathfinding) {
            EXPECT_EQ(reinterpret_cast<const uint8_t*>(data.mpPathfinding), end);
            EXPECT_EQ(data.mpPathfinding->GetAvoidance(), data.mpAvoidance);
            EXPECT_EQ(data.mpPathfinding->mafClassFactors[0], 0.5f);
            end += CompositeObjectFactory::PathfindingBlockSize();
        }
        // The used part may be smaller than the buffer, so only an upper bound is checked.
        EXPECT_LE(end, data.mpBuffer + data.muiBufferSize);
    }
}

TEST_F(CompositeObjectFactoryTest, ModuleIRunsInLayerIOnceSetUp)
{
    // The physics block stands between two module blocks to show that it uses up no layer: the
    // three modules must land in layers 0, 1 and 2.
    GOGameObj* object = Make({Block(Gameplay::kNPCModelBlock), Physics(), Block(Gameplay::kMultiMaterialBlock),
                              Block(Gameplay::kCrawlBlock)});
    // Make has already run PostInit, yet the layers stay empty until the pending work is flushed.
    EXPECT_EQ(Layers(object), (std::vector<uint32_t>{0, 0, 0, 0, 0}));
    FlushAll();
    EXPECT_EQ(Layers(object), (std::vector<uint32_t>{Gameplay::kNPCModelBlock, Gameplay::kMultiMaterialBlock,
                                                     Gameplay::kCrawlBlock, 0, 0}));
    // Every module was registered with its owner and set up.
    EXPECT_EQ(Events("registered").size(), 3u);
    EXPECT_EQ(Events("postinit"),
              (std::vector<std::string>{Id(Gameplay::kNPCModelBlock), Id(Gameplay::kMultiMaterialBlock),
                                        Id(Gameplay::kCrawlBlock)}));
    EXPECT_EQ(ModuleAt(object, 0)->GetOwner(), AsComposite(object));
}

TEST_F(CompositeObjectFactoryTest, SlotZeroIsSearchedFirstAndAnEmptySlotBuildsNothing)
{
    // Slot 0 builds NPC-model blocks itself with 8 saved bytes.
    const CompositeObjectModuleInfo slotZeroRows[] = {{Gameplay::kNPCModelBlock, &CreateTestModule, 8, 0}};
    const CompositeObjectFactory slotZero(slotZeroRows, 1);
    mGameplay.reset();
    CompositeObjectFactory::RegisterFactory(COMPOSITEOBJECTFACTORY_GAMEPLAY, &slotZero);
    GOGameObj* both = Make({Block(Gameplay::kNPCModelBlock), Block(Gameplay::kMultiMaterialBlock)});
    EXPECT_EQ(Modules(both).muiCount, 2u);
    // 4 of the object, 8 from slot 0 and 0 for the multi-material block from slot 1.
    EXPECT_EQ(Modules(both).muiSavedBytes, 12u);
    // The factory is a local of this test, so the slot must let go of it before it is destroyed.
    CompositeObjectFactory::UnregisterFactory(COMPOSITEOBJECTFACTORY_GAMEPLAY, &slotZero);

    // Without a slot-1 factory its blocks build nothing, now or later.
    CompositeObjectFactory::UnregisterFactory(COMPOSITEOBJECTFACTORY_HERO, mTestFactory.get());
    GOGameObj* none = Make({Block(Gameplay::kMultiMaterialBlock)});
    EXPECT_EQ(Modules(none).muiCount, 0u);
    EXPECT_EQ(Modules(none).mpBuffer, nullptr);
    EXPECT_EQ(Modules(none).muiSavedBytes, 4u);
    // Blocks are looked up while the object is built. Filling the slot afterwards must not add
    // modules to an object that exists.
    CompositeObjectFactory::RegisterFactory(COMPOSITEOBJECTFACTORY_HERO, mTestFactory.get());
    EXPECT_EQ(Modules(none).muiCount, 0u);
}

TEST_F(CompositeObjectFactoryTest, TheGameplayBackpackRowBuildsItsModuleWithFourSavedBytes)
{
    // A new gameplay factory takes slot 0 again. With slot 1 emptied on the next line, the module
    // can come only from the real gameplay row.
    mGameplay = std::make_unique<Gameplay>();
    CompositeObjectFactory::UnregisterFactory(COMPOSITEOBJECTFACTORY_HERO, mTestFactory.get());
    GOGameObj* object = Make({Block(Gameplay::kHumanBackpackBlock)});
    EXPECT_EQ(Modules(object).muiCount, 1u);
    // The object's own 4 bytes and the row's 4.
    EXPECT_EQ(Modules(object).muiSavedBytes, 8u);
}

} // namespace

} // namespace CompositeObjectFactoryTest_cpp
