/*
 * Collects the environment triangles inside a box as a vertex array. InOctrees turns the box frame
 * into six planes and a ray through its depth, InPlanes runs the clip query and projects the
 * results into a work buffer block, and CopyToHeap moves them to an exact-size heap array. The
 * block passes from InPlanes to its caller, which must give it back with the same byte count;
 * CopyToHeap does that on each of its paths.
 */
#include "Engine/Graphics/GRBoxProjection.h"

#include <cstring>
#include <new>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Math/BUMatrix.h"
#include "BaseUtils/Math/BUPlane.h"
#include "Engine/Graphics/Clipping/GRClipQueryResults.h"
#include "Engine/Graphics/GRGraphicsMgr.h"
#include "Engine/Graphics/GRVertex.h"
#include "Engine/Memory/MMWorkBuffer.h"
#include "Engine/Multithread/MTThreadMgr.h"

namespace {

constexpr unsigned kTriangleVertices = 3;
// The vertex limit is a 16-bit count.
constexpr unsigned kVertexLimitMask = 0xFFFF;
constexpr unsigned kClipScratchBytes = 0x20000;
// Environment primitives and instances.
constexpr unsigned kRaycastKinds = 3;
constexpr int kAxes = 3;

} // namespace

bool GRBoxProjection::InPlanes(BUPlane* planes, BUMatrix& boxFrame, BUMatrix& textureMatrix, const BUVector3& origin,
                               const BUVector3& direction, unsigned maxTriangles, unsigned materialMask,
                               unsigned& outCount, GRVertex*& outBlock, unsigned& outBytes)
{
    // Keep maxTriangles at or below 21845, which gives 65535 vertices; 21846 would give 65538,
    // which the mask turns into 2.
    const unsigned maxVertices = (kTriangleVertices * maxTriangles) & kVertexLimitMask;
    MMWorkBuffer& work = MTThreadMgr::GetWorkBuffer();
    const unsigned bytes = maxVertices * unsigned(sizeof(GRVertex));
    auto* block = static_cast<GRVertex*>(work.Get(bytes));
    if (block == nullptr)
        return false;
    if (gpGraphicsMgrPtr == nullptr) {
        work.Free(bytes, block);
        return false;
    }
    unsigned count = 0;
    // Without scratch memory the count stays 0 and the function still returns true, so the caller
    // owns an empty block and has to free it.
    if (auto* scratch = static_cast<unsigned char*>(work.Get(kClipScratchBytes))) {
        GRClipRaycastResults results;
        gpGraphicsMgrPtr->GetClippingMgr().ClipForRaycast(results, scratch, kClipScratchBytes, planes,
                                                          GRGraphicsMgr::kClippingPlanes, origin, direction,
                                                          kRaycastKinds);
        count =
            gpGraphicsMgrPtr->ProjectInEnv(results, planes, boxFrame, textureMatrix, block, maxVertices, materialMask);
        // Given back only after ProjectInEnv has used the results of the query that was handed
        // this scratch.
        work.Free(kClipScratchBytes, scratch);
    }
    outCount = count & kVertexLimitMask;
    outBlock = block;
    outBytes = bytes;
    return true;
}

// A failed heap copy gives the block back and reports nothing, so the
// caller never holds a missing or partial array.
bool GRBoxProjection::CopyToHeap(GRVertex* block, unsigned bytes, unsigned count, unsigned& outCount,
                                 GRVertex*& outVertices)
{
    BU_ASSERT(size_t(count) * sizeof(GRVertex) <= bytes, "more vertices than the work block holds");
    // An empty block takes the same way out as a failed allocation: no copy, the block freed,
    // false returned.
    GRVertex* copy = count != 0 ? new (std::nothrow) GRVertex[count] : nullptr;
    if (copy != nullptr)
        std::memcpy(copy, block, size_t(count) * sizeof(GRVertex));
    MTThreadMgr::GetWorkBuffer().Free(bytes, block);
    if (copy == nullptr)
        return false;
    outCount = count;
    outVertices = copy;
    return true;
}

bool GRBoxProjection::InOctrees(const BUMatrix& boxFrame, const BUMatrix& textureMatrix, unsigned& outCount,
                                GRVertex*& outVertices, unsigned maxTriangles, unsigned materialMask)
{
    // Two planes per axis, |axis . (p - centre)| <= half extent: the
    // projection's axis first, then the two across it, in the order the
    // visibility queries take a decal box's planes.
    const BUVector3 centre = boxFrame.GetRow(BUMatrix::kTranslationRow);
    // The loop fills indexes 0 to 5, so kClippingPlanes must be at least 6.
    BUPlane planes[GRGraphicsMgr::kClippingPlanes];
    const int order[kAxes] = {BUMatrix::kForwardRow, BUMatrix::kRightRow, BUMatrix::kUpRow};
    for (int i = 0; i < kAxes; ++i) {
        const BUVector3 half = boxFrame.GetRow(order[i]);
        const float extent = half.Length();
        // Written as a negation so that a NaN length is rejected along with zero, before the
        // division below.
        if (!(extent > 0.0f))
            return false;
        const BUVector3 n = half * (1.0f / extent);
        const float sign = i == 0 ? 1.0f : -1.0f;
        // A point is inside when normal . p + d <= 0. With the centre at 10 along the axis and a
        // half extent of 2, the pair reads p - 12 <= 0 and 8 - p <= 0, so p lies in 8..12. The
        // sign only swaps which of the two comes first.
        planes[2 * i] = BUPlane(n * sign, -sign * n.Dot(centre) - extent);
        planes[2 * i + 1] = BUPlane(n * -sign, sign * n.Dot(centre) - extent);
    }
    // InPlanes takes both matrices by non-const reference, so it gets copies.
    BUMatrix frame = boxFrame, texture = textureMatrix;
    // Distances are measured from the box's near face.
    const BUVector3 along = boxFrame.GetRow(BUMatrix::kForwardRow);
    unsigned count = 0, bytes = 0;
    GRVertex* block = nullptr;
    // The row is a half extent, so the ray is twice as long: centre 10 and half extent 2 start it
    // at 8 and end it at 12.
    if (!InPlanes(planes, frame, texture, centre - along, along + along, maxTriangles, materialMask, count, block,
                  bytes))
        return false;
    return CopyToHeap(block, bytes, count, outCount, outVertices);
}
