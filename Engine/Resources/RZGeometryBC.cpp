/*
 * Reads a geometry's description, keeps its materials and name tables, and links it to its
 * sub-models and textures. LoadGeomInfo takes both the class data and the discardable chunk: the
 * size of the information sub-chunk tells the short form from the whole description. A whole
 * description lives in one block, mpBlock, where the derived class places its LODs through
 * LoadLOD; ReleaseResident takes it down again, also after a failed load. mucInfoInDiscardable
 * records where the description comes from, which decides whether Unload frees it and whether
 * requests go to its materials.
 */
#include "Engine/Resources/RZGeometryBC.h"

#include <new>

#include "Engine/Graphics/GRMaterial.h"
#include "Engine/Memory/MMMemoryHeaps.h"
#include "Engine/Resources/RZCRCSearch.h"
#include "Engine/Resources/RZChunkData.h"
#include "Engine/Resources/RZGeomPrimitive.h"
#include "Engine/Resources/RZResourceMgr.h"
#include "Engine/Resources/SubModelInfo.h"

namespace {

constexpr int16_t kDeleteDelayFrames = 3;
// The least a primitive takes on file: its sub-chunk header and 13 words.
constexpr unsigned int kMinPrimitiveFileSize = 12 + 13 * 4;
constexpr unsigned long long kMaxBlockSize = 0xFFFFFFF0ull;

} // namespace

RZGeometryBC::RZGeometryBC(unsigned int nameCRC) : RZResourceDiscardable(CM_RESOURCE_GEOMETRY, nameCRC, false)
{
    SetDataKey(kNoDataKey);
    msDeleteDelay = kDeleteDelayFrames;
}

RZGeometryBC::~RZGeometryBC()
{
    // ReleaseResident is not called here: it needs ReleaseLODs, pure virtual in this class, and
    // the derived part is already gone. The description has to be released before this destructor
    // runs.
    ReleaseSubModelsAndTextures();
}

unsigned long long RZGeometryBC::GetTotalLODsAllocSize(const CMChunkGeomInfo& info)
{
    // Each primitive is charged one kRZAlign beyond its rounded size, and each LOD one kRZAlign.
    // The 64-bit sums keep large counts from wrapping to a small block size.
    const unsigned long long primitive = RZAlign16(sizeof(RZGeomPrimitive)) + kRZAlign;
    const unsigned long long pointers =
        sizeof(RZGeomPrimitive*) * static_cast<unsigned long long>(info.muiPrimitivePointerCount);
    return kRZAlign * static_cast<unsigned long long>(info.muiLODCount) + primitive * info.muiPrimitiveCount +
           info.muiPrimitiveDataBytes + pointers;
}

void RZGeometryBC::Load(LDChunk& chunk, BUStream& stream)
{
    LoadGeomInfo(chunk, stream);
}

// Sub-models, the information record, then either the texture list (short
// form) or the whole description.
bool RZGeometryBC::LoadGeomInfo(LDChunk& chunk, BUStream& stream)
{
    LDChunk sub;
    if (!chunk.ReadSub(sub, stream))
        return false;
    if (sub.GetType() == kChunkSubModels) {
        if (!LoadSubModels(sub, stream) || !chunk.ReadSub(sub, stream))
            return false;
    }
    const unsigned int infoSize = CMChunkGeomInfo::FileSize(sub.GetVersion());
    CMChunkGeomInfo info;
    if (sub.GetSize() < infoSize || !info.Read(stream, sub.GetVersion()) || info.muiLODCount > kMaxLODs ||
        info.muiMorphCount > kRZMaxCount16 || info.muiSecondMorphCount > kRZMaxCount16)
        return false;
    for (unsigned int i = 0; i < 4; ++i)
        mafSphere[i] = info.mafSphere[i];
    // The old description goes first, because LoadDescription overwrites mpBlock and the material
    // pointers without freeing them.
    ReleaseResident();
    muiLODCount = info.muiLODCount;
    muiMorphCount = static_cast<uint16_t>(info.muiMorphCount);
    muiSecondMorphCount = static_cast<uint16_t>(info.muiSecondMorphCount);
    // LOD 0 gets no distance and unused slots are cleared: with a count of 3, entries 1 and 2 come
    // from the record, entries 0 and 3 become 0.
    for (unsigned int lod = 0; lod < kMaxLODs; ++lod)
        mafLODDistances[lod] = lod != 0 && lod < muiLODCount ? info.mafLODDistances[lod] : 0.0f;
    const bool discardable = chunk.GetType() == kDiscardableChunk;
    // A sub-chunk exactly as long as the bare record has no material names behind it, which marks
    // the short form. The discardable chunk must bring the description itself, so the short form
    // fails there.
    if (sub.GetSize() == CMChunkGeomInfo::kFileSize || sub.GetSize() == CMChunkGeomInfo::kShortFileSize)
        return !discardable && LoadTextureList(chunk, stream);
    // From here on the description counts as resident: Unload frees it and the sub-resource
    // requests reach its materials.
    if (!discardable)
        mucInfoInDiscardable = 0;
    if (!LoadDescription(chunk, sub, stream, info)) {
        ReleaseResident();
        return false;
    }
    return true;
}

