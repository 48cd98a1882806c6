/*
 * Finds contacts between a ragdoll's own primitives and tracks which limbs have been pulled
 * through the environment. The self-collision pass keeps a manifold for overlapping couples and
 * hands the list to the collision solver. The deformation pass walks the parent-child tree with
 * rays, setting the blocked bit on whole subtrees, and the group stays deformed until no blocked
 * segment is found. Rays and sub-caches draw on one group cache placed around a bounding sphere.
 * That sphere is rebuilt lazily: MarkBSphereDirty sets a bit under mCS, and the next refresh takes
 * the bit and recomputes.
 */
#include "Engine/Physic/PSPrimGroup.h"

#include <cmath>

#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/Physic/PSArrayUtils.h"
#include "Engine/Physic/PSColModelBC.h"
#include "Engine/Physic/PSCollisionSolverBC.h"
#include "Engine/Physic/PSConstraint.h"
#include "Engine/Physic/PSManifold.h"
#include "Engine/Physic/PSManifoldMgr.h"
#include "Engine/Physic/PSMarkerBytes.h"
#include "Engine/Physic/PSPhysicMgr.h"
#include "Engine/Physic/PSRayIntersectIn.h"
#include "Engine/Physic/PSRayIntersectOut.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRaycastMgrBC.h"

namespace {

int RayVsEnvBodies(const PSRayIntersectIn& ray, PSRayIntersectOut& out)
{
    // Without either manager there are no bodies to test, which SegmentBlocked reads as not
    // blocked.
    if (gpRaycastMgrPtr == nullptr || gpPhysicMgrPtr == nullptr)
        return RAY_NO_HIT;
    PSRayIntersectIn query = ray;
    return gpRaycastMgrPtr->TestRayIntersectionVsEnvPhysics(query, out, gpPhysicMgrPtr->GetFlag8Bodies());
}

} // namespace

// Shared by all groups and never null, because SetEnvBodyRayTest swaps null for the default;
// SegmentBlocked calls it without a check.
PSPrimGroup::EnvBodyRayTest PSPrimGroup::sEnvBodyRayTest = &RayVsEnvBodies;

void PSPrimGroup::SetEnvBodyRayTest(EnvBodyRayTest test)
{
    sEnvBodyRayTest = test != nullptr ? test : &RayVsEnvBodies;
}

namespace {

PSManifoldMgr* ManifoldMgr()
{
    return gpPhysicMgrPtr != nullptr ? gpPhysicMgrPtr->GetManifoldMgr() : nullptr;
}

bool IsStretchable(const PSConstraint& joint)
{
    const PSConstraint::PSConstraintType_e type = joint.GetType();
    // The kind checks are what make the casts to PSRigidBodyPrim in MarkStretchedJoints valid, and
    // the null checks let IsStretched use both bodies freely.
    return joint.muiEnabled != 0 && (type == PSConstraint::kTypeHinge || type == PSConstraint::kTypeCone) &&
           joint.GetBodyA() != nullptr && joint.GetBodyB() != nullptr &&
           joint.GetBodyA()->mKind == PSRigidBody::kKindGroupPrim &&
           joint.GetBodyB()->mKind == PSRigidBody::kKindGroupPrim;
}

bool IsStretched(const PSConstraint& joint)
{
    BUVector3 a;
    BUVector3 b;
    // Each pivot is local to its own body, so both go to world space before they are compared.
    // Pivots 0.05 apart give 0.0025, above 0.0016, and count as stretched; 0.03 apart gives 0.0009
    // and does not.
    joint.GetBodyA()->mWorld.TransformPoint(a, joint.GetPivotA());
    joint.GetBodyB()->mWorld.TransformPoint(b, joint.GetPivotB());
    return (a - b).LengthSq() > PSPrimGroup::kStretchedJointDistanceSq;
}

bool IsExcluded(const PSRigidBodyPrim& prim)
{
    return (prim.muiMemberFlags & PSRigidBodyPrim::kMemberFlagExcluded) != 0;
}

// Grows the sphere (centre, R) to the smallest one holding (c, r) too.
void GrowSphere(BUVector3& centre, float& R, const BUVector3& c, float r)
{
    const BUVector3 d = c - centre;
    const float h = d.Length();
    // Spheres with one centre differ only in radius; leaving here also avoids the division by h
    // below.
    if (h == 0.0f) {
        R = std::fmax(R, r);
        return;
    }
    const float m = (h + r - R) * 0.5f;
    // The second sphere already lies inside the first when h + r <= R, and nothing changes: R = 5,
    // r = 1 and h = 3 give m = -0.5.
    if (m <= 0.0f)
        return;
    centre += d * (m / h);
    R += m;
}

} // namespace

