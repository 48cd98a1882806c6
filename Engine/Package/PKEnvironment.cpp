#include "Engine/Package/PKEnvironment.h"

#include <algorithm>
#include <new>

#include "BaseUtils/Stream/BUStream.h"
#include "Engine/Graphics/Clipping/GROcclusionPrim.h"
#include "Engine/Graphics/GRGraphicsMgr.h"
#include "Engine/Graphics/GROctree.h"
#include "Engine/Graphics/Lights/GRLightGrid.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Physic/PSCollisionMap.h"
#include "Engine/Physic/PSPhysicMgr.h"
#include "Engine/Resources/RZCRCSearch.h"
#include "Engine/Resources/RZChunkData.h"

namespace {

void ReadVector(BUStream& stream, BUVector3& out)
{
    out.x = RZReadFloat(stream);
    out.y = RZReadFloat(stream);
    out.z = RZReadFloat(stream);
}

void ReadOcclusionPrim(BUStream& stream, GROcclusionPrim& prim)
{
    for (BUVector3& vertex : prim.maVertices)
        ReadVector(stream, vertex);
    ReadVector(stream, prim.mPlane.mNormal);
    prim.mPlane.mD = RZReadFloat(stream);
    prim.muiVertexCount = static_cast<uint16_t>(stream.ReadInt16());
    prim.muiFlags = static_cast<uint16_t>(stream.ReadInt16());
}

} // namespace

bool PKEnvironment::LoadRenderOctree(LDChunk& chunk, BUStream& stream, uint32_t package, uint32_t index)
{
    if (mpRenderOctree != nullptr)
        return false;
    GROctree* octree = new GROctree(package, index);
    if (octree == nullptr)
        return false;
    if (!octree->Load(chunk, stream)) {
        delete octree;
        return false;
    }
    mpRenderOctree = octree;
    return true;
}

// A registered octree leaves the graphics manager first; the GPU may still
// read its buffers for two frames.
void PKEnvironment::Clear()
{
    if (mpRenderOctree != nullptr && gpGraphicsMgrPtr != nullptr) {
        gpGraphicsMgrPtr->Unregister(mpRenderOctree);
        mpRenderOctree->ReleaseResources();
        mpRenderOctree->RequestDelayedDeletion();
    } else {
        delete mpRenderOctree;
    }
    mpRenderOctree = nullptr;
    mOccluders.Clear();
    delete[] mpOcclusionPrims;
    mpOcclusionPrims = nullptr;
    muiOcclusionPrimCount = 0;
    delete[] mpLightGrids;
    mpLightGrids = nullptr;
    delete[] mpLightGridCRCs;
    mpLightGridCRCs = nullptr;
    muiLightGridCount = 0;
    if (mpCollisionMap != nullptr && gpPhysicMgrPtr != nullptr)
        gpPhysicMgrPtr->Unregister(mpCollisionMap);
    delete mpCollisionMap;
    mpCollisionMap = nullptr;
}

bool PKEnvironment::LoadCollisionMap(LDChunk& chunk, BUStream& stream, uint32_t handle, uint32_t identifier)
{
    auto* map = new (std::nothrow) PSCollisionMap(handle, identifier);
    if (map == nullptr || !map->Load(chunk, stream)) {
        delete map;
        return false;
    }
    delete mpCollisionMap;
    mpCollisionMap = map;
    return true;
}

