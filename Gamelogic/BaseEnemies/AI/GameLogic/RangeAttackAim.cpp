// The ranged attack's aim: the hit-chance model and where misses go, the
// shots, the aim poses, the swipe curve, the laser objects and the cover
// probes.
#include <algorithm>
#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Math/BUBox.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIBSpline.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameObj/GOSpline.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/RangeAttack.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/BaseGameplay/Combat/CombatUtil.h"
#include "Gamelogic/BaseGameplay/FX/ArkelSenseTingle.h"
#include "Gamelogic/BaseGameplay/Manager/MultiTargetManager.h"
#include "Gamelogic/BaseGameplay/Objects/SimpleProjectileData.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/DDT.h"
#include "Gamelogic/Main/Math/GLArgMultiValue.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {

// A 15-bit draw scaled into [0, 1].
constexpr float kfRangeUnitDraw = 3.0518509e-5f;
// Turns a draw into a percentage, so that a hit threshold runs from 0 to 100 and can be compared
// with a chance in percent.
constexpr float kfRangePercent = 100.0f;
// Thresholds of a forced outcome: above any chance, below any chance.
constexpr float kfRangeForcedMiss = 105.0f;
constexpr float kfRangeForcedHit = -5.0f;
// Below this a length or a distance span counts as none.
constexpr float kfRangeTiny = 1e-6f;
// A target other than the hero is aimed at this far above its origin.
constexpr float kfRangeTargetRaise = 0.75f;
// The laser's end point sits this far above the aim.
constexpr float kfRangeLaserRaise = 0.4f;
// Misses at the hero seen on screen go this far beside him.
constexpr float kfRangeScreenMiss = 1.0f;
// Off-screen misses land this far ahead of the camera; the ground under
// the hero is looked for from just above him over this depth.
constexpr float kfRangeGroundMiss = 3.0f;
constexpr float kfRangeGroundRayStart = 0.25f;
constexpr float kfRangeGroundRayLength = 3.0f;
// Hero state flags of the off-screen miss.
constexpr uint32_t kRangeHeroFlagA = 0x80;
constexpr uint32_t kRangeHeroFlagB = 0x100;
// Aim pose thresholds (22.5 and 67.5 degrees) and the smoothing rate.
constexpr float kfRangeAimFront = 0.3926991f;
constexpr float kfRangeAim45 = 1.1780972f;
// The step of UpdateAimAnim is this rate times the frame time times the gap, so it is a share of
// the gap and not an angle per second.
constexpr float kfRangeAimRate = 200.0f;
constexpr uint32_t kRangePoseFlags = 1;
constexpr uint8_t kRangePoseTransition = 2;
constexpr float kfRangePoseBlend = 0.2f;
constexpr uint32_t kRangePoseLastWord = 3;
// Projectiles start this many of their collision sizes ahead of the muzzle.
constexpr float kfRangeSpawnAhead = 2.0f;
// Offset shots: scatter, speed and the collision flag they pass through.
constexpr float kfRangeOffsetShotSpeed = 135.0f;
constexpr unsigned int kRangeOffsetShotPassFlag = 2;
constexpr unsigned int kRangeNoBone = 0xFFFFFFFFu;
// The swipe's duration when its data gives none, and the jitter scale.
constexpr float kfRangeDefaultSwipe = 1.0f;
constexpr float kfRangeSwipeJitterScale = 144.0f;
// Cover probes: height, length and the turn between two.
constexpr float kfRangeProbeHeight = 0.5f;
constexpr float kfRangeProbeLength = 1.5f;
constexpr float kfRangeProbeTurn = 0.7853982f;
constexpr unsigned int kRangeEnvironmentMask = 1;
constexpr unsigned int kRangeObjectMask = 1;
// The clearance test of the line of fire.
constexpr unsigned int kRangeClearanceFilter = 1;

// Scales one random draw by 1/32767: a draw of 0 gives 0, 16384 gives about 0.5 and 32767 gives 1.
float RangeDraw()
{
    return static_cast<float>(MathUtil::smRandGen.Rand()) * kfRangeUnitDraw;
}

