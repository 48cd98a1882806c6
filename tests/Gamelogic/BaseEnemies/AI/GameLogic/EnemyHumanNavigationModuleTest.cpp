// The human navigation module on a fixture enemy standing at the origin and
// facing +z: turning round to face its target, choosing between walking and
// running, web slow-downs and being held by a synchronised move.
#include <gtest/gtest.h>

#include <cstring>

#include "../../NPC/BaseEnemyRig.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameObj/GOTimer.h"
#include "Gamelogic/BaseEnemies/Manager/CombatSlot.h"

namespace EnemyHumanNavigationModuleTest_cpp {

namespace {

// Builds one enemy per test at a known place and facing, so that targets can be written as plain
// coordinates: +z is ahead, -z is behind and x is to the side.
class EnemyHumanNavigationModuleTest : public BaseEnemyRig {
protected:
    static constexpr float kStep = 0.1f;

    void SetUp() override
    {
        BaseEnemyRig::SetUp();
        AddEnemyPackage();
        mpObject = Place();
        // Init comes before PostInit, and the flush delivers what both have queued, so the tests
        // start from a settled enemy.
        Instance(mpObject)->Init();
        Instance(mpObject)->PostInit();
        FlushAll();
        const BUVector3 up(0.0f, 1.0f, 0.0f);
        const BUVector3 at(0.0f, 0.0f, 1.0f);
        const BUVector3 origin(0.0f, 0.0f, 0.0f);
        // Fixes the facing at +z with +y up. The target tables below hold only for this
        // orientation.
        GLAPIGameObj::SetPos(mpObject->GetHandle(), nullptr, &up, &at, &origin);
        // A combat slot just ahead, so the enemy has somewhere to stand.
        mSlot.mvPosition = BXVector3(0.0f, 0.0f, 1.0f);
        // The bank keeps a plain pointer to a member of the fixture, which is why TearDown has to
        // take it back.
        Enemy(mpObject)->mEnemyBank.mpCombatSlot = &mSlot;
    }

    void TearDown() override
    {
        // Cleared before the base teardown, because the enemy is reached through mpObject and must
        // still exist for that.
        Enemy(mpObject)->mEnemyBank.mpCombatSlot = nullptr;
        BaseEnemyRig::TearDown();
    }

    // Gives the bit pattern of a float for parameter blocks made of 32-bit words; F(1.0f) is
    // 0x3F800000. Copying the bytes avoids the undefined behaviour of reading a float through an
    // integer pointer.
    static uint32_t F(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return bits;
    }

    EnemyHumanNavigationModule& Navigation() { return Enemy(mpObject)->mOwnNavigation; }

    void TargetAt(const BXVector3& target) { Enemy(mpObject)->mAIBank.mvTargetPosition = target; }

    // Runs the update inside AsEnemy, whereas the tests read and write plain fields directly
    // through Navigation().
    void Update(float dt)
    {
        AsEnemy(mpObject, [&](FixtureEnemy& enemy) { enemy.mOwnNavigation.UpdateNavigation(dt); });
    }