// Every name must point at one of the primitives: a table that names a
// primitive past the count is refused with them.
bool PKEnvironment::LoadOcclusionPrims(LDChunk& chunk, BUStream& stream)
{
    mOccluders.Clear();
    delete[] mpOcclusionPrims;
    mpOcclusionPrims = nullptr;
    muiOcclusionPrimCount = 0;
    LDChunk sub;
    if (!chunk.ReadSub(sub, stream))
        return false;
    const uint32_t count = sub.GetSize() / GROcclusionPrim::kFileSize;
    if (count > kRZMaxCount16)
        return false;
    auto* prims = new (std::nothrow) GROcclusionPrim[count];
    auto* entries = new (std::nothrow) RZNameEntry[count];
    bool ok = prims != nullptr && entries != nullptr;
    for (uint32_t i = 0; ok && i < count; ++i)
        ReadOcclusionPrim(stream, prims[i]);
    ok = ok && !stream.Fail() && chunk.ReadSub(sub, stream) && RZFits(sub, stream, count, kRZNameEntryFileSize);
    for (uint32_t i = 0; ok && i < count; ++i) {
        entries[i].hash = stream.ReadInt32();
        entries[i].value = stream.ReadInt32();
        ok = entries[i].value < count;
    }
    if (!ok || stream.Fail()) {
        delete[] prims;
        delete[] entries;
        return false;
    }
    std::sort(entries, entries + count, [](const RZNameEntry& a, const RZNameEntry& b) { return a.hash < b.hash; });
    mOccluders.Set(entries, static_cast<uint16_t>(count), true);
    mpOcclusionPrims = prims;
    muiOcclusionPrimCount = count;
    return true;
}

bool PKEnvironment::LoadLightGridNames(LDChunk& chunk, BUStream& stream)
{
    delete[] mpLightGrids;
    mpLightGrids = nullptr;
    delete[] mpLightGridCRCs;
    mpLightGridCRCs = nullptr;
    muiLightGridCount = 0;
    if (!RZFits(chunk, stream, 1, 4))
        return false;
    const uint32_t count = stream.ReadInt32();
    if (stream.Fail() || !RZFits(chunk, stream, count, 4))
        return false;
    if (count == 0)
        return true;
    mpLightGridCRCs = new (std::nothrow) uint32_t[count];
    if (mpLightGridCRCs == nullptr)
        return false;
    for (uint32_t i = 0; i < count; ++i)
        mpLightGridCRCs[i] = stream.ReadInt32();
    muiLightGridCount = count;
    return !stream.Fail();
}

int PKEnvironment::FindOccluderIndexFromCRC(uint32_t crc) const
{
    if (crc == kNoCRC)
        return kNotFound;
    const int64_t at = RZFindCRCPosition(mOccluders.GetEntries(), mOccluders.GetCount(), crc);
    return at < 0 ? kNotFound : static_cast<int>(mOccluders.GetEntries()[at].value);
}

int PKEnvironment::FindLightGridIndexFromCRC(uint32_t crc) const
{
    if (crc == kNoCRC)
        return kNotFound;
    for (uint32_t i = 0; i < muiLightGridCount; ++i) {
        if (mpLightGridCRCs[i] == crc)
            return static_cast<int>(i);
    }
    return kNotFound;
}

const GROcclusionPrim* PKEnvironment::GetOcclusionPrim(uint32_t index) const
{
    return index < muiOcclusionPrimCount ? &mpOcclusionPrims[index] : nullptr;
}

bool PKEnvironment::LoadLightGrids(LDChunk& chunk, BUStream& stream, uint32_t handle)
{
    LDChunk sub;
    if (!chunk.ReadSub(sub, stream) || !LoadLightGridNames(sub, stream) || muiLightGridCount == 0)
        return false;
    mpLightGrids = new (std::nothrow) GRLightGrid[muiLightGridCount];
    if (mpLightGrids == nullptr)
        return false;
    for (uint32_t i = 0; i < muiLightGridCount; ++i) {
        GRLightGrid& grid = mpLightGrids[i];
        grid.muiIndex = i;
        grid.muiNameCRC = mpLightGridCRCs[i];
        grid.muiEnvironmentHandle = handle;
        grid.mpEnvironment = this;
        if (chunk.ReadSub(sub, stream))
            grid.Load(sub, stream);
    }
    return true;
}

GRLightGrid* PKEnvironment::GetLightGrid(uint32_t grid) const
{
    return mpLightGrids != nullptr && grid < muiLightGridCount ? &mpLightGrids[grid] : nullptr;
}