// Stretches the unit draw over both signs: a draw of 0 gives -1, one near the middle gives about 0
// and 32767 gives 1.
float RangeSignedDraw()
{
    return RangeDraw() * 2.0f - 1.0f;
}

// Normalises the vector, or returns the fallback when it is too short to have a usable direction.
// The length test also keeps the division away from zero.
BXVector3 RangeUnitOr(const BXVector3& v, const BXVector3& fallback)
{
    const float length = std::sqrt(v.SquaredLength());
    return length < kfRangeTiny ? fallback : v * (1.0f / length);
}

// Asks the camera manager by message, which writes the answer through the pointer. Without a logic
// API or a camera manager the result stays kNoGameObjHandle, so callers test for that before they
// use it.
GameObjHandle RangeActiveCamera()
{
    GameObjHandle camera = kNoGameObjHandle;
    if (gpAPILogic != nullptr && PlayerData::smPlayerInfo.mhCameraManager != kNoGameObjHandle)
        gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhCameraManager, nullptr, CameraMsg::kGetActiveCamHandle,
                                &camera);
    return camera;
}

} // namespace

// Falls back to TargetPoint when the target has no central bone. TargetPoint calls back here only
// when there is one, so the two cannot recurse endlessly; keep both bone tests in step.
BXVector3 RangeAttack::TargetCentralBone() const
{
    const GameObjHandle target = Target();
    const uint8_t bone = Enemy().mAIBank.GetTargetCentralBone();
    if (bone == TargetInfo::kNoBone)
        return TargetPoint();
    BXVector3 position;
    GLAPI3dObj::BoneGetWorldPos(target, nullptr, bone, nullptr, nullptr, nullptr, &position);
    return position;
}

// The hero is aimed at through his central bone if it is known. Any other target, or a hero
// without that bone, gets its stored position raised by 0.75.
BXVector3 RangeAttack::TargetPoint() const
{
    if (IsTargetHero() && Enemy().mAIBank.GetTargetCentralBone() != TargetInfo::kNoBone)
        return TargetCentralBone();
    return Enemy().mAIBank.mvTargetPosition + BXVector3(0.0f, kfRangeTargetRaise, 0.0f);
}

// Reads one tunable value at a byte offset into the accuracy record. A missing record, or one too
// short for the field, yields 0, so a factor that cannot be read brings the hit chance down to 0.
float RangeAttack::Accuracy(uint32_t field) const
{
    if (mpAccuracy == nullptr || !mpAccuracy->Covers(field, sizeof(GLArgMultiValue<float, 1>)))
        return 0.0f;
    const auto* values =
        reinterpret_cast<const GLArgMultiValue<float, 1>*>(reinterpret_cast<const uint8_t*>(mpAccuracy) + field);
    return DDT::GetVar(*values, *mpAccuracy, 0.0f);
}

// The chance is a straight line over distance through the near and the far pair. With 80 at
// distance 5 and 40 at 25, a target at 15 gives 80 - 10 * 40 / 20 = 60. Nothing is clamped: the
// line runs on beyond both ends, so distance 30 gives 30.
float RangeAttack::ComputeHitChance(float distance) const
{
    const float nearDistance = Accuracy(kAccNearDistance);
    const float span = Accuracy(kAccFarDistance) - nearDistance;
    const float nearChance = Accuracy(kAccNearChance);
    // Equal distances leave no slope: the near chance holds everywhere.
    float chance = std::fabs(span) <= kfRangeTiny
                       ? nearChance
                       : nearChance - (distance - nearDistance) * (nearChance - Accuracy(kAccFarChance)) / span;
    if (mbFirstShot)
        chance *= Accuracy(kAccFirstShotFactor);
    // A negative selector takes factor B. Zero and above take factor A, and so does a selector
    // that is absent, since it reads as 0.
    chance *= Accuracy(kAccChanceSelector) < 0.0f ? Accuracy(kAccChanceFactorB) : Accuracy(kAccChanceFactorA);
    return chance;
}

