/*
 * Gathers the world triangles a projected shadow falls on into a two-level cache, and hands out
 * the textures that shadow casters are drawn into. GenerateCache runs the levels in order: the
 * second collects octree triangles around the texture projection, the first picks from those the
 * ones the shadow's current view box may touch. While a level is built, mL2 or mL1 points at
 * scratch from the thread's work buffer; the result is then copied to one heap block and the
 * scratch returned in reverse order of taking. Textures sit in linked pools by parity and size
 * class, and a cursor in each pool tells which one is handed out next.
 */
#include "Engine/Graphics/Shadows/3ds/GRProjShadowsMgrImp.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "BaseUtils/Math/BUMatrix.h"
#include "Engine/Graphics/3ds/Device/GRDeviceMgr.h"
#include "Engine/Graphics/3ds/Device/GRGpuAddress.h"
#include "Engine/Graphics/3ds/GRMeshConstants.h"
#include "Engine/Graphics/Clipping/GRClipEntryTests.h"
#include "Engine/Graphics/Clipping/GRClipQueryResults.h"
#include "Engine/Graphics/Clipping/GRClippingMgrBC.h"
#include "Engine/Graphics/GRMaterial.h"
#include "Engine/Graphics/GROctreeBC.h"
#include "Engine/Graphics/Shadows/GR3dObjShadowCasterInfos.h"
#include "Engine/Graphics/Shadows/GRProjCachedShadowsMgrBC.h"
#include "Engine/Graphics/Shadows/GRRenderedShadowInfos.h"
#include "Engine/Multithread/MTThreadMgr.h"

namespace {

constexpr float kHalf = 0.5f;
// Material flags read here: two-sided; receives no shadow.
constexpr uint32_t kMaterialTwoSided = GRMaterialImp::kFlagTwoSided;
constexpr uint32_t kMaterialNoShadows = 0x4;
// Light-mapped instance meshes keep their light-map coordinates apart: the
// stride read here is that much shorter (4 bytes with attribute bit 13).
constexpr uint32_t kAttribShortLightMapUV = 0x2000;
constexpr uint32_t kShortLightMapUVBytes = 4, kLightMapUVBytes = 8;
constexpr uint32_t kPositionBytes = 3 * sizeof(float);
constexpr uint32_t kLod0 = 0;
// The caster square is block-copied in 8 x 8 tiles: no side below one tile.
constexpr uint32_t kMinRenderedSide = 8;

// AddL2Tri checks counts, not bytes, so these two equalities are what keep its writes inside the
// scratch areas.
static_assert(GRProjShadowsMgrImp::kL2VertexBytes / sizeof(GRProjShadowCacheL2Vtx) ==
                  GRProjShadowsMgrImp::kL2MaxVertices,
              "the second level's vertex area holds its vertex limit");
static_assert(GRProjShadowsMgrImp::kL2IndexBytes / (3 * sizeof(uint16_t)) == GRProjShadowsMgrImp::kL2MaxTriangles,
              "the second level's index area holds its triangle limit");

MMWorkBuffer& WorkBuffer()
{
    return MTThreadMgr::GetThreadData()->mWorkBuffer;
}

struct Clip4 {
    float x, y, z, w;
};

// p x m, rows as vectors, without the divide.
Clip4 Transform(const BUVector3& p, const BUMatrix& m)
{
    // The w is kept because UpdateClipping compares x, y and z against it.
    Clip4 r;
    r.x = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0];
    r.y = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1];
    r.z = p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2];
    r.w = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3];
    return r;
}

BUVector3 ReadPosition(const uint8_t* at)
{
    // Copied bytewise, since the stride of a mesh does not promise float alignment.
    float f[3];
    std::memcpy(f, at, sizeof f);
    return BUVector3(f[0], f[1], f[2]);
}

