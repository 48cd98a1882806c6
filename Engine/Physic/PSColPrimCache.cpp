/*
 * Gathers the environment triangles and primitives around a sphere and keeps them, so that
 * repeated contact and ray tests need not query the physics manager each time. Update refills the
 * cache when the stored sphere, mask or map stamp no longer fits, and FillColPrims packs the
 * primitive pointers and placed instance copies into one block. UpdateSubCache instead narrows a
 * parent's triangles and borrows its primitive array. Ray tests go through triangles before
 * primitives and pass one fraction along as the best hit so far.
 */
#include "Engine/Physic/PSColPrimCache.h"

#include <algorithm>
#include <memory>
#include <new>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Physic/PSColBox.h"
#include "Engine/Physic/PSColConvexHull.h"
#include "Engine/Physic/PSColSphere.h"
#include "Engine/Physic/PSColSweptSphere.h"
#include "Engine/Physic/PSEnvColMaterial.h"
#include "Engine/Physic/PSEnvColPrim.h"
#include "Engine/Physic/PSEnvColPrimInstances.h"
#include "Engine/Physic/PSEnvColTriangle.h"
#include "Engine/Physic/PSGetPrimInVolume.h"
#include "Engine/Physic/PSPhysicMgr.h"
#include "Engine/Physic/PSRayIntersectIn.h"
#include "Engine/Physic/PSRayIntersectOut.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRequestUtils.h"

namespace {

// The block must be allocated and released with this same alignment.
constexpr size_t kAlign = 16;
// The triangle array grows to the need plus this, and shrinks when more than
// kTriangleSlack would be spare.
constexpr uint32_t kTriangleGrowth = 32;
// A need of 100 allocates 132 entries. That array then serves counts from 68 to 132; at 67 it
// exceeds 67 + 64 = 131 and is replaced.
constexpr uint32_t kTriangleSlack = 64;

constexpr size_t RoundUpToCacheAlign(size_t bytes)
{
    // 20 bytes become 32, while 32 stay 32.
    return (bytes + kAlign - 1) / kAlign * kAlign;
}

// Room for a copy of a shape of this kind.
size_t ShapeRoom(const PSShape& shape)
{
    // FillColPrims uses this both to size the block and to step through it. A kind whose shape is
    // larger than a swept sphere needs its own case, or its copy would run into the next record.
    switch (shape.GetKind()) {
    case COLPRIM_SPHERE:
        return RoundUpToCacheAlign(sizeof(PSColSphere));
    case COLPRIM_BOX:
        return RoundUpToCacheAlign(sizeof(PSColBox));
    case COLPRIM_CONVEX_HULL:
        return RoundUpToCacheAlign(sizeof(PSColConvexHull));
    default:
        return RoundUpToCacheAlign(sizeof(PSColSweptSphere));
    }
}

constexpr size_t kRecordRoom = RoundUpToCacheAlign(sizeof(PSEnvColPrim));

} // namespace

PSColPrimCache::~PSColPrimCache()
{
    FreeBlock();
    delete[] triangles;
}

namespace {

uint32_t CurrentMapStamp()
{
    return gpPhysicMgrPtr != nullptr ? gpPhysicMgrPtr->GetCollisionMapCounter() : 0;
}

} // namespace

bool PSColPrimCache::IsValid() const
{
    // A change of the manager's map counter makes the contents invalid without anyone touching the
    // cache.
    return triangleCount != kInvalid && mapStamp == CurrentMapStamp();
}

void PSColPrimCache::Reset()
{
    // Only the counts are marked; the memory stays, and FreeBlock can still clean up because it
    // keeps counts of its own.
    triangleCount = kInvalid;
    instanceCount = kInvalid;
    plainCount = kInvalid;
}

void PSColPrimCache::Invalidate()
{
    Reset();
    delete[] triangles;
    triangles = nullptr;
    triangleCapacity = 0;
}

// Destroys the copies this cache made and frees its block; a borrowed
// array is only forgotten.
void PSColPrimCache::FreeBlock()
{
    if ((cacheFlags & kFlagBorrowedPrims) == 0 && block != nullptr) {
        // Uses the block's own counts, since plainCount and instanceCount may already hold the
        // invalid marker. The plain primitives before the copies belong to others and are left
        // alone.
        for (uint32_t k = 0; k < muiBlockCopies; ++k) {
            PSEnvColPrim* copy = prims[muiBlockPlain + k];
            // Record and shape were built in place inside the block, so their destructors are
            // called by hand and the memory goes in one piece.
            if (copy->shape != nullptr)
                copy->shape->~PSShape();
            copy->~PSEnvColPrim();
        }
        ::operator delete(block, std::align_val_t{kAlign});
    }
    block = nullptr;
    blockBytes = 0;
    prims = nullptr;
    muiBlockCopies = 0;
    muiBlockPlain = 0;
}

