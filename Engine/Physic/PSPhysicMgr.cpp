/*
 * Runs the physics world: it sets up the pools and phase managers, turns frame time into
 * simulation steps, and takes collidables and collision maps in and out. Collidables go into a
 * locked list and, when they have a box, get a broad-phase handle; maps go into a linked list and
 * a bounding volume tree. Update brackets its steps with setting up and freeing the internal
 * arrays, and the steps' results are finished before soft bodies are updated and drawn.
 */
#include "Engine/Physic/PSPhysicMgr.h"

#include <bit>
#include <cmath>
#include <new>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Math/BUAABB.h"
#include "BaseUtils/Math/BUVector3.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/GECallTrace.h"
#include "Engine/GEEngineMgr.h"
#include "Engine/Physic/PSArrayUtils.h"
#include "Engine/Physic/PSBroadPhaseMgr.h"
#include "Engine/Physic/PSColBox.h"
#include "Engine/Physic/PSColConvexHull.h"
#include "Engine/Physic/PSColPlane.h"
#include "Engine/Physic/PSColSphere.h"
#include "Engine/Physic/PSColSweptSphere.h"
#include "Engine/Physic/PSCollidable.h"
#include "Engine/Physic/PSCollisionMap.h"
#include "Engine/Physic/PSCollisionMapCallbacks.h"
#include "Engine/Physic/PSGetPrimInVolume.h"
#include "Engine/Physic/PSManifoldMgr.h"
#include "Engine/Physic/PSNarrowPhaseMgrBC.h"
#include "Engine/Physic/PSObjColPrim.h"
#include "Engine/Physic/PSRigidBodyPrim.h"
#include "Engine/Physic/PSSdfCell.h"
#include "Engine/Physic/PSSoftBody.h"
#include "Engine/Physic/SBBaseConstraints.h"

namespace {

// |n.z| below this (1/sqrt(2)) builds the plane space from x and y.
constexpr float kPlaneSpaceSplit = 0.70710677f;

} // namespace

PSPhysicMgr::PSPhysicMgr()
{
    GECallTrace::Record("PSPhysicMgr::PSPhysicMgr");
    PSRigidBodyGO::StaticInit();
    PSRigidBodyPrim::StaticInit();
    PSObjColPrimDynamicData::StaticInit();
    PSColBox::StaticInit();
    PSColSweptSphere::StaticInit();
    PSColSphere::StaticInit();
    PSObjColPrim::StaticInit();
    PSColConvexHull::StaticInit();
    PSColPlane::StaticInit();
    PSSoftBody::StaticInit();
    SBBaseConstraints::StaticInit();
    PSSdfCell::StaticInit();
    mSparseSDF.Initialize();
    mpBroadPhase = new (std::nothrow) PSBroadPhaseMgr;
    mpNarrowPhase = new (std::nothrow) PSNarrowPhaseMgrBC;
    mpManifoldMgr = new (std::nothrow) PSManifoldMgr;
    mEnvBody.mParams.friction = kEnvFriction;
    mEnvBody.mParams.restitution = kEnvRestitution;
    mEnvBody.mParams.restitutionYield = kEnvRestitutionYield;
    // Puts the environment body in the outside state and clears its moved flag, unless it is
    // marked as never sleeping or is already outside.
    if (mEnvBody.mActivationState != PSBody::kStateNeverSleeps && mEnvBody.mActivationState != PSBody::kStateOutside) {
        mEnvBody.muiBodyFlags &= ~PSBody::kBodyFlagMoved;
        mEnvBody.mActivationState = PSBody::kStateOutside;
    }
}

PSPhysicMgr::~PSPhysicMgr()
{
    GECallTrace::Record("PSPhysicMgr::~PSPhysicMgr");
    delete mpBroadPhase;
    delete mpManifoldMgr;
    delete mpNarrowPhase;
    ForgetCollisionMaps();
}

// The maps belong to their environments: they are only taken out of the
// list, and the tree's nodes freed.
void PSPhysicMgr::ForgetCollisionMaps()
{
    // The next link is read before it is cleared. Clearing the leaf matters because the tree's
    // nodes are freed below and a map's leaf pointer marks it as registered.
    while (mpCollisionMaps != nullptr) {
        PSCollisionMap* map = mpCollisionMaps;
        mpCollisionMaps = map->GetNext();
        map->SetNext(nullptr);
        map->SetLeaf(nullptr);
    }
    if (mCollisionMapTree.mpRoot != nullptr)
        BUDynBoundingVolumeTree<PSCollisionMap>::RecursiveDeleteNode(&mCollisionMapTree, mCollisionMapTree.mpRoot);
    muiCollisionMapTreeCount = 0;
}

