/*
 * Loads, registers and frees the parts of one environment. The loaders fill the members from
 * sub-chunks, RegisterParts then enters the parts in their managers or takes them out by
 * activation bit, and Clear undoes both. The navigation map stands apart: it joins its manager on
 * loading and has no activation bit. Managers are reached through global pointers that are tested
 * before use, so parts can load and be freed while a manager does not exist.
 */
#include "Engine/Package/PKEnvironment.h"

#include <new>

#include "BaseUtils/Stream/BUStream.h"
#include "Engine/Audio2/ADAudioOcclusionMgr.h"
#include "Engine/Audio2/ADOcclusionMap.h"
#include "Engine/Graphics/Clipping/GRClippingMgrBC.h"
#include "Engine/Graphics/Clipping/GROcclusionPrim.h"
#include "Engine/Graphics/FX/3ds/GRFoliageMgrImp.h"
#include "Engine/Graphics/FX/GRFoliageInfo.h"
#include "Engine/Graphics/GRDelayedRelease.h"
#include "Engine/Graphics/GRGraphicsMgr.h"
#include "Engine/Graphics/GROctree.h"
#include "Engine/Graphics/Lights/3ds/GRLightGridsMgrImp.h"
#include "Engine/Graphics/Lights/GRLightGrid.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/NavMesh/NMNavMeshMap.h"
#include "Engine/NavMesh/NMNavMeshMgr.h"
#include "Engine/Physic/PSCollisionMap.h"
#include "Engine/Physic/PSPhysicMgr.h"
#include "Engine/Resources/RZCRCSearch.h"
#include "Engine/Resources/RZChunkData.h"

namespace {

// Leaves the failure test to the caller, which checks the stream once after the last record. The
// casts keep the 16-bit fields unsigned: 0xFFFF becomes 65535, not -1.
void ReadOcclusionPrim(BUStream& stream, GROcclusionPrim& prim)
{
    for (BUVector3& vertex : prim.maVertices)
        vertex = RZReadVector(stream);
    prim.mPlane.mNormal = RZReadVector(stream);
    prim.mPlane.mD = RZReadFloat(stream);
    prim.muiVertexCount = static_cast<uint16_t>(stream.ReadInt16());
    prim.muiFlags = static_cast<uint16_t>(stream.ReadInt16());
}

} // namespace

void PKEnvironment::SetFoliage(GRFoliageInfo* foliage)
{
    // Setting the same foliage again must do nothing, or the object being kept would be released.
    if (mpFoliage == foliage)
        return;
    if (gpFoliageMgrPtr != nullptr)
        gpFoliageMgrPtr->Unregister(mpFoliage);
    GRReleaseDelayed(mpFoliage);
    // The new foliage is not registered here; that takes RegisterParts with kActivateFoliage.
    mpFoliage = foliage;
}