// Read once: a description read again with the discardable data keeps the
// sub-models of the first read.
bool RZGeometryBC::LoadSubModels(LDChunk& sub, BUStream& stream)
{
    if (mpSubModelInfos != nullptr)
        return true;
    if (!RZFits(sub, stream, 1, 4))
        return false;
    const uint32_t count = stream.ReadInt32();
    if (stream.Fail() || !RZFits(sub, stream, count, SubModelInfo::kFileSize))
        return false;
    if (count == 0)
        return true;
    mpSubModelInfos = new (std::nothrow) SubModelInfo[count];
    // The parentheses zero the pointers: ResolveCRC fills only null slots, and UnresolveCRC
    // releases only the others.
    mapSubModels = new (std::nothrow) RZGeometryBC*[count]();
    muiSubModelCount = count;
    for (uint32_t i = 0; i < count && mpSubModelInfos != nullptr && mapSubModels != nullptr; ++i) {
        if (!mpSubModelInfos[i].Read(stream))
            break;
    }
    if (mpSubModelInfos != nullptr && mapSubModels != nullptr && !stream.Fail())
        return true;
    ReleaseSubModels();
    return false;
}

bool RZGeometryBC::LoadTextureList(LDChunk& chunk, BUStream& stream)
{
    LDChunk list;
    if (!chunk.ReadSub(list, stream))
        return true;
    if (!RZFits(list, stream, 1, 4))
        return false;
    const uint32_t count = stream.ReadInt32();
    return !stream.Fail() && mTextures.Read(list, stream, count);
}

// The counts that size the block are bounded by what the chunk can hold,
// and every record placed in it is checked against its end.
bool RZGeometryBC::LoadDescription(LDChunk& chunk, LDChunk& info, BUStream& stream, const CMChunkGeomInfo& record)
{
    const unsigned int materials = record.muiMaterialCount;
    // A primitive takes at least 12 + 13 * 4 = 64 bytes on file, so a chunk of 6400 bytes can
    // announce at most 100 primitives and 100 pointers.
    const unsigned long long bound = chunk.GetSize() / kMinPrimitiveFileSize;
    if (materials > kRZMaxCount16 || !RZFits(info, stream, materials, kRZNameEntryFileSize) ||
        record.muiPrimitiveCount > bound || record.muiPrimitivePointerCount > bound ||
        record.muiPrimitiveDataBytes > chunk.GetSize())
        return false;
    muiLODCount = record.muiLODCount;
    // The block holds name entries, material pointers, then the LODs. With 3 materials and 8-byte
    // pointers, the pointers take 24 bytes, rounded up to 32. Entries are sized by their file
    // size, so RZNameEntry must not be larger in memory.
    const unsigned long long names = RZAlign16(kRZNameEntryFileSize * static_cast<unsigned long long>(materials));
    const unsigned long long pointers = RZAlign16(sizeof(GRMaterial*) * static_cast<unsigned long long>(materials));
    const unsigned long long size = names + pointers + GetTotalLODsAllocSize(record);
    if (size > kMaxBlockSize)
        return false;
    mpBlock = static_cast<uint8_t*>(AllocData(static_cast<unsigned int>(size), kBlockAlign, MEMHEAP_CURRENT));
    if (mpBlock == nullptr)
        return false;
    auto* entries = reinterpret_cast<RZNameEntry*>(mpBlock);
    for (unsigned int i = 0; i < materials; ++i) {
        entries[i].hash = stream.ReadInt32();
        entries[i].value = stream.ReadInt32();
        // The value is the index into mapMaterials that FindMaterialIndexFromCRC hands out, so it
        // must lie below the material count.
        if (entries[i].value >= materials)
            return false;
    }
    // The entries lie in mpBlock, hence false here, where LoadMorphNames passes true for an array
    // of its own.
    mMaterialNames.Set(entries, static_cast<uint16_t>(materials), false);
    mapMaterials = reinterpret_cast<GRMaterial**>(mpBlock + names);
    // Nulled before the count is set, so that ReleaseResident after a failed load meets null, not
    // leftover bytes, for materials not yet read.
    for (unsigned int i = 0; i < materials; ++i)
        mapMaterials[i] = nullptr;
    muiMaterialCount = materials;
    if (stream.Fail() || !LoadMaterials(chunk, stream) || !LoadByteTable(chunk, stream))
        return false;
    uint8_t* cursor = mpBlock + names + pointers;
    const uint8_t* end = mpBlock + size;
    // The cursor is passed by reference and carried from one LOD to the next through the block.
    // The LOD index reported back is not used here.
    for (unsigned int i = 0; i < muiLODCount; ++i) {
        LDChunk lod;
        unsigned int index = kNotFound;
        if (!chunk.ReadSub(lod, stream) || !LoadLOD(lod, stream, cursor, end, index))
            return false;
    }
    LoadMorphNames(chunk, stream);
    return !stream.Fail();
}