void SetTextureVertex(GRProjShadowCacheL2Vtx& v, const BUVector3& world, const BUMatrix& textureProj)
{
    using namespace GRProjShadowClip;
    // Clip space -1..1 becomes texture space 0..1 with v pointing down: x = 1.5 gives u = 1.25 and
    // sets kUAbove, y = 1.5 gives v = -0.25 and sets kVBelow. The w is ignored, which holds
    // because the texture projection is orthographic. The position stays in world space so that
    // UpdateClipping can project it again later without the mesh.
    const Clip4 t = Transform(world, textureProj);
    v.x = world.x;
    v.y = world.y;
    v.z = world.z;
    v.u = kHalf * t.x + kHalf;
    v.v = -kHalf * t.y + kHalf;
    v.muiClipCode = (v.u > 1.0f ? kUAbove : 0) | (v.u < 0.0f ? kUBelow : 0) | (v.v > 1.0f ? kVAbove : 0) |
                    (v.v < 0.0f ? kVBelow : 0) | (t.z > 1.0f ? kWAbove : 0) | (t.z < 0.0f ? kWBelow : 0);
    v.musL2Index = v.musL1Index = GRProjShadowCacheL2Vtx::kNotStored;
}

uint32_t MaterialFlags(const GROctreeMeshData& mesh)
{
    // A mesh without a record or material reads as flags 0: one-sided and receiving shadows.
    const GRMaterial* material = mesh.mpRecord ? mesh.mpRecord->mpMaterial : nullptr;
    return material ? material->GetFlags() : 0;
}

// Whether the box lies wholly outside one of the planes.
bool OutsideAny(const BUBox& box, const BUPlane* planes)
{
    // The planes face outward, so a positive distance means the centre is outside. A centre 3
    // units out with a projected radius of 2 drops the box, with a radius of 4 it stays. A box
    // beyond a corner of the volume may pass, which costs time but loses no triangle.
    for (unsigned i = 0; i < GR3dObjShadowCasterInfos::kPlanes; ++i) {
        const float s = GRClipPlaneDistance(planes[i], box.mCenter);
        if (s > 0.0f && s >= GRClipProjectedRadius(planes[i], box.mHalfExtents))
            return true;
    }
    return false;
}

BUVector3 ShadowDirection(const GR3dObjShadowCasterInfos& infos)
{
    // The third column holds the forward axis divided by the projection's depth, so normalising it
    // gives the direction back: forward (0, -1, 0) with depth 10 is stored as (0, -0.1, 0). A zero
    // column falls back to straight down.
    const BUMatrix& m = infos.mTextureProj;
    BUVector3 d(m.m[0][2], m.m[1][2], m.m[2][2]);
    const float length = d.Length();
    return length > 0.0f ? d * (1.0f / length) : BUVector3(0.0f, -1.0f, 0.0f);
}

uint32_t ReadIndex(const uint8_t* indices, uint32_t at, bool eightBit)
{
    // The position counts indices, not bytes, hence the scaling in the 16-bit case.
    if (eightBit)
        return indices[at];
    uint16_t index;
    std::memcpy(&index, indices + at * sizeof(uint16_t), sizeof index);
    return index;
}

} // namespace

GRProjShadowsMgrImp::~GRProjShadowsMgrImp()
{
    for (auto& parity : maPools) {
        for (Pool& pool : parity) {
            // The head moves on before the free, because the record holding mpNext lies in the
            // very block that FreeTexture releases.
            while (GRRenderedShadowInfos* texture = pool.mpHead) {
                pool.mpHead = texture->mpNext;
                FreeTexture(texture);
            }
        }
    }
}

void GRProjShadowsMgrImp::GenerateCache(GRProjShadowCache* cache, const GR3dObjShadowCasterInfos* infos)
{
    // The first-level flag stands for the whole cache being ready. Clearing it alone rebuilds the
    // first level from the kept second one; clearing both gathers from the octree again.
    if (cache->musFlags & GRProjShadowCache::kFlagL1Built)
        return;
    if (!(cache->musFlags & GRProjShadowCache::kFlagL2Built))
        GenerateL2Cache(cache, infos);
    if (cache->muiL2VtxCount != 0)
        GenerateL1Cache(cache, infos);
    // Set for an empty result too, so a shadow that falls on nothing is not searched for again on
    // the next call.
    cache->musFlags |= GRProjShadowCache::kFlagL1Built;
}

