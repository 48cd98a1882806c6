// Key physics: a body's key primitive is swept from where it was to where it
// is, before the frame (from the end of the last frame, catching moves made
// by game code) and after each step (from the start of the step), so that a
// fast or teleported body cannot pass through the environment. A hit is
// told to the owner, who may handle it; otherwise the body is moved back
// and loses the part of its velocity that goes into the surface.
#include "Engine/GameObj/GO3dObjBC.h"
#include "Engine/GameObj/GO3dObjSourceInfo.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/Physic/KeyPhysicsHitMsg.h"
#include "Engine/Physic/PSArrayUtils.h"
#include "Engine/Physic/PSCollidable.h"
#include "Engine/Physic/PSCollisionWorld.h"
#include "Engine/Physic/PSRayIntersectIn.h"
#include "Engine/Physic/PSRayIntersectOut.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Engine/Physic/PSRequestUtils.h"
#include "Engine/Physic/PSRigidBodyGO.h"
#include "Engine/Physic/PSRigidBodyPrim.h"

namespace {

// A 3D object posed by its skeleton: its key primitive follows the
// animation, which the sweeps leave alone.
bool HasAnimatedHierarchy(GOGameObj* owner)
{
    if (owner == nullptr || owner->type != GAMEOBJ_3DOBJ)
        return false;
    const GO3dObjSourceInfo* info = static_cast<GO3dObjBC*>(owner)->GetSourceInfo();
    return info != nullptr && info->hierarchy != nullptr;
}

} // namespace

void PSCollisionWorld::AddKeyCandidate(PSCollidable& collidable, PSRigidBody& body)
{
    PSArrayAppend(mKeyCandidates, PSKeyPhysicsCandidate{&collidable, &body});
}

void PSCollisionWorld::GatherKeyCandidates(PSCollidable& collidable, bool beforeFrame)
{
    if (collidable.GetKind() == PSCollidable::kKindPrimGroup) {
        for (unsigned i = 0; PSRigidBody* body = collidable.GetRigidBody(i); ++i) {
            if (!(static_cast<PSRigidBodyPrim*>(body)->muiMemberFlags & PSRigidBodyPrim::kMemberFlagBlocked))
                AddKeyCandidate(collidable, *body);
        }
        return;
    }
    PSRigidBodyGO* body = collidable.GetRigidBodyGO();
    if (body == nullptr)
        return;
    if (beforeFrame) {
        // An animated object is marked, and stays out of the sweeps for the
        // frame after it too.
        if (HasAnimatedHierarchy(collidable.GetOwner())) {
            collidable.AddEntityFlags(PSCollidable::kEntityKeyPhysicsMarker);
            return;
        }
        const bool marked = (collidable.GetEntityFlags() & PSCollidable::kEntityKeyPhysicsMarker) != 0;
        collidable.RemoveEntityFlags(PSCollidable::kEntityKeyPhysicsMarker);
        if (marked)
            return;
    }
    if (body->GetActiveKeyPrim() != nullptr)
        AddKeyCandidate(collidable, *body);
}

void PSCollisionWorld::RunKeyPhysicsSweeps(bool beforeFrame)
{
    // Handlers may take collidables out of the frame (their entries lose
    // their body) but never add candidates.
    for (unsigned i = 0; i < mKeyCandidates.GetCount(); ++i) {
        PSRigidBody* body = mKeyCandidates[i].body;
        if (body == nullptr)
            continue;
        BUVector3 delta;
        PSRayIntersectOut out;
        RayIntersectResults_e result = RAY_NO_HIT;
        if (!beforeFrame) {
            result = PSRequestUtils::TestKeyPhysics(body, false, true, delta, out, body->mKeyStartPosition, nullptr);
            body->muiPhysicFlags &= ~PSRigidBody::kPhysicNoKeyPhysicsStep;
        } else if (body->miLastKeyPositionValid == PSRigidBody::kKeyPositionValid) {
            result = PSRequestUtils::TestKeyPhysics(body, true, true, delta, out, body->mLastKeyPosition, nullptr);
        }
        if (result != RAY_NO_HIT)
            RespondToKeyHit(*body, delta, out, result);
    }
    mKeyCandidates.SetCount(0);
}

void PSCollisionWorld::RespondToKeyHit(PSRigidBody& body, const BUVector3& delta, const PSRayIntersectOut& out,
                                       RayIntersectResults_e result)
{
    PSRayIntersectionOut record;
    PSRequestUtils::FillRayResult(record, PSRayIntersectIn(), out, static_cast<uint8_t>(result));
    KeyPhysicsHitMsg message{&record, 0};
    if (body.mpOwner != nullptr)
        body.mpOwner->SendMessage(kMsgKeyPhysicsHit, &message);
    if (message.handled != 0)
        return;
    body.Translate(-delta);
    const float into = body.mLinearVelocity.Dot(record.normal);
    if (into < 0.0f)
        body.mLinearVelocity -= record.normal * into;
}