void PSPrimGroup::AddPrim(PSRigidBodyPrim* prim)
{
    // Ownership passes on entry, even on failure: the primitive is deleted when the list cannot
    // grow, so the caller must not use the pointer afterwards without checking that it was added.
    if (!PSArrayAppend(mPrims, prim)) {
        delete prim;
        return;
    }
    prim->mpGroup = this;
    // The index is the position in mPrims and serves as row or column in the couple table of
    // DoPrimPrimCollision, so the list must not be reordered without renumbering.
    prim->muiGroupIndex = static_cast<uint16_t>(mPrims.GetCount() - 1);
    // The group's current values are copied in, so a primitive added late matches those that got
    // them through the group's setters.
    prim->mpOwner = GetOwner();
    prim->muiEntityFlags = GetEntityFlags();
    prim->muiIslandTag = GetIslandTag();
    MarkBSphereDirty();
}

void PSPrimGroup::DoPrimPrimCollision()
{
    PSManifoldMgr* manifolds = ManifoldMgr();
    const unsigned n = mPrims.GetCount();
    if (manifolds == nullptr || n == 0)
        return;
    {
        // An n by n table in which entry i * n + j, with i < j, says that the couple already has a
        // manifold. If it cannot be allocated the pass ends with the existing manifolds kept but
        // not tested. The inner scope frees the table before the solver runs.
        PSMarkerBytes marked(n * n);
        if (!marked.Valid())
            return;
        // This has to come before the adding: it sets the marks that stop AddSelfManifolds from
        // making a second manifold for the same couple.
        KeepOverlappingSelfManifolds(&marked[0], n);
        AddSelfManifolds(&marked[0], n);
    }
    for (unsigned m = 0; m < mSelfManifolds.GetCount(); ++m)
        PSCollisionSolverBC::TestManifold(mSelfManifolds[m]);
}

void PSPrimGroup::KeepOverlappingSelfManifolds(uint8_t* marked, unsigned n)
{
    for (unsigned m = 0; m < mSelfManifolds.GetCount();) {
        PSManifold* manifold = mSelfManifolds[m];
        const auto* a = static_cast<const PSRigidBodyPrim*>(manifold->GetBody0());
        const auto* b = static_cast<const PSRigidBodyPrim*>(manifold->GetBody1());
        if (a->WorldBoxOverlaps(*b)) {
            // A manifold may hold its bodies in either order, so the smaller index becomes the
            // row. With n = 4, indexes 3 and 1 give i = 1, j = 3 and mark entry 7.
            const unsigned i = a->muiGroupIndex < b->muiGroupIndex ? a->muiGroupIndex : b->muiGroupIndex;
            const unsigned j = a->muiGroupIndex < b->muiGroupIndex ? b->muiGroupIndex : a->muiGroupIndex;
            marked[i * n + j] = 1;
            ++m;
            continue;
        }
        // The last manifold fills the gap and m does not advance, so the moved one is examined on
        // the next round.
        mSelfManifolds[m] = mSelfManifolds[mSelfManifolds.GetCount() - 1];
        mSelfManifolds.SetCount(mSelfManifolds.GetCount() - 1);
        ManifoldMgr()->ReleaseManifold(manifold);
    }
}

