// The boss holds on the hero: the real hero takes them by message, they
// freeze him and mute his collision responses, and they end only when the
// boss side names the next module.
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "../../BaseVantor/PC/FakeHero.h"
#include "../../BaseVantor/PC/FakeHeroWorld.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRushSelector.h"
#include "Gamelogic/BossesEnemy/Saurian/Vantor_Saurian.h"
#include "Gamelogic/BossesEnemy/Skink/Vantor_Skink.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"

namespace Vantor_BossHoldTest_cpp {

constexpr GameObjHandle kBoss = 0x5A01;
constexpr uint32_t kHeroColFlags = 0x0000A005;
constexpr uint32_t kOtherNoCRFlags = 0x00100000;
constexpr float kFrame = 1.0f / 30.0f;

class BossHoldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mpHero = std::make_unique<FakeHero>();
        PlayerData::smPlayerInfo.mhHero = FakeHero::kSelf;
        mWorld.mSendSizes[VantorWebRushSelector::kMsgSelectionCamera] = sizeof(uint8_t);
        // The world's physics table, plus the two calls a hold makes that
        // the hero's own modules do not.
        mPhysic = *gpAPIPhysic;
        mpSavedPhysic = gpAPIPhysic;
        mPhysic.ColPrimCollisionFlagsObjGet = [](GameObjHandle, GetObjParams*, unsigned int) -> unsigned int {
            return kHeroColFlags;
        };
        mPhysic.SetAngularVelocity = [](GameObjHandle, GetObjParams*, const BUVector3& v) { Angular().push_back(v); };
        gpAPIPhysic = &mPhysic;
        Angular().clear();
        mWorld.mParams.gravity = BUVector3(0.0f, -9.8f, 0.0f);
        mWorld.mVelocity = BUVector3(3.0f, -4.0f, 1.0f);
        mWorld.muiNoCRFlags = kOtherNoCRFlags;
    }

    void TearDown() override { gpAPIPhysic = mpSavedPhysic; }

    static std::vector<BUVector3>& Angular()
    {
        static std::vector<BUVector3> sets;
        return sets;
    }

    // What the hero does with the hand-over message.
    void Hand(BaseModule& module)
    {
        BaseModule* pointer = &module;
        (*mpHero)->HandleMessage(Vantor::kMsgHandModule, &pointer);
    }
    // The runtime's switch: the next main module becomes current and runs
    // its activation.
    void Switch(Vantor_BossHold& hold)
    {
        ASSERT_EQ(mpHero->NextMain(), &hold);
        mpHero->Run(&hold);
        (*mpHero)->SetNextModule(nullptr, Vantor::kMainSlot);
        LogicModuleEnabled_MsgData enabled{nullptr};
        hold.Activate(enabled);
        FakeHero::Enter(hold, Vantor_BossHold::STATE_WAIT);
    }
    void Stop(Vantor_BossHold& hold)
    {
        LogicModuleDisabled_MsgData disabled{nullptr};
        hold.Deactivate(disabled);
        mpHero->Run(nullptr);
    }
    std::vector<uint8_t> SelectionCameraValues() const
    {
        std::vector<uint8_t> values;
        for (const FakeHeroWorld::Message& message : mWorld.Of(VantorWebRushSelector::kMsgSelectionCamera))
            values.push_back(message.payload.empty() ? 0xFF : message.payload[0]);
        return values;
    }

    FakeHeroWorld mWorld;
    APIPhysic mPhysic;
    APIPhysic* mpSavedPhysic = nullptr;
    std::unique_ptr<FakeHero> mpHero;
};

TEST_F(BossHoldTest, TypeAndFlagsOfBothHolds)
{
    Vantor_Saurian saurian;
    Vantor_Skink skink;
    for (Vantor_BossHold* hold : {static_cast<Vantor_BossHold*>(&saurian), static_cast<Vantor_BossHold*>(&skink)}) {
        EXPECT_EQ(hold->GetModuleType(), static_cast<uint32_t>(Vantor::VNMODULE_BOSSFIGHT));
        EXPECT_EQ(hold->GetStateFlag(), 0x400u);
        EXPECT_EQ(hold->HandleAnimEnd(nullptr), 0u);
    }
    saurian.Init(kBoss, nullptr);
    EXPECT_EQ(saurian.GetBossHandle(), kBoss);
}

TEST_F(BossHoldTest, HoldFreezesTheHeroAndReleaseGivesHisCollisionsBack)
{
    Vantor_Saurian hold;
    hold.Init(kBoss, nullptr);
    Hand(hold);
    Switch(hold);

    EXPECT_EQ(mWorld.mParams.gravity.y, 0.0f);
    EXPECT_EQ(mWorld.mParams.gravity.x, 0.0f);
    EXPECT_EQ(mWorld.mVelocity.x, 0.0f);
    EXPECT_EQ(mWorld.mVelocity.y, 0.0f);
    ASSERT_FALSE(Angular().empty());
    EXPECT_EQ(Angular().back().x, 0.0f);
    EXPECT_EQ(hold.GetSavedColFlags(), kHeroColFlags);
    EXPECT_EQ(mWorld.muiNoCRFlags, kHeroColFlags | kOtherNoCRFlags);
    EXPECT_EQ(SelectionCameraValues(), std::vector<uint8_t>({0}));

    Stop(hold);
    EXPECT_EQ(mWorld.muiNoCRFlags, kOtherNoCRFlags);
    EXPECT_EQ(SelectionCameraValues(), std::vector<uint8_t>({0, 1}));
    // Gravity is the next module's business.
    EXPECT_EQ(mWorld.mParams.gravity.y, 0.0f);
}

