/*
 * Reads resource libraries into per-package tables, shares each resource by type and name hash,
 * and carries it through loading, resolving and deletion. A library reserves table entries, each
 * record fills one with a new or an existing resource, and the new ones enter the hash together at
 * the end. Requests for discardable data go through the reference arrays to the loader thread, or
 * are met while the package itself loads. Removing a package releases its entries, and resources
 * left without one wait in the deletion list. Separate locks guard the handles, the hash and that
 * list.
 */
#include "Engine/Resources/RZResourceMgrBC.h"

#include <nn/os.h>

#include <algorithm>
#include <new>

#include "BaseUtils/3ds/BUTimer.h"
#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "BaseUtils/Stream/BUStream.h"
#include "Engine/Audio2/ADAudioBankMgr.h"
#include "Engine/Audio2/ADPakStreamedFile.h"
#include "Engine/Audio2/ADSndAudioEvent.h"
#include "Engine/Audio2/APIAudio2Parameters.h"
#include "Engine/GEEngineMgr.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameLogic/GLLogicMgrBC.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Graphics/GRFrameCounterStandIn.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Multithread/MTThreadMgr.h"
#include "Engine/Package/PKPackage.h"
#include "Engine/Package/PKPackageMgr.h"
#include "Engine/Resources/RZAnimBuffer.h"
#include "Engine/Resources/RZAnimGraph.h"
#include "Engine/Resources/RZAnimProc.h"
#include "Engine/Resources/RZAnimTree.h"
#include "Engine/Resources/RZAnimationCue.h"
#include "Engine/Resources/RZAudioBank.h"
#include "Engine/Resources/RZAudioBankCutscene.h"
#include "Engine/Resources/RZAudioEvent.h"
#include "Engine/Resources/RZAudioSample.h"
#include "Engine/Resources/RZBinaryData.h"
#include "Engine/Resources/RZCurve.h"
#include "Engine/Resources/RZCutScene.h"
#include "Engine/Resources/RZFont.h"
#include "Engine/Resources/RZGeometry.h"
#include "Engine/Resources/RZHAnim.h"
#include "Engine/Resources/RZHeightMap.h"
#include "Engine/Resources/RZMotionTrail.h"
#include "Engine/Resources/RZHierarchy.h"
#include "Engine/Resources/RZLogicCode.h"
#include "Engine/Resources/RZPackageRez.h"
#include "Engine/Resources/RZParamBlock.h"
#include "Engine/Resources/RZParamGraph.h"
#include "Engine/Resources/RZParamTree.h"
#include "Engine/Resources/RZParticleType.h"
#include "Engine/Resources/RZProjectedDecal.h"
#include "Engine/Resources/RZRef.h"
#include "Engine/Resources/RZResChunkHeader.h"
#include "Engine/Resources/RZResource.h"
#include "Engine/Resources/RZResourceDiscardable.h"
#include "Engine/Resources/RZResourceDiscardableWithOffset.h"
#include "Engine/Resources/RZResourcesList.h"
#include "Engine/Resources/RZSequence.h"
#include "Engine/Resources/RZTextStyle.h"
#include "Engine/Resources/RZTexture.h"

namespace {

// These two values are not handles of objects: ResolveTarget turns the first into the owner of the
// logic instance now running, and SendMessage drops a message meant for the second.
constexpr GameObjHandle kTargetCurrentLogic = 0x80000001u;
constexpr GameObjHandle kTargetNone = 0x80000006u;
// The least a record can hold: its own header, the resource header's
// sub-chunk and the class data's sub-chunk header.
constexpr unsigned int kMinRecordSize = 3 * LDChunk::kHeaderSize + RZResChunkHeader::kFileSize;

// Chunk types registered with the loader registry.
constexpr unsigned int kRegisteredChunks[] = {5,  6,  7,  8,  9,  10, 12, 13, 15, 18, 20, 22, 27,
                                              28, 29, 30, 31, 32, 34, 36, 39, 50, 51, 52, 53, 54,
                                              55, 57, 58, 62, 63, 64, 66, 68, 69, 70, 72, 73, 74};

// The lock is built on the first call, so it exists for a resource constructed before the other
// statics of the program.
BUCriticalSection& HandlesLock()
{
    static BUCriticalSection sLock;
    return sLock;
}

GOGameObj* ResolveTarget(GameObjHandle target)
{
    if (target == kTargetCurrentLogic) {
        const GLLogicInstance* current = GLLogicMgrBC::GetCurrentLogicInstance();
        return current != nullptr ? current->mpOwner : nullptr;
    }
    return GOGameObjMgrBC::ResolveHandle(target, false);
}

} // namespace

// Rows of types without a class keep their numbers here: nothing else reads them.
const RZResourceMgrBC::RezLibChunkSetup RZResourceMgrBC::siRezLibChunkSetup[CM_RESOURCE_COUNT] = {
    {0, 0, -1},
    {CM_CHUNK_LOGIC_CODE_LIBRARY, CM_SUBCHUNK_LOGIC_CODE_DATA, -1},
    {CM_CHUNK_HIERARCHY_LIBRARY, CM_SUBCHUNK_HIERARCHY_DATA, -1},
    {CM_CHUNK_GEOMETRY_LIBRARY, CM_SUBCHUNK_GEOMETRY_DATA, -1},
    {CM_CHUNK_TEXTURE_LIBRARY, CM_SUBCHUNK_TEXTURE_DATA, -1},
    {CM_CHUNK_HANIM_LIBRARY, CM_SUBCHUNK_HANIM_DATA, -1},
    {CM_CHUNK_BINARY_DATA_LIBRARY, CM_SUBCHUNK_BINARY_DATA_DATA, -1},
    {CM_CHUNK_FONT_LIBRARY, CM_SUBCHUNK_FONT_DATA, -1},
    {CM_CHUNK_PARTICLE_TYPE_LIBRARY, CM_SUBCHUNK_PARTICLE_TYPE_DATA, -1},
    {32, 1019, -1},
    {CM_CHUNK_AUDIO_BANK_LIBRARY, CM_SUBCHUNK_AUDIO_BANK_DATA, -1},
    {CM_CHUNK_CUTSCENE_LIBRARY, CM_SUBCHUNK_CUTSCENE_DATA, -1},
    {29, 1002, -1},
    {28, 1004, -1},
    {CM_CHUNK_AUDIO_SAMPLE_LIBRARY, CM_SUBCHUNK_AUDIO_SAMPLE_DATA, -1},
    {31, 1017, -1},
    {0, 0, -1},
    {CM_CHUNK_MOTION_TRAIL_LIBRARY, CM_SUBCHUNK_MOTION_TRAIL_DATA, -1},
    {0, 2501, -1},
    {45, 0, -1},
    {0, 0, -1},
    {CM_CHUNK_PARAM_BLOCK_LIBRARY, CM_SUBCHUNK_PARAM_BLOCK_DATA, -1},
    {51, 1026, -1},
    {CM_CHUNK_ANIMATION_CUE_LIBRARY, CM_SUBCHUNK_ANIMATION_CUE_DATA, -1},
    {CM_CHUNK_ANIM_TREE_LIBRARY, CM_SUBCHUNK_ANIM_TREE_DATA, -1},
    {CM_CHUNK_TEXT_STYLE_LIBRARY, CM_SUBCHUNK_TEXT_STYLE_DATA, -1},
    {CM_CHUNK_ANIM_GRAPH_LIBRARY, CM_SUBCHUNK_ANIM_GRAPH_DATA, -1},
    {CM_CHUNK_CURVE_LIBRARY, CM_SUBCHUNK_CURVE_DATA, -1},
    {CM_CHUNK_RESOURCES_LIST_LIBRARY, CM_SUBCHUNK_RESOURCES_LIST_DATA, -1},
    {62, 3900, -1},
    {CM_CHUNK_PARAM_TREE_LIBRARY, CM_SUBCHUNK_PARAM_TREE_DATA, -1},
    {CM_CHUNK_PARAM_GRAPH_LIBRARY, CM_SUBCHUNK_PARAM_GRAPH_DATA, -1},
    {66, 1028, -1},
    {0, 0, -1},
    {0, 0, -1},
    {CM_CHUNK_HEIGHT_MAP_LIBRARY, CM_SUBCHUNK_HEIGHT_MAP_DATA, -1},
    {0, 0, -1},
    {CM_CHUNK_PROJECTED_DECAL_LIBRARY, CM_SUBCHUNK_PROJECTED_DECAL_DATA, -1},
    {CM_CHUNK_AUDIO_BANK_CUTSCENE_LIBRARY, CM_SUBCHUNK_AUDIO_BANK_DATA, -1},
    {CM_CHUNK_SEQUENCE_LIBRARY, CM_SUBCHUNK_SEQUENCE_DATA, -1},
};