// Decides hit or miss for the next shot and stores the outcome in mbMiss and mvAimPoint, which the
// shooting methods read later. Without accuracy data the previous aim and miss flag stay as they
// were.
void RangeAttack::CalculateAimPoint()
{
    if (mpAccuracy == nullptr)
        return;
    mbMiss = false;
    // The aim point has to be set before the miss is worked out, because ComputeOffsetVector
    // measures from mvAimPoint.
    mvAimPoint = TargetPoint();
    const BXVector3 offset = mvAimPoint - Enemy().mAIBank.mvPosition;
    const float chance = ComputeHitChance(std::sqrt(offset.SquaredLength()));
    TargetInfo info;
    MultiTargetManager::GetTargetInfo(Target(), info);
    float threshold;
    // mbForceMiss takes the dice out of it: the threshold is then a fixed miss, or a fixed hit if
    // mbMarked is set as well.
    if (info.mbForceMiss != 0)
        threshold = info.mbMarked != 0 ? kfRangeForcedHit : kfRangeForcedMiss;
    else
        threshold = static_cast<float>(MathUtil::smRandGen.Rand()) * kfRangePercent / 32767.0f;
    // The shot misses when the threshold lies above the chance, so equal values still hit. With a
    // chance of 60, a draw of 16384 gives about 50 and hits, while 24000 gives about 73 and
    // misses.
    if (threshold > chance) {
        mbMiss = true;
        const BXVector3 miss = ComputeOffsetVector();
        // An invalid offset is not added, which would spoil the aim point. The shot then flies at
        // the target but still counts as a miss.
        if (miss.IsValid())
            mvAimPoint = mvAimPoint + miss;
    }
    ComputeAimAngles();
}

// Turns the aim point into angles. The yaw is only a goal that UpdateAimAnim approaches, whereas
// the pitch takes effect directly. An invalid aim point keeps the last angles.
void RangeAttack::ComputeAimAngles()
{
    if (!mvAimPoint.IsValid())
        return;
    float pitch = 0.0f;
    float yaw = 0.0f;
    mAim.ComputeAimPointAngles(mvAimPoint, pitch, yaw);
    mfTargetAimAngle = yaw;
    mfAimPitch = pitch;
}

