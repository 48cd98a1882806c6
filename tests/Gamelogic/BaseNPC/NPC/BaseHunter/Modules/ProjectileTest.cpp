// A hunter weapon's shot: its phase timeline, the causes that end it, its
// steering limits (also for a wanted direction opposite its heading), its
// target lock, and designs whose arrays do not fit their record.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Gamelogic/BaseNPC/NPC/BaseHunter/Modules/Projectile.h"
#include "HunterWeaponWorld.h"

namespace ProjectileTest_cpp {

namespace {

constexpr uint32_t kTemplateName = 0x7E3A1;
constexpr uint32_t kTargetName = 0x7A9E7;
constexpr uint32_t kOtherTargetName = 0x7A9E8;
constexpr float kStep = 0.0625f;

using Settings = ParamDescBlocks::ProjectileLogicSettingsArgs;

class ProjectileTest : public HunterWeaponWorld {
protected:
    void SetUp() override
    {
        HunterWeaponWorld::SetUp();
        mTemplate = Plain(kTemplateName, BXVector3())->GetHandle();
        mSettings.F(Settings::kHeroRadius, 1.0f);
        Projectile::smvVantorPos = BXVector3(0.0f, 500.0f, 0.0f);
        mShot.Initialize(mTemplate, mSettings.As<Settings>());
    }

    bool Launch(const WeaponRecord& design, const BXVector3& from, const BXVector3& dir)
    {
        return mShot.Launch(from, dir, design.As<Design>(), List(design));
    }

    static const Projectile::PhaseList* List(const WeaponRecord& design)
    {
        return &Projectile::PhaseList::At(*design.As(), ParamDescBlocks::HunterProjectilePresetArgs::kPhaseList);
    }

    // Steps until the shot ends or the time is up; the flight time reached.
    float Fly(float seconds)
    {
        float time = 0.0f;
        while (time < seconds && mShot.Update(kStep))
            time += kStep;
        return time + (mShot.IsActive() ? 0.0f : kStep);
    }