void PSPrimGroup::AddSelfManifolds(const uint8_t* marked, unsigned n)
{
    PSManifoldMgr* manifolds = ManifoldMgr();
    for (unsigned i = 0; i < n; ++i) {
        PSRigidBodyPrim* a = mPrims[i];
        // Starting at i + 1 meets each couple once, skips a primitive against itself and matches
        // the i < j layout of the marks.
        for (unsigned j = i + 1; j < n; ++j) {
            PSRigidBodyPrim* b = mPrims[j];
            if (marked[i * n + j] || !a->WorldBoxOverlaps(*b) || !a->ShouldCollideWithOverride(b))
                continue;
            PSManifold* manifold;
            {
                // The manager's lock covers only the taking of the manifold and is released before
                // the list append and the possible ReleaseManifold below.
                BUScopedLock lock(manifolds->GetLock());
                manifold = manifolds->GetNewManifold(a, b);
            }
            // When the manager has none left the pass stops; couples added so far stay, and a
            // later call tries the rest again.
            if (manifold == nullptr)
                return;
            // A manifold missing from the list would not be found by the later clean-up, so it
            // goes back to the manager at once.
            if (!PSArrayAppend(mSelfManifolds, manifold)) {
                manifolds->ReleaseManifold(manifold);
                return;
            }
        }
    }
}

void PSPrimGroup::HandleRagdollDeformation()
{
    // The sphere must be current first, since UpdateGroupCache places the cache around it and the
    // rays read that cache.
    RefreshBSphereIfDirty();
    // The first call, and the first after DeletePrims, casts rays to all children instead of only
    // the blocked ones, because a ragdoll may start with limbs already behind a wall and no bit
    // set.
    if (!(muiGroupFlags & kFlagStarted)) {
        UpdateGroupCache(nullptr);
        if (PSRigidBodyPrim* root = GetRoot(); root != nullptr && LaunchRaycastsWithChildren(root) != 0)
            muiGroupFlags |= kFlagDeformed;
        muiGroupFlags |= kFlagStarted;
        return;
    }
    // After the start only a stretched joint can raise the deformed flag, so an intact ragdoll
    // leaves below without casting a ray.
    if (MarkStretchedJoints())
        muiGroupFlags |= kFlagDeformed;
    if (!(muiGroupFlags & kFlagDeformed))
        return;
    UpdateGroupCache(nullptr);
    PSRigidBodyPrim* root = GetRoot();
    // A result of 0 means that no blocked segment was found below the root, so the rays stop until
    // a joint stretches again.
    if (root == nullptr || UpdatePrimEnvRaycast(root) == 0)
        muiGroupFlags &= ~kFlagDeformed;
}

bool PSPrimGroup::MarkStretchedJoints()
{
    bool stretched = false;
    for (unsigned i = 0; i < mPrims.GetCount(); ++i) {
        const PSRigidBodyPrim& prim = *mPrims[i];
        for (unsigned c = 0; c < prim.GetConstraintCount(); ++c) {
            const PSConstraint& joint = *prim.GetConstraint(c);
            if (!IsStretchable(joint) || !IsStretched(joint))
                continue;
            auto* a = static_cast<PSRigidBodyPrim*>(joint.GetBodyA());
            auto* b = static_cast<PSRigidBodyPrim*>(joint.GetBodyB());
            // The mark goes to the child side of the joint, whichever body that is. A joint
            // between primitives that are not parent and child marks neither, yet still counts as
            // stretched and keeps the rays running.
            if (b->GetParent() == a)
                AddFlagsPrimAndChildren(b, PSRigidBodyPrim::kMemberFlagBlocked);
            else if (a->GetParent() == b)
                AddFlagsPrimAndChildren(a, PSRigidBodyPrim::kMemberFlagBlocked);
            stretched = true;
        }
    }
    return stretched;
}

int PSPrimGroup::UpdatePrimEnvRaycast(PSRigidBodyPrim* parent)
{
    return RaycastChildren(parent, true);
}

int PSPrimGroup::LaunchRaycastsWithChildren(PSRigidBodyPrim* parent)
{
    return RaycastChildren(parent, false);
}

