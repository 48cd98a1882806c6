/*
 * Sweeps a sphere along the path each watched primitive has covered since its last recorded
 * position. Initialize has to run first: it resets all state, then stores the body, the excluded
 * object and the caller's index array. UpdateCollisionCheck walks that array, and CheckPrimitive
 * compares each active primitive's world position with its slot in mavLastPositions.
 */
#include "Gamelogic/BaseGameplay/Physics/CollisionInterpolationModule.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"

CollisionInterpolationModule::CollisionInterpolationModule()
{
    Reset();
}

void CollisionInterpolationModule::Reset()
{
    mbInitialized = false;
    mhBody = kNoGameObjHandle;
    mhExcluded = kNoGameObjHandle;
    mpLastPositions = nullptr;
    mpPrimitives = nullptr;
    for (BXVector3& last : mavLastPositions)
        last = BXVector3();
}

void CollisionInterpolationModule::Initialize(const CollisionInterpolationData& data)
{
    // Clears the recorded positions, so a new body is not swept from where the previous one was.
    Reset();
    mbInitialized = true;
    mhExcluded = data.mhExcluded;
    // Only the pointer is kept, so the caller's array must stay alive while updates run.
    mpPrimitives = data.mpPrimitives;
    mhBody = gpAPIGameObj->GetGameObj(data.mhBody, nullptr);
}

void CollisionInterpolationModule::UpdateCollisionCheck()
{
    if (!mbInitialized || mpPrimitives == nullptr)
        return;
    for (unsigned i = 0; i < kPrimitiveCount; ++i)
        CheckPrimitive(i, mpPrimitives[i]);
}

// A primitive's first sighting only records where it is.
void CollisionInterpolationModule::CheckPrimitive(unsigned index, uint32_t primitive)
{
    if ((gpAPIPhysic->ColPrimGetFlags(mhBody, nullptr, primitive) & kPrimitiveActive) == 0)
        return;
    BUVector3 dims(0.0f, 0.0f, 0.0f);
    gpAPIPhysic->ColPrimGetDim(mhBody, nullptr, primitive, dims);
    BUVector3 world(0.0f, 0.0f, 0.0f);
    gpAPIPhysic->ColPrimGetWorldPos(mhBody, nullptr, primitive, world);
    const BXVector3 position = world;
    if (position.SquaredLength() < kfEpsilon)
        return;
    BXVector3& last = mavLastPositions[index];
    // An all-zero slot means no position yet. Storing the current one makes the move below zero,
    // so no sweep follows.
    if (last.x == 0.0f && last.y == 0.0f && last.z == 0.0f) {
        last = position;
        mpLastPositions = mavLastPositions;
    }
    const BXVector3 move = position - last;
    // Returning before last is updated lets tiny moves add up: a sweep starts once the distance
    // exceeds 0.001, the root of kfEpsilon.
    if (!(move.SquaredLength() > kfEpsilon))
        return;
    PSRayIntersectionIn sweep;
    sweep.start = last;
    sweep.rayVector = move;
    sweep.radius = dims.x;
    sweep.flags = kSweepFlags;
    sweep.objectMask = kSweepObjectMask;
    sweep.environmentMask = kSweepEnvironmentMask;
    sweep.ignoredObject = mhExcluded;
    sweep.requester = mhBody;
    sweep.userWord0 = primitive;
    PSRayIntersectionOut result;
    gpAPIPhysic->RayIntersect(sweep, result);
    last = position;
}
