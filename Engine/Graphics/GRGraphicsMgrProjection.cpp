#include <cstring>
#include <new>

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

} // namespace

bool GRGraphicsMgr::ProjectInOctrees(const BUVector3& start, const BUVector3& end, const BUVector3& up, float size,
                                     unsigned& outCount, GRVertex*& outVertices, unsigned maxTriangles,
                                     unsigned materialMask, bool keepInWorkBuffer)
{
    const unsigned maxVertices = (kTriangleVertices * maxTriangles) & kVertexLimitMask;
    MMWorkBuffer& work = MTThreadMgr::GetWorkBuffer();
    const unsigned outBytes = maxVertices * unsigned(sizeof(GRVertex));
    auto* block = static_cast<GRVertex*>(work.Get(outBytes));
    if (block == nullptr)
        return false;
    BUPlane planes[kClippingPlanes];
    BUMatrix boxFrame, textureMatrix;
    ComputeClippingPlanesFromDecalInfo(start, end, up, size, planes, boxFrame, textureMatrix);
    unsigned count = 0;
    if (auto* scratch = static_cast<unsigned char*>(work.Get(kClipScratchBytes))) {
        GRClipRaycastResults results;
        mClippingMgr.ClipForRaycast(results, scratch, kClipScratchBytes, planes, kClippingPlanes, start,
                                    end - start, kRaycastKinds);
        count = ProjectInEnv(results, planes, boxFrame, textureMatrix, block, maxVertices, materialMask);
        work.Free(kClipScratchBytes, scratch);
    }
    if (keepInWorkBuffer) {
        outVertices = block;
        outCount = count & kVertexLimitMask;
        return count != 0;
    }
    // A failed heap copy gives the block back and reports nothing, so the
    // caller never holds a missing or partial array.
    GRVertex* copy = count != 0 ? new (std::nothrow) GRVertex[count] : nullptr;
    if (copy != nullptr)
        std::memcpy(copy, block, size_t(count) * sizeof(GRVertex));
    work.Free(outBytes, block);
    if (copy == nullptr)
        return false;
    outCount = count;
    outVertices = copy;
    return true;
}