// The table is shared by the whole class because the resource constructor takes a handle through a
// static call, without needing a manager.
BUHandle<RZResource, RZResourceMgrBC::kHandleCount> RZResourceMgrBC::sHandles;
// While this is null, IsQuitting and CheckResourceLeak use the global engine manager instead.
GEEngineMgrBC* RZResourceMgrBC::smpEngine = nullptr;

RZResourceMgrBC::RZResourceMgrBC()
{
    for (const unsigned int type : kRegisteredChunks)
        Register(static_cast<CMChunkTypes_e>(type));
    RZLogicCode::StaticInit();
    RZResourcesList::StaticInit();
    RZBinaryData::StaticInit();
    RZAudioSample::StaticInit();
    RZAudioBank::StaticInit();
    RZAudioBankCutscene::StaticInit();
    RZAudioEvent::StaticInit();
    RZHeightMap::StaticInit();
    RZMotionTrail::StaticInit();
    RZParticleType::StaticInit();
    RZParamBlock::StaticInit();
    RZParamTree::StaticInit();
    RZParamGraph::StaticInit();
    RZSequence::StaticInit();
    RZCurve::StaticInit();
    RZHierarchy::StaticInit();
    RZGeometry::StaticInit();
    RZTexture::StaticInit();
    APIAudio2Parameters::StaticInit();
    RZFont::StaticInit();
    RZTextStyle::StaticInit();
    RZHAnim::StaticInit();
    RZCutScene::StaticInit();
    RZAnimBuffer::StaticInit();
    RZAnimationCue::StaticInit();
    RZAnimTree::StaticInit();
    RZAnimGraph::StaticInit();
    RZAnimProc::StaticInit();
}

RZResourceMgrBC::~RZResourceMgrBC() = default;

// The index of the matching row is the resource type. The first match wins, so a lookup of 0 stops
// at row 0 although later rows hold 0 as well.
unsigned int RZResourceMgrBC::FindLibraryType(unsigned int chunkType)
{
    for (unsigned int type = 0; type < CM_RESOURCE_COUNT; ++type) {
        if (siRezLibChunkSetup[type].libraryChunk == chunkType)
            return type;
    }
    return CM_RESOURCE_NONE;
}

// The sum may wrap around 32 bits, which does no harm as long as entering, removing and looking up
// all use this one formula.
unsigned int RZResourceMgrBC::Bucket(unsigned int type, unsigned int nameCRC)
{
    return (type + nameCRC) % kHashBucketCount;
}

// An index out of range and a package that has no table yet both give null, so one check serves
// the callers.
RZPackageRez* RZResourceMgrBC::GetPackageRez(unsigned int package) const
{
    return package < kPackageCount ? mapPackageRez[package] : nullptr;
}

// Null means an index out of range or no memory; the table is made on the package's first use and
// lives until RemovePackageRef.
RZPackageRez* RZResourceMgrBC::GetOrCreatePackageRez(unsigned int package)
{
    if (package >= kPackageCount)
        return nullptr;
    if (mapPackageRez[package] == nullptr)
        mapPackageRez[package] = new (std::nothrow) RZPackageRez;
    return mapPackageRez[package];
}

namespace {

using ResourceFactory = RZResource* (*)(unsigned int nameCRC);

// Turns a constructor into a plain function, so that FactoryFor can return its address.
template <class T>
RZResource* Make(unsigned int nameCRC)
{
    return new T(nameCRC);
}

// A streamed sample: an audio sample entered in the name hash at once.
RZResource* MakeStreamedSample(unsigned int nameCRC)
{
    return new RZAudioSample(nameCRC, true);
}

// The one list of resource types this build has a class for: an unknown
// type is passed over, a known one that cannot be made is out of memory.
ResourceFactory FactoryFor(unsigned int type)
{
    switch (type) {
    case CM_RESOURCE_LOGIC_CODE:
        return Make<RZLogicCode>;
    case CM_RESOURCE_RESOURCES_LIST:
        return Make<RZResourcesList>;
    case CM_RESOURCE_BINARY_DATA:
        return Make<RZBinaryData>;
    case CM_RESOURCE_AUDIO_SAMPLE:
        return Make<RZAudioSample>;
    case CM_RESOURCE_STREAMED_SAMPLE:
        return MakeStreamedSample;
    case CM_RESOURCE_AUDIO_BANK:
        return Make<RZAudioBank>;
    case CM_RESOURCE_AUDIO_BANK_CUTSCENE:
        return Make<RZAudioBankCutscene>;
    case CM_RESOURCE_AUDIO_EVENT:
        return Make<RZAudioEvent>;
    case CM_RESOURCE_HEIGHT_MAP:
        return Make<RZHeightMap>;
    case CM_RESOURCE_PROJECTED_DECAL:
        return Make<RZProjectedDecal>;
    case CM_RESOURCE_MOTION_TRAIL:
        return Make<RZMotionTrail>;
    case CM_RESOURCE_PARTICLE_TYPE:
        return Make<RZParticleType>;
    case CM_RESOURCE_PARAM_BLOCK:
        return Make<RZParamBlock>;
    case CM_RESOURCE_PARAM_TREE:
        return Make<RZParamTree>;
    case CM_RESOURCE_PARAM_GRAPH:
        return Make<RZParamGraph>;
    case CM_RESOURCE_SEQUENCE:
        return Make<RZSequence>;
    case CM_RESOURCE_CURVE:
        return Make<RZCurve>;
    case CM_RESOURCE_HIERARCHY:
        return Make<RZHierarchy>;
    case CM_RESOURCE_GEOMETRY:
        return Make<RZGeometry>;
    case CM_RESOURCE_TEXTURE:
        return Make<RZTexture>;
    case CM_RESOURCE_FONT:
        return Make<RZFont>;
    case CM_RESOURCE_TEXT_STYLE:
        return Make<RZTextStyle>;
    case CM_RESOURCE_HANIM:
        return Make<RZHAnim>;
    case CM_RESOURCE_CUTSCENE:
        return Make<RZCutScene>;
    case CM_RESOURCE_ANIMATION_CUE:
        return Make<RZAnimationCue>;
    case CM_RESOURCE_ANIM_TREE:
        return Make<RZAnimTree>;
    case CM_RESOURCE_ANIM_GRAPH:
        return Make<RZAnimGraph>;
    default:
        return nullptr;
    }
}

} // namespace

// Asks the same switch that creates resources, so the two answers can't drift apart.
bool RZResourceMgrBC::HasClass(unsigned int type)
{
    return FactoryFor(type) != nullptr;
}

// Gives null for a type without a class. The callers in this file set the handle and add the
// package reference themselves.
RZResource* RZResourceMgrBC::CreateResource(unsigned int type, unsigned int nameCRC)
{
    const ResourceFactory factory = FactoryFor(type);
    return factory != nullptr ? factory(nameCRC) : nullptr;
}

ResourceHandle RZResourceMgrBC::TakeHandle(RZResource* resource)
{
    BUScopedLock lock(HandlesLock());
    const ResourceHandle handle = sHandles.Allocate(resource);
    return handle;
}

