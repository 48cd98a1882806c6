/*
 * Collects the triangles of world meshes that a projection box reaches and writes them out as
 * white, textured vertices in world space. ProjectInEnv takes the plain octree meshes first and
 * then the instances, both filling one array through a running count. Each mesh that passes the
 * flag and box tests has its vertices transformed into a temporary work-buffer block, which
 * AddValidTriangles reads as a triangle strip. Triangles are kept or dropped whole, never cut at
 * the box, so texture coordinates can lie outside 0 to 1.
 */
#include <cmath>
#include <cstring>

#include "BaseUtils/Math/BUMatrix.h"
#include "BaseUtils/Math/BUPlane.h"
#include "Engine/Graphics/3ds/GRGraphicsMgrImp.h"
#include "Engine/Graphics/3ds/GRMaterialImp.h"
#include "Engine/Graphics/3ds/GRMeshConstants.h"
#include "Engine/Graphics/Clipping/GRClipQueryResults.h"
#include "Engine/Graphics/GRMaterial.h"
#include "Engine/Graphics/GROctreeBC.h"
#include "Engine/Graphics/GROctreeVertexData.h"
#include "Engine/Graphics/GRVertex.h"
#include "Engine/Memory/MMWorkBuffer.h"
#include "Engine/Multithread/MTThreadMgr.h"

namespace {

// Mesh flags: left out of projections; projected from both sides.
constexpr uint32_t kMeshNoProjection = 0x10;
constexpr uint32_t kMeshDoubleSided = 0x1;
constexpr unsigned kStripFirstTriangle = 2;
constexpr unsigned kTriangleVertices = 3;
constexpr float kFrontFacing = -1.0e-6f;
constexpr float kMinNormalSq = 1.0e-5f;
constexpr float kPlaneMissesBox = 1.0e-6f;
// Surfaces steeper than about 75.5 degrees to the projection take no decal.
constexpr float kMinFacing = 0.25f;
constexpr unsigned kLOD = 0;

// Sets one bit for each side of the 0 to 1 range that the point is beyond. For u of 1.2, 1 - u is
// negative, so the high bit is set; exactly 1 gives zero and counts as inside.
uint32_t Outcode(float u, float v, float w)
{
    uint32_t code = 0;
    code |= std::signbit(u) ? GROctreeVertexData::kOutULow : 0;
    code |= std::signbit(1.0f - u) ? GROctreeVertexData::kOutUHigh : 0;
    code |= std::signbit(v) ? GROctreeVertexData::kOutVLow : 0;
    code |= std::signbit(1.0f - v) ? GROctreeVertexData::kOutVHigh : 0;
    code |= std::signbit(w) ? GROctreeVertexData::kOutWLow : 0;
    code |= std::signbit(1.0f - w) ? GROctreeVertexData::kOutWHigh : 0;
    return code;
}

void Fill(GROctreeVertexData& out, const BUVector3& world, const BUMatrix& textureMatrix)
{
    // The third coordinate survives only as outcode bits; the later triangle tests need just the
    // world position, u and v.
    const BUVector3 uvw = textureMatrix.TransformedPoint(world);
    out = GROctreeVertexData{world.x, world.y, world.z, uvw.x, uvw.y, Outcode(uvw.x, uvw.y, uvw.z)};
}

BUVector3 ReadPosition(const uint8_t* at)
{
    float xyz[3];
    std::memcpy(xyz, at, sizeof xyz);
    return BUVector3(xyz[0], xyz[1], xyz[2]);
}

// Outside when, for some plane, the whole box lies on its outer side.
bool BoxOutside(const BUBox& box, const BUPlane* planes)
{
    for (uint32_t i = 0; i < GRGraphicsMgrBase::kClippingPlanes; ++i) {
        const BUVector3& n = planes[i].mNormal;
        // Signed offset of the centre from the plane, positive on the outer side, to be compared
        // with the box's reach along the normal: 5 against a reach of 3 is outside, against 6 it
        // is not. A box that no single plane rejects is kept, even if it misses the volume near a
        // corner.
        const float c = n.Dot(box.mCenter) + planes[i].mD;
        const BUVector3& e = box.mHalfExtents;
        if (c > 0.0f && std::fabs(n.x * e.x) + std::fabs(n.y * e.y) + std::fabs(n.z * e.z) <= c)
            return true;
    }
    return false;
}

uint32_t MaterialFlags(const GROctreeMeshData& data)
{
    const GRMaterial* material = data.mpRecord != nullptr ? data.mpRecord->mpMaterial : nullptr;
    return material != nullptr ? material->GetFlags() : 0;
}

bool Projectable(const GROctreeMeshData& data, unsigned materialMask)
{
    // A mesh without a material has flags of 0 and so matches no mask. Asking for at least 3
    // indices keeps ProjectMesh's subtraction of 2 from wrapping.
    return (MaterialFlags(data) & materialMask) != 0 && (data.muiFlags & kMeshNoProjection) == 0 &&
           data.mpVertices != nullptr && data.mpIndices != nullptr &&
           data.muiIndexCount >= kStripFirstTriangle + 1;
}

uint16_t IndexAt(const uint8_t* indices, bool wide, unsigned i)
{
    if (!wide)
        return indices[i];
    uint16_t index = 0;
    std::memcpy(&index, indices + 2 * i, sizeof index);
    return index;
}

void Emit(GRVertex* out, unsigned& count, const GROctreeVertexData& a, const GROctreeVertexData& b,
          const GROctreeVertexData& c)
{
    for (const GROctreeVertexData* s : {&a, &b, &c})
        out[count++] = GRVertex{s->x, s->y, s->z, GRVertex::kWhite, s->u, s->v};
}

// Transforms the mesh's vertices in a work-buffer block and adds its
// triangles; a mesh that does not fit in the free part of the buffer is
// skipped (true).
template <class Transform>
bool ProjectMesh(const GROctreeMeshData& data, const BUMatrix& boxFrame, unsigned& count, GRVertex* out,
                 unsigned maxVertices, Transform transform)
{
    MMWorkBuffer& work = MTThreadMgr::GetWorkBuffer();
    // Computed in 64 bits, so that a large vertex count can't wrap to a small size and pass the
    // check.
    const uint64_t bytes = uint64_t(data.muiVertexCount) * sizeof(GROctreeVertexData);
    if (data.muiVertexCount == 0 || bytes > work.FreeBytes())
        return true;
    auto* vertices = static_cast<GROctreeVertexData*>(work.Get(unsigned(bytes)));
    transform(vertices);
    const bool wide = (data.muiAttribFlags & GRMeshConstants::kFormatIndex8) == 0;
    // A strip of n indices holds n - 2 triangles, so 6 give 4. False means that the output is
    // full; a skipped mesh returns true instead, so that the callers go on with the next one.
    const bool whole = GRGraphicsMgrImp::AddValidTriangles(
        vertices, data.muiVertexCount, data.mpIndices, wide, data.muiIndexCount - kStripFirstTriangle,
        (data.muiFlags & kMeshDoubleSided) != 0, (MaterialFlags(data) & GRMaterialImp::kFlagTwoSided) != 0,
        boxFrame, count, out, maxVertices);
    work.Free(unsigned(bytes), vertices);
    return whole;
}

} // namespace