bool RZGeometryBC::LoadMaterials(LDChunk& chunk, BUStream& stream)
{
    for (unsigned int i = 0; i < muiMaterialCount; ++i) {
        LDChunk material;
        if (!chunk.ReadSub(material, stream))
            return false;
        mapMaterials[i] = GRMaterial::LoadMaterial(stream, material);
    }
    return true;
}

// A byte count, a signed value, then the bytes; the sub-chunk carries the
// padding to four bytes.
bool RZGeometryBC::LoadByteTable(LDChunk& chunk, BUStream& stream)
{
    LDChunk table;
    if (!chunk.ReadSub(table, stream) || !RZFits(table, stream, 2, 1))
        return false;
    const uint8_t count = stream.ReadInt8();
    mcByteTableValue = static_cast<int8_t>(stream.ReadInt8());
    if (stream.Fail() || !RZFits(table, stream, count, 1))
        return false;
    if (count == 0)
        return true;
    // Stored in the member before it is filled, so that ReleaseResident frees it after a short
    // read; the count is set once the bytes are in.
    mpByteTable = new (std::nothrow) uint8_t[count];
    if (mpByteTable == nullptr || stream.Read(mpByteTable, count) != count)
        return false;
    mucByteTableCount = count;
    return true;
}

void RZGeometryBC::LoadMorphNames(LDChunk& chunk, BUStream& stream)
{
    LDChunk names;
    if (!chunk.ReadSub(names, stream) || names.GetType() != kChunkMorphNames)
        return;
    // ReleaseResident leaves this table alone, so the names outlast the description until a new
    // names sub-chunk arrives.
    mMorphNames.Clear();
    if (muiMorphCount == 0 || !RZFits(names, stream, muiMorphCount, kRZNameEntryFileSize))
        return;
    auto* entries = new (std::nothrow) RZNameEntry[muiMorphCount];
    if (entries == nullptr)
        return;
    for (unsigned int i = 0; i < muiMorphCount; ++i) {
        entries[i].hash = stream.ReadInt32();
        entries[i].value = stream.ReadInt32();
    }
    mMorphNames.Set(entries, muiMorphCount, true);
}

// The LODs hold parts of the block, and the material pointers and name entries lie inside it, so
// all of these are let go before the block is freed.
void RZGeometryBC::ReleaseResident()
{
    ReleaseLODs();
    for (unsigned int i = 0; mapMaterials != nullptr && i < muiMaterialCount; ++i)
        GRMaterial::ReleaseMaterial(mapMaterials[i], false);
    mapMaterials = nullptr;
    muiMaterialCount = 0;
    mMaterialNames.Clear();
    FreeData(mpBlock);
    mpBlock = nullptr;
    delete[] mpByteTable;
    mpByteTable = nullptr;
    mucByteTableCount = 0;
}

void RZGeometryBC::ReleaseSubModels()
{
    // Only the arrays go: the references held in mapSubModels are given back by UnresolveCRC,
    // which has to come first.
    delete[] mpSubModelInfos;
    mpSubModelInfos = nullptr;
    delete[] mapSubModels;
    mapSubModels = nullptr;
    muiSubModelCount = 0;
}

void RZGeometryBC::ReleaseSubModelsAndTextures()
{
    ReleaseSubModels();
    mTextures.Clear();
}

void RZGeometryBC::Unload()
{
    if (mucInfoInDiscardable == 0)
        ReleaseResident();
    ReleaseSubModelsAndTextures();
}

uint32_t RZGeometryBC::FindMaterialIndexFromCRC(unsigned int crc) const
{
    const int64_t at = RZFindCRCPosition(mMaterialNames.GetEntries(), mMaterialNames.GetCount(), crc);
    return at < 0 ? kNotFound : mMaterialNames.GetEntries()[at].value;
}