void GRProjShadowsMgrImp::GenerateL2Cache(GRProjShadowCache* cache, const GR3dObjShadowCasterInfos* infos)
{
    MMWorkBuffer& work = WorkBuffer();
    // The three areas are taken first and returned last, with ProjectMesh taking and returning its
    // own vertices in between. If one of them is null the query is skipped.
    auto* query = static_cast<unsigned char*>(work.Get(kQueryBytes));
    mL2.mpIndices = static_cast<uint16_t*>(work.Get(kL2IndexBytes));
    mL2.mpVertices = static_cast<GRProjShadowCacheL2Vtx*>(work.Get(kL2VertexBytes));
    mL2.muiVertexCount = mL2.muiTriangleCount = 0;
    cache->FreeL2();
    GRClipShadowResults found;
    if (gpClippingMgrPtr && query && mL2.mpIndices && mL2.mpVertices)
        gpClippingMgrPtr->ClipForProjectedShadows(found, query, kQueryBytes, infos->maTextureProjPlanes,
                                                  GR3dObjShadowCasterInfos::kPlanes);
    // Both calls append to the same mL2, so instances get what room the plain meshes leave. They
    // also compact the found lists in place, and the returned counts say how many leading entries
    // gave triangles.
    const uint32_t prims = ProjectInOctree(found.mppMeshes, found.muiMeshCount, infos);
    const uint32_t instances = ProjectInOctreeInstances(found.mppInstances, found.muiInstanceCount, infos);
    if (mL2.muiTriangleCount != 0) {
        // Handles are made just for the kept entries, while the query buffer that backs the search
        // is still held.
        cache->InitOctreeHandles(found.mppMeshes, prims, found.mppInstances, instances);
        const uint32_t vertexBytes = mL2.muiVertexCount * sizeof(GRProjShadowCacheL2Vtx);
        const uint32_t indexBytes = mL2.muiTriangleCount * 3 * sizeof(uint16_t);
        // One block holds the vertices and then the indices, so the vertex pointer is also the
        // start of the allocation. The vertex size is a multiple of the float alignment, which
        // leaves the 16-bit indices behind it aligned.
        auto* block = new (std::nothrow) uint8_t[vertexBytes + indexBytes];
        if (block) {
            std::memcpy(block, mL2.mpVertices, vertexBytes);
            std::memcpy(block + vertexBytes, mL2.mpIndices, indexBytes);
            cache->mpL2Vertices = reinterpret_cast<GRProjShadowCacheL2Vtx*>(block);
            cache->mpL2Indices = reinterpret_cast<uint16_t*>(block + vertexBytes);
            cache->muiL2VtxCount = mL2.muiVertexCount;
            cache->muiL2TriCount = mL2.muiTriangleCount;
        }
    } else {
        cache->musOctreeHandleCount = 0;
    }
    // Set whatever the outcome, so a failed or empty gathering is not repeated until the flag is
    // cleared.
    cache->musFlags |= GRProjShadowCache::kFlagL2Built;
    work.Free(kL2VertexBytes, mL2.mpVertices);
    work.Free(kL2IndexBytes, mL2.mpIndices);
    work.Free(kQueryBytes, query);
    // Drops the pointers into scratch that has just been returned.
    mL2 = {};
}