    GameObjHandle mTemplate = kNoGameObjHandle;
    WeaponRecord mSettings{60};
    Projectile mShot;
};

TEST_F(ProjectileTest, APhaseTimelineEndsTheShotByTheRightCauseAtTheRightTime)
{
    struct Case {
        const char* name;
        float duration;
        std::vector<int> list;
        float stall;
        float seconds;
        bool active;
        uint32_t phaseIndex;
        uint16_t cause;
        float endTime;
    };
    const Case cases[] = {
        {"duration 0.5 moves to phase 1", 0.5f, {0, 1}, 0.0f, 0.5f, true, 1, 0, 0.5f},
        {"a list that runs out expires", 0.5f, {0}, 0.0f, 2.0f, false, 1, Projectile::kFlagExpired, 0.5f},
        {"a stall only after 0.1 s", 0.0f, {0}, 50.0f, 2.0f, false, 0, Projectile::kFlagStalled, 2 * kStep},
        {"the lifetime expires", 0.0f, {0}, 0.0f, 20.0f, false, 0, Projectile::kFlagExpired, 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WeaponRecord phase = MakePhase(Phase::kModeKeep, 10.0f, 0.0f, c.duration);
        phase.F(Phase::kStallSpeed, c.stall);
        const WeaponRecord design = MakeDesign({phase, MakePhase(Phase::kModeKeep, 10.0f, 0.0f)}, c.list);
        ASSERT_TRUE(Launch(design, BXVector3(0.0f, 50.0f, 0.0f), BXVector3(1.0f, 0.0f, 0.0f)));
        const float reached = Fly(c.seconds);
        EXPECT_EQ(mShot.IsActive(), c.active);
        EXPECT_EQ(mShot.GetPhaseIndex(), c.phaseIndex);
        const uint16_t causes = Projectile::kFlagImpact | Projectile::kFlagExpired | Projectile::kFlagStalled;
        EXPECT_EQ(mShot.GetFlags() & causes, c.cause);
        EXPECT_NEAR(reached, c.endTime, 1e-4f);
    }
}

// The launch ray meets the wall 10 units ahead: at speed 20 the shot ends by
// impact at 0.5 s although it turned away from the wall at once.
TEST_F(ProjectileTest, ThePredictedImpactEndsAShotThatTurnedAway)
{
    WeaponRecord phase = MakePhase(Phase::kModeFixed, 20.0f, 1440.0f);
    phase.V(Phase::kDirection, BXVector3(1.0f, 0.0f, 0.0f));
    const WeaponRecord design = MakeDesign({phase}, {0});
    ASSERT_TRUE(Launch(design, BXVector3(0.0f, 5.0f, 10.0f), BXVector3(0.0f, 0.0f, 1.0f)));
    EXPECT_NEAR(mShot.GetImpactTime(), 0.5f, 1e-4f);
    EXPECT_NEAR(Fly(2.0f), 0.5f, 1e-4f);
    EXPECT_EQ(mShot.GetFlags() & (Projectile::kFlagImpact | Projectile::kFlagCollided), Projectile::kFlagImpact);
    EXPECT_LT(PosOf(mShot.GetObject()).z, 20.0f);
}

// A wanted direction opposite the heading, exactly or within rounding,
// turns by the rate toward the side axis and never gives NaN.
TEST_F(ProjectileTest, AnOppositeWantedDirectionTurnsByTheRateWithoutNaN)
{
    const WeaponRecord design = MakeDesign({MakePhase(Phase::kModeKeep, 10.0f, 90.0f)}, {0});
    ASSERT_TRUE(Launch(design, BXVector3(0.0f, 5.0f, 0.0f), BXVector3(0.0f, 0.0f, 1.0f)));
    const float step = 0.1f;
    const float angle = 90.0f * 0.017453292f * step;
    const BXVector3 front = AtOf(mShot.GetObject());
    const BXVector3 wanted[] = {BXVector3(0.0f, 0.0f, -1.0f), BXVector3(1e-7f, 0.0f, -1.0f),
                                BXVector3(0.0f, -3e-8f, -0.9999999f), BXVector3(2e-4f, 0.0f, -0.99999998f),
                                BXVector3(0.0f, 0.0f, -0.9999999f)};
    for (const BXVector3& w : wanted) {
        BXVector3 turned = w;
        mShot.ConstraintRotation(step, turned, 10.0f);
        ASSERT_TRUE(std::isfinite(turned.x) && std::isfinite(turned.y) && std::isfinite(turned.z));
        EXPECT_NEAR(turned.Length(), 1.0f, 1e-4f);
        EXPECT_NEAR(turned * front, std::cos(angle), 1e-4f);
    }
    // A nearby wanted direction is reached at once.
    BXVector3 close(0.0f, std::sin(0.01f), std::cos(0.01f));
    const BXVector3 before = close;
    mShot.ConstraintRotation(step, close, 10.0f);
    EXPECT_TRUE(Near(close, before));
}

TEST_F(ProjectileTest, ALockedTargetIgnoresLaterPhaseTargets)
{
    const GameObjHandle locked = Plain(kTargetName, BXVector3(0.0f, 5.0f, 30.0f), BXVector3(0.0f, 1.0f, 0.0f),
                                       BXVector3(0.0f, 0.0f, 1.0f), GAMEOBJ_3DOBJ)
                                     ->GetHandle();
    const GameObjHandle other = Plain(kOtherTargetName, BXVector3(30.0f, 5.0f, 0.0f), BXVector3(0.0f, 1.0f, 0.0f),
                                      BXVector3(0.0f, 0.0f, 1.0f), GAMEOBJ_3DOBJ)
                                    ->GetHandle();
    WeaponRecord phase = MakePhase(Phase::kModeHome, 10.0f, 0.0f);
    phase.U(Phase::kTarget, kOtherTargetName);
    const WeaponRecord design = MakeDesign({phase}, {0, 0});
    ASSERT_TRUE(Launch(design, BXVector3(0.0f, 5.0f, 0.0f), BXVector3(0.0f, 0.0f, 1.0f)));
    EXPECT_EQ(mShot.GetTarget(), other);
    mShot.SetTarget(locked, Projectile::kOwnFrame, true);
    mShot.SetNextPhase(1, nullptr);
    EXPECT_EQ(mShot.GetTarget(), locked);
    EXPECT_TRUE(Near(mShot.GetTargetPos(), BXVector3(0.0f, 5.0f, 30.0f)));
    // A new launch clears the lock.
    ASSERT_TRUE(Launch(design, BXVector3(0.0f, 5.0f, 0.0f), BXVector3(0.0f, 0.0f, 1.0f)));
    EXPECT_EQ(mShot.GetTarget(), other);
}

// A collision in view 3 units from the hero inside a blast radius of 4 adds
// the blast cause; at 5 units it does not. Out of view a foreign object
// just ends the shot.
TEST_F(ProjectileTest, ACollisionNearTheHeroAddsTheBlastCause)
{
    const GameObjHandle wall = Plain(0x3A11, BXVector3(0.0f, 1.0f, 3.0f))->GetHandle();
    for (const auto& [heroX, blast] : {std::pair{3.0f, true}, std::pair{5.0f, false}}) {
        SCOPED_TRACE(heroX);
        WeaponRecord design = MakeDesign({MakePhase(Phase::kModeKeep, 20.0f, 0.0f)}, {0});
        design.F(Design::kBlastRadius, 4.0f);
        mhRayObject = wall;
        mHitPoint = BXVector3(0.0f, 1.0f, 3.0f);
        Projectile::smvVantorPos = mHitPoint + BXVector3(heroX, 0.0f, 0.0f);
        ASSERT_TRUE(Launch(design, BXVector3(0.0f, 1.0f, 0.0f), BXVector3(0.0f, 0.0f, 1.0f)));
        Fly(1.0f);
        EXPECT_FALSE(mShot.IsActive());
        EXPECT_EQ(mShot.GetHitObject(), wall);
        EXPECT_EQ((mShot.GetFlags() & Projectile::kFlagBlast) != 0, blast);
        // It ends where it struck, or with the blast beside the hero.
        EXPECT_NEAR(mShot.GetPosition().z, blast ? 2.5f : mHitPoint.z, 0.01f);
        EXPECT_NE(mShot.GetFlags() & Projectile::kFlagCollided, 0);
    }
    WeaponRecord design = MakeDesign({MakePhase(Phase::kModeKeep, 20.0f, 0.0f)}, {0});
    design.F(Design::kBlastRadius, 4.0f);
    mHitPoint = BXVector3(0.0f, 8.0f, 3.0f);
    Projectile::smvVantorPos = mHitPoint;
    ASSERT_TRUE(Launch(design, BXVector3(0.0f, 8.0f, 0.0f), BXVector3(0.0f, 0.0f, 1.0f)));
    Fly(1.0f);
    EXPECT_FALSE(mShot.IsActive());
    EXPECT_EQ(mShot.GetFlags() & (Projectile::kFlagCollided | Projectile::kFlagBlast), 0);
}

// With a near-target radius the shot ends beside its target; at 0 it only
// ends on it by collision.
TEST_F(ProjectileTest, TheNearTargetRadiusEndsTheShotBesideItsTarget)
{
    const GameObjHandle target = Plain(kTargetName, BXVector3(0.0f, 5.0f, 5.0f), BXVector3(0.0f, 1.0f, 0.0f),
                                       BXVector3(0.0f, 0.0f, 1.0f), GAMEOBJ_3DOBJ)
                                     ->GetHandle();
    for (const auto& [radius, ends] : {std::pair{2.0f, true}, std::pair{0.0f, false}}) {
        SCOPED_TRACE(radius);
        WeaponRecord phase = MakePhase(Phase::kModeFixed, 10.0f, 0.0f);
        phase.U(Phase::kTarget, kTargetName).V(Phase::kDirection, BXVector3(0.0f, 0.0f, 1.0f));
        WeaponRecord design = MakeDesign({phase}, {0});
        design.F(Design::kNearTargetRadius, radius);
        // Passing 1.5 units beside the target.
        ASSERT_TRUE(Launch(design, BXVector3(1.5f, 5.0f, 0.0f), BXVector3(0.0f, 0.0f, 1.0f)));
        Fly(1.0f);
        EXPECT_EQ(!mShot.IsActive(), ends);
        if (ends) {
            EXPECT_EQ(mShot.GetHitObject(), target);
        }
    }
}

// Orbiting from outside heads for the tangent point on the side the shot
// already turns to.
TEST_F(ProjectileTest, AnOrbitFromOutsideHeadsForTheTangentPoint)
{
    Plain(kTargetName, BXVector3(0.0f, 5.0f, 0.0f), BXVector3(0.0f, 1.0f, 0.0f), BXVector3(0.0f, 0.0f, 1.0f),
          GAMEOBJ_3DOBJ);
    WeaponRecord phase = MakePhase(Phase::kModeOrbit, 1.0f, 2000.0f);
    phase.U(Phase::kTarget, kTargetName).F(Phase::kOrbitMin, 5.0f).F(Phase::kOrbitMax, 5.0f);
    for (const float heading : {1.0f, -1.0f}) {
        SCOPED_TRACE(heading);
        const WeaponRecord design = MakeDesign({phase}, {0});
        ASSERT_TRUE(Launch(design, BXVector3(0.0f, 5.0f, -10.0f),
                           BXVector3(0.1f * heading, 0.0f, 1.0f) / BXVector3(0.1f, 0.0f, 1.0f).Length()));
        mShot.Update(kStep);
        // Tangent points of a circle of 5 seen from 10 away: 30 degrees off
        // the line to the centre, toward the side of the heading.
        const BXVector3 front = AtOf(mShot.GetObject());
        EXPECT_NEAR(front.z, std::cos(30.0f * 0.017453292f), 1e-3f);
        EXPECT_NEAR(front.x, heading * std::sin(30.0f * 0.017453292f), 1e-3f);
    }
}

// Designs whose arrays lie outside their record, or whose list names a
// phase that does not exist, do not launch.
TEST_F(ProjectileTest, ABrokenDesignDoesNotLaunch)
{
    const WeaponRecord phase = MakePhase(Phase::kModeKeep, 10.0f, 0.0f);
    WeaponRecord pastEnd = MakeDesign({phase}, {0});
    pastEnd.U(Design::kPhases, 0x0200u << 16 | 24u);
    WeaponRecord shortPhases(92);
    shortPhases.Records(Design::kPhases, {WeaponRecord(40)});
    shortPhases.Ints(ParamDescBlocks::HunterProjectilePresetArgs::kPhaseList, {0});
    const WeaponRecord cases[] = {MakeDesign({phase}, {1}), MakeDesign({phase}, {-1}), MakeDesign({phase}, {}), pastEnd,
                                  shortPhases};
    for (const WeaponRecord& design : cases) {
        EXPECT_FALSE(Launch(design, BXVector3(0.0f, 5.0f, 0.0f), BXVector3(0.0f, 0.0f, 1.0f)));
        EXPECT_FALSE(mShot.IsActive());
    }
}

} // namespace

} // namespace ProjectileTest_cpp
