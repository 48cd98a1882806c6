/*
 * Builds an octree's materials, objects, light-map tables and cube maps from package chunks, and
 * plays its material animations. LoadInfo must run first: it sets the material and object counts
 * and allocates the material arrays that LoadMaterials fills and LoadObjs points into. Objects
 * keep their offset in the chunk, by which FindObjAt finds them again. Animation players are made
 * on demand, one per material record, and hang in a linked list that UpdateEnvMatAnim walks.
 * ReleaseResources undoes the texture, player and material work before the destructor frees the
 * arrays.
 */
#include "Engine/Graphics/GROctreeBC.h"

#include <new>
#include <utility>

#include "BaseUtils/Multithread/BUScopedLock.h"
#include "BaseUtils/Stream/BUStream.h"
#include "Engine/Graphics/Clipping/GRClippingMgrBC.h"
#include "Engine/Graphics/GRMaterial.h"
#include "Engine/Graphics/GRMaterialAnimation.h"
#include "Engine/Graphics/GROctreeChunkData.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Engine/Resources/RZResource.h"
#include "Engine/Resources/RZResourceMgr.h"

namespace {

constexpr unsigned kWord = 4;
constexpr unsigned kBoxFloats = 6;
// Chunk types of this part.
constexpr unsigned kChunkSkipped100 = 100, kChunkInfoWithCubeMap = 101, kChunkMaterials = 202,
                   kChunkSkipped203 = 203, kChunkObjs = 206, kChunkSkipped207 = 207, kChunkLightMapTables = 210,
                   kChunkSkipped212 = 212;
// Info records carry their flags from this chunk version on.
constexpr unsigned kInfoFlagsVersion = 3;
constexpr unsigned short kMaterialsVersion = 3;
// The name table's counts are 16-bit.
constexpr uint32_t kMaxMaterialNames = 0xFFFF;
// The id given to the single cube map that an info record can name.
constexpr uint16_t kInfoCubeMapId = 0xFFFF;
constexpr uint32_t kCubeMapIdMask = 0xFFFF;
// Object layout: four thresholds and the LOD count, 16-byte LOD records,
// 44-byte meshes.
constexpr uint32_t kObjHeaderBytes = 20, kLODBytes = 16, kMeshBytes = 44;
// Animation flag word: bit 0 or 1 starts the animation at load, bit 0 loops.
constexpr uint32_t kAnimAutoStart = 0x3, kAnimAutoLoop = 0x1;
// An animation handle holds the animation index in its low 16 bits and the material index above
// them.
constexpr unsigned kHandleIndexBits = 16;
constexpr uint32_t kClipMaskBits = 0xFFFF;


} // namespace

GROctreeBC::GROctreeBC(uint32_t packageIndex, uint32_t environmentIndex)
    : muiPackageIndex(packageIndex), muiEnvironmentIndex(environmentIndex)
{
}

GROctreeBC::~GROctreeBC()
{
    // This must come before the arrays go: deleting players and materials still writes to the
    // material records.
    ReleaseResources();
    delete[] mpMaterialNames;
    delete[] mpMaterialRecords;
    delete[] mpLightMapTables;
    delete[] mpPrims;
    delete[] mpInstances;
    delete[] mpObjMeshes;
    delete[] mpObjs;
}

void GROctreeBC::ReleaseResources()
{
    DeleteTexts();
    // Loading already dropped the resource reference of each cube map, so only the hold on its
    // pixel data is given back. Clearing the pointer keeps a second call, from the destructor,
    // from releasing it again.
    for (uint32_t i = 0; i < muiCubeMapCount; ++i) {
        if (maCubeMaps[i].mpTexture != nullptr && gpResourceMgrPtr != nullptr)
            gpResourceMgrPtr->ReleaseDiscardableData(maCubeMaps[i].mpTexture, false);
        maCubeMaps[i].mpTexture = nullptr;
    }
    DeletePlayers();
    DeleteMaterials();
}

