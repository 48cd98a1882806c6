// The prototype boss's missile pods: single projectiles on scripted rays
// (stall, orbit, turn limit, spiral, pass-through, wall height, blast, list
// overrun, targets without a list), and the module on a started boss (the
// salvo's size, the target weights, hostile settings, the pod launches and
// the stop flag).
#include <cmath>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "ProtoBossFixture.h"

namespace ProtoBoss_MissileModuleTest_cpp {

using namespace protobossfixture;
using MM = ProtoBoss_MissileModule;
using Pj = MM::Projectile;
using P = MM::PresetArgs;
using Ph = MM::PhaseArgs;

constexpr uint32_t kCameraName = 0xCA30, kMissileName = 0x3150, kTargetObjectName = 0x7A60, kOtherName = 0x0731;
constexpr float kDeg = 0.017453292f;
// A thousand up, far outside the blast radius of the flights near the origin.
const BXVector3 kFarHero(0.0f, 1000.0f, 0.0f);

// Serves two kinds of test. The single projectile ones call UsePreset(), then Launched(), then
// Update() by hand, with no boss. The module ones start a boss through BossWithMissiles() and
// advance it with Step(). Both get their ray answers from mRayAnswer and their copies from the
// scripted calls in SetUp.
class ProtoBoss_MissileModuleTest : public ProtoBossFixture {
protected:
    void SetUp() override
    {
        ProtoBossFixture::SetUp();
        mhCamera = Recorder("camera", kCameraName)->GetHandle();
        mhMissile = Recorder("missile", kMissileName)->GetHandle();
        mhTargetObject = Recorder("target object", kTargetObjectName)->GetHandle();
        mhOther = Recorder("other", kOtherName)->GetHandle();
        Place(mhCamera, BXVector3(0.0f, 0.0f, 0.0f));
        mpPreviousCamera = gpAPICamera;
        // The camera table is copied whole and one entry replaced, so the other calls still work.
        // The global pointer then names the copy until TearDown puts it back.
        mCamera = *gpAPICamera;
        mCamera.GetRenderCam = [](uint32_t) -> GameObjHandle { return Me()->mhCamera; };
        gpAPICamera = &mCamera;
        mGameObj.Copy = [](GameObjHandle, GetObjParams*, const BaseArgs*, unsigned int) -> GameObjHandle {
            return Me()->Recorder("copy", 0x6000 + Me()->muiCopies++)->GetHandle();
        };
        mPhysic.RayIntersect = [](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) -> unsigned int {
            Me()->mRays.push_back(in);
            // The same prepared answer goes to every ray until a test changes it, and the default
            // set below is a miss.
            out = Me()->mRayAnswer;
            return out.result != PSRayIntersectionOut::kResultNone;
        };
        mRayAnswer.result = PSRayIntersectionOut::kResultNone;
        // The values are matched to the members of Statics by position, so both must keep the same
        // order.
        mSavedStatics = {Pj::mpSettings, Pj::mpPresets, Pj::mpBossArgs, Pj::muiCustomTargetListSize, Pj::mvVantorPos};
        // The hero's position is shared by every missile: each test starts
        // with him far from the flights, whatever an earlier test left.
        Pj::mvVantorPos = kFarHero;
    }

    // The projectile's statics outlive the test, while UsePreset() points them at a block this
    // fixture owns. They are put back here, before that block is destroyed, or a later test would
    // follow a dangling pointer.
    void TearDown() override
    {
        gpAPICamera = mpPreviousCamera;
        Pj::mpSettings = mSavedStatics.settings;
        Pj::mpPresets = mSavedStatics.presets;
        Pj::mpBossArgs = mSavedStatics.args;
        Pj::muiCustomTargetListSize = mSavedStatics.targets;
        Pj::mvVantorPos = mSavedStatics.hero;
        ProtoBossFixture::TearDown();
    }

    static ProtoBoss_MissileModuleTest* Me() { return static_cast<ProtoBoss_MissileModuleTest*>(Current()); }

    // A preset record of its own with one phase and the list {0}.
    static std::vector<std::pair<uint32_t, uint32_t>> Phase(uint32_t mode, float speed, float turn)
    {
        return {{Ph::kMode, mode},
                {Ph::kTarget, 0xFFFFFFFFu},
                {Ph::kTargetBone, 0xFFFFFFFFu},
                {Ph::kSpeedLow, FloatBits(speed)},
                {Ph::kSpeedHigh, FloatBits(speed)},
                {Ph::kTurnLow, FloatBits(turn)},
                {Ph::kTurnHigh, FloatBits(turn)},
                {Ph::kAcceleration, FloatBits(100.0f)},
                {Ph::kDeceleration, FloatBits(100.0f)},
                {Ph::kSpeedByDistanceCurve, 0xFFFFFFFFu},
                {Ph::kSpeedByTargetSpeedCurve, 0xFFFFFFFFu},
                {Ph::kTurnByDistanceCurve, 0xFFFFFFFFu}};
    }