// Gives the vector from the aim point to where a miss should go. A target other than the hero is
// missed sideways by its own size; for the hero the choice depends on what the active camera
// shows, so that misses can be noticed.
BXVector3 RangeAttack::ComputeOffsetVector() const
{
    const BaseEnemy& enemy = Enemy();
    const GameObjHandle target = Target();
    if (!IsTargetHero()) {
        if (GLAPIGameObj::HasPhysic(target, nullptr) && gpAPIPhysic != nullptr) {
            BUBox box;
            gpAPIPhysic->CalculateBoundingBox(target, nullptr, box);
            // The wider horizontal half extent plus sfOffset carries the shot past the body: half
            // extents of 0.4 and 0.6 use 0.6.
            const float length = std::max(box.mHalfExtents.x, box.mHalfExtents.z) + sfOffset;
            // The lowest bit of the draw picks one of the two sides.
            const float side = (MathUtil::smRandGen.Rand() & 1u) == 0 ? 1.0f : -1.0f;
            const BXVector3 right = enemy.mAIBank.mvAxisX * (length * side);
            // The height is dropped so that a tilted enemy axis does not send the miss up or down.
            return BXVector3(right.x, 0.0f, right.z);
        }
        // Without a physics box the miss goes to one of four horizontal diagonals, about 1.41 away
        // from the aim point.
        const float x = (MathUtil::smRandGen.Rand() & 1u) == 0 ? 1.0f : -1.0f;
        const float z = (MathUtil::smRandGen.Rand() & 1u) == 0 ? 1.0f : -1.0f;
        return BXVector3(x, 0.0f, z);
    }
    const GameObjHandle camera = RangeActiveCamera();
    BXVector3 right(1.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f), front(0.0f, 0.0f, 1.0f), cameraPos;
    if (camera != kNoGameObjHandle)
        GLAPIGameObj::GetPos(camera, nullptr, &right, &up, &front, &cameraPos);
    // The point tested is the shooter's own position. If the camera sees the shooter, the miss
    // passes beside the aim point along the camera's right axis.
    if (camera != kNoGameObjHandle && MathUtil::IsInFrustum(camera, camera, enemy.mAIBank.mvPosition)) {
        const float side = (MathUtil::smRandGen.Rand() & 1u) == 0 ? 1.0f : -1.0f;
        return right * (kfRangeScreenMiss * side);
    }
    // Off screen: the shot lands on the ground ahead of the camera.
    const BXVector3 hero = enemy.mAIBank.mvTargetPosition;
    // Used when the ray below finds nothing. With the hero at height 10 the ray runs from 10.25
    // down to 7.25, and without a hit the ground is taken to be at 7.
    float ground = hero.y - kfRangeGroundRayLength;
    if (gpAPIPhysic != nullptr) {
        PSRayIntersectionOut hit;
        const BXVector3 from = hero + BXVector3(0.0f, kfRangeGroundRayStart, 0.0f);
        if (PhysicUtil::Raycast(from, BXVector3(0.0f, -kfRangeGroundRayLength, 0.0f), 0.0f, 0, kRangeEnvironmentMask,
                                enemy.mhSelf, hit, 0) != 0)
            ground = hit.point.y;
    }
    const uint32_t heroFlags = PlayerData::smuiHeroStateFlags;
    // With flag A set and flag B clear, the ground height is not used and the miss goes straight
    // along the camera's view.
    if ((heroFlags & kRangeHeroFlagA) != 0 && (heroFlags & kRangeHeroFlagB) == 0)
        return front * kfRangeGroundMiss;
    const BXVector3 direction = RangeUnitOr(mvAimPoint - enemy.mAIBank.mvPosition, BXVector3(0.0f, 0.0f, 1.0f));
    // The product of front and direction is the cosine between the view and the shot. k is above
    // zero only when the camera looks against the shot, and it is 0 when both point the same way
    // or stand at right angles.
    const float k = std::max(0.0f, -(front * direction));
    // With k at 0 the offset blends from front to up as the cosine grows: a cosine of 0 gives
    // front, 0.5 gives half of each and 1 gives up, all times 3. Otherwise it is simply front.
    BXVector3 offset =
        k == 0.0f ? (front + (up - front) * (front * direction)) * kfRangeGroundMiss : front * kfRangeGroundMiss;
    const float before = offset.y;
    // The offset is relative to the aim point, so its height becomes the drop from there to the
    // ground: ground 0 and an aim at 1.2 give -1.2. This version is used if the camera can see the
    // landing point.
    offset.y = ground - mvAimPoint.y;
    if (camera != kNoGameObjHandle && MathUtil::IsInFrustum(camera, camera, mvAimPoint + offset))
        return offset;
    if (k == 0.0f || before > ground)
        offset.y = before;
    return offset;
}

// Moves the current aim angle towards the target angle and picks the pose that goes with the
// target angle.
void RangeAttack::UpdateAimAnim(float dt)
{
    const float gap = mfTargetAimAngle - mfAimAngle;
    // The share of the gap closed is dt * 200. A step of 0.002 s closes 0.4 of it, and from 0.005
    // s on the angle lands on its target at once, which the next line guards against overshooting.
    const float step = dt * kfRangeAimRate * std::fabs(gap);
    mfAimAngle = std::fabs(gap) <= step ? mfTargetAimAngle : mfAimAngle + (gap > 0.0f ? step : -step);
    const float t = mfTargetAimAngle;
    ResourceHandle pose;
    // The pose follows the target angle, not the smoothed one. An angle of 0.3 plays the front
    // pose, 0.5 the positive 45 pose and -1.3 the negative 90 pose.
    if (std::fabs(t) <= kfRangeAimFront)
        pose = mahCues[CUE_AIM_FRONT];
    else if (std::fabs(t) <= kfRangeAim45)
        pose = t > 0.0f ? mahCues[CUE_AIM_POS45] : mahCues[CUE_AIM_NEG45];
    else
        pose = t > 0.0f ? mahCues[CUE_AIM_POS90] : mahCues[CUE_AIM_NEG90];
    PlayAimPose(pose);
}