void RZResourceMgrBC::FreeHandle(ResourceHandle handle, const RZResource* resource)
{
    BUScopedLock lock(HandlesLock());
    // The slot is released only while it still holds this resource; an outdated handle must not
    // free a slot that has gone to another one.
    if (sHandles.Get(handle) == resource)
        sHandles.Release(handle);
}

RZResource* RZResourceMgrBC::GetRes(ResourceHandle handle, bool)
{
    BUScopedLock lock(HandlesLock());
    RZResource* resource = sHandles.Get(handle);
    // The hold is taken under the same lock that FreeHandle needs, so the slot can't be emptied
    // between the lookup and the count. The caller owes a Release.
    if (resource != nullptr)
        resource->Get();
    return resource;
}

// Puts the resource at the head of its bucket without looking for one of the same type and name,
// so of two equal ones the later is found first.
void RZResourceMgrBC::EnterInHash(RZResource* resource)
{
    BUScopedLock lock(mHashLock);
    RZResource*& head = mapHash[Bucket(resource->GetType(), resource->GetNameCRC())];
    resource->mpHashNext = head;
    head = resource;
    // The peak is compared and stored in two steps; the hash lock keeps two resources being
    // entered from racing there.
    const uint32_t count = muiHashCount.fetch_add(1, std::memory_order_relaxed) + 1;
    if (count > muiPeakHashCount.load(std::memory_order_relaxed))
        muiPeakHashCount.store(count, std::memory_order_relaxed);
}

void RZResourceMgrBC::RemoveFromHash(RZResource* resource)
{
    BUScopedLock lock(mHashLock);
    RZResource** link = &mapHash[Bucket(resource->GetType(), resource->GetNameCRC())];
    while (*link != nullptr && *link != resource)
        link = &(*link)->mpHashNext;
    // A resource that isn't in the chain changes nothing, the count included, so removing it twice
    // does no harm.
    if (*link != nullptr) {
        *link = resource->mpHashNext;
        resource->mpHashNext = nullptr;
        muiHashCount.fetch_sub(1, std::memory_order_relaxed);
    }
}

RZResource* RZResourceMgrBC::GetResourceByCRC(unsigned int type, unsigned int nameCRC, bool)
{
    BUScopedLock lock(mHashLock);
    RZResource* resource = mapHash[Bucket(type, nameCRC)];
    // A bucket mixes types: type 1 with hash 11 and type 2 with hash 10 both sum to 12 and share a
    // chain, so both values have to be compared.
    while (resource != nullptr && (resource->GetType() != type || resource->GetNameCRC() != nameCRC))
        resource = resource->mpHashNext;
    // Taking the hold before the lock is left keeps the count from being 0 when the caller gets
    // the pointer; the caller must release it.
    if (resource != nullptr)
        resource->Get();
    return resource;
}

ResourceHandle RZResourceMgrBC::GetResourceHandleByCRC(unsigned int type, unsigned int nameCRC, bool unused)
{
    RZResource* resource = GetResourceByCRC(type, nameCRC, unused);
    if (resource == nullptr)
        return kNoResourceHandle;
    const ResourceHandle handle = resource->GetHandle();
    // The lookup's hold ends here, so the returned handle keeps nothing alive. Going through
    // GetRes later takes a new hold, or gives null when the slot is empty.
    resource->Release();
    return handle;
}

// The old entries move to the new array: each resource's list of package
// references is pointed at the moved record.
int64_t RZResourceMgrBC::AllocResType(unsigned int package, unsigned int type, unsigned int count)
{
    RZPackageRez* rez = GetOrCreatePackageRez(package);
    if (rez == nullptr || type >= CM_RESOURCE_COUNT)
        return -1;
    const uint32_t old = rez->mauiEntryCount[type];
    // Written as a subtraction so that the test itself can't overflow: it refuses a count for
    // which (old + count) * sizeof(RZRef) would not fit in 32 bits.
    if (count > 0xFFFFFFFFu / sizeof(RZRef) - old)
        return -1;
    RZRef* entries = new (std::nothrow) RZRef[old + count];
    if (entries == nullptr)
        return -1;
    RZRef* previous = rez->mapEntries[type];
    for (uint32_t i = 0; i < old; ++i) {
        // The link to the next record isn't copied here; MoveRef sets it under the resource's own
        // list lock while it puts the new address in place of the old.
        entries[i].mpResource = previous[i].mpResource;
        entries[i].muiPackage = previous[i].muiPackage;
        entries[i].muiOffset = previous[i].muiOffset;
        if (previous[i].mpResource != nullptr)
            previous[i].mpResource->MoveRef(&previous[i], &entries[i]);
    }
    // No list may still point into the old array at this point, which is why the loop above moves
    // every record that has a resource.
    delete[] previous;
    rez->mapEntries[type] = entries;
    // The count covers the new entries before they are filled; the library reader cuts it back to
    // what it accepted. With 5 old entries and 3 asked for, it becomes 8 and the call returns 5,
    // the index of the first new one.
    rez->mauiEntryCount[type] = old + count;
    rez->mauiEntryCapacity[type] = old + count;
    return old;
}

bool RZResourceMgrBC::AddRezRef(RZResource* resource, unsigned int type, unsigned int package, unsigned int index,
                                const RZResChunkHeader& header)
{
    RZPackageRez* rez = GetPackageRez(package);
    // The index is checked against the capacity, not the count, because entries are filled while
    // the count is still provisional.
    if (rez == nullptr || type >= CM_RESOURCE_COUNT || index >= rez->mauiEntryCapacity[type])
        return false;
    RZRef& ref = rez->mapEntries[type][index];
    ref.mpResource = resource;
    ref.muiPackage = package;
    ref.muiOffset = header.discardableOffset;
    // Another package's copy of the data with another key: the data is read
    // where it was first found.
    if (RZResourceDiscardable::IsDiscardableType(type)) {
        const auto* discardable = static_cast<const RZResourceDiscardable*>(resource);
        // This must be read before AddRef below puts the new record at the head of the list, or
        // the record would find itself.
        const RZRef* first = resource->GetFirstRef();
        // With the same key the record keeps its own package and offset. With another key it takes
        // over those of the list's head: if package 2 has key B and the resource key A, package
        // 2's record points into the package where the head's data lies.
        if (first != nullptr && header.discardableKey != discardable->GetDataKey()) {
            ref.muiPackage = first->muiPackage;
            ref.muiOffset = first->muiOffset;
        }
    }
    // The hold comes before AddRef, which may give up on a resource nobody holds, and a new one
    // starts with a count of 0. Each filled entry owns this one hold, and ReleasePackageType gives
    // it back.
    resource->Get();
    resource->AddRef(&ref);
    return true;
}

