/*
 * Checks how the hero's death module turns a death cause into a single kill, by driving the module
 * against a fake world that records messages, rays, damage, kills and animations. A death cause
 * ends in a posted kMsgHandleDeath, and the kill appears in mKills once that message is handed
 * back to the module. Posting does not deliver, so the tests call Flush where they need the kill
 * itself. One fixture runs the module alone through its state table, the other inside a whole fake
 * hero, where the switch between modules can be observed too.
 */
#include "Gamelogic/BaseVantor/PC/VantorDeath.h"

#include <gtest/gtest.h>

#include "FakeHero.h"
#include "FakeHeroWorld.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/Common/Base/ActionContext.h"

namespace VantorDeathTest_cpp {

namespace {

// Both Flush helpers deliver only the messages addressed to this handle.
constexpr GameObjHandle kSelf = 0x80000001u;

class VantorDeathTest : public ::testing::Test {
protected:
    void SetUp() override { mDeath.InitAnimHandle(); }

    // Counts every death request posted so far, delivered or not, so the number does not drop
    // after a Flush.
    size_t DeathPosts() const { return mWorld.Of(VantorDeath::kMsgHandleDeath).size(); }
    // Hands the death requests posted to the hero to the module, as the
    // flush would.
    void Flush()
    {
        // Starts where the last flush stopped, so a request is handled once. The size is read
        // again on each pass, so messages added by a handler are looked at in the same flush.
        for (size_t i = mDelivered; i < mWorld.mMessages.size(); ++i) {
            const FakeHeroWorld::Message& message = mWorld.mMessages[i];
            if (message.posted && message.to == kSelf && message.id == VantorDeath::kMsgHandleDeath)
                mDeath.HandleMessage(message.id, nullptr);
        }
        mDelivered = mWorld.mMessages.size();
    }
    // Calls the state's enter function through the member pointer in its table entry, with
    // kNoState as the argument. This bypasses the choice of state made in Activate.
    void Enter(uint32_t state) { (mDeath.*(mDeath.GetStateEntry(state)->mEnter))(BaseObject::kNoState); }
    void Update(uint32_t state, float dt) { (mDeath.*(mDeath.GetStateEntry(state)->mUpdate))(dt); }