// Plays a pose only when it differs from the last one, since UpdateAimAnim asks again on each
// update and would otherwise restart it. An empty handle is remembered but not played, so the pose
// before it can be started again afterwards.
void RangeAttack::PlayAimPose(ResourceHandle pose)
{
    if (pose == mhAimPose)
        return;
    mhAimPose = pose;
    if (pose != kNoResourceHandle)
        CombatAnims().Play(kAimSlot, pose, kRangePoseFlags, kRangePoseTransition, kfRangePoseBlend, 0.0f, 1.0f, 1.0f,
                           kRangePoseLastWord);
}

// Reads the muzzle bone of the weapon in world space. The up axis is handed out only if the caller
// asks for it.
BXVector3 RangeAttack::MuzzlePosition(BXVector3* up) const
{
    BXVector3 right, boneUp, at, position;
    GLAPI3dObj::BoneGetWorldPos(mhWeapon, nullptr, muiMuzzleBone, &right, &boneUp, &at, &position);
    if (up != nullptr)
        *up = boneUp;
    return position;
}

// Copies the template projectile, places it ahead of the muzzle facing the point and launches it.
// Both shooting methods go through here. The returned handle is kNoGameObjHandle if the copy
// failed, and nothing has been sent in that case.
GameObjHandle RangeAttack::LaunchShot(const BXVector3& point, bool aimAtTarget, uint32_t flags, bool setSpeed)
{
    const GameObjHandle projectile = GLAPIGameObj::Copy(mhProjectileTemplate, nullptr, nullptr, 0);
    if (projectile == kNoGameObjHandle)
        return projectile;
    // Stays zero without physics, and the projectile then starts right at the muzzle.
    BUVector3 size(0.0f, 0.0f, 0.0f);
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->ColPrimGetDim(projectile, nullptr, 0, size);
    BXVector3 up;
    const BXVector3 muzzle = MuzzlePosition(&up);
    // The random direction is brought to a length of smfDispersionValue. Because it is added to
    // the full gap, its angle shrinks with range: a sideways scatter of 0.5 turns the shot by
    // about 5.7 degrees at 5 units and by 2.9 degrees at 10.
    BXVector3 scatter(RangeSignedDraw(), RangeSignedDraw(), RangeSignedDraw());
    scatter = RangeUnitOr(scatter, BXVector3(0.0f, 0.0f, 1.0f)) * smfDispersionValue;
    // The gap to the aim point is not normalised before the scatter.
    const BXVector3 direction = RangeUnitOr((point - muzzle) + scatter, BXVector3(0.0f, 0.0f, 1.0f));
    const BUVector3 at = direction;
    const BUVector3 upAxis = up;
    // A projectile with sizes 0.1 and 0.2 starts 2 * 0.3 = 0.6 ahead of the muzzle.
    const BUVector3 start = muzzle + direction * (kfRangeSpawnAhead * (size.x + size.y));
    GLAPIGameObj::SetPosAt(projectile, nullptr, &upAxis, &at, &start);
    SimpleProjectileData launch;
    launch.mhShooter = Enemy().mhSelf;
    launch.muiFlags = flags;
    // Only a shot meant to hit carries the target in its launch data. A miss leaves mAimPoint as
    // constructed, so the projectile is not told whom it was fired at.
    if (aimAtTarget) {
        launch.mAimPoint.Init(Target(), kRangeNoBone, nullptr, Enums::POSITIONOFFSET_BONE, nullptr);
    }
    // The speed is sent ahead of the launch message, so it is already in place when the projectile
    // is launched.
    if (setSpeed) {
        float speed = kfRangeOffsetShotSpeed;
        gpAPILogic->SendMessage(projectile, nullptr, kMsgSetSpeed, &speed);
    }
    gpAPILogic->SendMessage(projectile, nullptr, SimpleProjectileData::kMsgLaunchProjectile, &launch);
    return projectile;
}