void GRProjShadowsMgrImp::GenerateL1Cache(GRProjShadowCache* cache, const GR3dObjShadowCasterInfos* infos)
{
    MMWorkBuffer& work = WorkBuffer();
    mL1.mpIndices = static_cast<uint16_t*>(work.Get(kL1IndexBytes));
    mL1.mpVertices = static_cast<GRProjShadowCacheL1Vtx*>(work.Get(kL1VertexBytes));
    mL1.muiVertexCount = mL1.muiTriangleCount = 0;
    // Besides filling mL1 this writes into the cache's own second-level vertices, whose clip codes
    // and first-level indices are working fields of the build.
    if (mL1.mpIndices && mL1.mpVertices)
        ProjectInCache(cache->mpL2Indices, cache->mpL2Vertices, cache->muiL2VtxCount, cache->muiL2TriCount, infos);
    const uint32_t vertexBytes = mL1.muiVertexCount * sizeof(GRProjShadowCacheL1Vtx);
    const uint32_t indexBytes = mL1.muiTriangleCount * 3 * sizeof(uint16_t);
    // The block grows but does not shrink: with a capacity of 1200 bytes a build of 900 reuses it
    // and one of 1500 replaces it. This level can be rebuilt more often than the second, so reuse
    // spares allocations.
    if (vertexBytes + indexBytes > cache->muiL1Capacity) {
        cache->FreeL1();
        auto* block = new (std::nothrow) uint8_t[vertexBytes + indexBytes];
        cache->mpL1Vertices = reinterpret_cast<GRProjShadowCacheL1Vtx*>(block);
        cache->muiL1Capacity = block ? vertexBytes + indexBytes : 0;
    }
    if (cache->mpL1Vertices && vertexBytes + indexBytes <= cache->muiL1Capacity) {
        auto* block = reinterpret_cast<uint8_t*>(cache->mpL1Vertices);
        std::memcpy(block, mL1.mpVertices, vertexBytes);
        std::memcpy(block + vertexBytes, mL1.mpIndices, indexBytes);
        // The indices begin right behind this build's vertices, so the pointer moves with the
        // vertex count even when the block is kept.
        cache->mpL1Indices = reinterpret_cast<uint16_t*>(block + vertexBytes);
        cache->muiL1VtxCount = mL1.muiVertexCount;
        cache->muiL1TriCount = mL1.muiTriangleCount;
    } else {
        // Without a block the counts go to zero, so that the sizes of an earlier build are not
        // read against it.
        cache->muiL1VtxCount = cache->muiL1TriCount = 0;
    }
    work.Free(kL1VertexBytes, mL1.mpVertices);
    work.Free(kL1IndexBytes, mL1.mpIndices);
    mL1 = {};
}