bool PSPhysicMgr::Init()
{
    GECallTrace::Record("PSPhysicMgr::Init");
    return PSCollisionWorldBC::Init();
}

void PSPhysicMgr::Update(float dt)
{
    // Without an engine manager the scale is 1, so dt is taken as unscaled.
    Update(dt, gpEngineMgrPtr != nullptr ? gpEngineMgrPtr->GetTimeScale() : 1.0f);
}

void PSPhysicMgr::Update(float dt, float timeScale)
{
    GECallTrace::Record("PSPhysicMgr::Update");
    if (muiPhysicFlags & kFlagPhysicsOff)
        return;
    // A time scale near 0 would make the step infinite, and an infinite
    // accumulator would run the whole budget every later frame.
    const float step = dt / timeScale;
    // Also leaves on a zero or negative step, before the accumulator, the winds or the updating
    // flag are touched.
    if (!std::isfinite(step) || !(step > 0.0f))
        return;
    SetupInternalArrays();
    mWindMgr.UpdateWinds(dt);
    mfTimeScale = timeScale;
    muiPhysicFlags |= kFlagUpdating;
    mfTimeAccumulator += step;
    mfStepLength = step;
    // Clamped before the conversion, so a NaN or huge quotient cannot overflow
    // it.
    const float fit = mfTimeAccumulator / step;
    // Counts whole steps in the accumulator, including the one held in reserve. With an
    // accumulator of 3/60 and a step of 1/60 this gives 3, while the loops below run 2.
    muiStepsThisFrame = fit >= static_cast<float>(muiMaxStepsPerFrame) ? muiMaxStepsPerFrame
                        : fit > 0.0f                                   ? static_cast<uint32_t>(fit)
                                                                       : 0;
    muiStepsRunThisFrame = 0;
    // Rehearses the stepping loop with the same subtractions, so rounding falls the same way and
    // the count is known before the first step runs.
    for (float left = mfTimeAccumulator; muiStepsRunThisFrame < muiMaxStepsPerFrame && left > mfStepLength;
         left -= mfStepLength)
        ++muiStepsRunThisFrame;
    // The strict comparison keeps a full step back: from an empty accumulator, the first frame
    // runs no step and an equal second frame runs one. What the budget leaves over stays for later
    // frames.
    for (uint32_t budget = muiMaxStepsPerFrame; budget != 0 && mfTimeAccumulator > mfStepLength; --budget) {
        UpdateSingleStep(mfStepLength);
        ++muiPhysicFrameCount;
        mfTimeAccumulator -= mfStepLength;
    }
    EndOfPhysicData();
    // Uses dt, the scaled frame time, unlike the steps above, which use the unscaled length.
    if (!(muiPhysicFlags & kFlagPause))
        UpdateSoftBodyQuick(dt);
    DrawSoftBodies();
    muiPhysicFlags &= ~kFlagUpdating;
    FreeInternalArrays(false);
    mSparseSDF.CleanOldCells();
}

void PSPhysicMgr::Register(PSCollidable* collidable, bool precompute)
{
    if (collidable == nullptr || collidable->IsRegistered())
        return;
    {
        // The lock covers only the list. If the append fails, the collidable stays unregistered
        // and nothing else has been changed.
        BUScopedLock lock(mWorldLock);
        if (!PSArrayAppend(mRegistered, collidable))
            return;
    }
    collidable->SetRegistered(true);
    // Comes before the box is asked for, since with precompute it first takes the transform from
    // the owner, which the box should follow.
    collidable->PrepareForWorld(&mEnvBody, precompute);
    BUVector3 min;
    BUVector3 max;
    // A collidable without a box stays registered but gets no broad-phase handle.
    if (mpBroadPhase != nullptr && collidable->GetBroadPhaseBox(min, max))
        collidable->SetBroadPhaseHandle(mpBroadPhase->CreateHandle(min, max, collidable));
}

void PSPhysicMgr::Unregister(PSCollidable* collidable)
{
    if (collidable == nullptr || !collidable->IsRegistered())
        return;
    // Resets the island tag and solver body id, so no value from the world it leaves stays on the
    // collidable.
    collidable->SetIslandTag(PSCollidable::kNoIslandTag);
    collidable->SetSolverBodyId(PSBody::kNoSolverBody);
    collidable->ReleaseEnvManifolds();
    if (mpBroadPhase != nullptr)
        mpBroadPhase->DestroyHandle(collidable->GetBroadPhaseHandle());
    {
        BUScopedLock lock(mWorldLock);
        PSArraySwapRemove(mRegistered, collidable);
    }
    // Cleared only after the broad phase has been given the handle to destroy.
    collidable->SetBroadPhaseHandle(nullptr);
    collidable->SetRegistered(false);
}