// Records beyond the count the library announced are passed over, and the
// count itself is bounded by what the chunk can hold. A second library of
// the same type goes on numbering after the first.
int RZResourceMgrBC::LoadRezLibrary(LDChunk& chunk, BUStream& stream, unsigned int package)
{
    // The row found in the setup table gives the resource type under which all records of this
    // library are filed, whatever type their own headers name.
    const unsigned int type = FindLibraryType(chunk.GetType());
    LDChunk sub;
    if (!chunk.ReadSub(sub, stream) || sub.GetSize() < 4)
        return chunk.Close(stream);
    unsigned int count = stream.ReadInt32();
    if (stream.Fail())
        return chunk.Close(stream);
    // A count of 1000 in a chunk with room for 20 minimal records is cut to 20, so a bad count
    // can't reserve a huge table.
    if (count > chunk.GetSize() / kMinRecordSize)
        count = chunk.GetSize() / kMinRecordSize;
    if (count == 0)
        return chunk.Close(stream);
    PKPackage* owner = gpPackageMgrPtr != nullptr ? gpPackageMgrPtr->GetPackage(package) : nullptr;
    // The entries are reserved before any record is read, because resources keep the addresses of
    // their entries in their lists and moving them later costs a walk.
    const int64_t first = AllocResType(package, type, count);
    if (first < 0) {
        if (owner != nullptr)
            owner->ReportCreationFailure("resource table of type", type, "out of memory");
        return chunk.Close(stream);
    }
    RZPackageRez& rez = *GetPackageRez(package);
    MMWorkBuffer& work = MTThreadMgr::GetThreadData()->mWorkBuffer;
    const unsigned int bytes = count * static_cast<unsigned int>(sizeof(RZResource*));
    auto** created = static_cast<RZResource**>(work.Get(bytes));
    if (created == nullptr) {
        // The reserved entries were never filled, so the count goes back to where the earlier
        // library ended and no walk reaches them.
        rez.mauiEntryCount[type] = static_cast<uint32_t>(first);
        if (owner != nullptr)
            owner->ReportCreationFailure("resource library of type", type, "work buffer too small");
        return chunk.Close(stream);
    }
    unsigned int accepted = 0;
    unsigned int createdCount = 0;
    bool more = chunk.ReadSub(sub, stream);
    // Ends at the first sub-chunk that isn't a record, which may be the used list, and also when
    // the stream or the package has failed.
    while (more && sub.GetType() == kChunkRecord && !stream.Fail() &&
           (owner == nullptr || !owner->HasCreationFailed())) {
        bool ok = false;
        if (accepted < count)
            LoadRecord(sub, stream, owner, package, type, static_cast<unsigned int>(first) + accepted, created,
                       createdCount, ok);
        // The index moves on only for an accepted record, so a refused one leaves no gap. With
        // first at 5 and the records accepted, refused, accepted, entries 5 and 6 are filled and
        // the final count is 7.
        accepted += ok ? 1 : 0;
        more = chunk.ReadSub(sub, stream);
    }
    {
        // Held around the whole loop, so other threads see the library's new resources appear
        // together and only after they were loaded. EnterInHash takes the lock again on this
        // thread, so it has to be re-entrant.
        BUScopedLock hashing(mHashLock);
        for (unsigned int i = 0; i < createdCount; ++i)
            EnterInHash(created[i]);
    }
    work.Free(bytes, created);
    // The used list names resources by hash, so it can be read only after the new ones were
    // entered above.
    if (more && sub.GetType() == kChunkUsedList)
        LoadUsedList(sub, stream, package, type);
    // Replaces the provisional count with the entries really filled; the capacity stays larger.
    rez.mauiEntryCount[type] = static_cast<uint32_t>(first) + accepted;
    if (chunk.GetType() == CM_CHUNK_AUDIO_SAMPLE_LIBRARY && gpAudioBankMgrPtr != nullptr)
        gpAudioBankMgrPtr->PostLoadStreamedFilesHeader(package);
    return chunk.Close(stream);
}

// Reads one record into the entry at index. Accepted is set for a new resource and for one that
// already existed, but only a new one is added to created, so that array never needs more room
// than there are accepted records.
void RZResourceMgrBC::LoadRecord(LDChunk& record, BUStream& stream, PKPackage* owner, unsigned int package,
                                 unsigned int type, unsigned int index, RZResource** created,
                                 unsigned int& createdCount, bool& accepted)
{
    LDChunk sub;
    RZResChunkHeader header;
    // A header cut short and a record for languages the package doesn't have both end here, and
    // the entry is left for the next record.
    if (!record.ReadSub(sub, stream) || !header.Load(sub, stream, owner))
        return;
    LDChunk data;
    if (!record.ReadSub(data, stream))
        return;
    if (RZResource* existing = GetResourceByCRC(type, header.nameCRC, false); existing != nullptr) {
        AddRezRef(existing, type, package, index, header);
        // The lookup's own hold is given back only after AddRezRef has taken the one that belongs
        // to the entry.
        existing->Release();
        accepted = true;
        return;
    }
    // A type without a class is passed over quietly, while a failed creation below is reported and
    // ends the library's loop.
    if (!HasClass(type))
        return;
    RZResource* resource = CreateResource(type, header.nameCRC);
    if (resource == nullptr) {
        if (owner != nullptr)
            owner->ReportCreationFailure("resource", header.nameCRC, "out of memory");
        return;
    }
    resource->SetHandle(TakeHandle(resource));
    // The key is stored with the new resource so that AddRezRef can compare it when another
    // package lists the same name.
    if (RZResourceDiscardable::IsDiscardableType(type))
        static_cast<RZResourceDiscardable*>(resource)->SetDataKey(header.discardableKey);
    created[createdCount++] = resource;
    // The entry and its hold are in place before Load runs, so the resource already has a holder
    // and a package while it reads its data.
    AddRezRef(resource, type, package, index, header);
    accepted = true;
    resource->Load(data, stream);
    bool more = record.ReadSub(sub, stream);
    // LoadRefResourceArray returns false for the first chunk that is not an array and leaves it
    // alone; that same chunk is then offered as the parameter block.
    while (more && resource->LoadRefResourceArray(sub, stream))
        more = record.ReadSub(sub, stream);
    if (more)
        resource->LoadParamBlock(sub, stream);
}

namespace {

// The key for streamed samples, which have no key of their own. It equals the value a discardable
// resource starts with.
constexpr uint32_t kNoDataKey = 0xFFFFFFFFu;
// An event's package record points one byte into its bank's data.
constexpr uint32_t kEventOffsetBias = 1;

} // namespace

// Gives each event of a bank an entry in the package's table, as a library would, with headers
// built in code. Events marked for the package list are also added to the used list, which
// ForcePrepareDiscardableLoad goes through later.
void RZResourceMgrBC::LoadAudioSndEvent(unsigned int package, unsigned int count, ADSndAudioEvent* events)
{
    if (count == 0 || events == nullptr)
        return;
    const int64_t first = AllocResType(package, CM_RESOURCE_AUDIO_EVENT, count);
    if (first < 0)
        return;
    RZPackageRez& rez = *GetPackageRez(package);
    // If there is no memory for this list the events still get their entries; only the additions
    // to the used list fall away.
    RZAudioEvent** listed = new (std::nothrow) RZAudioEvent*[count];
    uint32_t listedCount = 0;
    for (unsigned int i = 0; i < count; ++i) {
        ADSndAudioEvent& record = events[i];
        // This changes the caller's record, and it has to happen before the record is handed to a
        // new event's Load below.
        if ((record.muiFlags & (RZAudioEvent::kFlagNoDiscardable | RZAudioEvent::kFlagSamplesCheckedOnly)) == 0)
            record.muiFlags |= RZAudioEvent::kFlagSamplesPrepared;
        // The data is the bank's that registered the event id last.
        const ADSndAudioEvent* registered =
            gpAudioBankMgrPtr != nullptr ? gpAudioBankMgrPtr->FindAudioEvent(record.muiEventId) : nullptr;
        const RZAudioBankBase* bank = registered != nullptr ? registered->mpBank : record.mpBank;
        RZResChunkHeader header;
        header.nameCRC = record.muiEventId;
        header.type = CM_RESOURCE_AUDIO_EVENT;
        // With the bank's data at 0x200 the event's offset is 0x201; without a bank it is 1.
        header.discardableOffset = (bank != nullptr ? bank->GetDataOffset() : 0) + kEventOffsetBias;
        // The key is the event id itself, so the same event listed by a second package has an
        // equal key and that package keeps its own location.
        header.discardableKey = record.muiEventId;
        const unsigned int index = static_cast<unsigned int>(first) + i;
        RZResource* resource = GetResourceByCRC(CM_RESOURCE_AUDIO_EVENT, record.muiEventId, false);
        if (resource != nullptr) {
            AddRezRef(resource, CM_RESOURCE_AUDIO_EVENT, package, index, header);
            resource->Release();
        } else {
            auto* event = static_cast<RZAudioEvent*>(CreateResource(CM_RESOURCE_AUDIO_EVENT, record.muiEventId));
            if (event == nullptr)
                continue;
            event->SetHandle(TakeHandle(event));
            event->Load(record);
            AddRezRef(event, CM_RESOURCE_AUDIO_EVENT, package, index, header);
            resource = event;
        }
        auto* event = static_cast<RZAudioEvent*>(resource);
        if ((event->GetEventFlags() & RZAudioEvent::kFlagInPackageList) != 0 && listed != nullptr)
            listed[listedCount++] = event;
    }
    if (listed != nullptr && listedCount != 0) {
        const uint32_t old = rez.mauiUsedCount[CM_RESOURCE_AUDIO_EVENT];
        auto** used = new (std::nothrow) RZResource*[old + listedCount];
        // Holds are taken only once the larger array exists, so running out of memory leaves the
        // old list and all counts as they were.
        if (used != nullptr) {
            for (uint32_t i = 0; i < old; ++i)
                used[i] = rez.mapUsed[CM_RESOURCE_AUDIO_EVENT][i];
            for (uint32_t i = 0; i < listedCount; ++i) {
                // The used list owns a hold of its own beside the table entry's;
                // ReleasePackageType gives back both.
                listed[i]->Get();
                used[old + i] = listed[i];
            }
            delete[] rez.mapUsed[CM_RESOURCE_AUDIO_EVENT];
            rez.mapUsed[CM_RESOURCE_AUDIO_EVENT] = used;
            rez.mauiUsedCount[CM_RESOURCE_AUDIO_EVENT] = old + listedCount;
        }
    }
    delete[] listed;
}

