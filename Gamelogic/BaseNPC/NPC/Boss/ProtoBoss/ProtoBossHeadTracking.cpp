// The prototype boss's neck: the base yaws about the reference frame's up
// axis toward the tracked point, within a limit and with limited speed and
// acceleration; the five bones above it bend the rest of the way.
#include <cmath>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/BaseNPC/NPC/Boss/ProtoBoss/ProtoBoss.h"
#include "Gamelogic/Main/Math/BXQuaternion.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr float kfPi = 3.14159265f;
constexpr float kfTwoPi = 6.2831853f;
// These are 60 degrees and 90 degrees per second in radians, in force until a head limits action
// replaces them.
constexpr float kfStartYawLimit = 1.0471976f;
constexpr float kfStartYawSpeedLimit = 1.5707964f;
// Speed at which the neck returns to yaw 0, and its limit while the hero
// web-rushes at the boss.
constexpr float kfReturnSpeed = 1.0471976f;
constexpr float kfMovementSoundError = 0.3490659f;
constexpr float kfRestBlend = 0.75f;
constexpr float kfBlendRate = 0.5f;
constexpr float kfAlignedCos = 0.999999f;
constexpr float kfTinyLength = 1e-6f;
constexpr float kfMinExclusionDistance = 50.0f;
// How much each neck bone takes of its own bend, base first.
constexpr float kafBoneWeights[ProtoBoss::kHeadBoneCount] = {1.0f, 0.2f, 0.25f, 0.33f, 0.5f, 1.0f};

BXVector3 Unit(BXVector3 v)
{
    v.TryNormalize();
    return v;
}

float Clamp(float v, float limit)
{
    return v < -limit ? -limit : (v > limit ? limit : v);
}

// A direction of a frame's space in the world.
BXVector3 ToWorld(const BXMatrix4& frame, const BXVector3& v)
{
    return frame.GetRow(0) * v.x + frame.GetRow(1) * v.y + frame.GetRow(2) * v.z;
}

// The frame turned about a world axis through its own position.
BXMatrix4 Turned(const BXMatrix4& frame, const BXVector3& axis, float angle)
{
    BXMatrix4 rotation = BXMatrix4::sIdentity;
    rotation.Rotate(axis, angle);
    // Multiplying on the right also swings the frame's position about the world origin, so the old
    // position has to be put back afterwards.
    BXMatrix4 turned = frame * rotation;
    turned.SetTranslation(frame.GetTranslation());
    return turned;
}

} // namespace

// Starts the neck straight and unblended, then stores each bone's aim direction at rest in that
// bone's own space, where BendNeck can compare it with the wanted direction.
void ProtoBoss::InitHeadTracking()
{
    mfYaw = 0.0f;
    mfYawLimit = kfStartYawLimit;
    mfYawSpeedLimit = kfStartYawSpeedLimit;
    mfBlend = 0.0f;
    // At full weight the first tracked update takes the wanted point at once instead of easing
    // towards it.
    mfFollowWeight = 1.0f;
    for (uint32_t i = 0; i < kHeadBoneCount; ++i)
        mauiHeadBones[i] = gpAPI3dObj->FindBoneIndexFromCRC(kSelf, nullptr, skaHeadBoneNames[i]);
    BUVector3 axes[3];
    BUVector3 position;
    gpAPIGameObj->GetPos(kSelf, nullptr, &axes[0], &axes[1], &axes[2], &position);
    const BXVector3 at = axes[2];
    const BXVector3 lastAxis = BoneWorld(mauiHeadBones[kHeadBoneCount - 1]).GetRow(0);
    const BXVector3 rest = Unit(at + (lastAxis - at) * kfRestBlend);
    NBonesIKSkeleton& skeleton = mRobot.GetSkeleton();
    for (uint32_t i = 0; i < kHeadBoneCount; ++i) {
        maiHeadSlots[i] = skeleton.GetSkeletonBoneIndex(mauiHeadBones[i]);
        maLocalAimAxes[i] = Unit(BoneWorld(mauiHeadBones[i]).GlobalToLocalVector(rest));
    }
    // Only the first and last bones keep the measured rest direction; those between aim along
    // their own X axis.
    for (uint32_t i = 1; i + 1 < kHeadBoneCount; ++i)
        maLocalAimAxes[i] = BXVector3::sUnitX;
    maLocalAimAxes[0].y = 0.0f;
    maLocalAimAxes[0] = Unit(maLocalAimAxes[0]);
}