// Empties the list from the head, so the next player is read before the current one is deleted.
// The owner record loses both its player and its animation state, as neither may be used after
// this.
void GROctreeBC::DeletePlayers()
{
    BUScopedLock lock(mCS);
    while (mpPlayerHead != nullptr) {
        ANMaterialAnim* player = mpPlayerHead;
        mpPlayerHead = player->mpNext;
        player->Stop(false, false);
        // Only EnsurePlayer sets the owner record; a player taken straight from CreateEnvMatAnim
        // is not tied to one here.
        if (auto* record = static_cast<GROctreeMaterialRecord*>(player->mpOwnerRecord)) {
            record->mpPlayer = nullptr;
            record->mpAnimState = nullptr;
        }
        delete player;
    }
    mpPlayerTail = nullptr;
    muiPlayerCount = 0;
}

// Clears each record's pointer before releasing its material, and cancels the sub-resource request
// made in LoadMaterials. Slots whose material did not load are null and skipped. With the array
// already gone, a second call releases nothing.
void GROctreeBC::DeleteMaterials()
{
    for (uint32_t i = 0; i < muiMaterialCount; ++i) {
        GRMaterial* material = mapMaterials != nullptr ? mapMaterials[i] : nullptr;
        if (mpMaterialRecords != nullptr)
            mpMaterialRecords[i].mpMaterial = nullptr;
        if (material == nullptr)
            continue;
        material->RequestSubResourcesUnload(false);
        GRMaterial::ReleaseMaterial(material, false);
    }
    delete[] mapMaterials;
    mapMaterials = nullptr;
}

// Takes two holds on a texture that is found: the resource itself and its discardable data.
// ReleaseTexture gives back both, while the cube-map loaders drop the first at once and keep the
// second.
RZResource* GROctreeBC::AcquireTexture(uint32_t crc)
{
    if (gpResourceMgrPtr == nullptr)
        return nullptr;
    RZResource* texture = gpResourceMgrPtr->GetResourceByCRC(CM_RESOURCE_TEXTURE, crc, false);
    if (texture != nullptr)
        gpResourceMgrPtr->AcquireDiscardableData(texture, RZ_DISCARDABLE_PRIORITY_LOW, false);
    return texture;
}

void GROctreeBC::ReleaseTexture(RZResource* texture)
{
    if (texture == nullptr || gpResourceMgrPtr == nullptr)
        return;
    // The data hold goes first, since giving it back still needs the texture that Release may let
    // go.
    gpResourceMgrPtr->ReleaseDiscardableData(texture, false);
    texture->Release();
}

bool GROctreeBC::LoadInfo(LDChunk& chunk, BUStream& stream)
{
    GROctreeChunkData data;
    if (!data.Read(chunk, stream))
        return false;
    const bool withFlags = chunk.GetVersion() >= kInfoFlagsVersion;
    const bool withCubeMap = chunk.GetType() == kChunkInfoWithCubeMap;
    const uint32_t size = (withFlags ? 4 : 3) * kWord + (withCubeMap ? kWord : 0) + 4 * 2 + kBoxFloats * kWord;
    if (!data.Has(0, size))
        return false;
    uint32_t at = 0;
    if (withFlags) {
        // The registered bit is ours, never the file's.
        muiFlags = data.U32(at) & ~kFlagRegistered;
        at += kWord;
    }
    at += kWord;
    muiInfoPrimCount = data.U32(at);
    at += kWord;
    const uint32_t cubeMap = withCubeMap ? data.U32(at) : 0;
    at += withCubeMap ? kWord : 0;
    // Counts are 16-bit fields: a second word of 0x00200005 means 5 objects in the low half and 32
    // instances in the high half.
    muiMaterialCount = uint16_t(data.U32(at));
    muiInfoObjCount = uint16_t(data.U32(at + kWord));
    muiInfoInstanceCount = uint16_t(data.U32(at + kWord) >> 16);
    mBox = data.Box(at + 2 * kWord);
    // A cube map named by the info record is used only while no other has been loaded, and it
    // counts as one even when its texture is not found.
    if (cubeMap != 0 && muiCubeMapCount == 0) {
        maCubeMaps[0].musId = kInfoCubeMapId;
        maCubeMaps[0].mpTexture = AcquireTexture(cubeMap);
        if (maCubeMaps[0].mpTexture != nullptr)
            maCubeMaps[0].mpTexture->Release();
        muiCubeMapCount = 1;
    }
    // The arrays are allocated once, because meshes keep pointers into the records. Both start
    // zeroed, so a material that never loads reads as null.
    if (mpMaterialRecords == nullptr && muiMaterialCount != 0) {
        mpMaterialRecords = new (std::nothrow) GROctreeMaterialRecord[muiMaterialCount]();
        mapMaterials = new (std::nothrow) GRMaterial*[muiMaterialCount]();
        if (mpMaterialRecords == nullptr || mapMaterials == nullptr)
            return false;
    }
    return true;
}