bool PSColPrimCache::SizeTriangles(uint32_t count)
{
    if (triangles != nullptr && triangleCapacity >= count && triangleCapacity <= count + kTriangleSlack)
        return true;
    delete[] triangles;
    triangleCapacity = count + kTriangleGrowth;
    triangles = new (std::nothrow) PSEnvColTriangle*[triangleCapacity];
    if (triangles != nullptr)
        return true;
    // The old array is already gone, so the counts must not go on describing it.
    Invalidate();
    return false;
}

void PSColPrimCache::Update(const BUVector3& centre, float radius, const uint32_t* maskOverride, uint32_t mask)
{
    const uint32_t counter = CurrentMapStamp();
    // The wanted sphere lies inside the stored one when its centre has moved less than this
    // difference. Stored radius 5 and wanted 3 leave 2, so a move of 1.5 passes with 4 > 2.25. The
    // sign is checked separately because squaring would hide a negative difference.
    const float spare = sphereRadius - radius;
    if (IsValid() && mask == filterMask && spare >= 0.0f &&
        spare * spare > (centre - sphereCentre).LengthSq())
        return;
    // Left uninitialised: only the gathered count is read back, and a
    // cleared list would cost more than the gathering of a few triangles.
    const std::unique_ptr<PSEnvColTriangle*[]> gatheredTriangles(new (std::nothrow) PSEnvColTriangle*[kMaxTriangles]);
    if (gatheredTriangles == nullptr)
        return;
    PSEnvColPrim* gatheredPrims[kMaxPlainPrims];
    PSEnvColPrimInstances* gatheredInstances[kMaxInstances];
    // A sub-cache records this number to know which filling of its parent it was made from.
    ++fillCount;
    filterMask = mask;
    sphereCentre = centre;
    // The enlarged sphere is what gets stored, so a later call with the same radius may move a
    // little without a new query.
    sphereRadius = radius + extraRadius + kMargin;
    mapStamp = counter;
    PSGetPrimInVolume request;
    request.centre = sphereCentre;
    request.radius = sphereRadius;
    // The override changes only what is gathered; the reuse test above compares mask.
    request.mask = maskOverride != nullptr ? *maskOverride : mask;
    request.triangles = gatheredTriangles.get();
    request.triangleCapacity = kMaxTriangles;
    request.prims = gatheredPrims;
    request.primCapacity = kMaxPlainPrims;
    request.instances = gatheredInstances;
    request.instanceCapacity = kMaxInstances;
    if (gpPhysicMgrPtr != nullptr)
        gpPhysicMgrPtr->GetPrimitivesInSphere(request);
    // Has to run before FillColPrims, which overwrites the block pointer.
    FreeBlock();
    if (!SizeTriangles(request.triangleCount))
        return;
    std::copy(gatheredTriangles.get(), gatheredTriangles.get() + request.triangleCount, triangles);
    triangleCount = request.triangleCount;
    // Set before FillColPrims, which sizes its pointer array from this count.
    plainCount = request.primCount;
    FillColPrims(gatheredInstances, gatheredPrims, request.instanceCount);
}

