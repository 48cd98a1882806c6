/*
 * Runs the hero module that puts down a carried person against a fake world that records messages
 * and played cues. Most tests activate the module, enter its drop state and then hand the posted
 * drop message to the module themselves. The carried person's scripted answer picks the path: a
 * clip name is played and the module waits for that cue to end, while 0xFFFFFFFF leads to a
 * release at once. Both paths clear the carried person in the global PlayerData, and the hero goes
 * on to ground move unless death already waits in the main slot.
 */
#include "Gamelogic/BaseVantor/PC/VantorBackpackDrop.h"

#include <gtest/gtest.h>

#include "FakeHero.h"
#include "FakeHeroWorld.h"
#include "Engine/Physic/PSMoveByAnimationParams.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorHurtHelper.h"
#include "Gamelogic/Common/Util/PlayerData.h"

namespace VantorBackpackDropTest_cpp {

namespace {

constexpr GameObjHandle kCarried = 0xCA77;
constexpr uint32_t kDropAnimName = 0xD209A111;
constexpr GameObjHandle kSelf = FakeHero::kSelf;

// A hero carrying a person whose answer to the drop-animation question is
// scripted.
class VantorBackpackDropTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // PlayerData is static and outlives the test, so TearDown has to undo this or the next
        // test would start with a person still carried.
        PlayerData::SetHumanBackPackOn(true, kCarried, 0);
        // The size matches the uint32_t that the answer below writes through the message data.
        mWorld.mSendSizes[VantorBackpackDrop::kMsgGetDropAnim] = sizeof(uint32_t);
        // The lambda reads muiAnswer when the question arrives, so a test can still change the
        // answer after SetUp. Other messages are answered with 1 too, but their data is left
        // alone.
        mWorld.mAnswers[kCarried] = [this](uint32_t id, void* data) -> uint32_t {
            if (id == VantorBackpackDrop::kMsgGetDropAnim && data != nullptr)
                *static_cast<uint32_t*>(data) = muiAnswer;
            return 1;
        };
    }

    void TearDown() override { PlayerData::SetHumanBackPackOn(false, kNoGameObjHandle, 0); }

    VantorBackpackDrop& Module() { return mHero->GetBackpackDrop(); }

    void Activate()
    {
        mHero.Run(&Module());
        LogicModuleEnabled_MsgData enabled{};
        Module().Activate(enabled);
    }

    // The drop state starts: the posted "DropBackpack" reaches the module.
    void StartDrop()
    {
        // Entering the state only posts the message, so the module has done nothing with the
        // carried person until HandleMessage runs below. A failing ASSERT here leaves StartDrop
        // but not the test that called it.
        FakeHero::Enter(Module(), VantorBackpackDrop::STATE_DROP);
        ASSERT_EQ(mWorld.Of(VantorBackpackDrop::kMsgDropBackpack).size(), 1u);
        EXPECT_TRUE(mWorld.Of(VantorBackpackDrop::kMsgDropBackpack)[0].posted);
        Module().HandleMessage(VantorBackpackDrop::kMsgDropBackpack, nullptr);
    }

    size_t Releases() const { return mWorld.Of(VantorBackpackDrop::kMsgRelease).size(); }

    FakeHeroWorld mWorld;
    FakeHero mHero;
    uint32_t muiAnswer = kDropAnimName;
};

} // namespace

TEST_F(VantorBackpackDropTest, ActivationHoldsTheHeroStillUnderAnimationControl)
{
    // These starting values differ from the expected ones, so the checks fail if activation leaves
    // the record untouched.
    mWorld.mMoveByAnim.modeFlags = 0;
    mWorld.mMoveByAnim.linearScales = BUVector3(2.0f, 2.0f, 2.0f);
    Activate();
    EXPECT_EQ(mWorld.muiContext, VantorBackpackDrop::kPhysicContext);
    EXPECT_EQ(mWorld.mMoveByAnim.modeFlags, VantorBackpackDrop::kMoveByAnimFlags);
    EXPECT_EQ(mWorld.mMoveByAnim.linearScales.x, 1.0f);
    EXPECT_EQ(mWorld.mMoveByAnim.linearOffset.y, 0.0f);
    EXPECT_EQ(Module().GetNextState(0), VantorBackpackDrop::STATE_DROP);

    // The velocity is set after activation, so the zeros below can only come from the pre-update
    // handler.
    mWorld.mVelocity = BUVector3(3.0f, -4.0f, 5.0f);
    EXPECT_EQ(Module().HandlePhysicPreUpdate(nullptr), 1u);
    EXPECT_EQ(mWorld.mVelocity.x, 0.0f);
    EXPECT_EQ(mWorld.mVelocity.y, 0.0f);
}

