/*
 * Turns a start, end, up vector and size into clipping planes and two matrices, has
 * GRBoxProjection collect the vertices within them, then hands the caller either that block or a
 * heap copy.
 */
#include "BaseUtils/Math/BUMatrix.h"
#include "BaseUtils/Math/BUPlane.h"
#include "Engine/Graphics/GRBoxProjection.h"
#include "Engine/Graphics/GRGraphicsMgr.h"

bool GRGraphicsMgr::ProjectInOctrees(const BUVector3& start, const BUVector3& end, const BUVector3& up, float size,
                                     unsigned& outCount, GRVertex*& outVertices, unsigned maxTriangles,
                                     unsigned materialMask, bool keepInWorkBuffer)
{
    BUPlane planes[kClippingPlanes];
    BUMatrix boxFrame, textureMatrix;
    ComputeClippingPlanesFromDecalInfo(start, end, up, size, planes, boxFrame, textureMatrix);
    unsigned count = 0, bytes = 0;
    GRVertex* block = nullptr;
    if (!GRBoxProjection::InPlanes(planes, boxFrame, textureMatrix, start, end - start, maxTriangles, materialMask,
                                   count, block, bytes))
        return false;
    // The block goes out uncopied here. An empty result returns false yet still sets both outputs,
    // whereas a failed projection leaves them untouched.
    if (keepInWorkBuffer) {
        outVertices = block;
        outCount = count;
        return count != 0;
    }
    return GRBoxProjection::CopyToHeap(block, bytes, count, outCount, outVertices);
}