// Strips of 8- or 16-bit indices, winding alternating; a triangle with an
// index past the mesh's vertices is skipped, never read.
template <class Transform>
bool GRProjShadowsMgrImp::ProjectMesh(const GROctreeMeshData& mesh, uint32_t stride, const BUVector3& direction,
                                      Transform&& transform)
{
    const uint32_t count = mesh.muiVertexCount;
    // The stride must cover at least a position; ProjectInOctreeInstances passes 0 for a stride it
    // could not shorten, and that mesh ends here.
    if (count == 0 || count > kMaxMeshVertices || stride < kPositionBytes || !mesh.mpVertices || !mesh.mpIndices)
        return false;
    MMWorkBuffer& work = WorkBuffer();
    const uint32_t bytes = count * sizeof(GRProjShadowCacheL2Vtx);
    auto* vertices = static_cast<GRProjShadowCacheL2Vtx*>(work.Get(bytes));
    if (!vertices)
        return false;
    // The vertices are transformed once up front and shared by the triangles; AddL2Tri marks in
    // them which were already stored.
    transform(vertices, mesh.mpVertices, count, stride);
    const bool eightBit = (mesh.muiAttribFlags & GRMeshConstants::kFormatIndex8) != 0;
    const uint32_t material = MaterialFlags(mesh);
    const bool twoSided = (material & kMaterialTwoSided) != 0;
    const bool transparent = (mesh.muiFlags & GROctreePrim::kFlagTransparent) != 0;
    const uint32_t before = mL2.muiTriangleCount;
    bool full = false;
    // Written as k + 2 < count so that fewer than three indices give no triangle instead of
    // wrapping below zero. Five indices give k = 0, 1 and 2.
    for (uint32_t k = 0; k + 2 < mesh.muiIndexCount && !full; ++k) {
        uint32_t i0 = ReadIndex(mesh.mpIndices, k, eightBit), i1 = ReadIndex(mesh.mpIndices, k + 1, eightBit);
        const uint32_t i2 = ReadIndex(mesh.mpIndices, k + 2, eightBit);
        // The strip 0 1 2 3 yields (0, 1, 2) and then (2, 1, 3), both wound alike. The parity
        // follows k, so skipped triangles still count towards it.
        if (k & 1)
            std::swap(i0, i1);
        // Repeated indices are the empty triangles that join strips.
        if (i0 == i1 || i1 == i2 || i0 == i2 || i0 >= count || i1 >= count || i2 >= count)
            continue;
        GRProjShadowCacheL2Vtx *a = &vertices[i0], *b = &vertices[i1], *c = &vertices[i2];
        bool facing = false;
        if (!GRProjCachedShadowsMgrBC::IsTriangleValid(a, b, c, twoSided, direction, &facing))
            continue;
        // One-sided triangles are added as they are. A two-sided opaque one is added once, as a b
        // c when facing and as a c b when not, so it has the same side up either way. A two-sided
        // transparent one is added in both windings.
        if (!twoSided || facing || transparent)
            full = !AddL2Tri(a, b, c);
        if (twoSided && !(facing && !transparent) && !full)
            full = !AddL2Tri(a, c, b);
    }
    work.Free(bytes, vertices);
    // A mesh cut short by the limits still counts as added, since its first triangles are in the
    // cache.
    return mL2.muiTriangleCount != before;
}

uint32_t GRProjShadowsMgrImp::ProjectInOctree(GROctreePrim** prims, unsigned int count,
                                              const GR3dObjShadowCasterInfos* infos)
{
    const BUVector3 direction = ShadowDirection(*infos);
    uint32_t kept = 0;
    for (unsigned i = 0; i < count; ++i) {
        GROctreePrim* prim = prims[i];
        // The list is compacted in place: kept never passes i, so no unread entry is overwritten.
        // If the middle one of three gives nothing, the list ends as first, third, null.
        prims[i] = nullptr;
        if ((MaterialFlags(prim->mData) & kMaterialNoShadows) || OutsideAny(prim->mBox, infos->maTextureProjPlanes))
            continue;
        // Vertex positions are relative to the centre of the mesh's box.
        const BUVector3 offset = prim->mBox.mCenter;
        const bool added = ProjectMesh(prim->mData, prim->mData.muiStride, direction,
                                       [&](GRProjShadowCacheL2Vtx* out, const uint8_t* at, uint32_t n, uint32_t s) {
                                           TransformVertices(offset, out, at, n, s, infos);
                                       });
        if (added)
            prims[kept++] = prim;
    }
    return kept;
}