// The cursor is a position in the name table, where equal hashes must stand side by side. For
// hashes 10, 20, 20, 30 and crc 20, the search may land on position 2; stepping back gives 1, the
// next call gives 2, and the one after meets 30 and returns kNotFound.
uint32_t RZGeometryBC::FindMaterialIndexFromCRC(unsigned int crc, unsigned int& cursor) const
{
    const RZNameEntry* entries = mMaterialNames.GetEntries();
    int64_t at = 0;
    if (cursor == kNotFound) {
        at = RZFindCRCPosition(entries, mMaterialNames.GetCount(), crc);
        while (at > 0 && entries[at - 1].hash == crc)
            --at;
    } else {
        at = static_cast<int64_t>(cursor) + 1;
    }
    // The range tests must precede the read of the entry; they also catch a failed search and an
    // empty table. The cursor then keeps its value.
    if (at < 0 || at >= mMaterialNames.GetCount() || entries[at].hash != crc)
        return kNotFound;
    cursor = static_cast<unsigned int>(at);
    return entries[at].value;
}

uint32_t RZGeometryBC::FindMorphIndexFromCRC(unsigned int crc, bool) const
{
    const int64_t at = RZFindCRCPosition(mMorphNames.GetEntries(), mMorphNames.GetCount(), crc);
    return at < 0 ? kNotFound : mMorphNames.GetEntries()[at].value;
}

// The full check of textures and materials runs until it passes once; after that only the data
// flag is read. A call that finds the geometry not loaded brings the full check back.
bool RZGeometryBC::IsResLoadedQuick()
{
    if ((GetFlags() & kFlagLoaded) == 0) {
        mucFullCheck = 1;
        return false;
    }
    const bool loaded = mucFullCheck != 0 ? IsSpecificSubResourcesLoaded(false) : (GetFlags() & kFlagDataInMemory) != 0;
    if (loaded)
        mucFullCheck = 0;
    return loaded;
}

GRMaterial* RZGeometryBC::GetMaterial(unsigned int index) const
{
    // A kNotFound from the name search lies past the count and so gives null here.
    return index < muiMaterialCount ? mapMaterials[index] : nullptr;
}

const SubModelInfo* RZGeometryBC::GetSubModelInfo(unsigned int index) const
{
    return index < muiSubModelCount ? &mpSubModelInfos[index] : nullptr;
}

RZGeometryBC* RZGeometryBC::GetSubModel(unsigned int index) const
{
    return index < muiSubModelCount ? mapSubModels[index] : nullptr;
}

void RZGeometryBC::ResolveCRC(unsigned int package)
{
    RZResource::ResolveCRC(package);
    mTextures.Resolve();
    for (unsigned int i = 0; i < muiSubModelCount; ++i) {
        // Only empty slots are looked up, so resolving twice takes no second reference, and a
        // sub-model not found earlier gets another try.
        if (mapSubModels[i] == nullptr)
            mapSubModels[i] = static_cast<RZGeometryBC*>(
                gpResourceMgrPtr->GetResourceByCRC(CM_RESOURCE_GEOMETRY, mpSubModelInfos[i].muiGeometryCRC, false));
    }
}

void RZGeometryBC::UnresolveCRC()
{
    RZResource::UnresolveCRC();
    mTextures.Unresolve();
    for (unsigned int i = 0; i < muiSubModelCount; ++i) {
        if (mapSubModels[i] != nullptr)
            mapSubModels[i]->Release();
        mapSubModels[i] = nullptr;
    }
}

void RZGeometryBC::RequestSpecificSubResourcesLoad(RZResDiscardablePriority_e priority)
{
    // Materials that come with the discardable data may not exist yet when that data is requested,
    // so only resident ones are asked here.
    if (mucInfoInDiscardable == 0) {
        for (unsigned int i = 0; i < muiMaterialCount; ++i) {
            if (mapMaterials[i] != nullptr)
                mapMaterials[i]->RequestSubResourcesLoad(priority, true);
        }
    }
    mTextures.RequestLoad(priority);
    for (unsigned int i = 0; i < muiSubModelCount; ++i)
        gpResourceMgrPtr->AcquireDiscardableData(mapSubModels[i], priority, true);
}

void RZGeometryBC::RequestSpecificSubResourcesUnload()
{
    if (mucInfoInDiscardable == 0) {
        for (unsigned int i = 0; i < muiMaterialCount; ++i) {
            if (mapMaterials[i] != nullptr)
                mapMaterials[i]->RequestSubResourcesUnload(true);
        }
    }
    mTextures.RequestUnload();
    for (unsigned int i = 0; i < muiSubModelCount; ++i)
        gpResourceMgrPtr->ReleaseDiscardableData(mapSubModels[i], true);
}

bool RZGeometryBC::IsSpecificSubResourcesLoaded(bool deep)
{
    // The flag is tested first, since without the data the materials may be absent and the loop
    // would pass over none. The deep argument reaches only the textures, and sub-models are not
    // asked.
    if ((GetFlags() & kFlagDataInMemory) == 0 || !mTextures.IsLoaded(deep))
        return false;
    for (unsigned int i = 0; i < muiMaterialCount; ++i) {
        if (mapMaterials[i] != nullptr && !mapMaterials[i]->IsAllResPreloaded())
            return false;
    }
    return true;
}