int PSPrimGroup::RaycastChildren(PSRigidBodyPrim* parent, bool blockedOnly)
{
    // An excluded parent ends the walk: its whole subtree loses the blocked bit and reports
    // nothing blocked.
    if (IsExcluded(*parent)) {
        RemoveFlagsPrimAndChildren(parent, PSRigidBodyPrim::kMemberFlagBlocked);
        return 0;
    }
    int result = 0;
    for (unsigned c = 0; c < parent->GetChildCount(); ++c) {
        PSRigidBodyPrim* child = parent->GetChild(c);
        // This child's own segment is not tested, but blocked primitives may sit deeper, so the
        // walk continues in the same mode.
        if (blockedOnly && !(child->muiMemberFlags & PSRigidBodyPrim::kMemberFlagBlocked)) {
            result |= UpdatePrimEnvRaycast(child);
            continue;
        }
        // Everything below a blocked child is marked with it and gets no rays of its own in this
        // walk.
        if (SegmentBlocked(*parent, *child)) {
            result |= 1;
            AddFlagsPrimAndChildren(child, PSRigidBodyPrim::kMemberFlagBlocked);
            continue;
        }
        // The segment is free again. Only this child's bit is cleared, because its descendants
        // were marked along with it; the full walk then tests each of their segments afresh.
        child->muiMemberFlags &= ~PSRigidBodyPrim::kMemberFlagBlocked;
        result |= LaunchRaycastsWithChildren(child);
    }
    return result;
}

// The group cache first; the environment bodies of the world only on a miss.
bool PSPrimGroup::SegmentBlocked(const PSRigidBodyPrim& parent, const PSRigidBodyPrim& child)
{
    PSRayIntersectIn ray;
    ray.start = parent.GetRayPoint();
    ray.rayVector = child.GetRayPoint() - ray.start;
    ray.radius = 0.0f;
    ray.flags = PSRayIntersectionIn::kFlagFirstContact;
    // Either end's environment mask is enough to let a surface block the segment.
    ray.environmentMask = parent.GetRayEnvMask() | child.GetRayEnvMask();
    PSRayIntersectOut out;
    PSEnvColMaterial* material = nullptr;
    PSEnvColTriangle* triangle = nullptr;
    BUVector3 normal;
    if (ColPrimCache().CheckRayIntersectionNoRadius(ray, out, material, triangle, normal))
        return true;
    PSRayIntersectOut bodyOut;
    return sEnvBodyRayTest(ray, bodyOut) == kEnvBodyRayBlocked;
}

void PSPrimGroup::ResetEnvDeepestCollision()
{
    for (unsigned i = 0; i < mPrims.GetCount(); ++i)
        mPrims[i]->mfDeepestEnvPenetration = 0.0f;
}

void PSPrimGroup::UpdateColModelBSphere()
{
    mBSphereCentre = BUVector3(0.0f, 0.0f, 0.0f);
    mfBSphereRadius = 0.0f;
    muiObjMaskUnion = 0;
    muiEnvMaskUnion = 0;
    bool any = false;
    for (unsigned i = 0; i < mPrims.GetCount(); ++i) {
        PSRigidBodyPrim& prim = *mPrims[i];
        const PSColModelBC* model = prim.mpColModel;
        if (model == nullptr)
            continue;
        // Excluded primitives stay out of the sphere and the masks, and fill their own cache
        // directly instead of taking a part of the group's.
        if (IsExcluded(prim)) {
            prim.mSubCache.Update(model->boundCentre, model->boundRadius, nullptr, PSColPrimCache::kAllCacheBits);
            continue;
        }
        // The first model seeds the sphere; growing from the initial zero sphere would pull the
        // world origin into it.
        if (!any) {
            mBSphereCentre = model->boundCentre;
            mfBSphereRadius = model->boundRadius;
            any = true;
        } else {
            GrowSphere(mBSphereCentre, mfBSphereRadius, model->boundCentre, model->boundRadius);
        }
        muiObjMaskUnion |= model->anyObjColMask;
        muiEnvMaskUnion |= model->anyEnvColMask;
    }
    // With no model to enclose, the cache is reset rather than filled around the origin with
    // radius 0.
    if (!any) {
        ResetColPrimCache();
        return;
    }
    const bool filtered = (GetEntityFlags() & kEntityCacheMaskOverride) != 0;
    ColPrimCache().Update(mBSphereCentre, mfBSphereRadius, filtered ? &muiEnvMaskUnion : nullptr,
                          PSColPrimCache::kAllCacheBits);
    // This refresh is unconditional: the primitives' own spheres may have moved even when the
    // group cache did not need a refill.
    RefreshSubCaches();
}