uint32_t GRProjShadowsMgrImp::ProjectInOctreeInstances(GROctreeObjInstance** instances, unsigned int count,
                                                       const GR3dObjShadowCasterInfos* infos)
{
    const BUVector3 direction = ShadowDirection(*infos);
    uint32_t kept = 0;
    for (unsigned i = 0; i < count; ++i) {
        GROctreeObjInstance* instance = instances[i];
        instances[i] = nullptr;
        const GROctreeObj* object = instance->mpObject;
        // The box test covers the whole instance, before any of its meshes is read.
        if (!object || object->muiLODCount == 0 || OutsideAny(instance->mBox, infos->maTextureProjPlanes))
            continue;
        // Receivers are taken from the first level of detail whatever the distance, so the cached
        // triangles do not depend on a camera.
        const GROctreeObjLOD& lod = object->maLODs[kLod0];
        const bool lightMapped = instance->mapLightMapBlocks[kLod0] != nullptr;
        bool added = false;
        for (uint32_t m = 0; m < lod.muiMeshCount; ++m) {
            const GROctreeMeshData& mesh = lod.mpMeshes[m].mData;
            if (MaterialFlags(mesh) & kMaterialNoShadows)
                continue;
            uint32_t stride = mesh.muiStride;
            if (lightMapped && (mesh.muiFlags & GROctreeObjMesh::kFlagLightMapped)) {
                // With a stride of 32 the positions are read 24 bytes apart, or 28 with the short
                // form. A stride of 16 less 8 would not hold a position, so it becomes 0 and
                // ProjectMesh refuses the mesh.
                const uint32_t cut =
                    (mesh.muiAttribFlags & kAttribShortLightMapUV) ? kShortLightMapUVBytes : kLightMapUVBytes;
                stride = stride >= kPositionBytes + cut ? stride - cut : 0;
            }
            // The |= matters: a short-circuiting || would stop projecting meshes after the first
            // one that added triangles.
            added |= ProjectMesh(mesh, stride, direction,
                                 [&](GRProjShadowCacheL2Vtx* out, const uint8_t* at, uint32_t n, uint32_t s) {
                                     TransformInstanceVertices(out, at, n, s, instance->mWorld, infos);
                                 });
        }
        if (added)
            instances[kept++] = instance;
    }
    return kept;
}

void GRProjShadowsMgrImp::TransformVertices(const BUVector3& offset, GRProjShadowCacheL2Vtx* out,
                                            const uint8_t* positions, unsigned int count, unsigned int stride,
                                            const GR3dObjShadowCasterInfos* infos)
{
    for (unsigned i = 0; i < count; ++i)
        SetTextureVertex(out[i], offset + ReadPosition(positions + size_t(i) * stride), infos->mTextureProj);
}

void GRProjShadowsMgrImp::TransformInstanceVertices(GRProjShadowCacheL2Vtx* out, const uint8_t* positions,
                                                    unsigned int count, unsigned int stride, const BUMatrix& world,
                                                    const GR3dObjShadowCasterInfos* infos)
{
    for (unsigned i = 0; i < count; ++i) {
        // The w is dropped, so the world matrix has to be affine.
        const Clip4 p = Transform(ReadPosition(positions + size_t(i) * stride), world);
        SetTextureVertex(out[i], BUVector3(p.x, p.y, p.z), infos->mTextureProj);
    }
}

bool GRProjShadowsMgrImp::AddL2Tri(GRProjShadowCacheL2Vtx* a, GRProjShadowCacheL2Vtx* b, GRProjShadowCacheL2Vtx* c)
{
    // Asks for room for three new vertices before anything is written, so no triangle is stored in
    // part. With a limit of N, N - 3 stored vertices still pass and N - 2 are refused, even if the
    // corners are already stored.
    if (mL2.muiVertexCount + 2 >= kL2MaxVertices || mL2.muiTriangleCount >= kL2MaxTriangles)
        return false;
    uint16_t* triangle = mL2.mpIndices + 3 * mL2.muiTriangleCount++;
    // The winding is turned around on storing. For the strip 0 1 2 3, one-sided, the first
    // triangle stores vertices 0, 2, 1 as entries 0, 1, 2; the second then reuses two of them,
    // adds vertex 3 as entry 3 and becomes 1, 3, 2.
    GRProjShadowCacheL2Vtx* order[3] = {a, c, b};
    for (unsigned k = 0; k < 3; ++k) {
        GRProjShadowCacheL2Vtx* v = order[k];
        if (v->musL2Index == GRProjShadowCacheL2Vtx::kNotStored) {
            // The index is set before the copy, so the stored vertex carries it as well.
            v->musL2Index = static_cast<uint16_t>(mL2.muiVertexCount);
            mL2.mpVertices[mL2.muiVertexCount++] = *v;
        }
        triangle[k] = v->musL2Index;
    }
    return true;
}