// Fires one shot at the point CalculateAimPoint chose, with mbMiss deciding whether the target is
// passed along. The result of the launch is not looked at: sound and shot count go ahead even if
// no projectile could be copied.
void RangeAttack::ShootBullet()
{
    if (mhProjectileTemplate == kNoGameObjHandle || !mvAimPoint.IsValid())
        return;
    const uint32_t flags = GetCurrentState(0) == kStateAttackLine ? SimpleProjectileData::kFlagHitStrong : 0;
    LaunchShot(mvAimPoint, !mbMiss, flags, false);
    ShotSoundOnce();
    // The burst sound plays with the first shot after it was armed and is then disarmed, so the
    // rest of the burst does not start it again.
    if (mbBurstSoundArmed) {
        mbBurstSoundArmed = false;
        mhBurstSound = PlaySound(muiBurstSound, Enemy().mhSelf);
    }
    ++muiShotCount;
}

void RangeAttack::ShotSoundOnce()
{
    if (!mbLoopShotSound)
        PlaySound(muiShotSound, mhWeapon);
}

// Fires count shots at once, each at a point up to 1 unit off the aim on each axis, with the
// scatter of LaunchShot on top. These shots carry no target, use the fixed speed and leave
// muiShotCount alone.
void RangeAttack::ShootOffsetBullet(uint32_t count)
{
    if (mhProjectileTemplate == kNoGameObjHandle || !mvAimPoint.IsValid())
        return;
    for (uint32_t i = 0; i < count; ++i) {
        const BXVector3 point = mvAimPoint + BXVector3(RangeSignedDraw(), RangeSignedDraw(), RangeSignedDraw());
        const GameObjHandle projectile = LaunchShot(point, false, 0, true);
        ShotSoundOnce();
        if (projectile != kNoGameObjHandle && gpAPIPhysic != nullptr)
            gpAPIPhysic->ColPrimDisableCollisionFlagsAdd(projectile, nullptr, 0, kRangeOffsetShotPassFlag);
    }
}

// The result is above zero in both cases, which UpdateSwipe relies on when it divides by it.
float RangeAttack::SwipeDuration() const
{
    return mfModeDuration > 0.0f ? mfModeDuration : kfRangeDefaultSwipe;
}

// Lays a straight swipe across the target, starting mfModeWidth to one side. Call it before
// UpdateSwipe, which works from the two end points and the timer set here.
void RangeAttack::CreateSwipeSpline()
{
    BXVector3 offset = ComputeOffsetVector();
    if (!offset.IsValid())
        offset = BXVector3();
    // A zero offset has no direction to stretch, so the swipe then starts on the target itself.
    if (offset.SquaredLength() > 0.0f)
        offset.SetLength(mfModeWidth);
    const BXVector3 target = TargetCentralBone();
    const BXVector3& right = Enemy().mAIBank.mvAxisX;
    mvSwipeStart = target + offset;
    // The end lies on the other side of the start. With width 2 and an offset of 2 along the right
    // axis, the swipe runs from +2 to -2 and crosses the target halfway.
    const float side = offset * right > 0.0f ? -1.0f : 1.0f;
    mvSwipeEnd = mvSwipeStart + right * (2.0f * mfModeWidth * side);
    // The previous spline is removed first, so that this attack holds one at a time.
    if (mhSwipeSpline != kNoGameObjHandle)
        GLAPIGameObj::Kill(mhSwipeSpline, nullptr);
    mhSwipeSpline = kNoGameObjHandle;
    if (gpAPIBSpline != nullptr) {
        // All three vectors of a node are the same point, which leaves the curve without any bend.
        const BSplinePoint points[2] = {{mvSwipeStart, mvSwipeStart, mvSwipeStart},
                                        {mvSwipeEnd, mvSwipeEnd, mvSwipeEnd}};
        BSplineDefinition definition;
        definition.points = points;
        definition.pointCount = 2;
        definition.samplesPerSegment = 1;
        definition.flags = BSplineDefinition::kFlagWorldPoints;
        mhSwipeSpline = gpAPIBSpline->Create(definition);
    }
    mfSwipeTimer = 0.0f;
    mvAimPoint = mvSwipeStart;
}

