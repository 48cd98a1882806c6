/*
 * Flag changes edit the collidable's own word first and then call the virtual
 * SendEntityFlagsToRigidBody, so the copy in the bodies follows; registration is just one such
 * flag.
 */
#include "Engine/Physic/PSCollidable.h"

#include "Engine/Physic/PSPhysicMgr.h"

PSCollidable::PSCollidable(Kind kind) : mKind(kind) {}

PSCollidable::~PSCollidable()
{
    if (gpPhysicMgrPtr != nullptr)
        gpPhysicMgrPtr->RemovePhysicFromCurrentArray(this);
}

void PSCollidable::AddEntityFlags(uint32_t bits)
{
    muiEntityFlags |= bits;
    SendEntityFlagsToRigidBody();
}

void PSCollidable::RemoveEntityFlags(uint32_t bits)
{
    muiEntityFlags &= ~bits;
    SendEntityFlagsToRigidBody();
}

void PSCollidable::SetRegistered(bool registered)
{
    if (registered)
        AddEntityFlags(kEntityRegistered);
    else
        RemoveEntityFlags(kEntityRegistered);
}