// Gives a point even when tracking is off, because UpdateHeadTracking uses it at rest as the place
// the next turn starts from. The hero's position is the fallback when no laser is in a state that
// supplies a point.
BXVector3 ProtoBoss::WantedHeadPoint(bool& trackingOn) const
{
    const uint32_t action = GetCurrentState(LAYER_ACTION);
    trackingOn = mKnowledge.HasFlags(ProtoBossKnowledgeBank::kFlagHeadTrackingAllowed) &&
                 !mKnowledge.HasFlags(ProtoBossKnowledgeBank::kFlagHeroOnBack) &&
                 (action == STATE_IDLE || action == STATE_LAUNCH_MISSILES || action == STATE_LAUNCH_LASER ||
                  action == STATE_LAUNCH_MEGA_LASER);
    // A laser that is switched off has no state and no beam to follow.
    const uint32_t laser = mLaser.GetState();
    if (action == STATE_LAUNCH_LASER && (laser == LaserModule::STATE_CHARGING || laser == LaserModule::STATE_FIRING))
        return mLaser.GetBeamOrigin() + mLaser.GetAimDirection() * mLaser.GetBeamLength();
    const uint32_t mega = mMegaLaser.GetState();
    if (action == STATE_LAUNCH_MEGA_LASER &&
        (mega == MegaLaserModule::STATE_LOCK || mega == MegaLaserModule::STATE_CHARGING ||
         mega == MegaLaserModule::STATE_FIRING))
        return mMegaLaser.GetAimPoint();
    return HeroReferencePos();
}

void ProtoBoss::StartMovementSound(bool on)
{
    if (on == mbMovementSoundOn)
        return;
    mbMovementSoundOn = on;
    if (on)
        mMovementSound.Start();
    else
        mMovementSound.Stop();
}

BXMatrix4 ProtoBoss::ReferenceFrame()
{
    BUVector3 axes[3];
    BUVector3 position;
    gpAPIGameObj->GetPos(kSelf, nullptr, &axes[0], &axes[1], &axes[2], &position);
    const BXMatrix4 object = BXMatrix4::FromRows(axes[0], axes[1], axes[2], position);
    NBonesIKSkeleton& skeleton = mRobot.GetSkeleton();
    if (skeleton.GetCount() == 0)
        return object;
    return skeleton.GetLocalMatrix(miReferenceSlot) * object;
}

