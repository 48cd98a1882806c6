/*
 * Cuts a vertex loop by a shifted plane: vertices on the negative side are copied, each other one
 * gives way to the crossings on its edges.
 */
#include "Engine/Graphics/Clipping/GRClipOccluder.h"

#include "BaseUtils/Debug/BUAssert.h"

namespace {

BUVector3 Crossing(const BUVector3& v, float tv, const BUVector3& w, float tw)
{
    // With tv 1 and tw -3 the point lies a quarter of the way to w; equal values would divide by
    // zero.
    return tv == tw ? v : v + (w - v) * (tv / (tv - tw));
}

} // namespace

unsigned GRClipOccluder::ClipVertices(BUVector3* out, const BUPlane& plane) const
{
    const unsigned n = muiVertexCount;
    BU_ASSERT(n <= GROcclusionPrim::kMaxVertices, "occluder vertex count");
    float t[GROcclusionPrim::kMaxVertices];
    for (unsigned i = 0; i < n; ++i)
        t[i] = plane.mNormal.Dot(maVertices[i]) + plane.mD + kClipMargin;
    unsigned count = 0;
    for (unsigned i = 0; i < n && count < kMaxClippedVertices; ++i) {
        if (t[i] < 0.0f) {
            out[count++] = maVertices[i];
            continue;
        }
        const unsigned previous = (i + n - 1) % n;
        const unsigned next = (i + 1) % n;
        // The previous edge's crossing goes first to keep loop order; a vertex at exactly 0
        // between negative neighbours is written twice.
        if (t[previous] <= 0.0f && count < kMaxClippedVertices)
            out[count++] = Crossing(maVertices[i], t[i], maVertices[previous], t[previous]);
        if (t[next] <= 0.0f && count < kMaxClippedVertices)
            out[count++] = Crossing(maVertices[i], t[i], maVertices[next], t[next]);
    }
    return count;
}