bool GROctreeBC::LoadCubeMap(LDChunk& chunk, BUStream& stream)
{
    GROctreeChunkData data;
    if (!data.Read(chunk, stream))
        return false;
    // An empty chunk is valid and leaves the cube maps as they are.
    if (data.GetSize() == 0)
        return true;
    if (!data.Has(0, kWord))
        return false;
    const uint32_t count = data.U32(0);
    // The count is limited before it is used as an index. Each entry takes 8 bytes, so the full 16
    // need 4 + 16 * 8 = 132 bytes.
    if (count > kMaxCubeMaps || !data.Has(kWord, uint64_t(count) * 2 * kWord))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        // Entry 2 starts at 4 + 2 * 8 = 20, with the id in the low half of that word and the
        // texture name at 24.
        const uint32_t at = kWord + i * 2 * kWord;
        CubeMapInfo& info = maCubeMaps[i];
        info.musId = uint16_t(data.U32(at) & kCubeMapIdMask);
        info.mpTexture = AcquireTexture(data.U32(at + kWord));
        if (info.mpTexture != nullptr)
            info.mpTexture->Release();
    }
    muiCubeMapCount = count;
    return true;
}

bool GROctreeBC::LoadMaterialNames(LDChunk& chunk, BUStream& stream)
{
    GROctreeChunkData data;
    if (!data.Read(chunk, stream) || !data.Has(0, kWord))
        return false;
    const uint32_t count = data.U32(0);
    // A second name table is refused, as the first would be lost. The product is taken in 64 bits
    // so that it cannot wrap.
    if (count > kMaxMaterialNames || !data.Has(kWord, uint64_t(count) * kRZNameEntryFileSize) || mpMaterialNames)
        return false;
    // Room for at least one entry keeps the pointer set even for an empty table, so the test for a
    // second table still works.
    mpMaterialNames = new (std::nothrow) RZNameEntry[count ? count : 1];
    if (mpMaterialNames == nullptr)
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        mpMaterialNames[i].hash = data.U32(kWord + i * kRZNameEntryFileSize);
        mpMaterialNames[i].value = data.U32(kWord + i * kRZNameEntryFileSize + kWord);
    }
    muiMaterialNameCount = count;
    return true;
}

bool GROctreeBC::LoadMaterials(LDChunk& chunk, BUStream& stream)
{
    // A chunk of another version is accepted but not read: every material stays null and the
    // octree goes on loading.
    if (chunk.GetVersion() != kMaterialsVersion)
        return true;
    LDChunk sub;
    // The name table is the first sub-chunk; one sub-chunk per material follows, in index order.
    if (!chunk.ReadSub(sub, stream) || !LoadMaterialNames(sub, stream))
        return false;
    for (uint32_t i = 0; i < muiMaterialCount; ++i) {
        if (!chunk.ReadSub(sub, stream))
            return false;
        GRMaterial* material = GRMaterial::LoadMaterial(stream, sub);
        // The slot stays null and the record keeps its present flag clear, so later materials keep
        // their own indices.
        if (material == nullptr)
            continue;
        mapMaterials[i] = material;
        mpMaterialRecords[i].mpMaterial = material;
        mpMaterialRecords[i].mucFlags |= GROctreeMaterialRecord::kFlagPresent;
        // The slot must be filled by now, since the animation flags are read through mapMaterials.
        StartFirstAnimation(i);
        material->RequestSubResourcesLoad(RZ_DISCARDABLE_PRIORITY_LOW, false);
    }
    return true;
}