TEST_F(VantorBackpackDropTest, CarriedPersonWithoutADropAnimationIsReleasedAtOnce)
{
    // With all bits set the answer means that there is no clip to play.
    muiAnswer = 0xFFFFFFFFu;
    // A narrower group is set first, so the last check shows that the module has opened the
    // transitions again by the end of Deactivate.
    mHero->SetAllowedModuleTransitionGroup(Vantor::VNALLOWED_GROUP1);
    Activate();
    StartDrop();

    EXPECT_EQ(Releases(), 1u);
    EXPECT_EQ(mWorld.Of(VantorBackpackDrop::kMsgRelease)[0].to, kCarried);
    EXPECT_EQ(PlayerData::smPlayerInfo.mbBackPackOn, 0);
    EXPECT_EQ(PlayerData::smPlayerInfo.mhBackPack, kNoGameObjHandle);
    EXPECT_EQ(mHero.NextMain(), &mHero->GetGroundMove());
    // Nobody is carried any more, so the module no longer asks for the drop state that it wanted
    // right after activation.
    EXPECT_EQ(Module().GetNextState(0), BaseObject::kNoState);
    EXPECT_TRUE(mWorld.mPlays.empty());

    LogicModuleDisabled_MsgData disabled{};
    Module().Deactivate(disabled);
    EXPECT_EQ(mHero->GetAllowedGroup(), Vantor::VNALLOWED_ALL);
}

TEST_F(VantorBackpackDropTest, DropAnimationPlaysAndItsEndReturnsTheHeroToGroundMove)
{
    Activate();
    StartDrop();
    ASSERT_EQ(mWorld.mPlays.size(), 1u);
    EXPECT_EQ(mWorld.mPlays[0].cue, VantorHurtHelper::kHeroMainCue);
    EXPECT_EQ(mWorld.mPlays[0].resource, kDropAnimName);
    EXPECT_EQ(mWorld.mPlays[0].flags, 24u);
    // While the clip plays the person is still held and no next module is chosen; both wait for
    // the end of the cue.
    EXPECT_EQ(Releases(), 0u);
    EXPECT_EQ(mHero.NextMain(), nullptr);

    // The end names the cue played; the clip it played is another resource.
    AnimCueEnd_MsgData end;
    // Only the ended clip carries the drop name here, and the handler must not take that for its
    // own cue.
    end.muiEndedAnim = kDropAnimName;
    EXPECT_EQ(Module().HandleAnimEnd(&end), 0u);
    end.muiCue = kDropAnimName;
    end.muiEndedAnim = 0x0C11;
    EXPECT_EQ(Module().HandleAnimEnd(&end), 1u);
    // The handler does not finish the drop itself but sends the hero a message, which the test
    // delivers by hand.
    ASSERT_EQ(mWorld.Of(VantorBackpackDrop::kMsgDropEnd).size(), 1u);
    EXPECT_EQ(mWorld.Of(VantorBackpackDrop::kMsgDropEnd)[0].to, kSelf);
    Module().HandleMessage(VantorBackpackDrop::kMsgDropEnd, nullptr);
    EXPECT_EQ(PlayerData::smPlayerInfo.mbBackPackOn, 0);
    EXPECT_EQ(mHero.NextMain(), &mHero->GetGroundMove());

    end.muiCue = 0x0BAD;
    EXPECT_EQ(Module().HandleAnimEnd(&end), 0u);
}

TEST_F(VantorBackpackDropTest, DropEndLeavesTheHeroToADeathUnderWay)
{
    Activate();
    StartDrop();
    // Death is queued before the drop ends, so the end must still clear the backpack but may not
    // replace the next module.
    mHero->SetNextModule(&mHero->GetDeath(), Vantor::kMainSlot);
    Module().HandleMessage(VantorBackpackDrop::kMsgDropEnd, nullptr);
    EXPECT_EQ(mHero.NextMain(), &mHero->GetDeath());
    EXPECT_EQ(PlayerData::smPlayerInfo.mbBackPackOn, 0);
}

TEST_F(VantorBackpackDropTest, ClearBackpackReleasesTheCarriedPerson)
{
    Module().ClearBackpack();
    EXPECT_EQ(Releases(), 1u);
    EXPECT_EQ(PlayerData::smPlayerInfo.mbBackPackOn, 0);
    // The first call left nobody carried, so the second must not send another release.
    Module().ClearBackpack();
    EXPECT_EQ(Releases(), 1u);
}

} // namespace VantorBackpackDropTest_cpp