TEST_F(BossHoldTest, SecondHandOverOfARunningHoldIsIgnored)
{
    Vantor_Skink hold;
    hold.Init(kBoss, nullptr);
    Hand(hold);
    Hand(hold); // still the next module: ignored
    Switch(hold);
    Hand(hold); // current: ignored, nothing restarts
    EXPECT_EQ(mpHero->NextMain(), nullptr);
    EXPECT_EQ(SelectionCameraValues(), std::vector<uint8_t>({0}));
}

TEST_F(BossHoldTest, HandOverWhileDyingIsIgnored)
{
    Vantor_Saurian hold;
    mpHero->Run(&(*mpHero)->GetDeath());
    Hand(hold);
    EXPECT_NE(mpHero->NextMain(), &hold);
}

TEST_F(BossHoldTest, RequestSwitchesTheHeroOnlyWhileTheHoldRuns)
{
    Vantor_Saurian hold;
    BaseModule& ground = (*mpHero)->GetGroundMove();
    hold.SetRequest(&ground); // written before the hold runs
    Hand(hold);
    Switch(hold);
    EXPECT_EQ(hold.GetRequest(), nullptr);
    FakeHero::Update(hold, Vantor_BossHold::STATE_WAIT, kFrame);
    EXPECT_EQ(mpHero->NextMain(), nullptr);

    hold.SetRequest(&ground);
    FakeHero::Update(hold, Vantor_BossHold::STATE_WAIT, kFrame);
    EXPECT_EQ(mpHero->NextMain(), &ground);
}

TEST_F(BossHoldTest, TheBossSidePlaysOnTheHeldHerosTree)
{
    constexpr uint32_t kHeroLayer = 0xB37092DC;
    constexpr ResourceHandle kGrabAnim = 0x6AB0;
    Vantor_Saurian hold;
    Hand(hold);
    Switch(hold);
    AnimCuePlayParams play;
    play.muiCue = kGrabAnim;
    BXMatrix3 frame;
    frame.FromUpAndWantedAt(BXVector3(0.0f, 1.0f, 0.0f), BXVector3(0.0f, 0.0f, 1.0f));
    mWorld.mPlays.clear();
    hold.PlayHeroAndMove(kHeroLayer, play, BXVector3(1.0f, 2.0f, 3.0f), frame);
    ASSERT_FALSE(mWorld.mPlays.empty());
    EXPECT_EQ(mWorld.mPlays.back().cue, kHeroLayer);
    EXPECT_EQ(mWorld.mPlays.back().resource, kGrabAnim);
    EXPECT_EQ(mWorld.mPlays.back().tree, (*mpHero)->GetAnimTree().GetTree());
}

// A hold destroyed with its boss (a level unloading mid-fight) leaves the
// hero: whether he still runs it, or it has ended but his slot still names
// it as the module to come, no slot of his points at it afterwards, and a
// hold he ran gives his collisions back.
TEST_F(BossHoldTest, AHoldDestroyedWithItsBossLeavesTheHerosSlots)
{
    struct Case {
        const char* name;
        bool endedFirst;
    };
    // His object is there while the boss goes.
    APIGameObj objects = gpAPIGameObj != nullptr ? *gpAPIGameObj : APIGameObj{};
    APIGameObj* saved = gpAPIGameObj;
    static GameObjHandle shHero;
    shHero = PlayerData::smPlayerInfo.mhHero;
    objects.GetGameObj = [](GameObjHandle handle, GetObjParams*) {
        return handle == shHero ? handle : kNoGameObjHandle;
    };
    gpAPIGameObj = &objects;
    const Case cases[] = {{"running", false}, {"ended, still named as next", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto hold = std::make_unique<Vantor_Saurian>();
        hold->Init(kBoss, nullptr);
        Hand(*hold);
        Switch(*hold);
        hold->AddFlags(BaseObject::kFlagActive);
        if (c.endedFirst) {
            hold->RemoveFlags(BaseObject::kFlagActive);
            Stop(*hold);
            (*mpHero)->SetNextModule(hold.get(), Vantor::kMainSlot);
        }
        hold.reset();
        EXPECT_EQ((*mpHero)->GetStateInfo(Vantor::kMainSlot)->mpCurrentModule, nullptr);
        EXPECT_EQ(mpHero->NextMain(), nullptr);
        EXPECT_EQ(mWorld.muiNoCRFlags, kOtherNoCRFlags);
    }
    gpAPIGameObj = saved;
}

} // namespace Vantor_BossHoldTest_cpp
