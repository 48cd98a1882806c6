/*
 * Steers a game-object body to a target by overwriting its velocities before the step. SetParams
 * stores the record and decides whether orientation is followed, which PreUpdate then reads.
 * PreUpdate works from the owner's current world matrix at each call, so the velocity shrinks as
 * the remaining offset does.
 */
#include "Engine/Physic/PSFollowPosition.h"

#include "BaseUtils/Math/BUQuaternion.h"
#include "Engine/Animation/AnimType/ANAnimationKF.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/Physic/PSCollisionWorld.h"
#include "Engine/Physic/PSRigidBody.h"

void PSFollowPosition::SetParams(const void* params)
{
    mParams = PSFollowPositionParams();
    mbOrientation = false;
    if (params == nullptr)
        return;
    ReadRecord(params, mParams);
    if (RecordSize(params) <= PSFollowPositionParams::kTargetOnlySize) {
        mParams.direction = BUVector3(0.0f, 0.0f, 0.0f);
        return;
    }
    if (mParams.direction.LengthSq() > 0.0f) {
        mParams.direction.SetLength(1.0f);
        mbOrientation = true;
    }
}

void PSFollowPosition::PreUpdate(float step)
{
    PSRigidBody* body = GetOwner();
    if (body->mKind != PSRigidBody::kKindGameObjBody || body->mpOwner == nullptr || !(step > 0.0f))
        return;
    body->muiPhysicFlags |= PSRigidBody::kPhysicClearedEachStep;
    const BUMatrix& world = body->mpOwner->worldMatrix;
    float time = step;
    const float timeScale = EngineTimeScale();
    // The offset has to be covered in scaled time: an offset of 1 with step 0.02 and scale 0.5
    // gives time 0.01 and speed 100. A zero scale is skipped, which keeps the divisor above zero.
    if (!(body->muiPhysicFlags & PSCollisionWorld::kPhysicOwnTimeFactor) && timeScale > 0.0f)
        time *= timeScale;
    body->mLinearVelocity = (mParams.target - world.GetRow(3)) * (1.0f / time);
    if (mbOrientation) {
        BUVector3 forward = world.GetRow(2);
        if (forward.LengthSq() > 0.0f) {
            forward.SetLength(1.0f);
            const BUQuaternion turn = BUQuaternion::ShortestArcQuat(forward, mParams.direction);
            body->mAngularVelocity = ANAnimationKF::MoveByAnimGetAngularVelocity(turn, step * FrameStepCount());
        }
    }
    if (body->mLinearVelocity.LengthSq() > kWakeSpeedSq)
        WakeOwner();
}