void GRGraphicsMgrImp::TransformVertices(GROctreeVertexData* out, const uint8_t* positions,
                                         const BUMatrix& textureMatrix, unsigned count, unsigned stride,
                                         const BUVector3& centre)
{
    for (unsigned i = 0; i < count; ++i)
        Fill(out[i], ReadPosition(positions + size_t(i) * stride) + centre, textureMatrix);
}

void GRGraphicsMgrImp::TransformInstanceVertices(GROctreeVertexData* out, const uint8_t* positions,
                                                 const BUMatrix& textureMatrix, unsigned count, unsigned stride,
                                                 const BUMatrix& instanceMatrix)
{
    for (unsigned i = 0; i < count; ++i)
        Fill(out[i], instanceMatrix.TransformedPoint(ReadPosition(positions + size_t(i) * stride)), textureMatrix);
}

// Strip triangle i is (s[i], s[i+2], s[i+1]) when i is even, else
// (s[i], s[i+1], s[i+2]): one winding throughout.
bool GRGraphicsMgrImp::AddValidTriangles(const GROctreeVertexData* vertexData, unsigned vertexCount,
                                         const uint8_t* indices, bool wideIndices, unsigned triangleCount,
                                         bool doubleSided, bool twoSidedMaterial, const BUMatrix& boxFrame,
                                         unsigned& count, GRVertex* out, unsigned maxVertices)
{
    const BUVector3 origin = boxFrame.GetRow(BUMatrix::kTranslationRow), x = boxFrame.GetRow(BUMatrix::kRightRow), y = boxFrame.GetRow(BUMatrix::kUpRow),
                    z = boxFrame.GetRow(BUMatrix::kForwardRow);
    // A unit copy for the angle test. x, y and z keep their lengths, because the plane test uses
    // them as the box's half axes from its centre.
    BUVector3 forward = z;
    forward.SetLength(1.0f);
    for (unsigned i = 0; i < triangleCount; ++i) {
        const bool even = (i & 1) == 0;
        const uint16_t ia = IndexAt(indices, wideIndices, i);
        const uint16_t ib = IndexAt(indices, wideIndices, even ? i + 2 : i + 1);
        const uint16_t ic = IndexAt(indices, wideIndices, even ? i + 1 : i + 2);
        // A repeated index makes an empty triangle, and one past the vertex count would read
        // outside the block. Skipping still advances i, so the even and odd winding stays right.
        if (ia == ib || ib == ic || ia == ic || ia >= vertexCount || ib >= vertexCount || ic >= vertexCount)
            continue;
        const GROctreeVertexData &a = vertexData[ia], &b = vertexData[ib], &c = vertexData[ic];
        // A shared bit means that all three corners lie beyond the same side, so the triangle
        // can't reach the box. With corners beyond different sides it stays in.
        if ((a.outcode & b.outcode & c.outcode) != 0)
            continue;
        // Twice the signed area in texture space, negative for a front face: (0,0), (0,1), (1,0)
        // gives -1. A triangle seen edge-on gives about 0 and counts as not front, so only a
        // two-sided material lets it go on.
        const float cross = (b.u - a.u) * (c.v - b.v) - (c.u - b.u) * (b.v - a.v);
        const bool front = cross <= kFrontFacing;
        if (!front && !twoSidedMaterial)
            continue;
        const BUVector3 pa(a.x, a.y, a.z), pb(b.x, b.y, b.z), pc(c.x, c.y, c.z);
        BUVector3 n = (pa - pb) ^ (pa - pc);
        // Drops tiny triangles before the normal is scaled to length 1, which needs a usable
        // direction.
        if (n.LengthSq() < kMinNormalSq)
            continue;
        n.SetLength(1.0f);
        // The outcodes let through triangles that pass by a corner of the box. This drops those
        // whose plane misses it: the centre is further from the plane than the half axes reach
        // along the normal.
        if (std::fabs(n.Dot(origin - pa)) - std::fabs(x.Dot(n)) - std::fabs(y.Dot(n)) - std::fabs(z.Dot(n)) >
            kPlaneMissesBox)
            continue;
        if (std::fabs(forward.Dot(n)) < kMinFacing)
            continue;
        // With a one-sided material only front faces get here, and they keep their order. With a
        // two-sided one, a double-sided mesh emits both windings, six vertices; any other emits
        // one, reversed for a back face so that it comes out front.
        const bool forwardWinding = !twoSidedMaterial || doubleSided || front;
        const bool reversed = twoSidedMaterial && (doubleSided || !front);
        if (forwardWinding) {
            // Checked before writing, so count never passes maxVertices and the array holds whole
            // triangles.
            if (count + kTriangleVertices > maxVertices)
                return false;
            Emit(out, count, a, b, c);
        }
        if (reversed) {
            if (count + kTriangleVertices > maxVertices)
                return false;
            Emit(out, count, c, b, a);
        }
    }
    return true;
}