// Works in two passes over the instances: the first counts the copies and their bytes, the second
// builds them. Both must skip the same entries, those without a shape, or the block would not
// match its contents.
void PSColPrimCache::FillColPrims(PSEnvColPrimInstances* const* instances, PSEnvColPrim* const* plain,
                                  uint32_t instanceListCount)
{
    // The copies are new, so none has its derived shape data yet.
    preparedMask = 0;
    instanceCount = 0;
    size_t copyBytes = 0;
    for (uint32_t i = 0; i < instanceListCount; ++i) {
        const PSEnvColPrimList& list = *instances[i]->primList;
        for (uint32_t k = 0; k < list.count; ++k) {
            if (list.prims[k]->shape == nullptr)
                continue;
            ++instanceCount;
            copyBytes += kRecordRoom + ShapeRoom(*list.prims[k]->shape);
        }
    }
    // From here the array is this cache's own, and FreeBlock must release it.
    cacheFlags &= ~kFlagBorrowedPrims;
    // Pointers come first, rounded up so that the records behind them are aligned: three 8-byte
    // pointers take 24 bytes and reserve 32.
    const size_t pointerBytes = RoundUpToCacheAlign(sizeof(PSEnvColPrim*) * (instanceCount + plainCount));
    const size_t total = pointerBytes + copyBytes;
    if (total == 0)
        return;
    block = static_cast<uint8_t*>(::operator new(total, std::align_val_t{kAlign}, std::nothrow));
    // The triangles stay usable; only the primitives are dropped.
    if (block == nullptr) {
        plainCount = 0;
        instanceCount = 0;
        return;
    }
    blockBytes = static_cast<uint32_t>(total);
    prims = reinterpret_cast<PSEnvColPrim**>(block);
    std::copy(plain, plain + plainCount, prims);
    uint8_t* next = block + pointerBytes;
    uint32_t slot = plainCount;
    for (uint32_t i = 0; i < instanceListCount; ++i) {
        const PSEnvColPrimInstances& instance = *instances[i];
        for (uint32_t k = 0; k < instance.primList->count; ++k) {
            const PSEnvColPrim& source = *instance.primList->prims[k];
            if (source.shape == nullptr)
                continue;
            auto* record = ::new (next) PSEnvColPrim;
            next += kRecordRoom;
            record->attrib = source.attrib;
            record->queryStamp = source.queryStamp;
            // The shape's copy sits directly behind its record, in the room counted for it by the
            // first pass.
            record->shape = source.shape->Copy(nullptr, next);
            next += ShapeRoom(*source.shape);
            BUMatrix world;
            // Only the placement in the world is set here. PrepareInstanceCopy works out the rest
            // when a test first needs the copy.
            source.shape->worldTransform.Multiply(world, instance.placement);
            record->shape->worldTransform = world;
            prims[slot++] = record;
        }
    }
    muiBlockPlain = plainCount;
    muiBlockCopies = instanceCount;
    BU_ASSERT(next == block + total, "instance copies overran their block");
}

// The caller must have set sphereCentre and sphereRadius, as they are read here and not written.
// Triangles are counted first, so that the array can be sized before it is filled by the same
// test.
void PSColPrimCache::UpdateSubCache(const PSColPrimCache& parent)
{
    const float r = sphereRadius + extraRadius + kMargin;
    const uint32_t parentCount = parent.IsValid() ? parent.triangleCount : 0;
    parentFillCount = parent.fillCount;
    // With the parent's stamp, this cache turns invalid on the same map change as the parent.
    mapStamp = parent.mapStamp;
    uint32_t kept = 0;
    for (uint32_t i = 0; i < parentCount; ++i)
        kept += PSRequestUtils::SphereTouchesTriangle(parent.triangles[i]->data, sphereCentre, r) ? 1 : 0;
    // Must precede the borrowed flag set below; otherwise a block this cache owns would be
    // forgotten instead of freed.
    FreeBlock();
    if (!SizeTriangles(kept))
        return;
    triangleCount = 0;
    for (uint32_t i = 0; i < parentCount; ++i) {
        if (PSRequestUtils::SphereTouchesTriangle(parent.triangles[i]->data, sphereCentre, r))
            triangles[triangleCount++] = parent.triangles[i];
    }
    instanceCount = parent.IsValid() ? parent.instanceCount : 0;
    plainCount = parent.IsValid() ? parent.plainCount : 0;
    // The shapes are shared with the parent, so copies it has already prepared need no second
    // preparation.
    preparedMask = parent.preparedMask;
    // The pointer is good only until the parent frees or refills its block.
    prims = parent.prims;
    cacheFlags |= kFlagBorrowedPrims;
}

void PSColPrimCache::PrepareInstanceCopy(uint32_t n)
{
    // Copies beyond the mask's width have no bit and are prepared again on each call; the check
    // also avoids an oversized shift.
    const uint32_t bit = n < kPreparedBits ? 1u << n : 0;
    if (bit != 0 && (preparedMask & bit) != 0)
        return;
    PSShape* shape = prims[plainCount + n]->shape;
    // Taken by value, because the shape may rewrite its own worldTransform while it reads this
    // matrix as the body's.
    const BUMatrix placed = shape->worldTransform;
    BUMatrix identity;
    identity.SetIdentity();
    shape->PrecalcData(nullptr, &placed, identity, false);
    preparedMask |= bit;
}