    // Declared ahead of the module, so it is constructed first and destroyed last.
    FakeHeroWorld mWorld;
    VantorDeath mDeath;
    size_t mDelivered = 0;
};

} // namespace

TEST_F(VantorDeathTest, KillIsRequestedOnceAndAgainAfterRespawn)
{
    mDeath.TriggerDeath();
    // A second trigger before delivery still posts, since the module counts as dead only once the
    // message is handled. The two posts must nevertheless yield one kill.
    mDeath.TriggerDeath();
    EXPECT_EQ(DeathPosts(), 2u);
    Flush();
    ASSERT_EQ(mWorld.mKills.size(), 1u);
    EXPECT_EQ(mWorld.mKills[0].muiTransitionParams, VantorDeath::kDeathTransitionParams);
    EXPECT_TRUE(mDeath.IsDead());
    mDeath.TriggerDeath();
    EXPECT_EQ(DeathPosts(), 2u);

    EXPECT_EQ(mDeath.HandleMessage(VantorDeath::kMsgRespawn, nullptr), 2u);
    EXPECT_FALSE(mDeath.IsDead());
    mDeath.TriggerDeath();
    Flush();
    EXPECT_EQ(mWorld.mKills.size(), 2u);
}

TEST_F(VantorDeathTest, FallThatNeverLandsRequestsTheKillAfterFiveSecondsOnce)
{
    Enter(VantorDeath::VNDEATH_GROUND);
    // Five updates of 1.0 add up to exactly 5.0 seconds, which is not yet enough. The next 0.5
    // takes the fall past the limit and posts the request.
    for (int frame = 0; frame < 5; ++frame)
        Update(VantorDeath::VNDEATH_GROUND, 1.0f);
    EXPECT_EQ(DeathPosts(), 0u);
    Update(VantorDeath::VNDEATH_GROUND, 0.5f);
    EXPECT_EQ(DeathPosts(), 1u);
    Flush();
    // Ten more seconds in the same state must not post again.
    for (int frame = 0; frame < 10; ++frame)
        Update(VantorDeath::VNDEATH_GROUND, 1.0f);
    EXPECT_EQ(DeathPosts(), 1u);
    EXPECT_EQ(mWorld.mKills.size(), 1u);
}

TEST_F(VantorDeathTest, KillSurfaceUnderTheHeroEndsAGroundDeathAtOnce)
{
    // Reports a hit for downward rays only, so the kill surface is found while entering the state,
    // without an Update.
    mWorld.mRayFn = [](const PSRayIntersectionIn& in, PSRayIntersectionOut&) { return in.rayVector.y < 0.0f; };
    Enter(VantorDeath::VNDEATH_GROUND);
    EXPECT_EQ(DeathPosts(), 1u);
    ASSERT_FALSE(mWorld.mRays.empty());
    EXPECT_EQ(mWorld.mRays.back().environmentMask, 0x1500000u);
}

TEST_F(VantorDeathTest, InstantKillRayLengthensWithTheFallSpeed)
{
    struct Case {
        float vy;
        float length;
    };
    // Standing still and rising both give the length 2, so a ray from height 1 ends at -1. Falling
    // at 10 lengthens it to 21, ending at -20.
    for (const Case& c : {Case{0.0f, 2.0f}, Case{5.0f, 2.0f}, Case{-10.0f, 21.0f}}) {
        mWorld.mVelocity = BUVector3(0.0f, c.vy, 0.0f);
        // Cleared per case, so that index 0 is the ray of this case.
        mWorld.mRays.clear();
        mDeath.CheckInstantKill();
        ASSERT_EQ(mWorld.mRays.size(), 1u);
        EXPECT_FLOAT_EQ(mWorld.mRays[0].rayVector.y, -c.length) << "vertical speed " << c.vy;
        EXPECT_FLOAT_EQ(mWorld.mRays[0].start.y, 1.0f);
    }
}

TEST_F(VantorDeathTest, KillCollisionChoosesTheKillStateWhichRequestsTheKillAtOnce)
{
    uint32_t collision[8] = {};
    // The module finds the kill flag in the fifth 32-bit word of the collision data.
    collision[4] = VantorDeath::kCollisionFlagKill;
    EXPECT_EQ(mDeath.HandleMessage(VantorDeath::kMsgCollision, collision), 1u);
    LogicModuleEnabled_MsgData enabled{nullptr};
    // The collision has to arrive before Activate, because the state read by GetNextState depends
    // on it.
    mDeath.Activate(enabled);
    EXPECT_EQ(mDeath.GetNextState(0), static_cast<uint32_t>(VantorDeath::VNDEATH_KILLCOL));
    EXPECT_TRUE(GameManager::smbIsVNDying);
    EXPECT_EQ(mWorld.LoggedEvents(), std::vector<uint32_t>{PlayerManager::EVENTTYPE_DEATH});
    Enter(VantorDeath::VNDEATH_KILLCOL);
    EXPECT_EQ(DeathPosts(), 1u);
}

TEST_F(VantorDeathTest, DeathActionInflictsTheMaximumHealthOrTriggersTheDeath)
{
    // The context points at mHeader only, so the flag has to follow it directly, and the size in
    // the header covers the whole record.
    struct ActionRecord {
        BaseArgs mHeader;
        uint32_t muiFlag;
    };
    for (uint32_t flag : {1u, 0u}) {
        ActionRecord action{{sizeof(ActionRecord), VantorDeath::kActionDeath, 1}, flag};
        ActionContext context(kNoGameObjHandle, 0);
        context.mpAction = &action.mHeader;
        EXPECT_EQ(mDeath.HandleAction(&context), 1u);
    }
    // Both passes share one module and world, so these are totals: across the two flag values, one
    // damage entry of the maximum health and one death request.
    EXPECT_EQ(mWorld.InflictedDamage(), std::vector<uint32_t>{HealthManager::smuiMaxHealth});
    EXPECT_EQ(DeathPosts(), 1u);
}

namespace {

class VantorDeathHeroTest : public ::testing::Test {
protected:
    VantorDeath& Death() { return mHero->GetDeath(); }
    void Flush()
    {
        for (size_t i = mDelivered; i < mWorld.mMessages.size(); ++i) {
            // Copied rather than referenced, so the entry does not depend on mMessages while the
            // handler runs.
            const FakeHeroWorld::Message message = mWorld.mMessages[i];
            if (message.posted && message.to == kSelf && message.id == VantorDeath::kMsgHandleDeath)
                Death().HandleMessage(message.id, nullptr);
        }
        mDelivered = mWorld.mMessages.size();
    }

