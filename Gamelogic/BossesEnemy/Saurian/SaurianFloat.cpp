/*
 * Takes gravity, friction, velocity and physics context away from an object and later restores the
 * friction and the context. Start keeps both in the members that End reads, so the two calls must
 * come in pairs on the same object.
 */
#include "Gamelogic/BossesEnemy/Saurian/SaurianFloat.h"

#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Gamelogic/Main/Math/BXVector3.h"

void SaurianFloat::StopMoving(GameObjHandle object)
{
    if (gpAPIPhysic == nullptr)
        return;
    gpAPIPhysic->SetLinearVelocity(object, nullptr, BXVector3::sZero);
    gpAPIPhysic->SetAngularVelocity(object, nullptr, BXVector3::sZero);
}

void SaurianFloat::Start(GameObjHandle object)
{
    if (gpAPIPhysic == nullptr)
        return;
    PSPhysicParams params;
    gpAPIPhysic->GetPhysicParams(object, nullptr, params);
    params.gravity = BUVector3(0.0f, 0.0f, 0.0f);
    gpAPIPhysic->SetPhysicParams(object, nullptr, params);
    StopMoving(object);
    gpAPIPhysic->GetPhysicParams(object, nullptr, params);
    // Must be read before the zero is written. A second Start without an End between them would
    // save 0 here, and End would then write that back.
    mfSavedFriction = params.friction;
    params.friction = 0.0f;
    gpAPIPhysic->SetPhysicParams(object, nullptr, params);
    muiSavedContext = gpAPIPhysic->GetContext(object, nullptr);
    gpAPIPhysic->SetContext(object, nullptr, 0);
}

void SaurianFloat::End(GameObjHandle object) const
{
    if (gpAPIPhysic == nullptr)
        return;
    PSPhysicParams params;
    gpAPIPhysic->GetPhysicParams(object, nullptr, params);
    params.friction = mfSavedFriction;
    gpAPIPhysic->SetPhysicParams(object, nullptr, params);
    gpAPIPhysic->SetContext(object, nullptr, muiSavedContext);
}