void GRProjShadowsMgrImp::UpdateClipping(GRProjShadowCacheL2Vtx* vertices, const GR3dObjShadowCasterInfos* infos,
                                         unsigned int count)
{
    using namespace GRProjShadowClip;
    for (unsigned i = 0; i < count; ++i) {
        // Replaces the texture-space codes of the gathering with codes against the shadow's view
        // box, where depth runs from 0 to w and x and y from -w to w. The first-level index is
        // reset too; a leftover from an earlier build would point at a vertex that the new one has
        // not stored.
        GRProjShadowCacheL2Vtx& v = vertices[i];
        const Clip4 c = Transform(BUVector3(v.x, v.y, v.z), infos->mViewProj);
        v.muiClipCode = (c.x < -c.w ? kXLeft : 0) | (c.x > c.w ? kXRight : 0) | (c.y < -c.w ? kYBottom : 0) |
                        (c.y > c.w ? kYTop : 0) | (c.z > c.w ? kZFar : 0) | (c.z < 0.0f ? kZNear : 0);
        v.musL1Index = GRProjShadowCacheL2Vtx::kNotStored;
    }
}

void GRProjShadowsMgrImp::ProjectInCache(const uint16_t* indices, GRProjShadowCacheL2Vtx* vertices,
                                         unsigned int vertexCount, unsigned int triangles,
                                         const GR3dObjShadowCasterInfos* infos)
{
    UpdateClipping(vertices, infos, vertexCount);
    for (unsigned t = 0; t < triangles; ++t) {
        GRProjShadowCacheL2Vtx* v[3] = {&vertices[indices[3 * t]], &vertices[indices[3 * t + 1]],
                                        &vertices[indices[3 * t + 2]]};
        // A triangle is dropped when its three corners share an outside bit. Three corners left of
        // the box go, but one left, one right and one inside stay, since such a triangle can cross
        // the box. Triangles are kept whole, not cut at the planes.
        if (v[0]->muiClipCode & v[1]->muiClipCode & v[2]->muiClipCode & GRProjShadowClip::kAll)
            continue;
        if (mL1.muiVertexCount + 2 > kL1MaxVertices || mL1.muiTriangleCount > kL1MaxTriangles)
            break;
        uint16_t* triangle = mL1.mpIndices + 3 * mL1.muiTriangleCount++;
        for (unsigned k = 0; k < 3; ++k) {
            if (v[k]->musL1Index == GRProjShadowCacheL2Vtx::kNotStored) {
                v[k]->musL1Index = static_cast<uint16_t>(mL1.muiVertexCount);
                // The first level stores positions alone; a corner shared by several triangles is
                // stored once per build.
                mL1.mpVertices[mL1.muiVertexCount++] = {v[k]->x, v[k]->y, v[k]->z};
            }
            triangle[k] = v[k]->musL1Index;
        }
    }
}

GRRenderedShadowInfos* GRProjShadowsMgrImp::AllocTexture(uint32_t sizeClass)
{
    // Each step in size class halves the side and quarters the memory.
    const uint32_t side = kLargestSide >> sizeClass;
    const uint32_t pixelBytes = side * side * kBytesPerPixel;
    auto* block = static_cast<uint8_t*>(GRDeviceMgr::nngxAllocate(
        NNGX_AREA_DEVICE_MEMORY, NNGX_PURPOSE_TEXTURE, 0, GLsizei(pixelBytes + sizeof(GRRenderedShadowInfos))));
    if (!block)
        return nullptr;
    // The record is built behind the pixels in the same block, so a single allocation covers both,
    // and mpPixels doubles as the address to free.
    auto* texture = new (block + pixelBytes) GRRenderedShadowInfos;
    texture->mpPixels = block;
    texture->muiFullSide = static_cast<uint16_t>(side);
    texture->mHeader.muiWidth = texture->mHeader.muiHeight = static_cast<uint16_t>(side);
    texture->mHeader.mucLevelCount = 1;
    texture->mHeader.mucPixelFormat = CM_TEXFMT_RGBA8888;
    texture->muiTextureAddress = GRGpuAddr(block);
    nngxUpdateBuffer(block, GLsizei(pixelBytes));
    return texture;
}