bool RZResourceMgrBC::PrepareStreamingSamplesPackage(unsigned int package, unsigned int count, unsigned int& first)
{
    const int64_t index = AllocResType(package, CM_RESOURCE_AUDIO_SAMPLE, count);
    if (index < 0)
        return false;
    // The caller numbers its samples from here on, after the entries already present.
    first = static_cast<unsigned int>(index);
    return true;
}

// Existed ends up true only if the name belongs to a sample that could not be shared. For an
// unknown name it is false and a sample is made; for a purely streamed one that gets its entry it
// is false and the result true; for one held in memory it is true and the result false.
bool RZResourceMgrBC::LoadStreamingSample(unsigned int package, unsigned int index, const ADPakStreamedFile& file,
                                          bool& existed)
{
    RZResChunkHeader header;
    header.nameCRC = file.muiFileId;
    header.type = CM_RESOURCE_STREAMED_SAMPLE;
    header.languageMask = file.muiLanguageMask;
    header.discardableKey = kNoDataKey;
    // Streamed samples are looked up and filed under the audio sample type; the streamed type only
    // picks the factory that enters the sample in the hash at once.
    RZResource* found = GetResourceByCRC(CM_RESOURCE_AUDIO_SAMPLE, file.muiFileId, false);
    existed = found != nullptr;
    if (found != nullptr) {
        // A sample of that name held in memory is not replaced by a streamed one.
        const bool shared = static_cast<RZAudioSample*>(found)->IsPurelyStreamed() &&
                            AddRezRef(found, CM_RESOURCE_AUDIO_SAMPLE, package, index, header);
        existed = !shared;
        found->Release();
        return shared;
    }
    auto* sample = static_cast<RZAudioSample*>(CreateResource(CM_RESOURCE_STREAMED_SAMPLE, file.muiFileId));
    if (sample == nullptr)
        return false;
    sample->SetHandle(TakeHandle(sample));
    sample->LoadStreamingSample();
    sample->SetDataKey(kNoDataKey);
    return AddRezRef(sample, CM_RESOURCE_AUDIO_SAMPLE, package, index, header);
}

// The count is the total for the type, entries of earlier libraries included, because it replaces
// the old one rather than adding to it.
void RZResourceMgrBC::PostLoadStreamingSamplesPackage(unsigned int package, unsigned int count)
{
    RZPackageRez* rez = GetPackageRez(package);
    if (rez == nullptr)
        return;
    BU_ASSERT(count <= rez->mauiEntryCapacity[CM_RESOURCE_AUDIO_SAMPLE], "more samples than entries");
    rez->mauiEntryCount[CM_RESOURCE_AUDIO_SAMPLE] = count;
}

// A second list of the same type is appended to the first.
void RZResourceMgrBC::LoadUsedList(LDChunk& list, BUStream& stream, unsigned int package, unsigned int type)
{
    RZPackageRez* rez = GetPackageRez(package);
    // Each name takes four bytes and a remainder is ignored: 22 bytes make 5 names.
    const uint32_t count = list.GetSize() / 4;
    if (rez == nullptr || count == 0)
        return;
    const uint32_t old = rez->mauiUsedCount[type];
    // The empty parentheses set the array to null. Names that are not found, or not read because
    // the stream failed, stay null, and the walks over the list skip them.
    auto** used = new (std::nothrow) RZResource*[old + count]();
    if (used == nullptr)
        return;
    for (uint32_t i = 0; i < old; ++i)
        used[i] = rez->mapUsed[type][i];
    for (uint32_t i = 0; i < count; ++i) {
        const unsigned int nameCRC = stream.ReadInt32();
        if (stream.Fail())
            break;
        // The hold from the lookup is kept here on purpose: the list owns it until
        // ReleasePackageType.
        used[old + i] = GetResourceByCRC(type, nameCRC, false);
    }
    delete[] rez->mapUsed[type];
    rez->mapUsed[type] = used;
    rez->mauiUsedCount[type] = old + count;
}

void RZResourceMgrBC::ResolveCRC(unsigned int package)
{
    RZPackageRez* rez = GetPackageRez(package);
    if (rez == nullptr)
        return;
    for (unsigned int type = 0; type < CM_RESOURCE_COUNT; ++type) {
        for (uint32_t i = 0; i < rez->mauiEntryCount[type]; ++i) {
            RZResource* resource = rez->mapEntries[type][i].mpResource;
            // A resource listed by several packages is resolved by the first that gets here. The
            // flag stays set until an unresolve clears it.
            if (resource == nullptr || (resource->GetFlags() & RZResource::kFlagResolved) != 0)
                continue;
            resource->ResolveCRC(package);
            resource->SetFlags(RZResource::kFlagResolved);
        }
    }
}

// A package loaded for high-quality refreshes queues, on deactivation, a
// refresh of each of its textures whose refresh was asked for.
void RZResourceMgrBC::UpdatePackageActivation(unsigned int package, bool active)
{
    const PKPackage* owner = gpPackageMgrPtr != nullptr ? gpPackageMgrPtr->GetPackage(package) : nullptr;
    RZPackageRez* rez = GetPackageRez(package);
    // Nothing happens on activation, nor for a package loaded without the refresh flag.
    if (active || owner == nullptr || rez == nullptr || (owner->muiLoadFlags & PKPackageBC::kLoadFlagHiResRefresh) == 0)
        return;
    for (uint32_t i = 0; i < rez->mauiEntryCount[CM_RESOURCE_TEXTURE]; ++i) {
        auto* texture = static_cast<RZTexture*>(rez->mapEntries[CM_RESOURCE_TEXTURE][i].mpResource);
        if (texture != nullptr && texture->PrepareDeactivationRefresh())
            QueueFromFirstRef(texture, RZResourceDiscardableWithOffset::kKindRefresh, RZ_DISCARDABLE_PRIORITY_LOWEST);
    }
}

void RZResourceMgrBC::ForcePrepareDiscardableLoad(unsigned int package)
{
    RZPackageRez* rez = GetPackageRez(package);
    // The mark makes the requests once per package. ReleasePackageType reads it again to know
    // whether each used resource has a load to give back, so requests and releases stay in
    // balance.
    if (rez == nullptr || rez->mucUsedRequested != 0)
        return;
    const PKPackage* owner = gpPackageMgrPtr != nullptr ? gpPackageMgrPtr->GetPackage(package) : nullptr;
    // A package with loading priority 0 asks at the highest request priority, 3; without a package
    // the normal loading priority is mapped instead.
    const RZResDiscardablePriority_e priority = LoadingPriorityToResDiscardablePriority(
        owner != nullptr ? owner->meLoadingPriority.load() : LOADING_PRIORITY_NORMAL);
    for (unsigned int type = 0; type < CM_RESOURCE_COUNT; ++type) {
        for (uint32_t i = 0; i < rez->mauiUsedCount[type]; ++i) {
            if (RZResource* resource = rez->mapUsed[type][i]; resource != nullptr) {
                RZRefResource self = resource->GetSelfRef();
                resource->GetRefArray().RequestLoadImmediate(self, priority);
            }
        }
    }
    rez->mucUsedRequested = 1;
}

