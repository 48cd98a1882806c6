// The exo-suit boss's weapons and arms: the volley cadence of the loop and
// pause cycle, the muzzles and projectile copies used in turn, the look
// target between the two opponents, the torso and arm aim with their clamps,
// and the lost arms moved out of sight.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ExoDorrikRig.h"
#include "Gamelogic/Main/Math/MathConstants.h"

namespace ExoDorrikWeaponsTest_cpp {

namespace {

using namespace exorig;

class ExoDorrikWeaponsTest : public ExoDorrikRig {
protected:
    // Muzzles at distinct places: muzzle k at (k, 10, 3000).
    void PlaceMuzzles()
    {
        for (uint32_t k = 1; k <= 7; ++k)
            SetBone(X::BONE_MUZZLE1 + k - 1, BXVector3(static_cast<float>(k), 10, 3000));
    }

    // The muzzles of the launches since the last call, "2 4" per volley.
    std::vector<std::string> Volleys()
    {
        std::vector<std::string> out;
        for (size_t i = 0; i + 1 < mLaunches.size(); i += 2)
            out.push_back(std::to_string(static_cast<int>(mLaunches[i].pos.x)) + " " +
                          std::to_string(static_cast<int>(mLaunches[i + 1].pos.x)));
        mLaunches.clear();
        return out;
    }