void GRProjShadowsMgrImp::FreeTexture(GRRenderedShadowInfos* texture)
{
    // Read before the destructor runs, as the record lies inside the block. The caller has to
    // unlink the texture from its pool first.
    uint8_t* block = texture->mpPixels;
    texture->~GRRenderedShadowInfos();
    GRDeviceMgr::nngxDeAllocate(NNGX_AREA_DEVICE_MEMORY, NNGX_PURPOSE_TEXTURE, 0, block);
}

void GRProjShadowsMgrImp::FreeRenderedShadowsTextures(const uint32_t* perClass)
{
    for (uint32_t c = 0; c < kSizeClasses; ++c) {
        // Trims the pools of the current parity to the wanted counts, taking from the head: five
        // textures with three wanted frees two. The other parity's textures are left alone.
        Pool& pool = maPools[muiParity][c];
        while (pool.muiCount > perClass[c]) {
            GRRenderedShadowInfos* texture = pool.mpHead;
            pool.mpHead = texture->mpNext;
            FreeTexture(texture);
            --pool.muiCount;
        }
        // Rewinds the cursor, so the remaining textures are handed out again from here on. It
        // therefore belongs before the RenderObjsToTexture calls that reuse them.
        pool.mpNextToReuse = pool.mpHead;
    }
}

GRRenderedShadowInfos* GRProjShadowsMgrImp::RenderObjsToTexture(GR3dObjShadowCasterInfos* infos, GO3dObj** objs,
                                                                unsigned int count, bool render, unsigned int shift)
{
    // Classes past the last one share the smallest texture size.
    const uint32_t sizeClass = std::min(infos->muiSizeClass, kSizeClasses - 1);
    Pool& pool = maPools[muiParity][sizeClass];
    GRRenderedShadowInfos* texture = pool.mpNextToReuse;
    if (texture) {
        pool.mpNextToReuse = texture->mpNext;
    } else {
        texture = AllocTexture(sizeClass);
        if (!texture)
            return nullptr;
        // The new texture goes in at the head while the cursor is null, so it is not handed out
        // again before the next rewind. With two textures and three requests, the third allocates
        // and the pool holds three afterwards.
        texture->mpNext = pool.mpHead;
        pool.mpHead = texture;
        ++pool.muiCount;
    }
    // A full side of 64 with shift 2 gives 16; with shift 4 it would be 4 and is raised to 8. The
    // result is then held to the full side, so it cannot exceed the pixels allocated.
    const uint32_t side = std::max<uint32_t>(texture->muiFullSide >> shift, kMinRenderedSide);
    texture->muiSide = static_cast<uint16_t>(std::min<uint32_t>(side, texture->muiFullSide));
    texture->mHeader.muiWidth = texture->mHeader.muiHeight = texture->muiSide;
    // One object is kept in the record; several stay in the caller's array,
    // which lives as long as the frame that draws them.
    if (count <= 1) {
        std::copy(objs, objs + count, texture->mapObjStorage);
        objs = texture->mapObjStorage;
    }
    texture->mppObjs = objs;
    texture->muiObjCount = count;
    // The record points at the caster's infos and matrices without copying them, so they must stay
    // valid and unchanged until the drawing has used them.
    texture->mpCasterInfos = infos;
    texture->mpMatrices = infos->maProjView;
    if (render)
        GRRenderProjShadow().RenderCaster(texture);
    // This header lies within the texture's block, so the pointer dies with FreeTexture.
    infos->mpRenderedHeader = &texture->mHeader;
    infos->muiRenderedAddress = texture->muiTextureAddress;
    return texture;
}