bool PSColPrimCache::CheckRayIntersectionWithEnvColPrim(const PSRayIntersectIn& ray, PSRayIntersectOut& out,
                                                        float& fraction)
{
    // A valid cache without primitives has a null array.
    if (!IsValid() || prims == nullptr)
        return false;
    bool hit = false;
    for (uint32_t k = 0; k < plainCount + instanceCount; ++k) {
        PSEnvColPrim& prim = *prims[k];
        if (!PSRequestUtils::MaterialPasses(prim.attrib, ray.environmentMask))
            continue;
        if (k >= plainCount)
            PrepareInstanceCopy(k - plainCount);
        if (!prim.shape->TestColPrimRayIntersection(ray, out, fraction))
            continue;
        PSRequestUtils::WriteEnvHit(out, *prim.attrib);
        // Clears the triangle that an earlier hit of the same ray may have left.
        out.triangle = nullptr;
        hit = true;
        if ((ray.flags & PSRayIntersectionIn::kFlagFirstContact) != 0)
            return true;
    }
    return hit;
}

bool PSColPrimCache::TestTriangles(const PSRayIntersectIn& ray, PSRayIntersectOut& out, float& fraction,
                                   PSEnvColMaterial*& material, PSEnvColTriangle*& triangle, BUVector3& normal,
                                   bool writeIndex)
{
    const auto test = ray.radius > 0.0f ? &PSRequestUtils::CheckRayIntersectionWithRadius
                                        : &PSRequestUtils::CheckRayIntersectionNoRadius;
    // A notifying ray tells its object of every triangle it meets, the
    // fraction put back after each.
    const bool notify = (ray.flags & PSRayIntersectionIn::kFlagNotifyTriangles) != 0;
    GOGameObj* notified = notify ? PSRequestUtils::ResolveRequester(ray.requester) : nullptr;
    // Without an object to tell, a notifying ray meets no triangle.
    if (notify && notified == nullptr)
        return false;
    const float start = fraction;
    bool hit = false;
    const uint32_t count = IsValid() ? triangleCount : 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (!test(*triangles[i], ray, out, fraction, material, triangle, normal))
            continue;
        out.triangle = triangle;
        if (writeIndex)
            out.primitive = i;
        hit = true;
        if (notified != nullptr) {
            PSRequestUtils::NotifyTriangleHit(*notified, ray, out, fraction, material, triangle);
            // Putting the start back lets farther triangles be reported too, and the continue
            // passes over the first-contact stop.
            fraction = start;
            continue;
        }
        if ((ray.flags & PSRayIntersectionIn::kFlagFirstContact) != 0)
            break;
    }
    return hit;
}

bool PSColPrimCache::CheckRayIntersectionNoRadius(const PSRayIntersectIn& ray, PSRayIntersectOut& out,
                                                  PSEnvColMaterial*& material, PSEnvColTriangle*& triangle,
                                                  BUVector3& normal)
{
    float fraction = 1.0f;
    // Stays as it is unless TestTriangles stores the index of a triangle it hits.
    out.primitive = 0xFFFFFFFFu;
    PSRayIntersectIn thin = ray;
    // Makes TestTriangles pick the thin test; the primitives below still get the ray with its
    // radius.
    thin.radius = 0.0f;
    const bool hit = TestTriangles(thin, out, fraction, material, triangle, normal, true);
    if (hit && (ray.flags & PSRayIntersectionIn::kFlagFirstContact) != 0)
        return true;
    // The primitives are tested even after a triangle hit, since one may lie nearer, so the call
    // has to stand before hit in this expression.
    return CheckRayIntersectionWithEnvColPrim(ray, out, fraction) || hit;
}

bool PSColPrimCache::CheckRayIntersection(const PSRayIntersectIn& query, PSRayIntersectOut& out, float& fraction,
                                          PSEnvColMaterial*& material, PSEnvColTriangle*& triangle, BUVector3& normal)
{
    // A ray with radius sweeps its own sphere; make one when the query has none.
    PSRayIntersectIn ray = query;
    // Declared outside the branch because the ray keeps a pointer to it through both tests.
    PSColSphere sphere;
    if (ray.radius > 0.0f && ray.sphereShape == nullptr) {
        PSRequestUtils::PlaceRaySphere(sphere, ray);
        ray.sphereShape = &sphere;
    }
    // A notifying ray with this requester handle skips the triangles and is tested against the
    // primitives only.
    const bool environmentOnly = (ray.flags & PSRayIntersectionIn::kFlagNotifyTriangles) != 0 &&
                                 ray.requester == GOGameObjMgrBC::kHandleQueryLast;
    const bool hit = !environmentOnly && TestTriangles(ray, out, fraction, material, triangle, normal, false);
    if (hit && (ray.flags & PSRayIntersectionIn::kFlagFirstContact) != 0)
        return true;
    return CheckRayIntersectionWithEnvColPrim(ray, out, fraction) || hit;
}