// Eases the tracked point and the blend, then moves the base yaw, then writes the bones from the
// base up. The yaw is relative to the reference frame, so the neck turns along with the body.
void ProtoBoss::UpdateHeadTracking()
{
    const float dt = mfFrameTime;
    bool trackingOn = false;
    const BXVector3 wanted = WantedHeadPoint(trackingOn);
    if (trackingOn) {
        // From 0, the weight takes 1 second to reach 1 and the blend takes 2. The weight restarts
        // at 0 after a pause, so the tracked point glides to its new target instead of jumping.
        mfFollowWeight += std::fmin(dt, 1.0f - mfFollowWeight);
        mfBlend += std::fmin(kfBlendRate * dt, 1.0f - mfBlend);
        mTrackedPoint = mTrackedPoint + (wanted - mTrackedPoint) * mfFollowWeight;
    } else {
        mfFollowWeight = 0.0f;
        mfBlend -= std::fmin(mfBlend, dt);
    }
    // With no bend and no yaw left there is nothing to pose, but the tracked point is kept up to
    // date for the next turn.
    if (mfBlend <= 0.0f && mfYaw == 0.0f) {
        StartMovementSound(false);
        mTrackedPoint = wanted;
        return;
    }
    if (dt <= 0.0f)
        return;
    const BXMatrix4 reference = ReferenceFrame();
    const BXVector3 up = reference.GetRow(1);
    BXVector3 u = mTrackedPoint - reference.GetTranslation();
    u = u - up * (u * up);
    if (u.Length() > kfTinyLength)
        u.Normalize();

    float error = 0.0f;
    if (trackingOn) {
        float target = mfYaw;
        float speedLimit = kfReturnSpeed;
        if ((muiFlags & kFlagVNWebRushMe) != 0) {
            // During a web rush the target stays the present yaw, so clearing the stored velocity
            // makes the base hold still.
            mfYawVelocity = 0.0f;
        } else {
            const float c = u * reference.GetRow(2);
            // Rounding can push the cosine just past 1, where acos yields no number, so nearly
            // straight directions get fixed angles.
            float angle = c >= kfAlignedCos ? 0.0f : (c <= -kfAlignedCos ? kfPi : std::acos(c));
            if (u * reference.GetRow(0) <= 0.0f)
                angle = -angle;
            // With less than a half turn of range the base takes half the angle and leaves the
            // rest to the bones above: a point 80 degrees aside asks for 40. With full range it
            // takes the whole angle.
            if (mfYawLimit < kfPi) {
                target = Clamp(angle * 0.5f, mfYawLimit);
            } else {
                target = angle;
                // Takes the short way round: at yaw 3.0 and target -3.0 the gap is 6.0, so the
                // target becomes 3.28 and the error 0.28 instead of -6.0.
                if (target - mfYaw > kfPi)
                    target -= kfTwoPi;
                else if (mfYaw - target > kfPi)
                    target += kfTwoPi;
            }
            speedLimit = mfYawSpeedLimit;
        }
        error = target - mfYaw;
        // error / dt is the speed that would close the gap within this step. It is cut to the
        // speed limit first, then the change in speed is cut to the acceleration limit.
        const float wantedVelocity = Clamp(error / dt, speedLimit);
        const float acceleration = Clamp((wantedVelocity - mfYawVelocity) / dt, mfYawAccelerationLimit);
        mfYaw += mfYawVelocity * dt + 0.5f * acceleration * dt * dt;
        mfYawVelocity += acceleration * dt;
    } else {
        error = -mfYaw;
        // The way back ignores the acceleration limit, and it does not swing past 0 because the
        // speed is at most what this step needs.
        mfYawVelocity = Clamp(-mfYaw / dt, kfReturnSpeed);
        mfYaw += mfYawVelocity * dt;
    }
    if (mfYaw > kfPi)
        mfYaw -= kfTwoPi;
    else if (mfYaw < -kfPi)
        mfYaw += kfTwoPi;
    mfYaw = Clamp(mfYaw, mfYawLimit);
    StartMovementSound(std::fabs(error) >= kfMovementSoundError);

    NBonesIKSkeleton& skeleton = mRobot.GetSkeleton();
    if (maiHeadSlots[0] == NBonesIKSkeleton::kiNoSlot)
        return;
    const BXMatrix4 baseWorld = BoneLocal(mauiHeadBones[0]) * Turned(reference, up, mfYaw);
    BXMatrix4 baseLocal;
    baseLocal.GetTransformFromTo(reference, baseWorld);
    skeleton.SetLocalMatrix(maiHeadSlots[0], baseLocal);
    if (mfBlend > 0.0f)
        BendNeck(reference, baseWorld);
}