unsigned GRGraphicsMgrImp::ProjectInOctreePrims(GROctreePrim** prims, unsigned primCount, BUPlane* planes,
                                                BUMatrix& boxFrame, BUMatrix& textureMatrix, GRVertex* out,
                                                unsigned count, unsigned maxVertices, unsigned materialMask)
{
    for (unsigned p = 0; p < primCount; ++p) {
        const GROctreePrim& prim = *prims[p];
        const GROctreeMeshData& data = prim.mData;
        if (!Projectable(data, materialMask) || BoxOutside(prim.mBox, planes))
            continue;
        const bool whole = ProjectMesh(data, boxFrame, count, out, maxVertices, [&](GROctreeVertexData* vertices) {
            // Positions of plain meshes are relative to the centre of their box, so it is added
            // back; instances go through their world matrix instead.
            TransformVertices(vertices, data.mpVertices, textureMatrix, data.muiVertexCount, data.muiStride,
                              prim.mBox.mCenter);
        });
        if (!whole)
            break;
    }
    return count;
}

unsigned GRGraphicsMgrImp::ProjectInOctreeInstances(GROctreeObjInstance** instances, unsigned instanceCount,
                                                    BUPlane* planes, BUMatrix& boxFrame, BUMatrix& textureMatrix,
                                                    GRVertex* out, unsigned count, unsigned maxVertices,
                                                    unsigned materialMask)
{
    for (unsigned k = 0; k < instanceCount; ++k) {
        const GROctreeObjInstance& instance = *instances[k];
        // The instance's box stands for all its meshes, which are then tested one by one only for
        // flags and data.
        if (instance.mpObject == nullptr || instance.mpObject->muiLODCount <= kLOD ||
            BoxOutside(instance.mBox, planes))
            continue;
        const GROctreeObjLOD& lod = instance.mpObject->maLODs[kLOD];
        for (uint32_t m = 0; m < lod.muiMeshCount; ++m) {
            const GROctreeMeshData& data = lod.mpMeshes[m].mData;
            if (!Projectable(data, materialMask))
                continue;
            const bool whole =
                ProjectMesh(data, boxFrame, count, out, maxVertices, [&](GROctreeVertexData* vertices) {
                    TransformInstanceVertices(vertices, data.mpVertices, textureMatrix, data.muiVertexCount,
                                              data.muiStride, instance.mWorld);
                });
            if (!whole)
                break;
        }
    }
    return count;
}

unsigned GRGraphicsMgrImp::ProjectInEnv(GRClipRaycastResults& results, BUPlane* planes, BUMatrix& boxFrame,
                                        BUMatrix& textureMatrix, GRVertex* out, unsigned maxVertices,
                                        unsigned materialMask)
{
    unsigned count = ProjectInOctreePrims(results.mppMeshes, results.muiMeshCount, planes, boxFrame, textureMatrix,
                                          out, 0, maxVertices, materialMask);
    // Carries on at the count the plain meshes reached. Once they have filled the array, the
    // instances add nothing.
    return ProjectInOctreeInstances(results.mppInstances, results.muiInstanceCount, planes, boxFrame, textureMatrix,
                                    out, count, maxVertices, materialMask);
}
