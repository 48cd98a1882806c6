/*
 * Passes the phases of the physics step on to the game object that owns the module's body.
 * SendPhase serves the pre, post and final phases with one small message. Update sends a manifold
 * with its contact values, lets the handler change them, then copies them back and returns the
 * handler's result, so it relies on the handler having run by the time SendMessage returns.
 * Without an owning object nothing is sent.
 */
#include "Engine/Physic/PSRedirector.h"

#include "Engine/GameObj/GOGameObj.h"
#include "Engine/Physic/PSManifold.h"
#include "Engine/Physic/PSManifoldPoint.h"
#include "Engine/Physic/PSRedirector_Base_MsgData.h"
#include "Engine/Physic/PSRedirector_Update_MsgData.h"
#include "Engine/Physic/PSRigidBody.h"

namespace {

GameObjHandle HandleOf(const PSRigidBody* body)
{
    return body->mpOwner != nullptr ? body->mpOwner->GetHandle() : kNoGameObjHandle;
}

}  // namespace

void PSRedirector::SetParams(const void* params)
{
    // Starting from the defaults means that null params turn all four phases on.
    mParams = PSRedirectorParams();
    if (params != nullptr)
        ReadRecord(params, mParams);
    // mParams must be complete before this call, since GetActiveFlags reports from it.
    if (GetOwner() != nullptr)
        GetOwner()->UpdateShouldExecutePhysModules();
}

void PSRedirector::SendPhase(unsigned id, float step) const
{
    GOGameObj* owner = GetOwner()->mpOwner;
    if (owner == nullptr)
        return;
    PSRedirector_Base_MsgData message;
    message.step = step;
    message.owner = owner->GetHandle();
    owner->SendMessage(id, &message);
}

int PSRedirector::Update(PSManifold* manifold, float step, unsigned&)
{
    GOGameObj* owner = GetOwner()->mpOwner;
    if (owner == nullptr)
        return 0;
    const PSRigidBody* bodyA = manifold->GetBody0();
    const PSRigidBody* bodyB = manifold->GetBody1();
    PSRedirector_Update_MsgData message;
    message.step = step;
    message.ownerA = HandleOf(bodyA);
    message.ownerB = HandleOf(bodyB);
    // Groups as (own body is A, or B has no object) ? A : B, so against the environment the side
    // is A.
    message.side = GetOwner() == bodyA || bodyB->mpOwner == nullptr ? PSRedirector_Update_MsgData::kSideA
                                                                     : PSRedirector_Update_MsgData::kSideB;
    message.manifold = manifold;
    const uint32_t count = manifold->GetNumContacts();
    for (uint32_t i = 0; i < count; ++i) {
        const PSManifoldPoint& point = manifold->GetContactPoint(i);
        message.friction[i] = point.combinedFriction;
        message.restitution[i] = point.combinedRestitution;
    }
    owner->SendMessage(kMsgUpdate, &message);
    // The handler may have dropped points: only those still there take values.
    const uint32_t left = manifold->GetNumContacts();
    for (uint32_t i = 0; i < left && i < PSRedirector_Update_MsgData::kPointCount; ++i) {
        PSManifoldPoint& point = manifold->GetContactPoint(i);
        point.combinedFriction = message.friction[i];
        point.combinedRestitution = message.restitution[i];
    }
    // Stays 0 unless the handler set it.
    return message.result;
}