    // One block serves as both the preset and the boss args. Replacing mPreset frees the former
    // block, so a projectile launched from the old list must not be updated after this call.
    void UsePreset(std::vector<std::pair<uint32_t, uint32_t>> phase, float blast = 3.0f)
    {
        mPreset = std::make_unique<TriggerArgs>(P::kSize);
        mPreset->F32(P::kLifetime, 10.0f).F32(P::kBlastRadius, blast);
        mPreset->Records(P::kPhases, {{Ph::kSize, phase, {}}});
        mPreset->Values(P::kPodList, {0});
        Pj::mpPresets = mPreset->Args();
        Pj::mpBossArgs = mPreset->Args();
    }

    // Points into the current preset, so UsePreset() must have run first.
    const GLArgArray<int>* List() const { return &GLArgArray<int>::At(*mPreset->Args(), P::kPodList); }

    // Object and target type are set before Launch(). There is a single projectile behind the
    // reference, so a test that wants a second flight first assigns a fresh Pj to mProjectile.
    Pj& Launched(const BXVector3& at, const BXVector3& direction, uint8_t type = Pj::TARGET_OBJECT)
    {
        mProjectile.mhObject = mhMissile;
        mProjectile.muiTargetType = type;
        mProjectile.Launch(at, direction, List());
        return mProjectile;
    }

    BXMatrix4 Frame(GameObjHandle object) const { return BossFrame(object); }

    // Makes each ray meet the map at the given height, with a normal pointing straight up. The
    // height and the flags are thus all that can tell ground from wall.
    void RayHitsMap(float height, uint32_t flags)
    {
        mRayAnswer.result = PSRayIntersectionOut::kResultEnvironment;
        mRayAnswer.object = PSRayIntersectionOut::kNoObject;
        mRayAnswer.point = BXVector3(0.0f, height, 5.0f);
        mRayAnswer.normal = BXVector3(0.0f, 1.0f, 0.0f);
        mRayAnswer.collisionFlags = flags;
    }

    // A boss whose missile settings and presets are given.
    PB& BossWithMissiles(const std::vector<PresetLayout>& presets, uint32_t pods = 8,
                         std::vector<uint32_t> targets = {kCustomTargetName})
    {
        TriggerArgs args = BossArgs();
        AddMissiles(args, presets, pods, targets);
        return StartedBoss(args);
    }

    // A field the standard preset already lists is overwritten in place and a new one is appended,
    // so no field ends up listed twice by this.
    static PresetLayout WithFields(std::vector<std::pair<uint32_t, uint32_t>> fields)
    {
        PresetLayout layout = MissilePreset();
        for (const auto& field : fields) {
            bool replaced = false;
            for (auto& existing : layout.mFields) {
                if (existing.first == field.first) {
                    existing.second = field.second;
                    replaced = true;
                }
            }
            if (!replaced)
                layout.mFields.push_back(field);
        }
        return layout;
    }

    // One pod of three missiles; the pod flies 0.1 s, its missiles orbit and may
    // lock at once; a locked missile flies on (phase 2) for the given time; the
    // revenge flies 0.5 s.
    static PresetLayout LockPreset(float lockedFlight)
    {
        PresetLayout layout = MissilePreset();
        auto phase = [](uint32_t mode, float duration) {
            return SubRecordLayout{Ph::kSize,
                                   {{Ph::kMode, mode},
                                    {Ph::kDuration, FloatBits(duration)},
                                    {Ph::kTarget, 0xFFFFFFFFu},
                                    {Ph::kTargetBone, 0xFFFFFFFFu},
                                    {Ph::kOrbitRadiusLow, FloatBits(10.0f)},
                                    {Ph::kOrbitRadiusHigh, FloatBits(10.0f)},
                                    {Ph::kSpeedLow, FloatBits(10.0f)},
                                    {Ph::kSpeedHigh, FloatBits(10.0f)},
                                    {Ph::kSpeedByDistanceCurve, 0xFFFFFFFFu},
                                    {Ph::kSpeedByTargetSpeedCurve, 0xFFFFFFFFu},
                                    {Ph::kTurnByDistanceCurve, 0xFFFFFFFFu}},
                                   {}};
        };
        // The lists name phases by their position here: the pod flies 0, its missiles 1 and then
        // 2, retargeted ones go straight to 2, and the revenge flies 3. Inserting or moving a
        // phase means renumbering the lists.
        layout.mPhases = {phase(Pj::MODE_KEEP, 0.1f), phase(Pj::MODE_ORBIT, 5.0f), phase(Pj::MODE_KEEP, lockedFlight),
                          phase(Pj::MODE_KEEP, 0.5f)};
        layout.mLists = {{P::kPodList, {0}},         {P::kFreeList, {1, 2}},  {P::kLeaderList, {1, 2}},
                         {P::kFollowerList, {1, 2}}, {P::kRetargetList, {2}}, {P::kRevengeList, {3}}};
        // Only fields the standard preset already lists are changed here; unlike WithFields(), a
        // missing one is not added. The zero delay and the large distance let the lock and the
        // dodge window follow within a few frames.
        for (auto& field : layout.mFields) {
            if (field.first == P::kLockDelay)
                field.second = FloatBits(0.0f);
            if (field.first == P::kDodgeDistance)
                field.second = FloatBits(1000.0f);
        }
        return layout;
    }

