#include "Engine/Physic/PSCollisionWorldBC.h"

#include "Engine/Physic/PSArrayUtils.h"

void PSCollisionWorldBC::RemovePhysicFromCurrentArray(PSCollidable* collidable)
{
    PSArraySwapRemove(mFrameCollidables, collidable);
}

void PSCollisionWorldBC::QueueReleasePhysicPrims(GameObjHandle object)
{
    PSArrayAppend(mReleaseQueue, object);
}