bool PKEnvironment::LoadRenderOctree(LDChunk& chunk, BUStream& stream, uint32_t package, uint32_t index)
{
    // A second octree is refused and the first stays, unlike the collision, audio and navigation
    // maps, which a later load replaces.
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

// Whatever is still registered leaves its manager first; the GPU may still
// read the octree's buffers for two frames.
void PKEnvironment::Clear()
{
    // Has to come before any part is freed: unregistering still goes through the pointers, the
    // primitive array and the counts.
    RegisterParts(kActivateAll, false, 0);
    if (mpRenderOctree != nullptr && gpGraphicsMgrPtr != nullptr) {
        mpRenderOctree->ReleaseResources();
        mpRenderOctree->RequestDelayedDeletion();
    } else {
        delete mpRenderOctree;
    }
    mpRenderOctree = nullptr;
    GRReleaseDelayed(mpFoliage);
    mpFoliage = nullptr;
    mOccluders.Clear();
    delete[] mpOcclusionPrims;
    mpOcclusionPrims = nullptr;
    // Reset along with the array, because the occluder loops and GetOcclusionPrim test only the
    // count before they index it.
    muiOcclusionPrimCount = 0;
    delete[] mpLightGrids;
    mpLightGrids = nullptr;
    delete[] mpLightGridCRCs;
    mpLightGridCRCs = nullptr;
    muiLightGridCount = 0;
    delete mpCollisionMap;
    mpCollisionMap = nullptr;
    delete mpAudioOcclusionMap;
    mpAudioOcclusionMap = nullptr;
    // RegisterParts does not cover the navigation map, so it leaves its manager here, before the
    // delete.
    if (mpNavMeshMap != nullptr && gpNavMeshMgrPtr != nullptr)
        gpNavMeshMgrPtr->Unregister(mpNavMeshMap);
    delete mpNavMeshMap;
    mpNavMeshMap = nullptr;
}

// Bits 0x5, for example, touch the octree and the occluders only; 0x10 is within kActivateAll but
// selects nothing. muiActivationBits is neither read nor changed, so keeping it in step is up to
// the caller. camMask matters only when occluders are registered.
void PKEnvironment::RegisterParts(uint32_t bits, bool on, uint32_t camMask)
{
    if ((bits & kActivateOctree) != 0)
        RegisterOctree(on);
    if ((bits & kActivateCollisionMap) != 0 && mpCollisionMap != nullptr && gpPhysicMgrPtr != nullptr) {
        if (on)
            gpPhysicMgrPtr->Register(mpCollisionMap);
        else
            gpPhysicMgrPtr->Unregister(mpCollisionMap);
    }
    for (uint32_t i = 0; (bits & kActivateOccluders) != 0 && i < muiOcclusionPrimCount; ++i) {
        if (on)
            RegisterOccluder(i, camMask);
        else
            UnregisterOccluder(i);
    }
    if ((bits & kActivateAudioOcclusion) != 0 && mpAudioOcclusionMap != nullptr && gpAudioOcclusionMgrPtr != nullptr) {
        if (on)
            gpAudioOcclusionMgrPtr->AddMap(mpAudioOcclusionMap);
        else
            gpAudioOcclusionMgrPtr->RemoveMap(mpAudioOcclusionMap);
    }
    if ((bits & kActivateFoliage) != 0)
        RegisterFoliage(on);
    if ((bits & kActivateLightGrids) != 0)
        RegisterLightGrids(on);
}

void PKEnvironment::RegisterFoliage(bool on)
{
    if (mpFoliage == nullptr || gpFoliageMgrPtr == nullptr)
        return;
    if (on)
        gpFoliageMgrPtr->Register(mpFoliage);
    else
        gpFoliageMgrPtr->Unregister(mpFoliage);
}

// The graphics manager hands out a handle per registration: an octree
// already holding its handle is not registered twice.
void PKEnvironment::RegisterOctree(bool on)
{
    if (mpRenderOctree == nullptr || gpGraphicsMgrPtr == nullptr)
        return;
    // The handle must lead back to this very octree to count as registered, so repeating an on or
    // an off has no effect.
    const bool registered = gpGraphicsMgrPtr->GetOctree(mpRenderOctree->GetHandle()) == mpRenderOctree;
    if (on && !registered)
        gpGraphicsMgrPtr->Register(mpRenderOctree);
    else if (!on && registered)
        gpGraphicsMgrPtr->Unregister(mpRenderOctree);
}

void PKEnvironment::RegisterLightGrids(bool on)
{
    if (mpLightGrids == nullptr || gpLightGridsMgr == nullptr)
        return;
    for (uint32_t i = 0; i < muiLightGridCount; ++i) {
        // The manager is given addresses inside mpLightGrids, which is why Clear unregisters the
        // grids before it frees the array.
        if (on)
            gpLightGridsMgr->AddLightGrid(&mpLightGrids[i]);
        else
            gpLightGridsMgr->RemoveLightGrid(&mpLightGrids[i]);
    }
}

void PKEnvironment::RegisterOccluder(uint32_t prim, uint32_t camMask)
{
    if (prim < muiOcclusionPrimCount && gpClippingMgrPtr != nullptr)
        gpClippingMgrPtr->RegisterOccluder(&mpOcclusionPrims[prim], camMask);
}

void PKEnvironment::UnregisterOccluder(uint32_t prim)
{
    // A non-null mpOccluder marks a registered primitive. The index is tested first, so the array
    // is not read past its end.
    if (prim < muiOcclusionPrimCount && mpOcclusionPrims[prim].mpOccluder != nullptr && gpClippingMgrPtr != nullptr)
        gpClippingMgrPtr->UnregisterOccluder(&mpOcclusionPrims[prim]);
}

// Occluders not registered now are skipped; they get their mask from the camMask of a later
// RegisterOccluder. muiRenderCamMask is not updated here.
void PKEnvironment::ApplyRenderCamMask(uint32_t mask)
{
    if (mpRenderOctree != nullptr)
        mpRenderOctree->SetRenderCamMask(mask);
    if (mpFoliage != nullptr)
        mpFoliage->SetRenderCamMask(mask);
    for (uint32_t i = 0; i < muiOcclusionPrimCount; ++i) {
        if (GRClipOccluder* occluder = mpOcclusionPrims[i].mpOccluder; occluder != nullptr)
            occluder->muiCamMask = mask;
    }
}

bool PKEnvironment::LoadCollisionMap(LDChunk& chunk, BUStream& stream, uint32_t handle, uint32_t identifier)
{
    // Loaded into a local first: on failure the new map is deleted and the member stays as it was.
    // Success does not register the map; RegisterParts does that.
    auto* map = new (std::nothrow) PSCollisionMap(handle, identifier);
    if (map == nullptr || !map->Load(chunk, stream)) {
        delete map;
        return false;
    }
    delete mpCollisionMap;
    mpCollisionMap = map;
    return true;
}

bool PKEnvironment::LoadAudioOcclusionMap(LDChunk& chunk, BUStream& stream)
{
    // Same pattern as the collision map: the member changes only after a complete load.
    auto* map = new (std::nothrow) ADOcclusionMap;
    if (map == nullptr || !map->Load(chunk, stream)) {
        delete map;
        return false;
    }
    delete mpAudioOcclusionMap;
    mpAudioOcclusionMap = map;
    return true;
}

bool PKEnvironment::LoadNavMeshMap(LDChunk& chunk, BUStream& stream, uint32_t handle)
{
    auto* map = new (std::nothrow) NMNavMeshMap(handle);
    if (map == nullptr || !map->Load(chunk, stream)) {
        delete map;
        return false;
    }
    // The manager's list runs through the maps' own mpNext, so the old map must be unlinked before
    // it is deleted.
    if (mpNavMeshMap != nullptr && gpNavMeshMgrPtr != nullptr)
        gpNavMeshMgrPtr->Unregister(mpNavMeshMap);
    delete mpNavMeshMap;
    mpNavMeshMap = map;
    if (gpNavMeshMgrPtr != nullptr)
        gpNavMeshMgrPtr->Register(map);
    return true;
}

// Every name must point at one of the primitives: a table that names a
// primitive past the count is refused with them.
bool PKEnvironment::LoadOcclusionPrims(LDChunk& chunk, BUStream& stream)
{
    // The old primitives and names go before anything is read, so each failure below leaves the
    // environment with neither.
    mOccluders.Clear();
    delete[] mpOcclusionPrims;
    mpOcclusionPrims = nullptr;
    muiOcclusionPrimCount = 0;
    LDChunk sub;
    if (!chunk.ReadSub(sub, stream))
        return false;
    // The count comes from the sub-chunk's size, in whole records: bytes for three and a half
    // records give 3.
    const uint32_t count = sub.GetSize() / GROcclusionPrim::kFileSize;
    if (count > kRZMaxCount16)
        return false;
    // A count of zero still yields a non-null array, so an empty sub-chunk goes on to its name
    // table.
    auto* prims = new (std::nothrow) GROcclusionPrim[count];
    bool ok = prims != nullptr;
    for (uint32_t i = 0; ok && i < count; ++i)
        ReadOcclusionPrim(stream, prims[i]);
    // The name table is read only if every record arrived; it is given the count to hold its
    // values against.
    ok = ok && !stream.Fail() && chunk.ReadSub(sub, stream) && RZReadNameTable(sub, stream, count, true, mOccluders);
    if (!ok || stream.Fail()) {
        mOccluders.Clear();
        delete[] prims;
        return false;
    }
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
    // The names must fit before memory is taken for them: a count of 3 needs 12 more bytes, and a
    // corrupt large count stops here.
    if (stream.Fail() || !RZFits(chunk, stream, count, 4))
        return false;
    // No grids is a success for the names alone, but LoadLightGrids returns false for it.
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
    // The position is only where the name sits in the table; the entry's value is the primitive
    // index.
    const int64_t at = RZFindCRCPosition(mOccluders.GetEntries(), mOccluders.GetCount(), crc);
    return at < 0 ? kNotFound : static_cast<int>(mOccluders.GetEntries()[at].value);
}

int PKEnvironment::FindLightGridIndexFromCRC(uint32_t crc) const
{
    if (crc == kNoCRC)
        return kNotFound;
    // Names are in grid order, so the position is the grid index; with duplicate names the lowest
    // index wins.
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
    // Reading the names also frees the grids of an earlier load and sets the count used below.
    if (!chunk.ReadSub(sub, stream) || !LoadLightGridNames(sub, stream) || muiLightGridCount == 0)
        return false;
    mpLightGrids = new (std::nothrow) GRLightGrid[muiLightGridCount];
    if (mpLightGrids == nullptr)
        return false;
    for (uint32_t i = 0; i < muiLightGridCount; ++i) {
        GRLightGrid& grid = mpLightGrids[i];
        grid.muiIndex = i;
        // Grids and names are matched by position. The identity fields are set before the data is
        // read, and the result of Load is not tested, so a refused grid keeps its index and name
        // and the later ones do not shift.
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
    // The array needs its own test: after LoadLightGridNames alone the count is set but there are
    // no grids.
    return mpLightGrids != nullptr && grid < muiLightGridCount ? &mpLightGrids[grid] : nullptr;
}