// Starts at most one animation, the first whose flags ask for it. Flags of 0 are passed over, 2
// plays without the loop flag, and 1 or 3 loop. If no player can be made, the material just stays
// unanimated.
void GROctreeBC::StartFirstAnimation(uint32_t material)
{
    const GRMaterial* m = mapMaterials[material];
    for (uint32_t a = 0; a < m->GetAnimationCount(); ++a) {
        const uint32_t flags = m->GetAnimation(a)->GetValue();
        if (!(flags & kAnimAutoStart))
            continue;
        if (ANMaterialAnim* player = EnsurePlayer(material)) {
            const unsigned play = ANMaterialAnim::kPlayNoRestart | ((flags & kAnimAutoLoop) ? ANMaterialAnim::kPlayLoop : 0);
            // Animation 2 of material 3 gives 2 | 3 << 16 = 0x30002, the handle form that
            // MaterialAnimPlay takes apart.
            player->Play(a | material << kHandleIndexBits, play, kNoGameObjHandle, nullptr);
        }
        return;
    }
}

// Objects follow one another: thresholds, LOD records, then the meshes of
// each LOD in order. Two passes: count and check, then fill.
bool GROctreeBC::LoadObjs(LDChunk& chunk, BUStream& stream)
{
    GROctreeChunkData data;
    // A second objects chunk is refused, since instances and LODs point into the first arrays.
    if (mpObjs != nullptr || !data.Read(chunk, stream))
        return false;
    uint32_t objs = 0, meshes = 0;
    for (uint64_t at = 0; at < data.GetSize(); ++objs) {
        if (!data.Has(at, kObjHeaderBytes))
            return false;
        const uint32_t lods = data.U32(uint32_t(at) + 4 * kWord);
        // The upper limit keeps the fill pass inside maLODs, and the size test must pass before
        // the mesh counts in those records are read.
        if (lods == 0 || lods > GROctreeObj::kMaxLODs || !data.Has(at, kObjHeaderBytes + lods * kLODBytes))
            return false;
        uint64_t lodMeshes = 0;
        // Mesh counts come unchecked from the package, so they are summed in 64 bits: four 32-bit
        // counts times 44 bytes cannot wrap there.
        for (uint32_t l = 0; l < lods; ++l)
            lodMeshes += data.U32(uint32_t(at) + kObjHeaderBytes + l * kLODBytes + 2 * kWord);
        // An object with two LODs of 3 and 1 meshes takes 20 + 2 * 16 + 4 * 44 = 228 bytes, so the
        // next one starts at 228.
        at += kObjHeaderBytes + lods * kLODBytes + lodMeshes * kMeshBytes;
        // Keeping the position within the chunk size, a 32-bit value, is what makes the casts
        // above and the 32-bit offsets of the second pass lossless.
        if (at > data.GetSize())
            return false;
        meshes += uint32_t(lodMeshes);
    }
    // The total must match the info record, so that record has to be loaded before this chunk.
    if (objs != muiInfoObjCount)
        return false;
    mpObjs = new (std::nothrow) GROctreeObj[objs ? objs : 1];
    mpObjMeshes = new (std::nothrow) GROctreeObjMesh[meshes ? meshes : 1];
    if (mpObjs == nullptr || mpObjMeshes == nullptr)
        return false;
    muiObjCount = objs;
    muiObjMeshCount = meshes;
    uint32_t at = 0;
    GROctreeObjMesh* mesh = mpObjMeshes;
    for (uint32_t o = 0; o < objs; ++o) {
        GROctreeObj& obj = mpObjs[o];
        // Offsets rise from object to object, which the binary search in FindObjAt depends on.
        obj.muiBlobOffset = at;
        obj.mfLowerCull = data.F32(at);
        obj.mfFadeInEnd = data.F32(at + kWord);
        obj.mfUpperCull = data.F32(at + 2 * kWord);
        obj.mfFadeOutStart = data.F32(at + 3 * kWord);
        obj.muiLODCount = data.U32(at + 4 * kWord);
        // Runs on through all LODs of the object without being reset, because their meshes lie
        // back to back after the last LOD record.
        uint32_t meshAt = at + kObjHeaderBytes + obj.muiLODCount * kLODBytes;
        for (uint32_t l = 0; l < obj.muiLODCount; ++l) {
            GROctreeObjLOD& lod = obj.maLODs[l];
            const uint32_t lodAt = at + kObjHeaderBytes + l * kLODBytes;
            lod.mfSwitchThreshold = data.F32(lodAt);
            lod.muiFlags = data.U32(lodAt + kWord);
            lod.muiMeshCount = data.U32(lodAt + 2 * kWord);
            // The LOD borrows a run of the shared mesh array and owns nothing; only mpObjMeshes is
            // freed.
            lod.mpMeshes = mesh;
            for (uint32_t m = 0; m < lod.muiMeshCount; ++m, ++mesh, meshAt += kMeshBytes) {
                mesh->muiMaterialIndex = data.U32(meshAt);
                GROctreeMeshData& d = mesh->mData;
                // Null when the mesh names a material beyond the count, so users of the record
                // must test it.
                d.mpRecord = RecordOf(mesh->muiMaterialIndex);
                d.muiVertexOffset = data.U32(meshAt + kWord);
                // The chunk stores the attribute flags before the stride, the reverse of the
                // struct's order.
                d.muiAttribFlags = data.U32(meshAt + 2 * kWord);
                d.muiStride = data.U32(meshAt + 3 * kWord);
                d.muiFormat = data.U32(meshAt + 4 * kWord);
                d.muiVertexCount = data.U32(meshAt + 5 * kWord);
                d.muiIndexOffset = data.U32(meshAt + 6 * kWord);
                d.muiIndexCount = data.U32(meshAt + 7 * kWord);
                d.muiFlags = data.U32(meshAt + 8 * kWord);
                d.muiVertexGpuOffset = data.U32(meshAt + 9 * kWord);
                d.muiIndexGpuOffset = data.U32(meshAt + 10 * kWord);
            }
        }
        // The end of the last LOD's meshes is the start of the next object.
        at = meshAt;
    }
    return true;
}