// A point inside the cone straight below the reference moves to the cone's edge on its own side,
// at least 50 units out; other points come back unchanged.
BXVector3 ProtoBoss::OutOfExclusionCone(const BXMatrix4& reference, const BXVector3& point)
{
    const BXVector3 origin = reference.GetTranslation();
    const BXVector3 toPoint = point - origin;
    const float distance = toPoint.Length();
    const BXVector3 up = reference.GetRow(1);
    if (distance <= kfTinyLength || toPoint * up / distance >= -skfExclusionConeHalfAngleCos)
        return point;
    BXVector3 flat = toPoint - up * (toPoint * up);
    // Straight below has no side of its own: the neck looks down ahead.
    if (flat.Length() <= kfTinyLength)
        flat = reference.GetRow(2);
    flat = Unit(flat);
    const float reach = std::fmax(distance, kfMinExclusionDistance);
    return origin + (flat * skfExclusionConeHalfAngleSin - up * skfExclusionConeHalfAngleCos) * reach;
}

// Works outwards from the second bone. Each bone is placed on its already bent predecessor, so it
// only covers the error still left. A missing slot ends the chain there.
void ProtoBoss::BendNeck(const BXMatrix4& reference, const BXMatrix4& baseWorld)
{
    const BXVector3 point = OutOfExclusionCone(reference, mTrackedPoint);
    NBonesIKSkeleton& skeleton = mRobot.GetSkeleton();
    BXMatrix4 previous = baseWorld;
    for (uint32_t i = 1; i < kHeadBoneCount; ++i) {
        if (maiHeadSlots[i] == NBonesIKSkeleton::kiNoSlot)
            return;
        const BXMatrix4 world = BoneLocal(mauiHeadBones[i]) * previous;
        BXVector3 wantedDir = Unit(point - world.GetTranslation());
        const BXVector3 axis = Unit(ToWorld(world, maLocalAimAxes[i]));
        const float along = axis * wantedDir;
        // A direction outside the cone about the aim axis is pulled to the cone's edge, rebuilt
        // from an axis part and a sideways part.
        if (along < skfConeConstraintHalfAngleCos)
            wantedDir =
                axis * skfConeConstraintHalfAngleCos + Unit(wantedDir - axis * along) * skfConeConstraintHalfAngleSin;
        const BXVector3 from = maLocalAimAxes[i];
        const BXVector3 to = Unit(world.GlobalToLocalVector(wantedDir));
        BXMatrix4 bent = world;
        BXVector3 turnAxis = from ^ to;
        const float turnLength = turnAxis.Length();
        if (from.Length() > kfTinyLength && to.Length() > kfTinyLength && turnLength > kfTinyLength) {
            turnAxis = turnAxis * (1.0f / turnLength);
            const float cosine = std::fmax(-1.0f, std::fmin(1.0f, from * to));
            const float half = 0.5f * std::acos(cosine);
            const float sinHalf = std::sin(half);
            BXQuaternion q(turnAxis.x * sinHalf, turnAxis.y * sinHalf, turnAxis.z * sinHalf, std::cos(half));
            // At blend 0.5 the fifth bone, with weight 0.5, mixes in 0.25 of its turn; at full
            // blend the last bone, with weight 1, turns all the way to its limited direction.
            const float t = mfBlend * kafBoneWeights[i];
            BXQuaternion scaled = BXQuaternion::sIdentity * (1.0f - t) + q * t;
            scaled.Normalize();
            const float sinScaled = std::sqrt(scaled.x * scaled.x + scaled.y * scaled.y + scaled.z * scaled.z);
            const float angle = 2.0f * std::atan2(sinScaled, scaled.w);
            BXMatrix4 rotation = BXMatrix4::sIdentity;
            rotation.Rotate(turnAxis, angle);
            // The turn axis is in the bone's own space, so the rotation goes on the left and the
            // bone turns about its own origin.
            bent = rotation * world;
        }
        BXMatrix4 local;
        local.GetTransformFromTo(previous, bent);
        skeleton.SetLocalMatrix(maiHeadSlots[i], local);
        previous = bent;
    }
}