void PSPhysicMgr::Register(PSCollisionMap* map)
{
    // The leaf pointer doubles as the membership mark, so a second registration does nothing.
    if (map == nullptr || map->GetLeaf() != nullptr)
        return;
    const BUVector3& centre = map->GetRootCentre();
    const BUVector3& halfSize = map->GetRootHalfSize();
    // The tree box is the root node's box: centre (10, 0, 0) with half size (5, 5, 5) spans (5,
    // -5, -5) to (15, 5, 5). Inserting first means a failure leaves the list and count untouched.
    BUDbvtNode<PSCollisionMap>* leaf = mCollisionMapTree.Insert(map, centre - halfSize, centre + halfSize);
    if (leaf == nullptr)
        return;
    map->SetNext(mpCollisionMaps);
    mpCollisionMaps = map;
    ++muiCollisionMapTreeCount;
    map->SetLeaf(leaf);
}

void PSPhysicMgr::UnlinkCollisionMap(PSCollisionMap* map)
{
    // The list is singly linked, so a map behind the head needs a walk to its predecessor. A map
    // not found leaves the list as it was.
    if (mpCollisionMaps == map) {
        mpCollisionMaps = map->GetNext();
    } else {
        PSCollisionMap* previous = mpCollisionMaps;
        while (previous != nullptr && previous->GetNext() != map)
            previous = previous->GetNext();
        if (previous != nullptr)
            previous->SetNext(map->GetNext());
    }
    map->SetNext(nullptr);
}

void PSPhysicMgr::Unregister(PSCollisionMap* map)
{
    if (map == nullptr || map->GetLeaf() == nullptr)
        return;
    ++muiCollisionMapCounter;
    UnlinkCollisionMap(map);
    BU_ASSERT(muiCollisionMapTreeCount > 0, "collision map tree count out of step with its leaves");
    // The tree needs the leaf, so the map's pointer is cleared only after the removal.
    mCollisionMapTree.Remove(map->GetLeaf());
    --muiCollisionMapTreeCount;
    map->SetLeaf(nullptr);
    if (mpManifoldMgr != nullptr)
        mpManifoldMgr->RemoveContactPointsEnvRef(map->GetEnvironmentHandle());
}

void PSPhysicMgr::GetPrimitivesInSphere(PSGetPrimInVolume& request) const
{
    const BUVector3 reach(request.radius, request.radius, request.radius);
    PSGetPrimitivesInSphereCallback callback(request);
    // The tree is asked with the cube around the sphere, so a map near a corner can reach the
    // callback though the sphere misses it: with radius 1, a box corner at offset (0.9, 0.9, 0.9)
    // is about 1.56 away.
    CollideCollisionMaps(BUAABB(request.centre - reach, request.centre + reach), callback);
}

void PSPhysicMgr::PlaneSpace(const BUVector3& n, BUVector3& p, BUVector3& q)
{
    // For non-negative floats the bit patterns order like the values, so this is |n.z| <
    // 1/sqrt(2). For a unit n, x and y then hold more than half the squared length, which keeps
    // the division away from zero. The normal (1, 0, 0) gives p = (0, 1, 0) and q = (0, 0, 1).
    if (std::bit_cast<uint32_t>(std::fabs(n.z)) < std::bit_cast<uint32_t>(kPlaneSpaceSplit)) {
        const float lengthSq = n.x * n.x + n.y * n.y;
        const float k = 1.0f / std::sqrt(lengthSq);
        p = BUVector3(-n.y * k, n.x * k, 0.0f);
        q = BUVector3(-n.x * n.z * k, -n.y * n.z * k, lengthSq * k);
        return;
    }
    // Here z alone holds about half the squared length or more, so this length cannot vanish
    // either. The normal (0, 0, 1) gives p = (0, -1, 0) and q = (1, 0, 0).
    const float lengthSq = n.y * n.y + n.z * n.z;
    const float k = 1.0f / std::sqrt(lengthSq);
    p = BUVector3(0.0f, -n.z * k, n.y * k);
    q = BUVector3(lengthSq * k, -n.x * n.y * k, -n.x * n.z * k);
}