    struct Statics {
        const MM::SettingsArgs* settings;
        const BaseArgs* presets;
        const BaseArgs* args;
        uint32_t targets;
        BXVector3 hero;
    } mSavedStatics{};
    GameObjHandle mhCamera = kNoGameObjHandle;
    GameObjHandle mhMissile = kNoGameObjHandle;
    GameObjHandle mhTargetObject = kNoGameObjHandle;
    GameObjHandle mhOther = kNoGameObjHandle;
    uint32_t muiCopies = 0;
    std::unique_ptr<TriggerArgs> mPreset;
    Pj mProjectile;
    PSRayIntersectionOut mRayAnswer;
    std::vector<PSRayIntersectionIn> mRays;
    APICamera* mpPreviousCamera = nullptr;
    APICamera mCamera{};
};

// --- Single projectiles -----------------------------------------------------------------------

TEST_F(ProtoBoss_MissileModuleTest, AStallSpeedAboveTheBaseSpeedEndsTheFlightAtOnce)
{
    auto phase = Phase(Pj::MODE_KEEP, 20.0f, 90.0f);
    phase.push_back({Ph::kStallSpeed, FloatBits(30.0f)});
    UsePreset(phase);
    Pj& p = Launched(BXVector3(0.0f, 0.0f, 0.0f), BXVector3(0.0f, 0.0f, 1.0f));
    ASSERT_TRUE(p.IsActive());
    EXPECT_FALSE(p.Update(0.1f));
    EXPECT_EQ(p.muiFlags, Pj::kCauseExpired);
}

TEST_F(ProtoBoss_MissileModuleTest, InsideItsOrbitAProjectileFliesStraightAwayFromTheTarget)
{
    auto phase = Phase(Pj::MODE_ORBIT, 20.0f, 900.0f);
    phase.push_back({Ph::kOrbitRadiusLow, FloatBits(50.0f)});
    phase.push_back({Ph::kOrbitRadiusHigh, FloatBits(50.0f)});
    // Phase() has already listed this field as 0xFFFFFFFF; the appended entry is the one that must
    // count, as the check on mhTarget shows.
    phase.push_back({Ph::kTarget, kTargetObjectName});
    UsePreset(phase);
    Place(mhTargetObject, BXVector3(0.0f, 0.0f, 0.0f));
    // Ten from the target is well inside the circle of 50.
    Pj& p = Launched(BXVector3(10.0f, 0.0f, 0.0f), BXVector3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(p.mhTarget, mhTargetObject);
    EXPECT_FLOAT_EQ(p.mfOrbitRadius, 50.0f);
    ASSERT_TRUE(p.Update(0.1f));
    const BXMatrix4 frame = Frame(mhMissile);
    // The launch faces +z, and the way out is +x, 90 degrees away. A limit of 900 degrees a second
    // allows just those 90 in a frame of 0.1 s, so the heading is right after one update. At speed
    // 20 the missile then moves 2, from x = 10 to 12.
    EXPECT_NEAR(frame.GetRow(2).x, 1.0f, 1e-4f);
    EXPECT_NEAR(frame.GetTranslation().x, 12.0f, 1e-3f);
    // On the circle it turns along it, in the way it already turns.
    Place(mhMissile, BXVector3(60.0f, 0.0f, 0.0f));
    ASSERT_TRUE(p.Update(0.1f));
    EXPECT_GT(Frame(mhMissile).GetRow(2).z, 0.0f);
}

TEST_F(ProtoBoss_MissileModuleTest, ATargetStraightBehindTurnsTowardTheSideAxisByTheFramesLimit)
{
    auto phase = Phase(Pj::MODE_FIXED, 20.0f, 90.0f);
    // Eight bytes into the direction is its third float, z, so the wanted heading is straight
    // back.
    phase.push_back({Ph::kDirection + 8, FloatBits(-1.0f)});
    UsePreset(phase);
    Pj& p = Launched(BXVector3(0.0f, 0.0f, 0.0f), BXVector3(0.0f, 0.0f, 1.0f));
    // Has to be read before the update, which turns the frame. For an exactly opposite heading
    // there is no shortest way round, and this axis settles the side.
    const BXVector3 side = Frame(mhMissile).GetRow(0);
    ASSERT_TRUE(p.Update(0.1f));
    const BXVector3 forward = Frame(mhMissile).GetRow(2);
    // 90 degrees a second over 0.1 s allows 9 degrees, however far away the wanted heading is.
    EXPECT_NEAR(forward.z, std::cos(9.0f * kDeg), 1e-4f);
    EXPECT_NEAR(forward * side, std::sin(9.0f * kDeg), 1e-4f);
}

TEST_F(ProtoBoss_MissileModuleTest, TheSpiralTurnsThreeTimesASecondNearTheTargetAndStopsAtSixty)
{
    UsePreset(Phase(Pj::MODE_KEEP, 0.0f, 0.0f));
    // The turn rate is 6 pi a second less 0.1 pi for each unit of distance. At 30 this leaves
    // 9.42, or 0.942 rad in a frame of 0.1 s; at 60 it is zero; at 80 it is -6.28, so the spiral
    // turns the other way. The radius is 0 at distance 3 and 10 in the other cases.
    const struct {
        float distance;
        float angle;
        float radius;
    } cases[] = {
        {3.0f, (18.849556f - 15.707963f * 0.02f * 3.0f) * 0.1f, 0.0f},
        {30.0f, (18.849556f - 15.707963f * 0.02f * 30.0f) * 0.1f, 10.0f},
        {60.0f, 0.0f, 10.0f},
        {80.0f, (18.849556f - 15.707963f * 0.02f * 80.0f) * 0.1f, 10.0f},
    };
    for (const auto& c : cases) {
        auto phase = Phase(Pj::MODE_KEEP, 0.0f, 0.0f);
        phase.push_back({Ph::kTarget, kTargetObjectName});
        // Speed and turn limit of zero keep the missile at the origin, so its distance is exactly
        // the case's.
        UsePreset(phase);
        Place(mhTargetObject, BXVector3(0.0f, 0.0f, c.distance));
        // A fresh projectile starts its angle at zero, so the angle below is one frame's turn and
        // not a sum over the cases.
        mProjectile = Pj();
        Pj& p = Launched(BXVector3(0.0f, 0.0f, 0.0f), BXVector3(0.0f, 0.0f, 1.0f));
        p.Update(0.1f);
        EXPECT_NEAR(p.mfSpiralAngle, c.angle, 1e-4f) << c.distance;
        const BXVector3 off = p.mAimPoint - BXVector3(0.0f, 0.0f, c.distance);
        EXPECT_NEAR(off.Length(), c.radius, 1e-3f) << c.distance;
        // The offset lies across the line of flight; it does not move the aim point nearer or
        // farther.
        EXPECT_NEAR(off.z, 0.0f, 1e-3f) << c.distance;
    }
}

TEST_F(ProtoBoss_MissileModuleTest, MapHitsRecordGroundOrWallAndAFlaggedSurfaceIsPassedThrough)
{
    UsePreset(Phase(Pj::MODE_KEEP, 20.0f, 0.0f));
    // A hit at height 1 counts as ground and one at 4 as wall. Flag 4 makes the low hit a wall as
    // well, and flag 0x8000 lets the missile fly on with no cause recorded.
    const struct {
        float height;
        uint32_t flags;
        uint16_t cause;
        bool active;
    } cases[] = {
        {1.0f, 0, Pj::kCauseGround | Pj::kCauseHero, false},
        {4.0f, 0, Pj::kCauseWall | Pj::kCauseHero, false},
        {1.0f, 4, Pj::kCauseWall | Pj::kCauseHero, false},
        {1.0f, 0x8000, 0, true},
    };
    for (const auto& c : cases) {
        mProjectile = Pj();
        Pj& p = Launched(BXVector3(0.0f, 0.0f, 0.0f), BXVector3(0.0f, 0.0f, 1.0f));
        // The hero on the path: a hit also tests the blast, a surface passed through does not.
        Pj::mvVantorPos = BXVector3(0.0f, 0.0f, 1.0f);
        RayHitsMap(c.height, c.flags);
        EXPECT_EQ(p.Update(0.1f), c.active) << c.height << " " << c.flags;
        // Only the low five bits are compared, which hold the causes these cases look for.
        EXPECT_EQ(p.muiFlags & 0x1F, c.cause) << c.height << " " << c.flags;
    }
    const PSRayIntersectionIn& ray = mRays.back();
    EXPECT_EQ(ray.objectMask, 2u);
    EXPECT_EQ(ray.environmentMask, 1u);
    // Speed 20 over 0.1 s: the ray covers the 2 units of one frame's travel.
    EXPECT_NEAR(BXVector3(ray.rayVector).Length(), 2.0f, 1e-4f);
}

TEST_F(ProtoBoss_MissileModuleTest, AnObjectHitNearTheHeroAddsTheBlastAndAVehicleExplodes)
{
    UsePreset(Phase(Pj::MODE_KEEP, 20.0f, 0.0f));
    // The group id alone makes this object a vehicle for the projectile.
    gpAPIGameObj->SetGroupId(mhOther, nullptr, 39);
    // With the default blast radius of 3, a hero 50 ahead is out of reach and one at (0.5, 0, 1)
    // is within it. The vehicle case records its own cause in place of expiry.
    const struct {
        GameObjHandle object;
        BXVector3 hero;
        uint16_t causes;
    } cases[] = {
        {mhTargetObject, {0.0f, 0.0f, 50.0f}, Pj::kCauseExpired},
        {mhTargetObject, {0.5f, 0.0f, 1.0f}, Pj::kCauseExpired | Pj::kCauseHero},
        {mhOther, {0.0f, 0.0f, 50.0f}, Pj::kCauseVehicle},
    };
    for (const auto& c : cases) {
        mProjectile = Pj();
        Pj& p = Launched(BXVector3(0.0f, 0.0f, 0.0f), BXVector3(0.0f, 0.0f, 1.0f));
        Pj::mvVantorPos = c.hero;
        mRayAnswer.result = PSRayIntersectionOut::kResultObject;
        mRayAnswer.object = c.object;
        // Cleared for each case, so the count below covers this hit alone.
        mLog.clear();
        EXPECT_FALSE(p.Update(0.1f));
        EXPECT_EQ(p.muiFlags & 0x1F, c.causes);
        // The explode message goes to the vehicle only; the plain object that is hit must not
        // cause one.
        EXPECT_EQ(Count("Post other " + Hex(MM::kMsgExplode)), c.object == mhOther ? 1u : 0u);
    }
}

// The same low map hit would record ground if it were in view. Here the flight still ends, but no
// cause is kept.
TEST_F(ProtoBoss_MissileModuleTest, CausesOutOfViewAreNotRecorded)
{
    UsePreset(Phase(Pj::MODE_KEEP, 20.0f, 0.0f));
    // The camera far behind, looking away.
    Place(mhCamera, BXVector3(0.0f, 0.0f, 200.0f));
    Pj& p = Launched(BXVector3(0.0f, 0.0f, 0.0f), BXVector3(0.0f, 0.0f, 1.0f));
    RayHitsMap(1.0f, 0);
    EXPECT_FALSE(p.Update(0.1f));
    EXPECT_EQ(p.muiFlags & 0x1F, 0);
}

TEST_F(ProtoBoss_MissileModuleTest, AListThatRunsOutEndsTheFlightAsExpired)
{
    auto phase = Phase(Pj::MODE_KEEP, 20.0f, 0.0f);
    // The phase lasts half a frame, and the list {0} has nothing after it, so the first update
    // runs off its end.
    phase.push_back({Ph::kDuration, FloatBits(0.05f)});
    UsePreset(phase);
    Pj& p = Launched(BXVector3(0.0f, 0.0f, 0.0f), BXVector3(0.0f, 0.0f, 1.0f));
    EXPECT_FALSE(p.Update(0.1f));
    EXPECT_EQ(p.muiFlags, Pj::kCauseExpired);
    // A list naming a phase past the preset's never starts.
    mPreset->Values(P::kPodList, {3});
    Pj::mpPresets = mPreset->Args();
    Pj::mpBossArgs = mPreset->Args();
    mProjectile = Pj();
    Pj& bad = Launched(BXVector3(0.0f, 0.0f, 0.0f), BXVector3(0.0f, 0.0f, 1.0f));
    EXPECT_FALSE(bad.IsActive());
    EXPECT_EQ(bad.muiFlags, Pj::kCauseExpired);
}

TEST_F(ProtoBoss_MissileModuleTest, WithoutListedTargetsACustomTargetMissileAimsNearTheHero)
{
    UsePreset(Phase(Pj::MODE_KEEP, 20.0f, 0.0f));
    Pj::muiCustomTargetListSize = 0;
    Pj::mvVantorPos = BXVector3(300.0f, 0.0f, -40.0f);
    // Launched twenty times, as the offset from the hero may differ from one launch to the next.
    // With him at (300, 0, -40) the aim must stay within 280 to 320 in x and -60 to -20 in z, at
    // his height.
    for (int i = 0; i < 20; ++i) {
        mProjectile = Pj();
        Pj& p = Launched(BXVector3(0.0f, 0.0f, 0.0f), BXVector3(0.0f, 0.0f, 1.0f), Pj::TARGET_CUSTOM);
        EXPECT_LE(std::fabs(p.mAimPoint.x - 300.0f), 20.0f);
        EXPECT_LE(std::fabs(p.mAimPoint.z + 40.0f), 20.0f);
        EXPECT_FLOAT_EQ(p.mAimPoint.y, 0.0f);
    }
}

// --- The module on the boss -------------------------------------------------------------------

TEST_F(ProtoBoss_MissileModuleTest, TheSalvoNeverHoldsMoreThanTwentyFourMissiles)
{
    // The missiles per pod are cut to 24 divided by the number of pods. Eight pods asking for 4
    // would make 32 and get 3 each; four pods asking for 7 get 6. Four with 6 fill the salvo
    // exactly and are left alone, and zero per pod is allowed.
    const struct {
        uint32_t pods;
        uint32_t perPod;
        uint32_t usedPerPod;
        uint32_t missiles;
    } cases[] = {{8, 4, 3, 24}, {4, 6, 6, 24}, {4, 7, 6, 24}, {2, 3, 3, 6}, {8, 0, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pods * 100 + c.perPod);
        PB& boss = BossWithMissiles({WithFields({{P::kMissilesPerPod, c.perPod}})}, c.pods);
        MM& missiles = boss.GetMissileModule();
        missiles.SetState(MM::kStateActive);
        // The counts are read after the first step in the active state, not straight after
        // SetState().
        Step();
        EXPECT_EQ(missiles.GetPodCount(), c.pods);
        EXPECT_EQ(missiles.GetMissilesPerPod(), c.usedPerPod);
        EXPECT_EQ(missiles.GetMissileCount(), c.missiles);
        Instance(mpBoss)->Terminate();
        mpBoss = nullptr;
    }
}

TEST_F(ProtoBoss_MissileModuleTest, TargetWeightsAreScaledToAHundredUnlessTheyAreAllZero)
{
    // The expected values are ordered custom, type 0, type 1, vehicle, which differs from the
    // order of the inputs: the second case's zero for the vehicle comes out last. In the third
    // case the sum is 4, so 1 becomes 25 and 3 becomes 75. A sum of zero must leave the zeros as
    // they are, since there is nothing to divide by.
    const struct {
        float custom, type0, vehicle, type1;
        float scaled[4];
    } cases[] = {
        {10.0f, 10.0f, 10.0f, 10.0f, {25.0f, 25.0f, 25.0f, 25.0f}},
        {50.0f, 25.0f, 0.0f, 25.0f, {50.0f, 25.0f, 25.0f, 0.0f}},
        {1.0f, 0.0f, 3.0f, 0.0f, {25.0f, 0.0f, 0.0f, 75.0f}},
        {0.0f, 0.0f, 0.0f, 0.0f, {0.0f, 0.0f, 0.0f, 0.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.custom + c.type0 + c.vehicle + c.type1);
        PB& boss = BossWithMissiles({WithFields({{P::kWeightCustom, FloatBits(c.custom)},
                                                 {P::kWeightType0, FloatBits(c.type0)},
                                                 {P::kWeightVehicle, FloatBits(c.vehicle)},
                                                 {P::kWeightType1, FloatBits(c.type1)}})});
        MM& missiles = boss.GetMissileModule();
        missiles.SetState(MM::kStateActive);
        Step();
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(missiles.GetWeights()[i], c.scaled[i], 1e-4f) << i;
        if (c.custom + c.type0 + c.vehicle + c.type1 == 0.0f) {
            // With nothing weighted every draw above 0 picks a vehicle.
            for (int i = 0; i < 50; ++i)
                EXPECT_EQ(missiles.ChooseTargetType(), Pj::TARGET_VEHICLE);
        }
        Instance(mpBoss)->Terminate();
        mpBoss = nullptr;
    }
}

TEST_F(ProtoBoss_MissileModuleTest, HostileSettingsLeaveTheMissilesUnused)
{
    std::vector<uint32_t> manyTargets(41, kCustomTargetName);
    // Each limit is tested on both sides: 8 pods pass and 9 do not, 40 targets pass and 41 do not.
    // A boss without any preset can't use its missiles either.
    const struct {
        uint32_t pods;
        std::vector<uint32_t> targets;
        bool presets;
        bool valid;
    } cases[] = {
        {8, {kCustomTargetName}, true, true},   {9, {kCustomTargetName}, true, false},
        {8, manyTargets, true, false},          {8, std::vector<uint32_t>(40, kCustomTargetName), true, true},
        {8, {kCustomTargetName}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pods * 1000 + c.targets.size() * 10 + c.presets);
        std::vector<PresetLayout> presets;
        if (c.presets)
            presets.push_back(MissilePreset());
        PB& boss = BossWithMissiles(presets, c.pods, c.targets);
        EXPECT_EQ((boss.GetFlags16() & PB::kFlagMissileValid) != 0, c.valid);
        Instance(mpBoss)->Terminate();
        mpBoss = nullptr;
    }
    // A pod whose launcher is missing.
    TriggerArgs args = BossArgs();
    AddMissiles(args, {MissilePreset()}, 3);
    // Must follow AddMissiles(), because it rewrites the pod records inside the settings block
    // that call created.
    args.ElementRecords(static_cast<uint32_t>(A::kMissileSettings), 0, MM::SettingsArgs::kPods,
                        {{MM::SettingsArgs::kPodSize, {{MM::SettingsArgs::kPodLauncher, 0xDEAD}}, {}}});
    PB& boss = StartedBoss(args);
    EXPECT_EQ(boss.GetFlags16() & PB::kFlagMissileValid, 0);
}

TEST_F(ProtoBoss_MissileModuleTest, ASalvoLaunchesOnlyItsPodsAndEndsWhenTheLastMissileDoes)
{
    PB& boss = BossWithMissiles({MissilePreset()}, 4);
    MM& missiles = boss.GetMissileModule();
    missiles.SetState(MM::kStateActive);
    Fired();
    int frames = 0;
    // The first pass steps whatever the state reads, since the request made by SetState() need not
    // show before a step. The bound of 100 ends a salvo that would go on for ever.
    for (; frames < 100 && (frames == 0 || missiles.GetState() == MM::kStateActive); ++frames)
        Step();
    EXPECT_EQ(Count("Post boss " + Hex(MM::kMsgPodLaunched)), 4u);
    EXPECT_EQ(missiles.GetState(), MM::kStateNone);
    const std::vector<uint32_t> fired = Fired();
    size_t launches = 0;
    size_t bursts = 0;
    size_t explosions = 0;
    for (uint32_t id : fired) {
        launches += id == kActPodLaunch;
        bursts += id == kActPodBurst;
        explosions += id == kActMissileExplosion;
    }
    EXPECT_EQ(launches, 4u);
    EXPECT_EQ(bursts, 4u);
    // Three missiles a pod, each ending once.
    EXPECT_EQ(explosions, 12u);
    // Pods leave about every half second (six frames of 0.1 s), burst after their one-second phase, and
    // their missiles fly a second more.
    EXPECT_NEAR(frames, 18 + 10 + 10, 2);
}

TEST_F(ProtoBoss_MissileModuleTest, AStoppedSalvoLaunchesNoFurtherPod)
{
    PB& boss = BossWithMissiles({MissilePreset()}, 8);
    MM& missiles = boss.GetMissileModule();
    missiles.SetState(MM::kStateActive);
    // With six frames between pods, seven steps are just enough for the first pod and the second.
    for (int i = 0; i < 7; ++i)
        Step();
    const size_t before = Count("Post boss " + Hex(MM::kMsgPodLaunched));
    EXPECT_EQ(before, 2u);
    missiles.StopPodLaunches();
    for (int i = 0; i < 60 && missiles.GetState() == MM::kStateActive; ++i)
        Step();
    // The stop holds back further pods only. Those already flying finish, and the salvo then
    // leaves the active state by itself.
    EXPECT_EQ(Count("Post boss " + Hex(MM::kMsgPodLaunched)), before);
    EXPECT_EQ(missiles.GetState(), MM::kStateNone);
}

TEST_F(ProtoBoss_MissileModuleTest, PodAndMissileMessagesEndOneFlightAndIgnoreIndicesPastTheTables)
{
    PB& boss = BossWithMissiles({MissilePreset()}, 8);
    MM& missiles = boss.GetMissileModule();
    missiles.SetState(MM::kStateActive);
    Step();
    Step();
    ASSERT_TRUE(missiles.GetPod(0).mProjectile.IsActive());
    // 0 names a flying pod, 8 is the first index past the table and 0xFFFFFFFF the largest. All
    // three are answered with 1, so the return value doesn't tell whether a pod was ended.
    for (uint32_t index : {0u, 8u, 0xFFFFFFFFu})
        EXPECT_EQ(Send(mpBoss, MM::kMsgDeactivatePod, &index), 1u);
    EXPECT_FALSE(missiles.GetPod(0).mProjectile.IsActive());
    // The first index past a full salvo's 24 missiles.
    uint32_t missile = 24;
    EXPECT_EQ(Send(mpBoss, MM::kMsgDeactivateMissile, &missile), 1u);
    // The burst notice is the module's while it is on.
    EXPECT_EQ(Send(mpBoss, MM::kMsgPodBurst, nullptr), 1u);
}

// --- The lock sequence ------------------------------------------------------------------------

TEST_F(ProtoBoss_MissileModuleTest, ACaughtMissileIsSentBackAtTheBoss)
{
    // A single pod keeps the other pods' missiles out of the lock. The locked flight of 5 s leaves
    // time to catch the missile before its phase runs out.
    PB& boss = BossWithMissiles({LockPreset(5.0f)}, 1);
    MM& missiles = boss.GetMissileModule();
    missiles.SetState(MM::kStateActive);
    Fired();
    mHeroMessages.clear();
    for (int i = 0; i < 20 && missiles.GetCurrentState(MM::kLayerLock) != MM::STATE_WAIT_FOR_DODGE; ++i)
        Step();
    ASSERT_EQ(missiles.GetCurrentState(MM::kLayerLock), MM::STATE_WAIT_FOR_DODGE);
    // Asserted, because the checks that follow read missile 0 as the locked one.
    ASSERT_EQ(missiles.GetLockedMissile(), 0);
    EXPECT_EQ(missiles.GetMissile(0).muiLockFlag, 0);
    EXPECT_EQ(std::count(mHeroMessages.begin(), mHeroMessages.end(), MM::kMsgDodgeOpen), 1);
    std::vector<uint32_t> fired = Fired();
    EXPECT_EQ(std::count(fired.begin(), fired.end(), kActLockBegin), 1);
    EXPECT_EQ(std::count(fired.begin(), fired.end(), kActDodgeOpen), 1);
    // The hero's dodge catches it, then throws it back.
    Act(MM::kActDodgeLinked);
    Step();
    Step();
    EXPECT_EQ(missiles.GetCurrentState(MM::kLayerLock), MM::STATE_DODGE_LINKED);
    // Being caught ends the flight, yet the slot stays reserved: the same missile 0 is launched
    // again for the revenge.
    EXPECT_FALSE(missiles.GetMissile(0).IsActive());
    // Cleared before the throw, so that the flag checked at the end can only come from the missile
    // that flies back.
    boss.GetKnowledge().ClearFlags(ProtoBossKnowledgeBank::kFlagHurtCryRequested);
    Act(MM::kActRevenge);
    Step();
    Step();
    EXPECT_EQ(missiles.GetCurrentState(MM::kLayerLock), MM::STATE_WAIT_FOR_REVENGE);
    EXPECT_TRUE(missiles.GetMissile(0).IsActive());
    // The revenge phase lasts 0.5 s, about five frames, so twenty are ample.
    for (int i = 0; i < 20 && missiles.GetCurrentState(MM::kLayerLock) == MM::STATE_WAIT_FOR_REVENGE; ++i)
        Step();
    // The boss got the returned missile: it is hurt.
    EXPECT_TRUE(boss.GetKnowledge().HasFlags(ProtoBossKnowledgeBank::kFlagHurtCryRequested));
    fired = Fired();
    EXPECT_EQ(std::count(fired.begin(), fired.end(), kActRevengeWait), 1);
    EXPECT_EQ(std::count(fired.begin(), fired.end(), kActRevengeExploded), 1);
    // A dodge caught it: the no-dodge list stays silent.
    EXPECT_EQ(std::count(fired.begin(), fired.end(), kActNoDodge), 0);
    // -1 stands for no locked missile; index 0 is a valid one.
    EXPECT_EQ(missiles.GetLockedMissile(), -1);
    // The other missiles now end within 1 to 4 s.
    for (uint32_t m = 1; m < missiles.GetMissileCount(); ++m) {
        if (missiles.GetMissile(m).IsActive()) {
            // The time left is measured against a lifetime of 10 s. A missile with 2 s to go
            // therefore shows a flight time of 8. The lower bound is 0.9 and not 1, as a frame of
            // 0.1 s may pass after the new end is set.
            const float left = 10.0f - missiles.GetMissile(m).mfFlightTime;
            EXPECT_GE(left, 0.9f);
            EXPECT_LE(left, 4.0f);
        }
    }
}

TEST_F(ProtoBoss_MissileModuleTest, AnUncaughtLockHoldsItsExplosionTwiceThenEndsTheLocksAndRetargets)
{
    // The locked flight of 0.3 s runs out with nobody catching the missile, which starts the path
    // without a dodge.
    PB& boss = BossWithMissiles({LockPreset(0.3f)}, 1);
    MM& missiles = boss.GetMissileModule();
    missiles.SetState(MM::kStateActive);
    for (int i = 0; i < 20 && missiles.GetCurrentState(MM::kLayerLock) != MM::STATE_WAIT_FOR_DODGE; ++i)
        Step();
    ASSERT_EQ(missiles.GetCurrentState(MM::kLayerLock), MM::STATE_WAIT_FOR_DODGE);
    Fired();
    // The opening of the window is behind us; only messages sent while it is open and as it closes
    // are counted from here.
    mHeroMessages.clear();
    for (int i = 0; i < 20 && missiles.GetCurrentState(MM::kLayerLock) == MM::STATE_WAIT_FOR_DODGE; ++i)
        Step();
    // Two held checks tell the hero, then the close that leaving the window sends.
    EXPECT_EQ(std::count(mHeroMessages.begin(), mHeroMessages.end(), MM::kMsgDodgeClose), 3);
    const std::vector<uint32_t> fired = Fired();
    EXPECT_EQ(std::count(fired.begin(), fired.end(), kActNoDodge), 1);
    // Although the explosion is put off twice, it must happen exactly once.
    EXPECT_EQ(std::count(fired.begin(), fired.end(), kActMissileExplosion), 1);
    EXPECT_EQ(std::count(fired.begin(), fired.end(), kActLockEnd), 1);
    EXPECT_EQ(missiles.GetLockCount(), 1u);
    EXPECT_EQ(missiles.GetLockedMissile(), -1);
    // Locks are over: the others give up on the hero.
    Step();
    // Taken from the args the boss itself holds, as the check below compares addresses: an equal
    // list stored elsewhere would not match.
    const GLArgArray<int>& retarget = GLArgArray<int>::At(
        *GLArgBlockArray<BaseArgs>::At(*boss.GetArgs(), MM::kBossArgPresets).Get(0), P::kRetargetList);
    // Starts at 1, because missile 0 was the locked one and has exploded. Missiles that have ended
    // in the meantime are passed over.
    for (uint32_t m = 1; m < missiles.GetMissileCount(); ++m) {
        if (missiles.GetMissile(m).IsActive()) {
            EXPECT_EQ(missiles.GetMissile(m).mpPhaseList, &retarget) << m;
        }
    }
}

} // namespace ProtoBoss_MissileModuleTest_cpp