// Moves the aim along the swipe. The point is worked out afresh from both ends each time, so
// jitter does not add up, and once the duration has passed it stays at the far end.
void RangeAttack::UpdateSwipe(float dt)
{
    mfSwipeTimer += dt;
    const float t = std::clamp(mfSwipeTimer / SwipeDuration(), 0.0f, 1.0f);
    // The curve is straight: a point on it is the blend of its ends.
    mvAimPoint = mvSwipeStart + (mvSwipeEnd - mvSwipeStart) * t;
    const BaseEnemy& enemy = Enemy();
    const BXVector3 gap = enemy.mAIBank.mvTargetPosition - enemy.mAIBank.mvPosition;
    const float distance = std::sqrt(gap.SquaredLength());
    const BXVector3 along = distance > kfRangeTiny ? gap * (1.0f / distance) : BXVector3(0.0f, 0.0f, 1.0f);
    // The jitter grows with the square of the distance: up to 0.25 at 6 units, 1 at 12 and 4 at
    // 24. It shifts the aim along the line to the target and leaves the height alone.
    const float reach = distance * distance / kfRangeSwipeJitterScale;
    const float jitter = RangeSignedDraw() * reach;
    mvAimPoint.x += along.x * jitter;
    mvAimPoint.z += along.z * jitter;
}

void RangeAttack::ActivateObject(GameObjHandle object, bool on) const
{
    if (object == kNoGameObjHandle)
        return;
    GLAPIGameObj::Activate(object, nullptr, on ? GLAPIGameObj::kActivateOn : GLAPIGameObj::kActivateOffUnregister);
}

// Drags one bone of the laser object to the point where the beam ends, either the raised aim or
// the first thing in its way. An invalid aim point is replaced by the target's own point.
void RangeAttack::UpdateLaserPos(GameObjHandle object, uint32_t bone)
{
    if (object == kNoGameObjHandle)
        return;
    const BXVector3 aim = mvAimPoint.IsValid() ? mvAimPoint : TargetPoint();
    const BXVector3 end = aim + BXVector3(0.0f, kfRangeLaserRaise, 0.0f);
    BXVector3 start;
    GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, nullptr, &start);
    PSRayIntersectionOut hit;
    // A fraction of 1 stands for a beam that reaches its end point; a hit replaces it.
    mfBeamFraction = 1.0f;
    BXVector3 point = end;
    if (gpAPIPhysic != nullptr && PhysicUtil::Raycast(start, end - start, 0.0f, kRangeObjectMask, kRangeEnvironmentMask,
                                                      Enemy().mhSelf, hit, 0) != 0) {
        mfBeamFraction = hit.fraction;
        point = hit.point;
    }
    const BUVector3 position = point;
    GLAPI3dObj::BoneSetWorldPos(object, nullptr, bone, nullptr, nullptr, &position);
    // Switched on last, after the bone has been placed.
    ActivateObject(object, true);
}

bool RangeAttack::CheckClearanceToTarget() const
{
    const BaseEnemy& enemy = Enemy();
    return CombatUtil::CheckClearanceToTarget(enemy.mhSelf, Target(), enemy.mauiBones[0],
                                              enemy.mAIBank.GetTargetCentralBone(), 0.0f, nullptr, 0,
                                              kRangeClearanceFilter, true, false);
}

// The stored handle allows one running effect at a time and only for the hero. StopTingle has to
// clear it before another can start.
void RangeAttack::StartTingle()
{
    if (!IsTargetHero() || muiTingle != kNoTingle)
        return;
    muiTingle = ArkelSenseTingle::ActivateFX(Enums::ARKELSENSETINGLE_STEADY, false, Enums::ARKELSENSETINGLECOLOR_1);
}

void RangeAttack::StopTingle()
{
    if (muiTingle == kNoTingle)
        return;
    ArkelSenseTingle::DeactivateFX(muiTingle);
    muiTingle = kNoTingle;
}