void PSPrimGroup::UpdateGroupCache(const uint32_t* maskOverride)
{
    ColPrimCache().Update(mBSphereCentre, mfBSphereRadius, maskOverride, PSColPrimCache::kAllCacheBits);
    // The fill count works as a version number: a difference means that the sub-caches were built
    // from older group contents.
    if (ColPrimCache().fillCount != muiSubCacheFill)
        RefreshSubCaches();
}

void PSPrimGroup::RefreshSubCaches()
{
    const PSColPrimCache& group = ColPrimCache();
    muiSubCacheFill = group.fillCount;
    for (unsigned i = 0; i < mPrims.GetCount(); ++i) {
        PSRigidBodyPrim& prim = *mPrims[i];
        if (prim.mpColModel == nullptr || IsExcluded(prim))
            continue;
        // The sphere is stored first because UpdateSubCache is handed only the group cache.
        prim.mSubCache.sphereCentre = prim.mpColModel->boundCentre;
        prim.mSubCache.sphereRadius = prim.mpColModel->boundRadius;
        prim.mSubCache.UpdateSubCache(group);
    }
}

void PSPrimGroup::RefreshBSphereIfDirty()
{
    bool dirty;
    {
        // The bit is read and cleared under one lock, and the rebuild runs outside it. A mark that
        // arrives during the rebuild sets the bit again and is picked up next time.
        BUScopedLock lock(mCS);
        dirty = (muiBSphereDirty & 1u) != 0;
        muiBSphereDirty &= ~1u;
    }
    if (dirty)
        UpdateColModelBSphere();
}

PSColPrimCache& PSPrimGroup::GetColPrimCache(bool)
{
    RefreshBSphereIfDirty();
    const uint32_t maskOverride = GetCollisionMaskOverride();
    UpdateGroupCache((GetEntityFlags() & kEntityCacheMaskOverride) ? &maskOverride : nullptr);
    return ColPrimCache();
}

void PSPrimGroup::MarkBSphereDirty()
{
    BUScopedLock lock(mCS);
    muiBSphereDirty |= 1u;
}

void PSPrimGroup::AddFlagsPrimAndChildren(PSRigidBodyPrim* prim, unsigned short flags)
{
    // The recursion ends because children form a tree; a primitive linked below itself would never
    // return.
    prim->muiMemberFlags |= flags;
    for (unsigned c = 0; c < prim->GetChildCount(); ++c)
        AddFlagsPrimAndChildren(prim->GetChild(c), flags);
}

void PSPrimGroup::RemoveFlagsPrimAndChildren(PSRigidBodyPrim* prim, unsigned short flags)
{
    prim->muiMemberFlags &= static_cast<uint16_t>(~flags);
    for (unsigned c = 0; c < prim->GetChildCount(); ++c)
        RemoveFlagsPrimAndChildren(prim->GetChild(c), flags);
}

void PSPrimGroup::DeletePrims()
{
    // Without a manager the manifolds went with it.
    if (PSManifoldMgr* manifolds = ManifoldMgr(); manifolds != nullptr && mSelfManifolds.GetCount() != 0) {
        // Manifolds refer to the primitives as their bodies, so they are released before the
        // primitives are deleted. One lock spans the batch, hence the release variant that does
        // not lock.
        BUScopedLock lock(manifolds->GetLock());
        for (unsigned m = 0; m < mSelfManifolds.GetCount(); ++m)
            manifolds->ReleaseManifoldNoCS(mSelfManifolds[m]);
    }
    mSelfManifolds.SetCount(0);
    for (unsigned i = 0; i < mPrims.GetCount(); ++i)
        delete mPrims[i];
    mPrims.SetCount(0);
    // Clearing the started flag makes a refilled group begin again with rays to all children.
    muiGroupFlags &= ~(kFlagDeformed | kFlagStarted);
}