bool GROctreeBC::LoadLightMapTables(LDChunk& chunk, BUStream& stream)
{
    GROctreeChunkData data;
    if (!data.Read(chunk, stream))
        return false;
    // A later chunk replaces the earlier tables, so pointers from LightMapTableAt do not outlive a
    // reload. The buffer passes from the reader to the octree, whose destructor frees it.
    delete[] mpLightMapTables;
    muiLightMapTablesSize = data.GetSize();
    mpLightMapTables = data.Release();
    return true;
}

// Skipped types count as read though their contents are left alone; 0 leaves an unknown type to
// the caller.
int GROctreeBC::LoadChunk(LDChunk& chunk, BUStream& stream)
{
    switch (chunk.GetType()) {
    case kChunkMaterials:
        return LoadMaterials(chunk, stream) ? 1 : -1;
    case kChunkObjs:
        return LoadObjs(chunk, stream) ? 1 : -1;
    case kChunkLightMapTables:
        return LoadLightMapTables(chunk, stream) ? 1 : -1;
    case kChunkSkipped100:
    case kChunkSkipped203:
    case kChunkSkipped207:
    case kChunkSkipped212:
        return 1;
    default:
        return 0;
    }
}

GROctreeMaterialRecord* GROctreeBC::RecordOf(uint32_t materialIndex) const
{
    return materialIndex < muiMaterialCount && mpMaterialRecords != nullptr ? &mpMaterialRecords[materialIndex]
                                                                            : nullptr;
}