    GOGameObj* mpObject = nullptr;
    CombatSlot mSlot;
};

TEST_F(EnemyHumanNavigationModuleTest, TurningRoundToFaceTheTarget)
{
    // With the facing at +z, a target at 90 degrees does not start a turn but one at 180 degrees
    // does. The third row repeats the second with the clock at 0.8, so the clock alone makes the
    // difference.
    const struct {
        const char* name;
        BXVector3 target;
        float clock;
        bool turns;
    } cases[] = {
        {"abeam", BXVector3(5.0f, 0.0f, 0.0f), 1.0f, false},
        {"behind", BXVector3(0.0f, 0.0f, -5.0f), 1.0f, true},
        {"behind, too soon after the last", BXVector3(0.0f, 0.0f, -5.0f), 0.8f, false},
        {"in front", BXVector3(0.0f, 0.0f, 5.0f), 1.0f, false},
    };
    for (const auto& c : cases) {
        // Both fields are reset for each row, since the turn started by the second row leaves
        // mbTurning true and the clock at 0, which would decide the rows after it.
        Navigation().mbTurning = false;
        Navigation().mfTurnClock = c.clock;
        TargetAt(c.target);
        Update(kStep);
        EXPECT_EQ(Navigation().mbTurning, c.turns) << c.name;
        if (c.turns) {
            EXPECT_FLOAT_EQ(Navigation().mfTurnClock, 0.0f) << c.name;
        }
    }
}

TEST_F(EnemyHumanNavigationModuleTest, ATurnEndsFacingTheTargetOrWhenItsTimeIsUp)
{
    // Facing the target completes it; the next one may start half a second later.
    Navigation().mfTurnDuration = 10.0f;
    Navigation().mbTurning = true;
    Navigation().mfTurnClock = 0.0f;
    TargetAt(BXVector3(0.0f, 0.0f, 5.0f));
    Update(kStep);
    // A duration of 10 cannot run out in a step of 0.1, so facing the target is what ended this
    // turn.
    EXPECT_FALSE(Navigation().mbTurning);
    // The clock is put at 0.5 rather than 0, so half of the wait before the next turn is already
    // over when it reaches 1.0.
    EXPECT_FLOAT_EQ(Navigation().mfTurnClock, 0.5f);

    // Without a turn-around animation the duration is 0: the turn ends at the next update.
    Navigation().mfTurnDuration = 0.0f;
    Navigation().mbTurning = true;
    Navigation().mfTurnClock = 0.0f;
    // The target is behind, so this turn cannot end by facing it; the duration of 0 is what ends
    // it.
    TargetAt(BXVector3(0.0f, 0.0f, -5.0f));
    Update(kStep);
    EXPECT_FALSE(Navigation().mbTurning);
}

TEST_F(EnemyHumanNavigationModuleTest, WalkingOrRunning)
{
    using Mode = EnemyHumanNavigationModule::NavigationMode_e;
    const BXVector3 here(0.0f, 0.0f, 0.0f);
    const BXVector3 farTarget(100.0f, 0.0f, 0.0f);
    // The walk radius is compared squared, with 4.0 as the limit: distance 1.0 gives 1, 2.1 gives
    // 4.41 and 5.0 gives 25. At 4.41 a walking enemy switches to running while an undecided one
    // stays undecided, so the result depends on the mode before the call as well as on the
    // distance.
    const struct {
        const char* name;
        uint8_t mode;
        float distance;
        float walkAcceleration;
        uint8_t modeAfter;
        float accelerationAfter;
    } cases[] = {
        {"within the walk radius", Mode::MODE_UNDECIDED, 1.0f, 3.0f, Mode::MODE_WALK, 3.0f},
        {"walking, just beyond", Mode::MODE_WALK, 2.1f, 3.0f, Mode::MODE_RUN, 7.0f},
        {"undecided, just beyond", Mode::MODE_UNDECIDED, 2.1f, 3.0f, Mode::MODE_UNDECIDED, 500.0f},
        {"far", Mode::MODE_UNDECIDED, 5.0f, 3.0f, Mode::MODE_RUN, 7.0f},
        {"negative acceleration kept out", Mode::MODE_RUN, 1.0f, -1.0f, Mode::MODE_WALK, 500.0f},
    };
    for (const auto& c : cases) {
        EnemyHumanNavigationModule& navigation = Navigation();
        navigation.mucNavigationMode = c.mode;
        // A marker that none of the modes would set. Finding 500 afterwards means the acceleration
        // was left alone, as in the last row, where the mode becomes WALK but the walk
        // acceleration of -1 is refused.
        navigation.mNavigation.mfAcceleration = 500.0f;
        navigation.mfWalkRadiusSq = 4.0f;
        // A zero radius, with farTarget 100 units off, keeps the target's own radius from deciding
        // a row.
        navigation.mfTargetWalkRadiusSq = 0.0f;
        navigation.mfWalkAcceleration = c.walkAcceleration;
        navigation.mfRunAcceleration = 7.0f;
        navigation.ChooseNavigationMode(here, BXVector3(c.distance, 0.0f, 0.0f), farTarget);
        EXPECT_EQ(navigation.mucNavigationMode, c.modeAfter) << c.name;
        EXPECT_FLOAT_EQ(navigation.mNavigation.mfAcceleration, c.accelerationAfter) << c.name;
    }
}

TEST_F(EnemyHumanNavigationModuleTest, WebSlowDownsAndTheirTimer)
{
    EnemyHumanNavigationModule& navigation = Navigation();
    EnemyHumanNavigationModule::SlowDown_MsgData first{0.5f, 2.0f};
    EnemyHumanNavigationModule::SlowDown_MsgData second{0.25f, 3.0f};
    // A slow-down that lasts no time. The message still returns 1, yet its factor 0.1 must not
    // replace the 0.25 before it.
    EnemyHumanNavigationModule::SlowDown_MsgData none{0.1f, 0.0f};
    AsEnemy(mpObject, [&](FixtureEnemy&) {
        EXPECT_EQ(navigation.HandleMessage(EnemyHumanNavigationModule::kMsgSlowDown, &first), 1u);
        EXPECT_EQ(navigation.HandleMessage(EnemyHumanNavigationModule::kMsgSlowDown, &second), 1u);
        EXPECT_EQ(navigation.HandleMessage(EnemyHumanNavigationModule::kMsgSlowDown, &none), 1u);
    });
    EXPECT_FLOAT_EQ(navigation.mfSpeedFactor, 0.25f);
    EXPECT_NE(Enemy(mpObject)->mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagSlowed, 0u);

    navigation.mfDefaultSpeed = 4.0f;
    navigation.SetMovementSpeed(BXVector3(0.0f, 0.0f, 0.0f), BXVector3(1.0f, 0.0f, 0.0f));
    // The default speed times the slow-down factor: 4.0 * 0.25 = 1.0.
    EXPECT_FLOAT_EQ(navigation.mNavigation.mfWantedSpeed, 1.0f);

    // Carries the handle of the module's own speed timer, so it is taken as the end of the
    // slow-down: the factor returns to 1, the flag is cleared and the reply stops the timer.
    GOTimer::Message expired{navigation.muiSpeedTimer, 0, 3.0f, 0, 0};
    AsEnemy(mpObject, [&](FixtureEnemy&) { navigation.HandleMessage(GOTimer::kMsgTimerFired, &expired); });
    EXPECT_FLOAT_EQ(navigation.mfSpeedFactor, 1.0f);
    EXPECT_EQ(Enemy(mpObject)->mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagSlowed, 0u);
    EXPECT_EQ(expired.reply, GOTimer::kReplyStop);
}

TEST_F(EnemyHumanNavigationModuleTest, HeldNothingMovesOrTurns)
{
    EnemyHumanNavigationModule& navigation = Navigation();
    AsEnemy(mpObject, [&](FixtureEnemy&) { navigation.HandleMessage(EnemyHumanNavigationModule::kMsgHoldMovement, nullptr); });
    EXPECT_TRUE(navigation.mbHeld);
    // The clock at 1.0 and the target behind are the conditions that start a turn in the first
    // test, so the hold alone can be what prevents it here.
    navigation.mfTurnClock = 1.0f;
    // Its value after SetUp does not matter, so it is recorded and compared: a held update must
    // not advance it.
    const float avoidance = navigation.mfAvoidanceClock;
    TargetAt(BXVector3(0.0f, 0.0f, -5.0f));
    Update(kStep);
    EXPECT_FALSE(navigation.mbTurning);
    EXPECT_FLOAT_EQ(navigation.mfTurnClock, 1.0f);
    EXPECT_FLOAT_EQ(navigation.mfAvoidanceClock, avoidance);

    AsEnemy(mpObject, [&](FixtureEnemy&) { navigation.HandleMessage(EnemyHumanNavigationModule::kMsgReleaseMovement, nullptr); });
    EXPECT_FALSE(navigation.mbHeld);
    Update(kStep);
    // Nothing but the hold has changed since the last update, and now the turn starts.
    EXPECT_TRUE(navigation.mbTurning);
}

TEST_F(EnemyHumanNavigationModuleTest, ParametersOfAnotherTypeAreIgnored)
{
    EnemyHumanNavigationModule& navigation = Navigation();
    // Distances are given plain and kept squared: 2, 3, 4 and 5 become 4, 9, 16 and 25. The turn
    // rate, the accelerations and the speed are kept as given.
    const Bytes good = Block(EnemyHumanNavigationModule::kParamsType,
                             {F(2.0f), F(3.0f), 0, F(1.5f), F(4.0f), F(5.0f), kNone, F(6.0f), F(7.0f), 0, 0, F(8.0f)});
    navigation.SetParams(*reinterpret_cast<const BaseArgs*>(good.data()));
    EXPECT_FLOAT_EQ(navigation.mfRepathDistanceSq, 4.0f);
    EXPECT_FLOAT_EQ(navigation.mfDestinationDriftSq, 9.0f);
    EXPECT_FLOAT_EQ(navigation.mfTurnRate, 1.5f);
    EXPECT_FLOAT_EQ(navigation.mfTargetWalkRadiusSq, 16.0f);
    EXPECT_FLOAT_EQ(navigation.mfWalkRadiusSq, 25.0f);
    EXPECT_FLOAT_EQ(navigation.mfWalkAcceleration, 6.0f);
    EXPECT_FLOAT_EQ(navigation.mfRunAcceleration, 7.0f);
    EXPECT_FLOAT_EQ(navigation.mfDefaultSpeed, 8.0f);
    const Bytes other = Block(kPlainType, {F(20.0f)});
    navigation.SetParams(*reinterpret_cast<const BaseArgs*>(other.data()));
    // Had the block of the other type been read, its 20 would have become 400 here.
    EXPECT_FLOAT_EQ(navigation.mfRepathDistanceSq, 4.0f);
}

} // namespace

} // namespace EnemyHumanNavigationModuleTest_cpp
