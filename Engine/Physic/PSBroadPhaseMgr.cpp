/*
 * Keeps the end points of quantised boxes sorted on three axes and turns their crossings into
 * overlapping pairs. An end point moves through its axis array one swap at a time, and each swap
 * also corrects the edge indices in the owning handles, since overlap tests compare those indices
 * and not coordinates. Adding, moving and destroying boxes share the edge arrays, the pair cache
 * and a free list threaded through the handle table. The query helpers only read that state.
 */
#include "Engine/Physic/PSBroadPhaseMgr.h"

#include <new>
#include <utility>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Math/BUMathConstants.h"
#include "Engine/Physic/PSOverlappingPairCache.h"

namespace {

// Index 0 both owns the two border edges of an axis and ends the free list, so no box ever
// receives it.
constexpr uint32_t kSentinel = 0;
// 2^31 quantisation steps across the world box.
constexpr float kQuantizedRange = 2147483648.0f;

float Component(const BUVector3& v, uint32_t axis)
{
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

bool IsMax(const PSBroadPhaseMgr::Edge& edge)
{
    return (edge.position & 1) != 0;
}

// The two other axes in the order x: y, z; y: z, x; z: x, y.
uint32_t NextAxis(uint32_t axis)
{
    return (1u << axis) & 3;
}

} // namespace

// A failed allocation empties the free list, so AddHandle refuses before it touches a missing
// array.
PSBroadPhaseMgr::PSBroadPhaseMgr()
{
    mpPairCache = new (std::nothrow) PSOverlappingPairCache;
    for (uint32_t axis = 0; axis < BUMath::kAxisCount; ++axis)
        mafScale[axis] = kQuantizedRange / (Component(mWorldMax, axis) - Component(mWorldMin, axis));
    mpHandles = new (std::nothrow) PSBroadPhaseHandle[muiMaxHandles];
    if (mpHandles == nullptr) {
        muiFirstFreeHandle = 0;
    } else {
        for (uint32_t i = 1; i < muiMaxHandles; ++i)
            mpHandles[i].minEdges[0] = i + 1 < muiMaxHandles ? i + 1 : 0;
    }
    for (uint32_t axis = 0; axis < BUMath::kAxisCount; ++axis) {
        mpEdges[axis] = new (std::nothrow) Edge[2 * muiMaxHandles];
        if (mpEdges[axis] == nullptr) {
            muiFirstFreeHandle = 0;
            continue;
        }
        // An empty axis holds just the sentinel's two edges. No position is below 0, so the strict
        // comparison in the downward sorts stops here without a bounds test.
        mpEdges[axis][0] = {0, kSentinel};
        mpEdges[axis][1] = {kSentinelMaxPosition, kSentinel};
        if (mpHandles != nullptr) {
            mpHandles[kSentinel].minEdges[axis] = 0;
            mpHandles[kSentinel].maxEdges[axis] = 1;
        }
    }
    if (mpPairCache == nullptr)
        muiFirstFreeHandle = 0;
}

PSBroadPhaseMgr::~PSBroadPhaseMgr()
{
    for (Edge* edges : mpEdges)
        delete[] edges;
    delete[] mpHandles;
    delete mpPairCache;
}

// Clamping precedes the cast because converting a float beyond the integer's range is undefined.
// The low bit is cleared for the flag, so a maximum lies one above a minimum of the same step and
// boxes touching there overlap: x = 0 gives 1073741824 as a minimum and 1073741825 as a maximum.
void PSBroadPhaseMgr::Quantize(uint32_t* out, const BUVector3& point, uint32_t endFlag) const
{
    for (uint32_t axis = 0; axis < BUMath::kAxisCount; ++axis) {
        const float v = (Component(point, axis) - Component(mWorldMin, axis)) * mafScale[axis];
        // A NaN takes the low face, like any value at or below it.
        if (!(v > 0.0f))
            out[axis] = endFlag;
        else if (v >= kQuantizedRange)
            out[axis] = kQuantizedMax | endFlag;
        else
            out[axis] = (static_cast<uint32_t>(v) & ~1u) | endFlag;
    }
}

PSBroadPhaseHandle* PSBroadPhaseMgr::CreateHandle(const BUVector3& min, const BUVector3& max, PSCollidable* client)
{
    const uint32_t index = AddHandle(min, max, client);
    return index == kNoHandle ? nullptr : &mpHandles[index];
}

uint32_t PSBroadPhaseMgr::AddHandle(const BUVector3& min, const BUVector3& max, PSCollidable* client)
{
    BU_ASSERT(client != nullptr, "a broad-phase handle without a collidable");
    if (muiFirstFreeHandle == 0)
        return kNoHandle;
    const uint32_t index = muiFirstFreeHandle;
    PSBroadPhaseHandle& handle = mpHandles[index];
    // The free link shares storage with the x edge index, so it is read before that index is
    // written below.
    muiFirstFreeHandle = handle.minEdges[0];
    ++muiHandleCount;
    if (index > muiHighestHandle)
        muiHighestHandle = index;
    handle.client = client;
    handle.uniqueId = index;

    uint32_t qmin[BUMath::kAxisCount];
    uint32_t qmax[BUMath::kAxisCount];
    Quantize(qmin, min, kMinFlag);
    Quantize(qmax, max, kMaxFlag);
    // Live edges fill indices 1 to limit, with the sentinel's maximum just above. For a second
    // handle limit is 4: the sentinel moves from 3 to 5 and the new edges take 3 and 4.
    const uint32_t limit = 2 * muiHandleCount;
    for (uint32_t axis = 0; axis < BUMath::kAxisCount; ++axis) {
        Edge* edges = mpEdges[axis];
        mpHandles[kSentinel].maxEdges[axis] += 2;
        edges[limit + 1] = edges[limit - 1];
        edges[limit - 1] = {qmin[axis], index};
        edges[limit] = {qmax[axis], index};
        handle.minEdges[axis] = limit - 1;
        handle.maxEdges[axis] = limit;
    }
    // The first two axes are sorted without pair work; the last one makes the
    // pairs.
    for (uint32_t axis = 0; axis < BUMath::kAxisCount; ++axis) {
        const bool pairs = axis == BUMath::kAxisCount - 1;
        // The minimum goes first, as it would otherwise block the maximum lying directly above it.
        // On the last axis it adds pairs with the maxima it passes; the maximum then removes those
        // of boxes wholly above.
        SortMinDown(axis, handle.minEdges[axis], pairs);
        SortMaxDown(axis, handle.maxEdges[axis], pairs);
    }
    return index;
}

void PSBroadPhaseMgr::DestroyHandle(PSBroadPhaseHandle* handle)
{
    if (handle == nullptr)
        return;
    BU_ASSERT(handle->uniqueId != kSentinel && handle->uniqueId < muiMaxHandles, "not a broad-phase handle");
    // Pairs hold pointers to handles, so they must go before the slot returns to the free list and
    // serves another box.
    mpPairCache->RemovePairsContainingHandle(handle);
    const uint32_t top = 2 * muiHandleCount + 1;
    for (uint32_t axis = 0; axis < BUMath::kAxisCount; ++axis) {
        Edge* edges = mpEdges[axis];
        mpHandles[kSentinel].maxEdges[axis] -= 2;
        // Edges between the box's end points drop by one, those above its maximum by two. With the
        // box at 2 and 5 and the sentinel at 9, edges 3 and 4 move to 2 and 3, edges 6 to 8 move
        // to 4 to 6, and the sentinel ends at 7.
        for (uint32_t i = handle->minEdges[axis] + 1; i < handle->maxEdges[axis]; ++i) {
            edges[i - 1] = edges[i];
            ShiftEdgeIndex(edges[i - 1], axis, -1);
        }
        for (uint32_t i = handle->maxEdges[axis] + 1; i < top; ++i) {
            edges[i - 2] = edges[i];
            ShiftEdgeIndex(edges[i - 2], axis, -2);
        }
        edges[top - 2] = {kSentinelMaxPosition, kSentinel};
        edges[top - 1] = {kSentinelMaxPosition, kSentinel};
    }
    // This keeps an upper bound, not the exact highest live index: with 1 and 3 live, destroying 3
    // leaves 2.
    if (handle->uniqueId == muiHighestHandle)
        --muiHighestHandle;
    handle->minEdges[0] = muiFirstFreeHandle;
    muiFirstFreeHandle = handle->uniqueId;
    --muiHandleCount;
}

void PSBroadPhaseMgr::UpdateAabb(PSBroadPhaseHandle* handle, const BUVector3& min, const BUVector3& max)
{
    if (handle == nullptr)
        return;
    uint32_t qmin[BUMath::kAxisCount];
    uint32_t qmax[BUMath::kAxisCount];
    Quantize(qmin, min, kMinFlag);
    Quantize(qmax, max, kMaxFlag);
    UpdateAabbUint32(handle, qmin, qmax);
}

void PSBroadPhaseMgr::UpdateAabbUint32(PSBroadPhaseHandle* handle, const uint32_t* min, const uint32_t* max)
{
    for (uint32_t axis = 0; axis < BUMath::kAxisCount; ++axis) {
        Edge* edges = mpEdges[axis];
        Edge& minEdge = edges[handle->minEdges[axis]];
        Edge& maxEdge = edges[handle->maxEdges[axis]];
        const int32_t dmin = static_cast<int32_t>(min[axis] - minEdge.position);
        const int32_t dmax = static_cast<int32_t>(max[axis] - maxEdge.position);
        // These references name array slots, not end points. Once a sort has swapped edges they
        // may show another box, so each call below reads the index from the handle again.
        minEdge.position = min[axis];
        maxEdge.position = max[axis];
        // Grow before shrinking.
        if (dmin < 0)
            SortMinDown(axis, handle->minEdges[axis], true);
        if (dmax > 0)
            SortMaxUpAndUpdate(axis, handle->maxEdges[axis]);
        // A minimum raised first would stop under its own maximum. Moving 10..21 to 30..41 past an
        // edge at 24, the maximum would then rise over 24 alone and leave 24 above 30, out of
        // order.
        if (dmin > 0)
            SortMinUpAndUpdate(axis, handle->minEdges[axis]);
        if (dmax < 0)
            SortMaxDown(axis, handle->maxEdges[axis], true);
    }
}

void PSBroadPhaseMgr::ShiftEdgeIndex(const Edge& edge, uint32_t axis, int delta)
{
    PSBroadPhaseHandle& owner = mpHandles[edge.handle];
    uint32_t& index = IsMax(edge) ? owner.maxEdges[axis] : owner.minEdges[axis];
    // Unsigned addition wraps, so a delta of -1 subtracts one.
    index += static_cast<uint32_t>(delta);
}

bool PSBroadPhaseMgr::OverlapsOnOtherAxes(uint32_t axis, const PSBroadPhaseHandle& a, const PSBroadPhaseHandle& b) const
{
    const uint32_t a1 = NextAxis(axis);
    const uint32_t a2 = NextAxis(a1);
    for (uint32_t other : {a1, a2}) {
        if (a.maxEdges[other] < b.minEdges[other] || b.maxEdges[other] < a.minEdges[other])
            return false;
    }
    return true;
}

void PSBroadPhaseMgr::AddPairIfOverlapping(uint32_t axis, uint32_t a, uint32_t b)
{
    if (OverlapsOnOtherAxes(axis, mpHandles[a], mpHandles[b]))
        mpPairCache->AddPair(&mpHandles[a], &mpHandles[b]);
}

// If the boxes are apart on another axis, their pair is already gone and there is nothing to
// remove.
void PSBroadPhaseMgr::RemovePairIfOverlapping(uint32_t axis, uint32_t a, uint32_t b)
{
    if (OverlapsOnOtherAxes(axis, mpHandles[a], mpHandles[b]))
        mpPairCache->RemovePair(&mpHandles[a], &mpHandles[b]);
}

void PSBroadPhaseMgr::SortMinDown(uint32_t axis, uint32_t edge, bool updatePairs)
{
    Edge* edges = mpEdges[axis];
    // Minima are even and maxima odd, so equal positions belong to edges of the same kind and
    // stopping at a tie misses no pair.
    while (edges[edge].position < edges[edge - 1].position) {
        Edge& below = edges[edge - 1];
        if (updatePairs && IsMax(below))
            AddPairIfOverlapping(axis, edges[edge].handle, below.handle);
        // Both indices are corrected before the swap, while each name still refers to its own
        // edge.
        ShiftEdgeIndex(below, axis, 1);
        ShiftEdgeIndex(edges[edge], axis, -1);
        std::swap(edges[edge], below);
        --edge;
    }
}

void PSBroadPhaseMgr::SortMaxDown(uint32_t axis, uint32_t edge, bool updatePairs)
{
    Edge* edges = mpEdges[axis];
    while (edges[edge].position < edges[edge - 1].position) {
        Edge& below = edges[edge - 1];
        if (updatePairs && !IsMax(below))
            RemovePairIfOverlapping(axis, edges[edge].handle, below.handle);
        ShiftEdgeIndex(below, axis, 1);
        ShiftEdgeIndex(edges[edge], axis, -1);
        std::swap(edges[edge], below);
        --edge;
    }
}

void PSBroadPhaseMgr::SortMinUpAndUpdate(uint32_t axis, uint32_t edge)
{
    Edge* edges = mpEdges[axis];
    while (edges[edge + 1].handle != kSentinel && edges[edge + 1].position <= edges[edge].position) {
        Edge& above = edges[edge + 1];
        if (IsMax(above))
            RemovePairIfOverlapping(axis, edges[edge].handle, above.handle);
        ShiftEdgeIndex(above, axis, -1);
        ShiftEdgeIndex(edges[edge], axis, 1);
        std::swap(edges[edge], above);
        ++edge;
    }
}

void PSBroadPhaseMgr::SortMaxUpAndUpdate(uint32_t axis, uint32_t edge)
{
    Edge* edges = mpEdges[axis];
    // A maximum clamped to the world's face has the sentinel's own position, and this loop passes
    // equal positions, so the handle test is what stops it at the top.
    while (edges[edge + 1].handle != kSentinel && edges[edge + 1].position <= edges[edge].position) {
        Edge& above = edges[edge + 1];
        if (!IsMax(above))
            AddPairIfOverlapping(axis, edges[edge].handle, above.handle);
        ShiftEdgeIndex(above, axis, -1);
        ShiftEdgeIndex(edges[edge], axis, 1);
        std::swap(edges[edge], above);
        ++edge;
    }
}

// With edges at 0, 10, 21, 40, 51 and the sentinel, a query of 20..45 gives first 2 and last 3.
// The scan for last starts at first, so last is never the smaller.
void PSBroadPhaseMgr::FindQueryEdges(uint32_t axis, uint32_t qmin, uint32_t qmax, uint32_t& first, uint32_t& last) const
{
    const Edge* edges = mpEdges[axis];
    const uint32_t top = 2 * muiHandleCount + 1;
    first = 0;
    while (first < top && edges[first].position < qmin)
        ++first;
    last = first;
    while (last + 1 < top && edges[last + 1].position <= qmax)
        ++last;
}

bool PSBroadPhaseMgr::PassesQueryAxes(uint32_t axis, uint32_t handle, const uint32_t* first, const uint32_t* last) const
{
    const PSBroadPhaseHandle& h = mpHandles[handle];
    const uint32_t a1 = NextAxis(axis);
    const uint32_t a2 = NextAxis(a1);
    for (uint32_t other : {a1, a2}) {
        if (h.minEdges[other] > last[other] || h.maxEdges[other] < first[other])
            return false;
    }
    return true;
}

void PSBroadPhaseMgr::CheckForVisitedHandles(uint8_t* visited, const uint32_t* first, const uint32_t* last,
                                             const uint32_t* qmin, const uint32_t* qmax, uint32_t& lowest,
                                             uint32_t& highest) const
{
    // Ties prefer y, then z, then x.
    uint32_t lowAxis = 1;
    if (last[2] < last[lowAxis])
        lowAxis = 2;
    if (last[0] < last[lowAxis])
        lowAxis = 0;
    uint32_t highAxis = 1;
    if (first[2] > first[highAxis])
        highAxis = 2;
    if (first[0] > first[highAxis])
        highAxis = 0;

    auto visit = [&](uint32_t axis, uint32_t handle, bool toggle) {
        if (!PassesQueryAxes(axis, handle, first, last))
            return;
        // Both ends of a box get the same answer from PassesQueryAxes, so two toggles cancel out.
        // A box reaching into the query from the swept side toggles once and stays marked. The
        // lowest and highest indices also take in boxes that end unmarked, so callers must still
        // test each byte.
        visited[handle] = toggle ? visited[handle] ^ 1 : 1;
        if (handle < lowest)
            lowest = handle;
        if (handle > highest)
            highest = handle;
    };

    // Sweep whichever end of an axis passes fewer edges. Boxes wholly on the
    // far side of the query toggle twice and end unmarked.
    const uint32_t top = 2 * muiHandleCount;
    // With 100 boxes top is 200; if last is 30 and first is 150, the low sweep runs because 30 is
    // at most 50.
    if (last[lowAxis] <= top - first[highAxis]) {
        const Edge* edges = mpEdges[lowAxis];
        uint32_t i = 1;
        for (; edges[i].handle != kSentinel && edges[i].position < qmin[lowAxis]; ++i)
            visit(lowAxis, edges[i].handle, true);
        for (; edges[i].handle != kSentinel && edges[i].position <= qmax[lowAxis]; ++i)
            visit(lowAxis, edges[i].handle, false);
        return;
    }
    const Edge* edges = mpEdges[highAxis];
    uint32_t i = top;
    for (; edges[i].handle != kSentinel && edges[i].position > qmax[highAxis]; --i)
        visit(highAxis, edges[i].handle, true);
    for (; edges[i].handle != kSentinel && edges[i].position >= qmin[highAxis]; --i)
        visit(highAxis, edges[i].handle, false);
}