// Gives back all that one type of a package owns. The caller must hold the delete lock, since a
// resource queued by RemoveRef is used once more right after it.
void RZResourceMgrBC::ReleasePackageType(RZPackageRez& rez, unsigned int type)
{
    for (uint32_t i = 0; i < rez.mauiEntryCount[type]; ++i) {
        RZRef& ref = rez.mapEntries[type][i];
        if (ref.mpResource == nullptr)
            continue;
        // The reference goes before the hold: RemoveRef may give up on a resource without holders,
        // which would leave the list pointing into the array deleted below.
        ref.mpResource->RemoveRef(&ref);
        ref.mpResource->Release();
    }
    delete[] rez.mapEntries[type];
    rez.mapEntries[type] = nullptr;
    rez.mauiEntryCount[type] = 0;
    rez.mauiEntryCapacity[type] = 0;
    for (uint32_t i = 0; i < rez.mauiUsedCount[type]; ++i) {
        RZResource* resource = rez.mapUsed[type][i];
        if (resource == nullptr)
            continue;
        // Loads were requested for the used list only if the mark is set; releasing without it
        // would take away loads that belong to others.
        if (rez.mucUsedRequested != 0)
            ReleaseRefLoad(resource, false);
        resource->Release();
    }
    delete[] rez.mapUsed[type];
    rez.mapUsed[type] = nullptr;
    rez.mauiUsedCount[type] = 0;
}

void RZResourceMgrBC::RemovePackageRef(unsigned int package, bool)
{
    RZPackageRez* rez = GetPackageRez(package);
    if (rez == nullptr) {
        SetPackageDeletion(false);
        return;
    }
    {
        // RemoveRef needs the hash lock and the delete lock for each resource that loses its last
        // package. Both are taken here first, and the inner calls take them again on the same
        // thread.
        BUScopedLock deleting(mDeleteLock);
        BUScopedLock hashing(mHashLock);
        for (unsigned int type = 0; type < CM_RESOURCE_COUNT; ++type)
            ReleasePackageType(*rez, type);
        delete[] rez->mpDiscardable;
        delete rez;
        mapPackageRez[package] = nullptr;
        // The list may have grown just now, so the mark that resources wait is set while the
        // delete lock is still held.
        if (mResToDelete.GetCount() != 0)
            mucResourcesWaiting.store(1);
    }
    SetPackageDeletion(false);
}

void RZResourceMgrBC::AddResToDelete(RZResource* resource)
{
    BUScopedLock lock(mDeleteLock);
    // The flag keeps a resource from standing in the list twice, which would delete it twice.
    if ((resource->GetFlags() & RZResource::kFlagQueuedForDeletion) == 0) {
        // The delay before deletion is counted from this frame, even if the handle was freed
        // earlier.
        resource->SetReleaseFrame(GRFrameCounterStandIn::Get());
        const unsigned int count = mResToDelete.GetCount();
        mResToDelete.SetCount(count + 1);
        // If the array did not grow, the resource is neither stored nor flagged, so nothing is
        // written past the end.
        if (mResToDelete.GetCount() == count + 1) {
            mResToDelete[count] = resource;
            resource->SetFlags(RZResource::kFlagQueuedForDeletion);
        }
    }
}

// A resolved resource whose data nobody loads is unresolved first; one
// still held, or queued less than its delay ago, waits.
bool RZResourceMgrBC::MustKeep(RZResource* resource, uint32_t frame)
{
    if (resource->GetRefArray().GetLoadCount() == 0 && (resource->GetFlags() & RZResource::kFlagResolved) != 0) {
        resource->ClearFlags(RZResource::kFlagResolved);
        if (mRefResRequestThread.IsRunning())
            mRefResRequestThread.PushUnresolveRequest(resource->GetSelfRef());
        else
            resource->UnresolveCRC();
        // Kept for this pass even when it was unresolved on the spot, so the remaining tests come
        // at the next update at the earliest.
        return true;
    }
    if (resource->GetRefCount() > 0)
        return true;
    // The signed difference survives a wrap of the counter: frame 3 after release at 0xFFFFFFFE
    // gives 5. With a delay of 0 the resource is kept in the frame it was released in and can go
    // in the next.
    return static_cast<int32_t>(frame - resource->GetReleaseFrame()) <= resource->GetDeleteDelay();
}

void RZResourceMgrBC::UpdateResToDelete()
{
    // The request lock first, as the package deletion sweep holds it when it
    // removes a package's references under the delete lock.
    BUScopedLock requests(mRefResRequestThread.GetLock());
    BUScopedLock lock(mDeleteLock);
    const unsigned int count = mResToDelete.GetCount();
    if (count == 0) {
        return;
    }
    const uint32_t frame = GRFrameCounterStandIn::Get();
    unsigned int kept = 0;
    for (unsigned int i = 0; i < count; ++i) {
        RZResource* resource = mResToDelete[i];
        // Kept resources move down over the deleted ones: from A, B, C with B deleted the list
        // becomes A, C. The index kept can't pass i, so nothing unread is overwritten.
        if (MustKeep(resource, frame)) {
            mResToDelete[kept++] = resource;
            continue;
        }
        // Unload is virtual and has to run while the object is whole; the base destructor could no
        // longer reach the derived class.
        resource->Unload();
        delete resource;
    }
    mResToDelete.SetCount(kept);
    // The waiting mark is cleared when the list is empty, and also when it has stopped shrinking,
    // so that leaked resources don't hold it up for good.
    if (kept == 0 || CheckResourceLeak())
        mucResourcesWaiting.store(0);
}

// Tells whether the deletion list has the same length as at the last check. It samples only after
// both enough frames and enough seconds: 7 and then 7 gives true, 7 and then 5 gives false and
// makes 5 the new mark.
bool RZResourceMgrBC::CheckResourceLeak()
{
    const unsigned int count = mResToDelete.GetCount();
    if (count == 0) {
        muiLeakCount = 0;
        return false;
    }
    const GEEngineMgrBC* engine = smpEngine != nullptr ? smpEngine : gpEngineMgrPtr;
    const uint32_t frame = engine != nullptr ? engine->GetFrameCounter() : 0;
    const int64_t tick = nn::os::Tick::GetSystemCurrent().GetValue();
    if (frame - muiLeakFrame < kLeakCheckFrames || BUTimer::TicksToSeconds(tick - miLeakTick) < kLeakCheckSeconds)
        return false;
    const bool stuck = count == muiLeakCount;
    muiLeakCount = count;
    muiLeakFrame = frame;
    miLeakTick = tick;
    return stuck;
}

// Deletion comes first because it may queue unresolve requests without waking the thread; the
// signal after it gets them going in the same frame.
void RZResourceMgrBC::UpdateBC()
{
    UpdateResToDelete();
    mRefResRequestThread.Signal();
    mDiscardableLoader.Signal();
}

void RZResourceMgrBC::SendMessage(unsigned int message, void* payload)
{
    const GameObjHandle target = mhMessageTarget;
    if (target == kNoTarget || target == kTargetNone)
        return;
    if (GOGameObj* object = ResolveTarget(target); object != nullptr)
        object->SendMessage(message, payload);
}

// Deletes what nobody holds, without regard to the delay, and returns how many went. Deleting one
// can end the holds on others, so UnloadAllRes calls again until a pass deletes none.
unsigned int RZResourceMgrBC::DeleteUnheld()
{
    unsigned int kept = 0;
    unsigned int deleted = 0;
    for (unsigned int i = 0; i < mResToDelete.GetCount(); ++i) {
        RZResource* resource = mResToDelete[i];
        if ((resource->GetFlags() & RZResource::kFlagResolved) != 0) {
            resource->UnresolveCRC();
            resource->ClearFlags(RZResource::kFlagResolved);
        }
        if (resource->GetRefCount() > 0) {
            mResToDelete[kept++] = resource;
            continue;
        }
        resource->Unload();
        delete resource;
        ++deleted;
    }
    mResToDelete.SetCount(kept);
    return deleted;
}

