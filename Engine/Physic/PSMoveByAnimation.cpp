/*
 * Sets the body's velocities before collision so that the steps of a frame together cover the
 * movement its animation made. PreUpdate looks up the animation handler through the owning object
 * and either converts new root motion or, without it, applies the direct velocity once. Both paths
 * pass the linear velocity through KeepAxes, which can leave single axes to the simulation, and
 * then wake the body. They share the kModeDirectApplied bit: the direct path sets it and root
 * motion clears it.
 */
#include "Engine/Physic/PSMoveByAnimation.h"

#include <cmath>

#include "BaseUtils/Math/BUMathConstants.h"
#include "Engine/Animation/ANAnimationHandler.h"
#include "Engine/Animation/AnimType/ANAnimationKF.h"
#include "Engine/GameObj/GO3dObjBC.h"
#include "Engine/Physic/PSRigidBody.h"

namespace {

// Keep bits per axis: always, and when the motion component is nearly zero.
constexpr uint32_t kKeepAlways[BUMath::kAxisCount] = {
    PSMoveByAnimationParams::kModeKeepX, PSMoveByAnimationParams::kModeKeepY, PSMoveByAnimationParams::kModeKeepZ};
constexpr uint32_t kKeepWhenStill[BUMath::kAxisCount] = {PSMoveByAnimationParams::kModeKeepXWhenStill,
                                                         PSMoveByAnimationParams::kModeKeepYWhenStill,
                                                         PSMoveByAnimationParams::kModeKeepZWhenStill};

float& Axis(BUVector3& v, unsigned axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

BUVector3 Scaled(const BUVector3& v, const BUVector3& scales)
{
    return BUVector3(v.x * scales.x, v.y * scales.y, v.z * scales.z);
}

}  // namespace

PSMoveByAnimation::PSMoveByAnimation() : PSModule(PSMODULE_MOVE_BY_ANIMATION, kCreationMask) {}

void PSMoveByAnimation::SetParams(const void* params)
{
    // The defaults go in first because ReadRecord fills only what the record covers. An 84-byte
    // record is read whole; one of 72 bytes is read up to byte 60, which leaves the angular offset
    // at 0 and the angular scales at 1.
    mParams = PSMoveByAnimationParams();
    if (params == nullptr)
        return;
    const bool full = RecordSize(params) == sizeof(PSMoveByAnimationParams);
    ReadRecord(params, mParams, full ? sizeof(PSMoveByAnimationParams) : kLinearPartSize);
}

void PSMoveByAnimation::GetParams(void* out)
{
    const bool full = RecordSize(out) == sizeof(PSMoveByAnimationParams);
    WriteRecord(out, mParams, full ? sizeof(PSMoveByAnimationParams) : kLinearPartSize);
}

BUVector3 PSMoveByAnimation::KeepAxes(const BUVector3& velocity, const BUVector3& motion,
                                      const BUVector3& current) const
{
    BUVector3 out = velocity;
    BUVector3 m = motion;
    BUVector3 c = current;
    for (unsigned axis = 0; axis < BUMath::kAxisCount; ++axis) {
        const bool keep = (mParams.modeFlags & kKeepAlways[axis]) ||
                          ((mParams.modeFlags & kKeepWhenStill[axis]) && std::fabs(Axis(m, axis)) < kStillComponent);
        if (keep)
            Axis(out, axis) = Axis(c, axis);
    }
    return out;
}

void PSMoveByAnimation::PreUpdate(float step)
{
    PSRigidBody* body = GetOwner();
    if (!IsMoveByAnimEnabled() || body->mKind != PSRigidBody::kKindGameObjBody)
        return;
    GO3dObjBC* object = GO3dObjBC::Of(body->mpOwner);
    ANAnimationHandler* handler = object != nullptr ? object->GetAnimHandlerInstancePtr() : nullptr;
    if (handler == nullptr)
        return;
    if (handler->muiFlags & ANAnimationHandler::kFlagMoveAdded)
        ApplyRootMotion(*body, *handler, object->worldMatrix, step);
    else
        ApplyDirectVelocity(*body);
}

void PSMoveByAnimation::ApplyDirectVelocity(PSRigidBody& body)
{
    // Root motion clears this bit, so the next step without any comes here again. If the direct
    // velocities were already used they are zero by then, which stops the body on the axes that
    // are not kept.
    if (mParams.modeFlags & kModeDirectApplied)
        return;
    mParams.modeFlags |= kModeDirectApplied;
    const BUVector3 direct = mParams.directLinearVelocity;
    body.mLinearVelocity = KeepAxes(direct, direct, body.mLinearVelocity);
    body.mAngularVelocity = mParams.directAngularVelocity;
    WakeOwner();
    mParams.directLinearVelocity = BUVector3(0.0f, 0.0f, 0.0f);
    mParams.directAngularVelocity = BUVector3(0.0f, 0.0f, 0.0f);
}

void PSMoveByAnimation::ApplyRootMotion(PSRigidBody& body, ANAnimationHandler& handler, const BUMatrix& world,
                                        float step)
{
    // Set ahead of the time test, so the move is marked as taken even when no velocity gets set.
    handler.muiFlags |= ANAnimationHandler::kFlagPhysicsTookMove;
    mParams.modeFlags &= ~kModeDirectApplied;
    // Each step covers its share of the frame's displacement: 0.1 over two steps of 1/120 gives a
    // velocity of 6, so 0.05 a step.
    const float frameTime = step * static_cast<float>(FrameStepCount());
    // Written as a negation so that a NaN time is turned away too.
    if (!(frameTime > 0.0f))
        return;
    BUVector3 local = handler.GetMoveDisplacement() * (1.0f / frameTime);
    BUVector3 linear;
    if (mParams.modeFlags & PSMoveByAnimationParams::kModeScaleInObjectAxes) {
        local = Scaled(local, mParams.linearScales);
        linear = world.RotateVector(local);
    } else {
        linear = Scaled(world.RotateVector(local), mParams.linearScales);
    }
    linear += mParams.linearOffset;
    // Stillness is judged on local, so linearOffset does not count as motion.
    body.mLinearVelocity = KeepAxes(linear, local, body.mLinearVelocity);
    const BUVector3 turn = ANAnimationKF::MoveByAnimGetAngularVelocity(handler.GetMoveRotation(), frameTime);
    body.mAngularVelocity = Scaled(world.RotateVector(turn), mParams.angularScales) + mParams.angularOffset;
    WakeOwner();
}