    FakeHeroWorld mWorld;
    FakeHero mHero;
    size_t mDelivered = 0;
};

} // namespace

TEST_F(VantorDeathHeroTest, HealthRunningOutLeadsToTheDeathAndTheKill)
{
    // The ground lies under the hero; no kill surface does.
    mWorld.mRayFn = [](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) {
        // Rays whose mask lacks bit 0x1 miss. The kill surface mask 0x1500000 lacks it, so the
        // hero lands instead of dying at once.
        if ((in.environmentMask & 0x1) == 0)
            return false;
        out.point = BUVector3(in.start.x, 0.0f, in.start.z);
        out.normal = BUVector3(0.0f, 1.0f, 0.0f);
        out.result = PSRayIntersectionOut::kResultEnvironment;
        return true;
    };
    // This fixture has no SetUp, so the handle is initialised here, before the animations are
    // needed.
    Death().InitAnimHandle();
    EXPECT_EQ(Death().HandleMessage(VantorDeath::kMsgDie, nullptr), 1u);
    // Handling the message only makes the module the next main one; Run then makes it current
    // before Activate.
    ASSERT_EQ(mHero.NextMain(), &Death());
    mHero.Run(&Death());
    LogicModuleEnabled_MsgData enabled{nullptr};
    Death().Activate(enabled);
    const uint32_t state = Death().GetNextState(0);
    EXPECT_EQ(state, static_cast<uint32_t>(VantorDeath::VNDEATH_GROUND));
    FakeHero::Enter(Death(), state);
    EXPECT_EQ(mWorld.mPlaying[0x1B9673E5], 0x8F192A84u);
    AnimCueEnd_MsgData intro;
    intro.muiCue = 0x8F192A84;
    // Each animation step needs its trigger: the end of the first cue starts the second animation,
    // and an Update with ground below starts the landing.
    EXPECT_EQ(Death().HandleAnimEnd(&intro), 1u);
    EXPECT_EQ(mWorld.mPlaying[0x1B9673E5], 0x6E208345u);
    FakeHero::Update(Death(), state, 0.1f);
    EXPECT_EQ(mWorld.mPlaying[0x1B9673E5], 0xE45A14BAu);
    AnimCueEnd_MsgData landing;
    landing.muiCue = 0xE45A14BA;
    // The end of the landing cue posts the request, so the kill does not wait for the five second
    // limit.
    EXPECT_EQ(Death().HandleAnimEnd(&landing), 1u);
    Flush();
    ASSERT_EQ(mWorld.mKills.size(), 1u);
    EXPECT_EQ(mWorld.mKills[0].muiTransitionParams, VantorDeath::kDeathTransitionParams);
}

TEST_F(VantorDeathHeroTest, KillCollisionWhileAnotherModuleRunsSwitchesToTheKillState)
{
    // With another module running, the collision itself must make the death module the next main
    // one.
    mHero.Run(&mHero->GetGroundMove());
    uint32_t collision[8] = {};
    collision[4] = VantorDeath::kCollisionFlagKill;
    EXPECT_EQ(Death().HandleMessage(VantorDeath::kMsgCollision, collision), 1u);
    EXPECT_EQ(mHero.NextMain(), &Death());
    LogicModuleEnabled_MsgData enabled{nullptr};
    Death().Activate(enabled);
    FakeHero::Enter(Death(), Death().GetNextState(0));
    Flush();
    EXPECT_EQ(mWorld.mKills.size(), 1u);
}

TEST_F(VantorDeathHeroTest, CrawlingDeathChoosesTheWallState)
{
    // Set before Activate, since the state flags decide there between the wall state and the
    // others.
    PlayerData::smuiHeroStateFlags = 0x80;
    LogicModuleEnabled_MsgData enabled{nullptr};
    Death().Activate(enabled);
    EXPECT_EQ(Death().GetNextState(0), static_cast<uint32_t>(VantorDeath::VNDEATH_WALL));
}

} // namespace VantorDeathTest_cpp