// Every resource is unloaded before any is deleted: unloading one releases
// the others it holds (a style its font), which must still be alive.
void RZResourceMgrBC::DeleteAllForced()
{
    for (unsigned int i = 0; i < mResToDelete.GetCount(); ++i) {
        RZResource* resource = mResToDelete[i];
        resource->ClearFlags(RZResource::kFlagRecursiveLoad);
        // The load is given back at once, as a deferred request would reach the resource after its
        // deletion.
        if ((resource->GetFlags() & RZResource::kFlagDataInMemory) != 0)
            ReleaseRefLoad(resource, true);
        if ((resource->GetFlags() & RZResource::kFlagResolved) != 0) {
            resource->UnresolveCRC();
            resource->ClearFlags(RZResource::kFlagResolved);
        }
        resource->Unload();
    }
    for (unsigned int i = 0; i < mResToDelete.GetCount(); ++i) {
        RZResource* resource = mResToDelete[i];
        // Requests still queued for the resource are purged before the delete, so the loader is
        // not left with a pointer to it.
        mDiscardableLoader.PurgeResource(resource);
        delete resource;
    }
    mResToDelete.SetCount(0);
}

// Empties everything at shutdown. A resource listed by several packages is unloaded once for each
// and again from the deletion list, so Unload has to bear repeated calls.
void RZResourceMgrBC::UnloadAllRes()
{
    for (RZPackageRez* rez : mapPackageRez) {
        if (rez == nullptr)
            continue;
        for (unsigned int type = 0; type < CM_RESOURCE_COUNT; ++type) {
            for (uint32_t i = 0; i < rez->mauiEntryCount[type]; ++i) {
                RZResource* resource = rez->mapEntries[type][i].mpResource;
                if (resource == nullptr)
                    continue;
                // The flag is cleared along with the unresolve, so a resource met again through
                // another package is not unresolved twice.
                if ((resource->GetFlags() & RZResource::kFlagResolved) != 0) {
                    resource->UnresolveCRC();
                    resource->ClearFlags(RZResource::kFlagResolved);
                }
                resource->Unload();
            }
        }
    }
    BUScopedLock lock(mDeleteLock);
    // Each turn either deletes at least one resource or forces out the rest, so the loop comes to
    // an end even if resources hold each other.
    while (mResToDelete.GetCount() != 0) {
        if (DeleteUnheld() == 0)
            DeleteAllForced();
    }
    mResToDelete.SetCount(0);
}

bool RZResourceMgrBC::IsQuitting()
{
    const GEEngineMgrBC* engine = smpEngine != nullptr ? smpEngine : gpEngineMgrPtr;
    return engine != nullptr && engine->IsQuit();
}

// A request made on the loading thread of a package that lists the resource
// and whose chunks are not all read is left to that package's must-load pass.
bool RZResourceMgrBC::IsDeferredToMustLoad(RZResource* resource) const
{
    const PKPackage* loading = gpPackageMgrPtr != nullptr ? gpPackageMgrPtr->GetLoadingPackage() : nullptr;
    if (loading == nullptr || !loading->IsCallerLoadingThread() ||
        (loading->GetState() & PKPackageBC::kStateChunksRead) != 0)
        return false;
    unsigned int checked = 0;
    // The walk stops after kMaxRefsChecked records; a package listed further back isn't seen, and
    // the request is then queued in the usual way.
    for (const RZRef* ref = resource->GetFirstRef(); ref != nullptr && checked < kMaxRefsChecked;
         ref = ref->mpNext, ++checked) {
        if (ref->muiPackage == loading->GetIndex())
            return true;
    }
    return false;
}

bool RZResourceMgrBC::LoadDiscardableData(RZResource* resource, RZResDiscardablePriority_e priority)
{
    // Every load takes this hold, including one left to the must-load pass, and
    // UnloadDiscardableData gives it back. The two must be called in pairs.
    resource->Get();
    if (IsDeferredToMustLoad(resource))
        return true;
    if (!RZResourceDiscardable::IsDiscardableType(resource->GetType())) {
        // A type without discardable data has nothing left to read once its record is loaded, so
        // it counts as loaded right away.
        resource->SetFlags(RZResource::kFlagLoaded | RZResource::kFlagDataInMemory);
        return true;
    }
    QueueFromFirstRef(resource, RZResourceDiscardableWithOffset::kKindLoad, priority);
    return true;
}

bool RZResourceMgrBC::UnloadDiscardableData(RZResource* resource)
{
    resource->SetReleaseFrame(GRFrameCounterStandIn::Get());
    const bool discardable = RZResourceDiscardable::IsDiscardableType(resource->GetType());
    // While the engine quits nothing is queued any more; the data is dropped on this thread below.
    if (discardable && !IsQuitting()) {
        RZResourceDiscardableWithOffset entry;
        entry.mpResource = resource;
        // An unload reads nothing from a package, so the entry carries no location.
        entry.muiOffset = RZDiscardableDataLoadingThread::kNoOffset;
        entry.muiPackage = RZDiscardableDataLoadingThread::kNoPackage;
        entry.mucKind = RZResourceDiscardableWithOffset::kKindUnload;
        mDiscardableLoader.AddResToProcess(entry, RZ_DISCARDABLE_PRIORITY_HIGH, 0);
        resource->Release();
        return true;
    }
    if (discardable && (resource->GetFlags() & RZResource::kFlagDataInMemory) != 0)
        static_cast<RZResourceDiscardable*>(resource)->UnloadDiscardableData();
    resource->ClearFlags(RZResource::kFlagsDataDropped);
    resource->Release();
    return true;
}

bool RZResourceMgrBC::AcquireDiscardableData(RZResource* resource, RZResDiscardablePriority_e priority, bool immediate)
{
    if (resource == nullptr)
        return false;
    // The request names the resource itself, so its load is counted in its own reference array and
    // reaches whatever that array lists.
    RZRefResource self = resource->GetSelfRef();
    if (immediate)
        resource->GetRefArray().RequestLoadImmediate(self, priority);
    else
        RZRefResourceArray::RequestLoad(self, priority);
    return true;
}

bool RZResourceMgrBC::AcquireDiscardableData(ResourceHandle handle, bool, RZResDiscardablePriority_e priority,
                                             bool immediate)
{
    RZResource* resource = GetRes(handle, false);
    if (resource == nullptr)
        return false;
    const bool acquired = AcquireDiscardableData(resource, priority, immediate);
    // The hold from GetRes covers just this call; the request made through the array has to keep
    // the resource by itself.
    resource->Release();
    return acquired;
}

void RZResourceMgrBC::ReleaseDiscardableData(RZResource* resource, bool immediate)
{
    if (resource != nullptr)
        ReleaseRefLoad(resource, immediate);
}

// The unload matching a load through the resource's own array: deferred
// while the reference-request thread runs, unless asked to be immediate.
void RZResourceMgrBC::ReleaseRefLoad(RZResource* resource, bool immediate)
{
    RZRefResource self = resource->GetSelfRef();
    if (immediate || !mRefResRequestThread.IsRunning())
        resource->GetRefArray().RequestUnloadImmediate(self);
    else
        RZRefResourceArray::RequestUnload(self);
}

void RZResourceMgrBC::ReleaseDiscardableData(ResourceHandle handle, bool immediate)
{
    RZResource* resource = GetRes(handle, false);
    if (resource == nullptr)
        return;
    ReleaseDiscardableData(resource, immediate);
    resource->Release();
}

bool RZResourceMgrBC::AddResToRefresh(RZResourceDiscardable* resource, RZResDiscardablePriority_e priority,
                                      unsigned int)
{
    return resource != nullptr && QueueFromFirstRef(resource, RZResourceDiscardableWithOffset::kKindRefresh, priority);
}

