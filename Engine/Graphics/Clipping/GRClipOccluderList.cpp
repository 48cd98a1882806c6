/*
 * Keeps copies of occlusion polygons in a growable array where a live slot, its primitive and its
 * handle all lead to one another. Adding sets up these links, removing cuts them and leaves a
 * hole, and MoveTo mends them when growth or defragmentation shifts a copy. Slots from the
 * high-water mark up are unused, and the count equals the mark only when there are no holes.
 * Tested marks live in a separate class-wide table, which one flush undoes.
 */
#include "Engine/Graphics/Clipping/GRClipOccluderList.h"

#include <algorithm>
#include <iterator>
#include <new>

#include "BaseUtils/Debug/BUAssert.h"

BUHandle<GRClipOccluder, GRClipOccluderList::kHandleCount> GRClipOccluderList::sOccluderHandles;
GRClipOccluder* GRClipOccluderList::spTestedOccluder[kMaxTested] = {};
uint32_t GRClipOccluderList::suiTestedOccluderCount = 0;

namespace {

constexpr uint32_t kGrowthDivisor = 4;

BUBox BoundsOf(const GROcclusionPrim& primitive)
{
    BUVector3 min = primitive.maVertices[0];
    BUVector3 max = min;
    // Only the first muiVertexCount vertices are read, so the unused fourth slot of a triangle
    // cannot stretch the box.
    for (unsigned i = 1; i < primitive.muiVertexCount; ++i) {
        const BUVector3& v = primitive.maVertices[i];
        min = BUVector3(std::min(min.x, v.x), std::min(min.y, v.y), std::min(min.z, v.z));
        max = BUVector3(std::max(max.x, v.x), std::max(max.y, v.y), std::max(max.z, v.z));
    }
    BUBox box;
    box.FromMinMax(min, max);
    return box;
}

} // namespace

GRClipOccluderList::GRClipOccluderList()
{
    Realloc(kInitialCapacity);
}

GRClipOccluderList::~GRClipOccluderList()
{
    // Removing each live occluder releases its handle and clears its primitive's back pointer, so
    // neither outlives the storage.
    for (uint32_t i = 0; i < muiHighWater; ++i) {
        if (mpStorage[i].mpPrimitive != nullptr)
            RemoveOccluder(mpStorage[i].mpPrimitive);
    }
    delete[] mpStorage;
}

GRClipOccluder* GRClipOccluderList::AddOccluder(GROcclusionPrim* primitive, unsigned int camMask)
{
    const unsigned vertices = primitive->muiVertexCount;
    if (vertices != 3 && vertices != 4)
        return nullptr;
    // Grows by a quarter, but by at least 8 slots: 32 becomes 40, and 40 becomes 50.
    if (muiCount == muiCapacity)
        Realloc(muiCapacity + std::max(kMinGrowth, muiCapacity / kGrowthDivisor));
    // Realloc leaves the capacity as it was when memory runs out, so a list still full here means
    // the growth failed.
    if (muiCount == muiCapacity)
        return nullptr;
    uint32_t slot = muiHighWater;
    // A count below the high-water mark proves that there is a hole, so the search needs no bound.
    // With A, hole, B the count is 2 and the mark 3, and the new occluder takes slot 1.
    if (muiCount < muiHighWater) {
        slot = 0;
        while (mpStorage[slot].mpPrimitive != nullptr)
            ++slot;
    }
    muiHighWater = std::max(muiHighWater, slot + 1);
    GRClipOccluder& occluder = mpStorage[slot];
    std::copy(std::begin(primitive->maVertices), std::end(primitive->maVertices), occluder.maVertices);
    occluder.mPlane = primitive->mPlane;
    occluder.muiVertexCount = primitive->muiVertexCount;
    occluder.muiFlags = primitive->muiFlags;
    occluder.mBounds = BoundsOf(*primitive);
    occluder.mpPrimitive = primitive;
    occluder.muiCamMask = camMask;
    occluder.muiHandle = sOccluderHandles.Allocate(&occluder);
    primitive->mpOccluder = &occluder;
    ++muiCount;
    return &occluder;
}

void GRClipOccluderList::RemoveOccluder(GROcclusionPrim* primitive)
{
    // A primitive without a link is ignored, so removing it a second time changes nothing.
    GRClipOccluder* occluder = primitive->mpOccluder;
    if (occluder == nullptr)
        return;
    BU_ASSERT(occluder >= mpStorage && occluder < mpStorage + muiHighWater, "occluder of another list");
    sOccluderHandles.Release(occluder->muiHandle);
    occluder->muiHandle = 0xFFFFFFFFu;
    occluder->mpPrimitive = nullptr;
    primitive->mpOccluder = nullptr;
    --muiCount;
}

void GRClipOccluderList::MoveTo(GRClipOccluder* storage, uint32_t slot, const GRClipOccluder& occluder)
{
    GRClipOccluder& moved = storage[slot];
    // The copy carries the handle along, and repointing it keeps handles already given out valid.
    // The source slot stays as it was: Defrag empties it, Realloc frees it.
    moved = occluder;
    moved.mpPrimitive->mpOccluder = &moved;
    sOccluderHandles.Repoint(moved.muiHandle, &moved);
}

// The last occupied slots fill the first holes.
void GRClipOccluderList::Defrag()
{
    if (muiHighWater == muiCount)
        return;
    uint32_t hole = 0;
    uint32_t top = muiHighWater;
    while (true) {
        while (hole < top && mpStorage[hole].mpPrimitive != nullptr)
            ++hole;
        while (top > hole && mpStorage[top - 1].mpPrimitive == nullptr)
            --top;
        if (hole + 1 >= top)
            break;
        // With A, hole, B, C, hole, C moves to slot 1; both ends then meet at 3, which is the
        // count and the new mark.
        MoveTo(mpStorage, hole, mpStorage[top - 1]);
        mpStorage[top - 1].mpPrimitive = nullptr;
        --top;
    }
    muiHighWater = muiCount;
}

void GRClipOccluderList::Realloc(unsigned int capacity)
{
    BU_ASSERT(capacity >= muiHighWater, "occluder list shrunk below its high-water mark");
    // The parentheses zero the new slots, so holes and spare slots have a null primitive.
    // Occluders keep their slot numbers.
    auto* storage = new (std::nothrow) GRClipOccluder[capacity]();
    if (storage == nullptr)
        return;
    for (uint32_t i = 0; i < muiHighWater; ++i) {
        if (mpStorage[i].mpPrimitive != nullptr)
            MoveTo(storage, i, mpStorage[i]);
    }
    delete[] mpStorage;
    mpStorage = storage;
    muiCapacity = capacity;
}

void GRClipOccluderList::MarkTested(GRClipOccluder* occluder)
{
    // With a full table the occluder stays unmarked, so each mark set here has an entry for the
    // flush to clear.
    if (suiTestedOccluderCount == kMaxTested || (occluder->muiFlags & GRClipOccluder::kFlagTested))
        return;
    occluder->muiFlags |= GRClipOccluder::kFlagTested;
    spTestedOccluder[suiTestedOccluderCount++] = occluder;
}

void GRClipOccluderList::FlushTestedOccluderList()
{
    for (uint32_t i = 0; i < suiTestedOccluderCount; ++i)
        spTestedOccluder[i]->muiFlags &= ~GRClipOccluder::kFlagTested;
    suiTestedOccluderCount = 0;
}