    uint32_t EndOf(uint32_t entry, AnimCueEnd_MsgData& end)
    {
        end = AnimCueEnd_MsgData();
        end.muiEndedAnim = X::skauiAnimNames[entry];
        return Send(mpBoss, X::kMsgAnimEnd, &end);
    }
};

TEST_F(ExoDorrikWeaponsTest, VolleysFollowTheLoopAndPauseCycle)
{
    X& boss = Make(Record());
    PlaceMuzzles();
    Act(mpBoss, X::kActionStart, kSaurianName);
    Place(mpBoss, BXVector3(0, 0, 3000), BXVector3(0, 0, 1));
    Step(); // phase entry
    Step(); // shooting entry and first update: the first volley
    bool looped = false;
    for (const std::string& line : TakeAnimLog())
        looped |= line == "play boss shoot 12 flags 10 start 0.00";
    EXPECT_TRUE(looped);
    EXPECT_EQ(Volleys(), std::vector<std::string>{"2 4"});
    EXPECT_EQ(Fired(), (std::vector<uint32_t>{kActPhase1, kActShoot1}));
    EXPECT_FLOAT_EQ(boss.GetShootingTimeLeft(), 1.0f - kFrame);
    Step();
    EXPECT_TRUE(Volleys().empty()) << "one volley per loop";

    // The loop ends with shooting time left: another loop, another volley.
    AnimCueEnd_MsgData end;
    EXPECT_EQ(EndOf(X::ANIM_SHOOT_LOOP, end), 1u);
    EXPECT_EQ(end.muiNextCue, X::skauiAnimNames[12]);
    EXPECT_EQ(end.muiFlags, 0x10u);
    EXPECT_FLOAT_EQ(end.mfSpeed, 1.0f);
    EXPECT_FLOAT_EQ(end.mfWeight, 1.0f);
    EXPECT_EQ(end.mucTransition, 0u);
    EXPECT_EQ(end.muiTransitionFlags, 3u);
    Step();
    EXPECT_EQ(Volleys(), std::vector<std::string>{"1 3"});

    // Past the shooting time: the pause at the phase's pause speed; no
    // volley and no turning.
    for (int i = 0; i < 30; ++i)
        Step();
    Volleys();
    EXPECT_EQ(EndOf(X::ANIM_SHOOT_LOOP, end), 1u);
    EXPECT_EQ(end.muiNextCue, X::skauiAnimNames[13]);
    EXPECT_FLOAT_EQ(end.mfSpeed, 0.5f);
    EXPECT_EQ(boss.GetTurnRate(), 0.0f);
    EXPECT_EQ(Fired(), std::vector<uint32_t>{kActPause1});
    Step();
    EXPECT_TRUE(Volleys().empty());

    // The pause ends: loop again, a volley, the turn rate a quarter turn a
    // second whatever the phase said, a new shooting time.
    EXPECT_EQ(EndOf(X::ANIM_SHOOT_PAUSE, end), 0u);
    EXPECT_EQ(end.muiNextCue, X::skauiAnimNames[12]);
    EXPECT_FLOAT_EQ(end.mfSpeed, 1.0f);
    EXPECT_NEAR(boss.GetTurnRate(), skfPi / 4, 1e-5f);
    EXPECT_FLOAT_EQ(boss.GetShootingTimeLeft(), 1.0f);
    EXPECT_EQ(Fired(), std::vector<uint32_t>{kActShoot1});
    Step();
    EXPECT_EQ(Volleys(), std::vector<std::string>{"2 4"});
}

TEST_F(ExoDorrikWeaponsTest, MuzzlesAlternateAndTheCopiesAreReusedInTurn)
{
    X& boss = Make(Record());
    PlaceMuzzles();
    const std::string expected[] = {"2 4", "1 3", "2 4", "1 3"};
    for (const std::string& muzzles : expected) {
        boss.ShootBullet();
        EXPECT_EQ(Volleys(), std::vector<std::string>{muzzles});
    }
    // After a web rush begun in phase 3: muzzles 5 and 7.
    boss.SetRushInPhase3(true);
    boss.ShootBullet();
    EXPECT_EQ(Volleys(), std::vector<std::string>{"5 7"});
    boss.SetRushInPhase3(false);

    // 40 copies in turn: the 41st projectile is copy 0 again.
    mLaunches.clear();
    X& fresh = Make(Record());
    for (int i = 0; i < 21; ++i)
        fresh.ShootBullet();
    ASSERT_EQ(mLaunches.size(), 42u);
    EXPECT_EQ(mLaunches[0].projectile, fresh.GetProjectile(0));
    EXPECT_EQ(mLaunches[39].projectile, fresh.GetProjectile(39));
    EXPECT_EQ(mLaunches[40].projectile, fresh.GetProjectile(0));
    EXPECT_EQ(mLaunches[41].projectile, fresh.GetProjectile(1));
    EXPECT_EQ(mLaunches[0].shooter, mpBoss->GetHandle());
}

TEST_F(ExoDorrikWeaponsTest, TwoBossesShareTheSide)
{
    X& first = Make(Record());
    GOGameObj* firstObject = mpBoss;
    X& second = Make(Record());
    PlaceMuzzles();
    first.ShootBullet();
    mLaunches.clear();
    second.ShootBullet();
    EXPECT_EQ(Volleys(), std::vector<std::string>{"1 3"});
    (void)firstObject;
}

TEST_F(ExoDorrikWeaponsTest, TheLookTargetLiesHalfwayBetweenTheOpponents)
{
    X& boss = Started(Record());
    SetBone(X::BONE_TORSO, BXVector3(0, 1, 3000));
    struct Case {
        const char* name;
        BXVector3 hero;
        BXVector3 saurian;
        BXVector3 look;
        bool swap;
    };
    const float h = 10.0f * std::sqrt(2.0f);
    const Case cases[] = {
        {"hero right, Saurian left", BXVector3(10, 1, 3010), BXVector3(-10, 1, 3010), BXVector3(0, 1, 3000 + h), false},
        {"hero left, Saurian right", BXVector3(-10, 1, 3010), BXVector3(10, 1, 3010), BXVector3(0, 1, 3000 + h), true},
        {"both ahead, hero nearer", BXVector3(0, 1, 3005), BXVector3(10, 1, 3000),
         BXVector3(5 / std::sqrt(2.0f), 1, 3000 + 5 / std::sqrt(2.0f)), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeroAt(c.hero);
        Place(mpSaurian, c.saurian, BXVector3(0, 0, 1));
        boss.SetNextState(X::kNoState, X::LAYER_SAURIAN);
        Step();
        ExpectNearVector(boss.GetLookTarget(), c.look, 1e-2f);
        EXPECT_EQ(boss.GetArmSwap(), c.swap);
    }
    // Opponents in one direction: the look target stays.
    const BXVector3 kept = boss.GetLookTarget();
    HeroAt(BXVector3(0, 1, 3020));
    Place(mpSaurian, BXVector3(0, 1, 3040), BXVector3(0, 0, 1));
    Step();
    ExpectNearVector(boss.GetLookTarget(), kept, 1e-3f);
}

TEST_F(ExoDorrikWeaponsTest, ArmAimIsClampedPerPair)
{
    X& boss = Started(Record());
    boss.SetNextState(X::kNoState, X::LAYER_SAURIAN);
    struct Case {
        const char* name;
        BXVector3 target; // both opponents there
        float swing1;
        float swing2;
    };
    const float small = 0.6981317f;
    const float large = skfPi / 2;
    const Case cases[] = {
        {"behind and below", BXVector3(0, -5, 2000), -small, -large},
        {"behind and above", BXVector3(0, 50, 2000), large, small},
        {"straight above", BXVector3(0, 1000, 3000), large, small},
        {"straight ahead", BXVector3(0, 1, 4000), 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeroAt(c.target);
        Place(mpSaurian, c.target, BXVector3(0, 0, 1));
        for (int i = 0; i < 150; ++i) {
            // The animation puts the torso and arms back each frame.
            SetBone(X::BONE_TORSO, BXVector3(0, 1, 3000));
            for (uint32_t arm = X::BONE_ARM1; arm <= X::BONE_ARM4; ++arm)
                SetBone(arm, BXVector3(0, 1, 3000));
            // The Saurian stands where it is put.
            boss.SetNextState(X::kNoState, X::LAYER_SAURIAN);
            Step();
        }
        EXPECT_NEAR(boss.GetArmSwing(0), c.swing1, 1e-3f);
        EXPECT_NEAR(boss.GetArmSwing(1), c.swing2, 1e-3f);
        EXPECT_NEAR(boss.GetArmLift(0), 0.0f, 1e-3f);
    }
}

TEST_F(ExoDorrikWeaponsTest, ArmsLiftTowardASideTarget)
{
    X& boss = Started(Record());
    boss.SetNextState(X::kNoState, X::LAYER_SAURIAN);
    HeroAt(BXVector3(1000, 1, 3000));
    Place(mpSaurian, BXVector3(1000, 1, 3000), BXVector3(0, 0, 1));
    for (int i = 0; i < 150; ++i) {
        SetBone(X::BONE_TORSO, BXVector3(0, 1, 3000));
        for (uint32_t arm = X::BONE_ARM1; arm <= X::BONE_ARM4; ++arm)
            SetBone(arm, BXVector3(0, 1, 3000));
        boss.SetNextState(X::kNoState, X::LAYER_SAURIAN);
        Step();
    }
    // A target along the torso's X axis: a quarter-turn lift.
    EXPECT_NEAR(boss.GetArmLift(0), skfPi / 2, 2e-2f);
    EXPECT_NEAR(boss.GetArmLift(1), skfPi / 2, 2e-2f);
    // The arm bones were written: their front turned away from +z.
    EXPECT_LT(GetBone(X::BONE_ARM1).mAxes.GetAt().z, 0.1f);
}

TEST_F(ExoDorrikWeaponsTest, TheTorsoFollowsTheLookTargetOnlyInStance0)
{
    X& boss = Make(Record());
    // Before any phase: stance 0, the look target is the hero.
    SetBone(X::BONE_REFERENCE, BXVector3(0, 0, 3000));
    SetBone(X::BONE_TORSO, BXVector3(0, 1, 3000));
    Act(mpBoss, X::kActionStart, kSaurianName);
    Place(mpBoss, BXVector3(0, 0, 3000), BXVector3(0, 0, 1));
    HeroAt(BXVector3(-10, 0, 3000)); // to the left: a positive yaw
    boss.UpdateTorsoTracking(0.1f);
    EXPECT_GT(boss.GetTorsoYaw(), 0.0f);
    EXPECT_LE(boss.GetTorsoYaw(), skfPi / 2);
    const float yaw = boss.GetTorsoYaw();
    for (int i = 0; i < 100; ++i)
        boss.UpdateTorsoTracking(0.1f);
    EXPECT_NEAR(boss.GetTorsoYaw(), skfPi / 2, 1e-2f) << "clamped to a quarter turn";
    EXPECT_GT(boss.GetTorsoYaw(), yaw);
    // The edit turns the torso's up and front axes by the yaw.
    mQueue.clear();
    boss.UpdateTorsoTracking(0.0f);
    Flush();
    const BoneFrame torso = GetBone(X::BONE_TORSO);
    ExpectNearVector(torso.mAxes.GetAt(), BXVector3(0, std::sin(boss.GetTorsoYaw()), std::cos(boss.GetTorsoYaw())),
                     1e-3f);
    // Planted (stance 1) it goes back to straight.
    Step();
    for (int i = 0; i < 100; ++i)
        boss.UpdateTorsoTracking(0.1f);
    EXPECT_NEAR(boss.GetTorsoYaw(), 0.0f, 1e-2f);
}

TEST_F(ExoDorrikWeaponsTest, LostArmsAreMovedTwentyUnitsDown)
{
    X& boss = Started(Record());
    boss.SetNextState(X::STATE_PHASE3, X::LAYER_PHASE);
    Step();
    for (uint32_t arm = X::BONE_ARM1; arm <= X::BONE_ARM4; ++arm)
        SetBone(arm, BXVector3(1, 5, 3000));
    mQueue.clear();
    Step();
    EXPECT_NEAR(GetBone(X::BONE_ARM1).mPos.y, -15.0f, 1e-4f);
    EXPECT_NEAR(GetBone(X::BONE_ARM2).mPos.y, -15.0f, 1e-4f);
    EXPECT_NEAR(GetBone(X::BONE_ARM3).mPos.y, 5.0f, 1e-4f);
    EXPECT_NEAR(GetBone(X::BONE_ARM4).mPos.y, 5.0f, 1e-4f);
    EXPECT_NEAR(GetBone(X::BONE_ARM1).mPos.x, 1.0f, 1e-4f);
}

} // namespace

} // namespace ExoDorrikWeaponsTest_cpp