// Queues a request on the resource's data where its first package holds it;
// false when no package references it.
bool RZResourceMgrBC::QueueFromFirstRef(RZResource* resource, uint8_t kind, RZResDiscardablePriority_e priority)
{
    const RZRef* ref = resource->GetFirstRef();
    if (ref == nullptr)
        return false;
    RZResourceDiscardableWithOffset entry;
    entry.mpResource = resource;
    // The location is the one AddRezRef stored, which may lie in another package than the one
    // whose record this is.
    entry.muiOffset = ref->muiOffset;
    entry.muiPackage = ref->muiPackage;
    entry.mucKind = kind;
    mDiscardableLoader.AddResToProcess(entry, priority, 0);
    return true;
}

void RZResourceMgrBC::ReportMissingData(RZResource* resource)
{
    resource->SetFlags(RZResource::kFlagDataMissing);
    const ResourceHandle handle = resource->GetHandle();
    // The handle travels as the pointer's value, not as an address: the receiver has to convert it
    // back and must not dereference it.
    SendMessage(kMsgDataMissing, reinterpret_cast<void*>(static_cast<uintptr_t>(handle)));
}

int RZResourceMgrBC::LoadDiscardableDataChunk(BUStream& stream, unsigned int package)
{
    RZPackageRez* rez = GetPackageRez(package);
    if (rez == nullptr)
        return 0;
    // Counted first so that the list can be allocated in one piece; the loop below fills it in the
    // same type order.
    uint32_t count = 0;
    for (unsigned int type = 0; type < CM_RESOURCE_COUNT; ++type) {
        if (RZResourceDiscardable::IsDiscardableType(type))
            count += rez->mauiEntryCount[type];
    }
    delete[] rez->mpDiscardable;
    rez->mpDiscardable = count != 0 ? new (std::nothrow) RZResourceDiscardableWithOffset[count] : nullptr;
    rez->muiDiscardableCount = rez->mpDiscardable != nullptr ? count : 0;
    uint32_t filled = 0;
    for (unsigned int type = 0; type < CM_RESOURCE_COUNT; ++type) {
        const bool discardable = RZResourceDiscardable::IsDiscardableType(type);
        for (uint32_t i = 0; i < rez->mauiEntryCount[type]; ++i) {
            const RZRef& ref = rez->mapEntries[type][i];
            RZResource* resource = ref.mpResource;
            if (resource == nullptr)
                continue;
            if (!discardable) {
                if (resource->MustLoad())
                    resource->SetFlags(RZResource::kFlagLoaded | RZResource::kFlagDataInMemory);
                continue;
            }
            // Without memory for the list the count is 0 and every discardable entry is skipped
            // here, while the other types are still marked as loaded.
            if (filled >= rez->muiDiscardableCount)
                continue;
            RZResourceDiscardableWithOffset& entry = rez->mpDiscardable[filled++];
            entry.mpResource = resource;
            entry.muiOffset = ref.muiOffset;
            entry.muiPackage = ref.muiPackage;
            entry.mucKind = RZResourceDiscardableWithOffset::kKindLoad;
        }
    }
    rez->muiDiscardableCount = filled;
    // Sorting comes before loading: reading then moves forward through the file, and each entry's
    // successor shows where its data must end.
    SortPackageDiscardableData(rez);
    LoadPackageDiscardableData(stream, rez, package);
    return 0;
}

void RZResourceMgrBC::SortPackageDiscardableData(RZPackageRez* rez)
{
    RZResourceDiscardableWithOffset* first = rez->mpDiscardable;
    RZResourceDiscardableWithOffset* last = first + rez->muiDiscardableCount;
    const auto byOffset = [](const RZResourceDiscardableWithOffset& a, const RZResourceDiscardableWithOffset& b) {
        return a.muiOffset < b.muiOffset;
    };
    // Building a heap and sorting it works in place without further memory. Entries with equal
    // offsets may end up in either order, and an empty list is left alone.
    std::make_heap(first, last, byOffset);
    std::sort_heap(first, last, byOffset);
}

namespace {

// Entries that AddRezRef pointed at another package are left out, because their offsets mean
// nothing in this package's stream.
bool MustLoadHere(const RZResourceDiscardableWithOffset& entry, unsigned int package)
{
    return entry.mpResource != nullptr && entry.muiPackage == package && entry.mpResource->MustLoad();
}

} // namespace

void RZResourceMgrBC::LoadPackageDiscardableData(BUStream& stream, RZPackageRez* rez, unsigned int package)
{
    if (gpPackageMgrPtr == nullptr)
        return;
    // Counts this thread as a user of the stream; the early return below has taken nothing, and
    // every later path must reach the decrement at the end.
    PKPackage* owner = gpPackageMgrPtr->AcquireStreamUser(package);
    if (owner == nullptr)
        return;
    {
        // Released before the stream user, which keeps the package alive.
        BUScopedLock lock(owner->GetStreamLock());
        const uint32_t count = rez->muiDiscardableCount;
        MMWorkBuffer& work = MTThreadMgr::GetThreadData()->mWorkBuffer;
        const unsigned int bytes = count * static_cast<unsigned int>(sizeof(BUStream::OffsetAndSize));
        // The predictions only help the stream to read ahead. If the work buffer has no room they
        // are left out and the loading goes on without them.
        auto* predicted = static_cast<BUStream::OffsetAndSize*>(count != 0 ? work.Get(bytes) : nullptr);
        unsigned int predictedCount = 0;
        const unsigned long long size = stream.GetSize();
        for (uint32_t i = 0; predicted != nullptr && i < count; ++i) {
            const RZResourceDiscardableWithOffset& entry = rez->mpDiscardable[i];
            if (!MustLoadHere(entry, package) || entry.muiOffset >= size)
                continue;
            // Data is taken to reach up to the next entry, needed or not, and the last one's to
            // the end of the file. Offsets 100 and 400 in a file of 1000 give sizes 300 and 600.
            const unsigned long long end =
                i + 1 < count ? std::min<unsigned long long>(rez->mpDiscardable[i + 1].muiOffset, size) : size;
            predicted[predictedCount++] = {entry.muiOffset, static_cast<unsigned int>(end - entry.muiOffset)};
        }
        if (predictedCount != 0)
            stream.SetPredictedOffsets(predicted, predictedCount);
        const bool loading = owner->IsLoading();
        for (uint32_t i = 0; i < count && !IsQuitting(); ++i) {
            RZResourceDiscardableWithOffset& entry = rez->mpDiscardable[i];
            if (!MustLoadHere(entry, package))
                continue;
            // Set before the read; from here on MustLoad is false for a discardable resource, so
            // it isn't picked a second time.
            entry.mpResource->SetFlags(RZResource::kFlagDataInMemory);
            if (!mDiscardableLoader.LoadDiscardableData(stream, &entry, owner, loading))
                ReportMissingData(entry.mpResource);
        }
        // The predictions are withdrawn before the block they lie in goes back to the work buffer.
        if (predictedCount != 0)
            stream.SetPredictedOffsets(nullptr, 0);
        if (predicted != nullptr)
            work.Free(bytes, predicted);
    }
    owner->miStreamUsers.fetch_sub(1);
}

// Every discardable resource of the package counts, wherever its data is
// read from: one whose data lies in another package waits for its request.
bool RZResourceMgrBC::HasPendingMustLoadData(unsigned int package) const
{
    const RZPackageRez* rez = GetPackageRez(package);
    if (rez == nullptr)
        return false;
    for (unsigned int type = 0; type < CM_RESOURCE_COUNT; ++type) {
        // This test also makes the cast below valid, as only the listed types derive from
        // RZResourceDiscardable.
        if (!RZResourceDiscardable::IsDiscardableType(type))
            continue;
        for (uint32_t i = 0; i < rez->mauiEntryCount[type]; ++i) {
            const RZResource* resource = rez->mapEntries[type][i].mpResource;
            if (resource == nullptr || !resource->MustLoad())
                continue;
            if (static_cast<const RZResourceDiscardable*>(resource)->IsPending())
                return true;
        }
    }
    return false;
}