// Finds the first object not below the offset, then demands an exact match. With objects at 0, 228
// and 264, offset 228 gives the second, while 100 also lands there but gives null.
const GROctreeObj* GROctreeBC::FindObjAt(uint32_t offset) const
{
    uint32_t lo = 0, hi = muiObjCount;
    while (lo < hi) {
        const uint32_t mid = (lo + hi) / 2;
        if (mpObjs[mid].muiBlobOffset < offset)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < muiObjCount && mpObjs[lo].muiBlobOffset == offset ? &mpObjs[lo] : nullptr;
}

const uint32_t* GROctreeBC::LightMapTableAt(uint32_t offset, uint32_t lodCount) const
{
    // The 64-bit sum keeps an offset near the 32-bit limit from wrapping back into range. The
    // no-table value 0xFFFFFFFF is not a multiple of 4 and so gives null.
    if (offset % kWord != 0 || uint64_t(offset) + uint64_t(lodCount) * kWord > muiLightMapTablesSize)
        return nullptr;
    return reinterpret_cast<const uint32_t*>(mpLightMapTables + offset);
}

const uint32_t* GROctreeBC::LightMapBlockAt(uint32_t offset, uint32_t meshCount) const
{
    // One extra word for the texture name ahead of the UV offsets: 3 meshes need 4 words, or 16
    // bytes.
    return LightMapTableAt(offset, meshCount + 1);
}

int GROctreeBC::FindMaterialIndexFromCRC(unsigned int crc) const
{
    const int64_t at = RZFindCRCPosition(mpMaterialNames, muiMaterialNameCount, crc);
    // The stored value is passed on as it is. The methods that take a material index test it
    // themselves, and -1 turned unsigned fails that test too.
    return at < 0 ? kNotFound : int(mpMaterialNames[at].value);
}

// Instances of object 0 first, then of object 1, and so on, each group in
// file order. Object offsets were checked when the instances were read.
void GROctreeBC::InitInstances()
{
    // A counting sort that keeps file order within a group. For three objects and instances of
    // objects 1, 0, 1 the counts become starts 0, 1, 3, 3, and the instances go to slots 1, 0 and
    // 2. Every mpObject must already point into mpObjs.
    if (muiInstanceCount == 0)
        return;
    GROctreeObjInstance* grouped = new (std::nothrow) GROctreeObjInstance[muiInstanceCount];
    uint32_t* starts = new (std::nothrow) uint32_t[muiObjCount + 1]();
    if (grouped != nullptr && starts != nullptr) {
        for (uint32_t i = 0; i < muiInstanceCount; ++i)
            ++starts[mpInstances[i].mpObject - mpObjs + 1];
        for (uint32_t o = 0; o < muiObjCount; ++o)
            starts[o + 1] += starts[o];
        for (uint32_t i = 0; i < muiInstanceCount; ++i)
            grouped[starts[mpInstances[i].mpObject - mpObjs]++] = mpInstances[i];
        // After the swap, grouped holds the old array, which is freed below. If an allocation
        // failed there is no swap, and the instances stay in file order.
        std::swap(grouped, mpInstances);
    }
    delete[] starts;
    delete[] grouped;
}

void GROctreeBC::SetRegistered(bool registered)
{
    // Only records the state; adding entries to the visibility manager or removing them is not
    // done here.
    muiFlags = registered ? muiFlags | kFlagRegistered : muiFlags & ~kFlagRegistered;
}

void GROctreeBC::SetRenderCamMask(unsigned int mask)
{
    // The whole mask is kept even if no entry can take it yet: 0x1000F is stored as it is, while
    // registered entries get 0x000F.
    muiRenderCamMask = mask;
    if (!(muiFlags & kFlagRegistered) || gpClippingMgrPtr == nullptr)
        return;
    for (uint32_t i = 0; i < muiPrimCount; ++i)
        gpClippingMgrPtr->SetRenderCamMask(static_cast<GRClippableEnv*>(&mpPrims[i]), mask & kClipMaskBits);
    for (uint32_t i = 0; i < muiInstanceCount; ++i)
        gpClippingMgrPtr->SetRenderCamMask(static_cast<GRClippableEnv*>(&mpInstances[i]), mask & kClipMaskBits);
}

ANMaterialAnim* GROctreeBC::CreateEnvMatAnim()
{
    ANMaterialAnim* player = new (std::nothrow) ANMaterialAnim;
    if (player == nullptr)
        return nullptr;
    // Only the linking needs the lock, so the allocation stays outside it. The list owns the
    // player from here on, and DeletePlayers deletes it.
    BUScopedLock lock(mCS);
    player->mpPrev = mpPlayerTail;
    if (mpPlayerTail != nullptr)
        mpPlayerTail->mpNext = player;
    else
        mpPlayerHead = player;
    mpPlayerTail = player;
    ++muiPlayerCount;
    return player;
}

// Makes the player on first use and returns the same one afterwards. The index is not tested here,
// so callers must do it. The link back to the record lets DeletePlayers clear it.
ANMaterialAnim* GROctreeBC::EnsurePlayer(uint32_t material)
{
    GROctreeMaterialRecord& record = mpMaterialRecords[material];
    if (record.mpPlayer == nullptr) {
        record.mpPlayer = CreateEnvMatAnim();
        if (record.mpPlayer != nullptr)
            record.mpPlayer->mpOwnerRecord = &record;
    }
    return record.mpPlayer;
}

ANMaterialAnim* GROctreeBC::PlayerOf(unsigned int material) const
{
    return material < muiMaterialCount ? mpMaterialRecords[material].mpPlayer : nullptr;
}

int GROctreeBC::MaterialAnimPlay(MaterialAnimHandle handle, unsigned int flags, GameObjHandle target,
                                 GetObjParams* params)
{
    // Handle 0x30002 gives material 3. The whole handle goes on to the player; -1 means a bad
    // index or no memory for a player.
    const uint32_t material = handle >> kHandleIndexBits;
    if (material >= muiMaterialCount)
        return -1;
    ANMaterialAnim* player = EnsurePlayer(material);
    return player != nullptr ? player->Play(handle, flags, target, params) : -1;
}

void GROctreeBC::MaterialAnimStop(unsigned int material)
{
    // The player stays with its material after stopping, so a later play uses it again. A material
    // that never had one is left without.
    if (ANMaterialAnim* player = PlayerOf(material))
        player->Stop(false, false);
}

void GROctreeBC::MaterialAnimPause(unsigned int material, bool pause)
{
    if (ANMaterialAnim* player = PlayerOf(material))
        player->SetPaused(pause);
}

void GROctreeBC::MaterialAnimSetTime(unsigned int material, float time)
{
    if (ANMaterialAnim* player = PlayerOf(material))
        player->SetTime(time);
}

unsigned int GROctreeBC::MaterialAnimGetCount(unsigned int material) const
{
    // Asks the material itself, so the count is known before any player exists, unlike the
    // duration and the speed.
    const GRMaterial* m = GetMaterial(material);
    return m != nullptr ? m->GetAnimationCount() : 0;
}

float GROctreeBC::MaterialAnimGetDuration(unsigned int material) const
{
    const ANMaterialAnim* player = PlayerOf(material);
    // The player looks up its current animation in the material array, so a material that was
    // never played answers 0.
    const GRMaterialAnimation* animation =
        player != nullptr ? player->GetMaterialAnimation(mapMaterials, muiMaterialCount) : nullptr;
    return animation != nullptr ? animation->GetLength() : 0.0f;
}

float GROctreeBC::MaterialAnimGetSpeedScale(unsigned int material) const
{
    const ANMaterialAnim* player = PlayerOf(material);
    // A result of 0 can also mean that the material has no player yet.
    return player != nullptr ? player->GetSpeed() : 0.0f;
}

void GROctreeBC::MaterialAnimSetSpeedScale(unsigned int material, float speed)
{
    // Without a player the speed is dropped, not remembered for a later play.
    if (ANMaterialAnim* player = PlayerOf(material))
        player->SetSpeed(speed);
}

void GROctreeBC::UpdateEnvMatAnim(float dt)
{
    // The next link is read after Update returns, so Update must not delete the player it runs on.
    for (ANMaterialAnim* player = mpPlayerHead; player != nullptr; player = player->mpNext)
        player->Update(dt, mapMaterials, muiMaterialCount, kNoGameObjHandle);
}
