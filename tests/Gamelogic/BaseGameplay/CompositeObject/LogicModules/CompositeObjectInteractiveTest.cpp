#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectInteractive.h"

#include <deque>

#include <gtest/gtest.h>

#include "../CompositeObjectFixture.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/Common/Util/PlayerData.h"

namespace {

using Interactive = CompositeObjectInteractive;
constexpr float kStep = 0.1f;

class CompositeObjectInteractiveTest : public CompositeObjectFixture {
protected:
    void SetUp() override
    {
        CompositeObjectFixture::SetUp();
        mSavedInfo = PlayerData::smPlayerInfo;
        mpHero = Built("hero");
        PlayerData::smPlayerInfo.mhHero = mpHero->GetHandle();
    }

    void TearDown() override
    {
        PlayerData::smPlayerInfo = mSavedInfo;
        CompositeObjectFixture::TearDown();
    }

    // An interactive block whose word at 104 says whether it can be hit.
    GOGameObj* MakeInteractive(uint32_t hittable)
    {
        romwriter::ArgsRecordWriter w(Gameplay::kInteractiveBlock);
        while (w.Pos() < Interactive::kArgHittable)
            w.U32(0);
        w.U32(hittable);
        mBlockLists.push_back({w.Build()});
        GOGameObj* object = Make(mBlockLists.back());
        FlushAll();
        Frame(object, kStep);
        return object;
    }

    static Interactive* Module(GOGameObj* object) { return static_cast<Interactive*>(Modules(object).mapModules[0]); }

    static bool CanBeHit(GOGameObj* object)
    {
        return (GLAPIGameObj::GetGroupMask(object->GetHandle(), nullptr) & Interactive::kGroupCanBeHit) != 0;
    }

    PlayerData::PlayerInfo mSavedInfo;
    GOGameObj* mpHero = nullptr;
    std::deque<std::vector<std::vector<uint8_t>>> mBlockLists;
};

TEST_F(CompositeObjectInteractiveTest, SetsUpItsModuleFromThePostedMessageAndRunsItInLayerOne)
{
    GOGameObj* object = MakeInteractive(1);
    Interactive* module = Module(object);
    EXPECT_EQ(module->GetObjModule().GetInits(), 1u);
    // It is set up with the block's own arguments.
    ASSERT_NE(module->GetObjModule().GetArgs(), nullptr);
    EXPECT_EQ(module->GetObjModule().GetArgs()->muiTypeId, Gameplay::kInteractiveBlock);
    EXPECT_EQ(module->GetObjModule().GetArgs()->ReadField<uint32_t>(Interactive::kArgHittable, 0), 1u);
    EXPECT_EQ(module->GetObjModule().GetExtra(), nullptr);
    EXPECT_EQ(module->GetObjModule().GetOwner(), module);
    EXPECT_EQ(module->GetCurrentModule(Interactive::kModuleLayer), &module->GetObjModule());
    EXPECT_TRUE(CanBeHit(object));
    EXPECT_FALSE(CanBeHit(MakeInteractive(0)));
}

TEST_F(CompositeObjectInteractiveTest, OnlyAHeroHitThroughAGroup24SourceForcesTheInteraction)
{
    GOGameObj* source = Built("web ball");
    GLAPIGameObj::SetGroupId(source->GetHandle(), nullptr, Interactive::kForcingSourceGroup);
    GOGameObj* other = Built("rock");
    GLAPIGameObj::SetGroupId(other->GetHandle(), nullptr, Interactive::kForcingSourceGroup + 1);
    struct Case {
        const char* what;
        GameObjHandle attacker;
        GameObjHandle source;
        uint32_t forced;
    };
    const Case cases[] = {
        {"no source", mpHero->GetHandle(), kNoGameObjHandle, 0},
        {"other group", mpHero->GetHandle(), other->GetHandle(), 0},
        {"not the hero", other->GetHandle(), source->GetHandle(), 0},
        {"hero through group 24", mpHero->GetHandle(), source->GetHandle(), 1},
    };
    for (const Case& c : cases) {
        GOGameObj* object = MakeInteractive(1);
        HitData hit;
        hit.attacker = c.attacker;
        hit.source = c.source;
        EXPECT_EQ(Send(object, HitData::kMsgHit, &hit), 1u) << c.what;
        EXPECT_EQ(Module(object)->GetObjModule().GetForcedStarts(), c.forced) << c.what;
        EXPECT_EQ(CanBeHit(object), c.forced == 0) << c.what;
    }
}

TEST_F(CompositeObjectInteractiveTest, TheObjectModuleKeepsItsFourCheckpointBytes)
{
    GOGameObj* object = MakeInteractive(1);
    auto& objModule = const_cast<InteractiveObjectModuleStandIn&>(Module(object)->GetObjModule());
    objModule.muiSaved = 0xA1B2C3D4;
    uint8_t bytes[8] = {};
    uint8_t* cursor = bytes;
    Send(object, CompositeObject::kMsgSaveCursor, &cursor);
    EXPECT_EQ(cursor, bytes + InteractiveObjectModuleStandIn::kSavedBytes);
    objModule.muiSaved = 0;
    cursor = bytes;
    Send(object, CompositeObject::kMsgRestoreCursor, &cursor);
    EXPECT_EQ(cursor, bytes + InteractiveObjectModuleStandIn::kSavedBytes);
    EXPECT_EQ(objModule.muiSaved, 0xA1B2C3D4u);
}

} // namespace