// Swaps the stand and recover cues for the set that fits cover or open ground. If several entries
// share a kind the last one wins, and a kind without an entry keeps its present cue.
void RangeAttack::SetCoverAnims(bool inCover)
{
    const BaseEnemy& enemy = Enemy();
    const uint32_t standKind = inCover ? kAnimKindCoverStand : kAnimKindOpenStand;
    const uint32_t recoverKind = inCover ? kAnimKindCoverRecover : kAnimKindOpenRecover;
    const BaseArgs* list = enemy.GetParams().Get(EnemyParamsHelper::SLOT_ANIMATIONS);
    const auto* entries =
        list != nullptr && list->Covers(EnemyCombatModule::kAnimListOffset, sizeof(GLArgBlockArray<BaseArgs>))
            ? reinterpret_cast<const GLArgBlockArray<BaseArgs>*>(reinterpret_cast<const uint8_t*>(list) +
                                                                 EnemyCombatModule::kAnimListOffset)
            : nullptr;
    const unsigned count = entries != nullptr ? entries->GetCount(*list) : 0;
    for (unsigned i = 0; i < count; ++i) {
        const BaseArgs* entry = entries->Get(i);
        const uint32_t kind = entry->ReadField<uint32_t>(EnemyCombatModule::kAnimEntryKind, 0);
        const uint32_t name = entry->ReadField<uint32_t>(EnemyCombatModule::kAnimEntryName, kNoName);
        if (kind == standKind)
            mahCues[CUE_STAND] = FindCue(name);
        else if (kind == recoverKind)
            mahCues[CUE_RECOVER] = FindCue(name);
    }
}

// Sends out a ring of rays around the enemy at half a unit above its position. They are only
// requested here; the answers arrive later in HandleRayResult. Hits gathered earlier are not
// emptied by this method.
void RangeAttack::CoverDetection()
{
    if (gpAPIPhysic == nullptr)
        return;
    const BaseEnemy& enemy = Enemy();
    BXVector3 direction(1.0f, 0.0f, 0.0f);
    for (uint32_t i = 0; i < kMaxCoverProbes; ++i) {
        // The turn comes before the ray, so the first probe already points 45 degrees away from
        // the world X axis.
        direction.RotateY(kfRangeProbeTurn);
        PSRayIntersectionIn ray;
        ray.start = enemy.mAIBank.mvPosition + BXVector3(0.0f, kfRangeProbeHeight, 0.0f);
        ray.rayVector = direction * kfRangeProbeLength;
        ray.environmentMask = kRangeEnvironmentMask;
        ray.ignoredObject = enemy.mhSelf;
        ray.requester = enemy.mhSelf;
        gpAPIPhysic->RayIntersectRequest(ray);
    }
}

// Collects the cover probes' hits for IsHeroInCoverRange. A result with userWord0 set is answered
// through its first byte and not stored, and hits beyond the array's room are dropped.
void RangeAttack::HandleRayResult(PSRayIntersectionOut& result)
{
    if (result.userWord0 != 0) {
        reinterpret_cast<uint8_t&>(result) = 1;
        return;
    }
    if (result.result != PSRayIntersectionOut::kResultNone && !maCoverHits.IsFull())
        maCoverHits.PushBack(BXVector3(result.point));
}

// Returns false as soon as one probe hit stands between the hero and the enemy, and true if none
// does, which includes having no hits at all.
bool RangeAttack::IsHeroInCoverRange() const
{
    const BaseEnemy& enemy = Enemy();
    const BXVector3 hero = enemy.mAIBank.mvTargetPosition;
    const BXVector3 toEnemy = enemy.mAIBank.mvPosition - hero;
    const float enemyDistanceSq = toEnemy.SquaredLength();
    const BXVector3 enemyDirection = RangeUnitOr(toEnemy, BXVector3(0.0f, 0.0f, 1.0f));
    for (const BXVector3& probe : maCoverHits) {
        const BXVector3 toProbe = probe - hero;
        // Squared lengths are enough to compare distances. With the hero at the origin and the
        // enemy at (0, 0, 10), a hit at (1, 0, 5) has 26 against 100 and goes on to the angle
        // test.
        if (toProbe.SquaredLength() > enemyDistanceSq)
            continue;
        // The product of the two unit vectors is the cosine between them, so a larger tolerance
        // means a narrower cone. The hit at (1, 0, 5) gives about 0.98, one at (8, 0, 5) only
        // 0.53.
        if (RangeUnitOr(toProbe, BXVector3(0.0f, 0.0f, 1.0f)) * enemyDirection >= skfCoverAngleTolerance)
            return false;
    }
    return true;
}
