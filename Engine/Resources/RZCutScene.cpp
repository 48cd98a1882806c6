/*
 * Loads a cutscene and keeps its timed chunks in memory on demand. The class data gives tracks,
 * cues and objects; the discardable data gives a chunk table, optional skip blocks and chunk 0.
 * After that, callers raise or lower a chunk's request count, and a queued refresh loads or frees
 * chunks to match. A chunk read this way holds either one animation block per object or audio
 * entries that feed the soundtracks. Resolving names turns the CRCs of objects, targets,
 * animations and bones into handles, references and indices.
 */
#include "Engine/Resources/RZCutScene.h"

#include <algorithm>
#include <bit>
#include <new>

#include "Engine/Animation/ANAudioEventInfos.h"
#include "Engine/Animation/ANCutSceneSoundtrack2.h"
#include "Engine/GEEngineMgrBC.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameLogic/GLLogicMgr.h"
#include "Engine/GameObj/GO3dObjBC.h"
#include "Engine/GameObj/GO3dObjSourceInfo.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/Memory/MMMemoryHeaps.h"
#include "Engine/Package/PKPackage.h"
#include "Engine/Package/PKPackageMgr.h"
#include "Engine/Resources/CMChunkResourceHeader.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Engine/Resources/RZChunkData.h"
#include "Engine/Resources/RZHAnim.h"
#include "Engine/Resources/RZHierarchy.h"
#include "Engine/Resources/RZRef.h"
#include "Engine/Resources/RZResourceMgr.h"
#include "Engine/Streaming/STIOStream.h"

BUPool<RZCutScene, 16> RZCutScene::sPool;

namespace {

constexpr unsigned int kWordBytes = 4;
constexpr unsigned int kHeaderFixedWords = 3;
constexpr unsigned int kObjectFileWords = 6;
constexpr unsigned int kChunkFileWords = 4;
constexpr uint32_t kKeyChunkWord = 1;
// Twice the slowest frame period is how far ahead data must be in memory.
constexpr float kLookAheadFrames = 2.0f;

// Package indices from this on name no package.
constexpr uint32_t kMaxPackageIndex = 4096;

// Bytes left in a sub-chunk the stream is in.
unsigned long long SubLeft(const LDChunk& sub, const BUStream& stream)
{
    const unsigned long long position = stream.GetPos();
    return position < sub.GetEnd() ? sub.GetEnd() - position : 0;
}

// Bytes left in the record's first sub-chunk, whose payload the stream is in.
unsigned long long FirstSubLeft(const LDChunk& record, const BUStream& stream)
{
    const unsigned long long position = stream.GetPos();
    return position < record.GetCursor() ? record.GetCursor() - position : 0;
}

} // namespace

RZCutScene::RZCutScene(unsigned int nameCRC) : RZResourceDiscardable(CM_RESOURCE_CUTSCENE, nameCRC, false)
{
    if (RZResourceMgrBC::smpEngine != nullptr)
        muiLanguageAtLoad = RZResourceMgrBC::smpEngine->GetActiveLanguage();
}

RZCutScene::~RZCutScene()
{
    FreeDiscardableData();
    Unload();
}

// Expects two sub-chunks, the header and then the object records. A failure in either one empties
// the cutscene, so no half-read state remains.
void RZCutScene::Load(LDChunk& chunk, BUStream& stream)
{
    Unload();
    LDChunk sub;
    if (!chunk.ReadSub(sub, stream) || stream.Fail() || !LoadHeader(sub, stream)) {
        Unload();
        return;
    }
    if (!chunk.ReadSub(sub, stream) || stream.Fail() || !LoadObjects(sub, stream))
        Unload();
}

// Duration, object count, a word not used, the per-track values and the
// cue records; every count is checked against what the sub-chunk holds.
bool RZCutScene::LoadHeader(LDChunk& sub, BUStream& stream)
{
    // Three fixed words and the track count: 16 bytes must be there before anything is read.
    if (!RZFits(sub, stream, kHeaderFixedWords + 1, kWordBytes))
        return false;
    const float duration = RZReadFloat(stream);
    const uint32_t objects = stream.ReadInt32();
    stream.ReadInt32();
    const uint32_t tracks = stream.ReadInt32();
    if (!RZFits(sub, stream, tracks, kWordBytes))
        return false;
    // The spare element keeps the array from having zero length for a file without tracks. The fit
    // check above bounds the count, so adding one cannot wrap.
    mpTrackValues = new (std::nothrow) uint32_t[tracks + 1]();
    if (mpTrackValues == nullptr)
        return false;
    for (uint32_t i = 0; i < tracks; ++i)
        mpTrackValues[i] = stream.ReadInt32();
    muiSoundtrackCount = tracks;
    if (!RZFits(sub, stream, 1, kWordBytes))
        return false;
    const uint32_t cues = stream.ReadInt32();
    if (!RZFits(sub, stream, cues, sizeof(CMCutSceneSndEventInfos)))
        return false;
    mpCues = new (std::nothrow) CMCutSceneSndEventInfos[cues + 1];
    if (mpCues == nullptr)
        return false;
    for (uint32_t i = 0; i < cues; ++i) {
        CMCutSceneSndEventInfos& cue = mpCues[i];
        cue.muiFlags = stream.ReadInt32();
        cue.muiTrack = stream.ReadInt32();
        cue.mfStartTime = RZReadFloat(stream);
        cue.muiAudioEventCRC = stream.ReadInt32();
        cue.muiObjectCRC = stream.ReadInt32();
        cue.muiBoneCRC = stream.ReadInt32();
    }
    muiCueCount = cues;
    if (stream.Fail())
        return false;
    // Stored only after the whole header has been read without a stream error. LoadObjects relies
    // on this object count.
    mfDuration = duration;
    muiObjectCount = objects;
    NumberOwnTracks();
    // Numbering the cues' own tracks can replace the array, and a failed allocation there shows up
    // as null here.
    return mpTrackValues != nullptr;
}

// Cues with a track of their own are numbered after the file's tracks; the
// new tracks' values are 0.
void RZCutScene::NumberOwnTracks()
{
    const uint32_t fileTracks = muiSoundtrackCount;
    uint32_t next = fileTracks;
    for (uint32_t i = 0; i < muiCueCount; ++i) {
        // With 3 tracks in the file, two such cues get tracks 3 and 4, and the value array grows
        // to 5 entries.
        if (mpCues[i].muiTrack == CMCutSceneSndEventInfos::kOwnTrack)
            mpCues[i].muiTrack = next++;
    }
    if (next == fileTracks)
        return;
    uint32_t* values = new (std::nothrow) uint32_t[next]();
    if (values != nullptr)
        std::copy(mpTrackValues, mpTrackValues + fileTracks, values);
    // The old array goes even when the new one could not be allocated: the cues already carry the
    // new numbers, which the old array is too short for. LoadHeader sees the null and fails the
    // load.
    delete[] mpTrackValues;
    mpTrackValues = values;
    muiSoundtrackCount = values != nullptr ? next : 0;
}

bool RZCutScene::LoadObjects(LDChunk& sub, BUStream& stream)
{
    // The count came from the header sub-chunk but the records lie in this one, so it is checked
    // here, at 24 bytes a record.
    if (!RZFits(sub, stream, muiObjectCount, kObjectFileWords * kWordBytes))
        return false;
    mpObjects = new (std::nothrow) RZCutSceneObj[muiObjectCount + 1];
    if (mpObjects == nullptr)
        return false;
    for (uint32_t i = 0; i < muiObjectCount; ++i) {
        RZCutSceneObj& object = mpObjects[i];
        object.muiObjectCRC = stream.ReadInt32();
        object.muiAnimCRC = stream.ReadInt32();
        object.muiTargetCRC = stream.ReadInt32();
        object.muiBoneCRC = stream.ReadInt32();
        object.mfStartTime = RZReadFloat(stream);
        object.mfEndTime = RZReadFloat(stream);
    }
    return !stream.Fail();
}

void RZCutScene::Unload()
{
    mfDuration = 0.0f;
    mfStreamedEnd = 0.0f;
    // The array is tested as well as the count, because the header sets the count before the array
    // exists. Animation references must go back before the array is deleted.
    for (uint32_t i = 0; mpObjects != nullptr && i < muiObjectCount; ++i) {
        if (mpObjects[i].mpAnim != nullptr)
            mpObjects[i].mpAnim->Release();
    }
    muiObjectCount = 0;
    muiActiveSoundtrackCount = 0;
    muiSoundtrackCount = 0;
    muiCueCount = 0;
    delete[] mpObjects;
    mpObjects = nullptr;
    delete[] mpTrackValues;
    mpTrackValues = nullptr;
    delete[] mpCues;
    mpCues = nullptr;
}

GameObjHandle RZCutScene::FindObject(uint32_t nameCRC)
{
    if (nameCRC == RZCutSceneObj::kNoName || gpGameObjMgrPtr == nullptr)
        return kNoGameObjHandle;
    return gpGameObjMgrPtr->FindGameObjFromCRC(GAMEOBJ_ALL, nameCRC, false);
}

// The bone of a 3D target with a skeleton; 255 in every other case.
void RZCutScene::ResolveBone(RZCutSceneObj& object) const
{
    // Set first, so every early return below leaves the object without a bone.
    object.muiBone = RZCutSceneObj::kNoBone;
    if (object.muiBoneCRC == RZCutSceneObj::kNoName || object.mhTarget == kNoGameObjHandle ||
        object.mhTarget == GOGameObjMgrBC::kHandleQueryLast || gpGameObjMgrPtr == nullptr)
        return;
    GOGameObj* target = gpGameObjMgrPtr->GetObj(object.mhTarget, nullptr, nullptr, GAMEOBJ_3DOBJ, false, false);
    if (target == nullptr)
        return;
    const GO3dObjSourceInfo* source = static_cast<GO3dObjBC*>(target)->sourceInfo;
    if (source != nullptr && source->hierarchy != nullptr)
        object.muiBone = source->hierarchy->FindBoneIndexFromCRC(object.muiBoneCRC, false);
}

void RZCutScene::ResolveCRC(unsigned int package)
{
    RZResourceDiscardable::ResolveCRC(package);
    const bool again = (muiCutsceneFlags & kFlagResolvedOnce) != 0;
    for (uint32_t i = 0; i < muiObjectCount; ++i) {
        RZCutSceneObj& object = mpObjects[i];
        // Object handles are looked up again on every call, while the part below the check runs on
        // the first call only.
        object.mhObject = FindObject(object.muiObjectCRC);
        object.mhTarget = FindObject(object.muiTargetCRC);
        if (again)
            continue;
        // The lookup gives a reference that this object keeps until UnresolveCRC or Unload
        // releases it.
        if (object.mpAnim == nullptr && object.muiAnimCRC != RZCutSceneObj::kNoName && gpResourceMgrPtr != nullptr)
            object.mpAnim = static_cast<RZHAnim*>(
                gpResourceMgrPtr->GetResourceByCRC(CM_RESOURCE_HANIM, object.muiAnimCRC, false));
        // Needs mhTarget, which was set just above.
        ResolveBone(object);
    }
    muiCutsceneFlags |= kFlagResolvedOnce;
}

void RZCutScene::UnresolveCRC()
{
    RZResourceDiscardable::UnresolveCRC();
    for (uint32_t i = 0; i < muiObjectCount; ++i) {
        if (mpObjects[i].mpAnim != nullptr)
            mpObjects[i].mpAnim->Release();
        // Cleared so that Unload does not release the same reference a second time.
        mpObjects[i].mpAnim = nullptr;
    }
}

// The first sub-chunk holds the chunk count and table. Then come the skip blocks, in versions that
// have them, and the blocks of chunk 0, one sub-chunk per object each. On failure the arrays and
// blocks made so far stay in the members, where the next FreeDiscardableData finds and frees them.
bool RZCutScene::LoadDiscardableData(LDChunk& record, BUStream& stream, unsigned int base)
{
    FreeDiscardableData();
    if (RZResourceMgrBC::smpEngine != nullptr)
        muiLanguageAtLoad = RZResourceMgrBC::smpEngine->GetActiveLanguage();
    if (muiObjectCount == 0)
        return true;
    if (FirstSubLeft(record, stream) < kWordBytes)
        return false;
    const uint32_t count = stream.ReadInt32();
    if (stream.Fail())
        return false;
    if (count == 0)
        return true;
    // The slowest animation decides: frame periods of 0.04 and 0.1 give a look-ahead of 0.2.
    // Objects whose animation is not resolved add nothing.
    mfLookAhead = 0.0f;
    for (uint32_t i = 0; i < muiObjectCount; ++i) {
        if (mpObjects[i].mpAnim != nullptr)
            mfLookAhead = std::max(mfLookAhead, kLookAheadFrames * mpObjects[i].mpAnim->GetFramePeriod());
    }
    // Has to come before the skip blocks and chunk 0, since it sets muiDataObjects and creates the
    // slots they use.
    if (!LoadChunkTable(record, stream, count))
        return false;
    if (record.GetVersion() >= kSkipBlocksVersion) {
        mpSkipBlocks = new (std::nothrow) Block[muiDataObjects];
        if (mpSkipBlocks == nullptr || !LoadBlocks(record, stream, mpSkipBlocks))
            return false;
    }
    if (!LoadFirstChunk(record, stream, base))
        return false;
    // Chunk 0 starts with one request that no caller has made. The flag marks it as the loader's,
    // so that the first RequestChunk(0) takes it over instead of adding another.
    muiCutsceneFlags |= kFlagLoaderHoldsFirst;
    return true;
}

// Four words a chunk: start, end, offset, key word. Each chunk gets one
// empty slot per object out of one shared array.
bool RZCutScene::LoadChunkTable(LDChunk& record, BUStream& stream, uint32_t count)
{
    // The product is formed in 64 bits, so a huge count cannot wrap and slip past the check.
    if (static_cast<unsigned long long>(count) * kChunkFileWords * kWordBytes > FirstSubLeft(record, stream))
        return false;
    mpChunks = new (std::nothrow) RZCutSceneChunk[count];
    mpKeyChunks = new (std::nothrow) uint32_t[count];
    // A copy of the object count, kept with the slots: Unload zeroes muiObjectCount, but freeing
    // the blocks must still visit every slot.
    muiDataObjects = muiObjectCount;
    mpSlots = new (std::nothrow) Block[static_cast<size_t>(count) * muiDataObjects];
    if (mpChunks == nullptr || mpKeyChunks == nullptr || mpSlots == nullptr)
        return false;
    // Set only once all three arrays exist, so code that loops over the chunks never meets a
    // missing array.
    muiChunkCount = count;
    for (uint32_t j = 0; j < count; ++j) {
        RZCutSceneChunk& chunk = mpChunks[j];
        chunk.mfStartTime = RZReadFloat(stream);
        chunk.mfEndTime = RZReadFloat(stream);
        chunk.muiOffset = stream.ReadInt32();
        const bool key = stream.ReadInt32() == kKeyChunkWord;
        chunk.muiFlags = key ? RZCutSceneChunk::kFlagKey : 0;
        // Each chunk gets its own run of slots: with 3 objects, chunk 2 starts at slot 6.
        chunk.mpSlots = mpSlots + static_cast<size_t>(j) * muiDataObjects;
        // Maps key number to chunk index: if chunks 0 and 5 are key chunks, key 1 stands for chunk
        // 5. Each chunk adds at most one entry, so count entries are enough. The other chunks move
        // mfStreamedEnd to the latest end time among them.
        if (key)
            mpKeyChunks[muiKeyChunkCount++] = j;
        else
            mfStreamedEnd = std::max(mfStreamedEnd, chunk.mfEndTime);
    }
    return !stream.Fail();
}

// One sub-chunk per object, each read whole into its own aligned block.
bool RZCutScene::LoadBlocks(LDChunk& record, BUStream& stream, Block* blocks)
{
    for (uint32_t i = 0; i < muiDataObjects; ++i) {
        LDChunk sub;
        if (!record.ReadSub(sub, stream) || stream.Fail())
            return false;
        if (!ReadBlock(sub, stream, blocks[i]))
            return false;
    }
    return true;
}

// An empty sub-chunk is valid and leaves the slot's data null.
bool RZCutScene::ReadBlock(const LDChunk& sub, BUStream& stream, Block& block)
{
    const uint32_t length = sub.GetSize();
    if (length == 0)
        return true;
    void* data = AllocData(length, kChunkAlign, MEMHEAP_MAIN);
    if (data == nullptr)
        return false;
    // The block is stored before it is filled, so if the read fails the usual freeing code still
    // finds it.
    block.mpData = data;
    block.muiLength = length;
    return stream.Read(data, length) == length && !stream.Fail();
}

// Chunk 0 is the objects' sub-chunks that follow; every other chunk's
// offset counts from where chunk 0 starts.
bool RZCutScene::LoadFirstChunk(LDChunk& record, BUStream& stream, unsigned int base)
{
    // The cursor stands where the next sub-chunk begins, which is chunk 0's first block. A start
    // before base would make the unsigned difference wrap.
    const unsigned long long start = record.GetCursor();
    if (start < base)
        return false;
    RZCutSceneChunk& first = mpChunks[0];
    // Replaces the offset from the table. With base 1000 and start 1400 chunk 0 gets 400; a chunk
    // whose table offset is 600 then becomes 1000 and is read at stream position 2000.
    first.muiOffset = static_cast<uint32_t>(start - base);
    if (!LoadBlocks(record, stream, first.mpSlots))
        return false;
    first.muiState.store(RZCutSceneChunk::kLoaded);
    // Without this request the next refresh would see a loaded chunk nobody wants and free it.
    first.miRequests.store(1);
    // Makes the offsets relative to base, as LoadChunk expects. This must happen exactly once per
    // table.
    for (uint32_t j = 1; j < muiChunkCount; ++j)
        mpChunks[j].muiOffset += first.muiOffset;
    return true;
}

int RZCutScene::UnloadDiscardableData()
{
    FreeDiscardableData();
    return 1;
}

void RZCutScene::RefreshData(STIOStream& stream, unsigned int base)
{
    RefreshChunks(stream, base);
}

// Brings each chunk's state in line with its request count. A chunk without requests is freed, a
// requested one that is absent is loaded, and the rest are left alone. Several requests and
// removals before a refresh therefore cost at most one load or free.
void RZCutScene::RefreshChunks(BUStream& stream, unsigned int base)
{
    for (uint32_t j = 0; j < muiChunkCount; ++j) {
        RZCutSceneChunk& chunk = mpChunks[j];
        const int32_t requests = chunk.miRequests.load();
        const uint16_t state = chunk.muiState.load();
        if (requests == 0 && state != RZCutSceneChunk::kAbsent) {
            FreeChunkBlocks(chunk);
            chunk.muiState.store(RZCutSceneChunk::kAbsent);
        } else if (requests > 0 && state == RZCutSceneChunk::kAbsent) {
            LoadChunk(j, stream, base);
        }
    }
}

void RZCutScene::LoadChunk(unsigned int j, BUStream& stream, unsigned int base)
{
    if (j >= muiChunkCount)
        return;
    RZCutSceneChunk& chunk = mpChunks[j];
    // GetAnimData hands out nothing in this state, so the slots can be filled without a reader
    // seeing them half done.
    chunk.muiState.store(RZCutSceneChunk::kLoading);
    // Added in 64 bits, so a large offset is caught by the size check rather than wrapping to a
    // valid position.
    const unsigned long long position = static_cast<unsigned long long>(base) + chunk.muiOffset;
    LDChunk header;
    if (position <= stream.GetSize()) {
        stream.SetPos(position);
        if (!stream.Fail() && header.Read(stream) && !stream.Fail()) {
            // The type of the first header decides how the chunk is read. Audio goes to the
            // soundtracks and fills no slots; an animation chunk that breaks off is dropped whole
            // rather than kept for some objects.
            if (header.GetType() != kAnimChunkType)
                LoadAudioChunks(stream, header);
            else if (!ReadAnimChunk(chunk, header, stream))
                FreeChunkBlocks(chunk);
        }
    }
    // Set even when nothing could be read. Otherwise the chunk would count as absent and each
    // refresh would try it again; as it is, GetAnimData returns null for its empty slots.
    chunk.muiState.store(RZCutSceneChunk::kLoaded);
}

// N chunks back to back, the first already read: one object's block each.
bool RZCutScene::ReadAnimChunk(RZCutSceneChunk& chunk, const LDChunk& first, BUStream& stream)
{
    LDChunk header = first;
    for (uint32_t i = 0; i < muiDataObjects; ++i) {
        if (i > 0 && (!header.Read(stream) || stream.Fail()))
            return false;
        if (!ReadBlock(header, stream, chunk.mpSlots[i]))
            return false;
        // Moves to the next header however much of this chunk was read, since an empty one reads
        // nothing.
        stream.SetPos(header.GetEnd());
    }
    return !stream.Fail();
}

void RZCutScene::FreeChunkBlocks(RZCutSceneChunk& chunk)
{
    for (uint32_t i = 0; chunk.mpSlots != nullptr && i < muiDataObjects; ++i) {
        FreeData(chunk.mpSlots[i].mpData);
        // Cleared so that the chunk can be loaded again, or freed again, without touching the old
        // block.
        chunk.mpSlots[i].mpData = nullptr;
    }
}

// The key counts key chunks, not chunks, and is mapped through mpKeyChunks. The data stays owned
// by the cutscene and is valid only while the chunk remains loaded, so a caller needs to hold a
// request on it.
const void* RZCutScene::GetAnimData(unsigned int object, unsigned int key, uint32_t* size) const
{
    if (size != nullptr)
        *size = 0;
    if (key >= muiKeyChunkCount || object >= muiDataObjects || mpChunks == nullptr)
        return nullptr;
    const RZCutSceneChunk& chunk = mpChunks[mpKeyChunks[key]];
    if (chunk.muiState.load() != RZCutSceneChunk::kLoaded)
        return nullptr;
    if (size != nullptr)
        *size = chunk.mpSlots[object].muiLength;
    return chunk.mpSlots[object].mpData;
}

RZCutScene::Block RZCutScene::GetSkipData(unsigned int object) const
{
    if (mpSkipBlocks == nullptr || object >= muiDataObjects)
        return {};
    // The pointer in the returned copy still belongs to this object and lasts until the
    // discardable data is freed.
    return mpSkipBlocks[object];
}

// Reads nothing itself; the chunks change when RefreshData runs with a stream.
void RZCutScene::QueueRefresh()
{
    if (gpResourceMgrPtr != nullptr)
        gpResourceMgrPtr->AddResToRefresh(this, RZ_DISCARDABLE_PRIORITY_HIGHEST, 0);
}

void RZCutScene::RequestChunk(unsigned int j)
{
    if (j >= muiChunkCount || mpChunks == nullptr)
        return;
    // Takes over the loader's request: the count stays at 1 and the caller now owes the matching
    // RemoveChunk(0).
    if (j == 0 && (muiCutsceneFlags & kFlagLoaderHoldsFirst) != 0) {
        muiCutsceneFlags &= ~kFlagLoaderHoldsFirst;
        return;
    }
    // fetch_add returns the old value, so this is true only on the step from 0 to 1. Later
    // requests find the chunk loaded or already queued.
    if (mpChunks[j].miRequests.fetch_add(1) + 1 == 1)
        QueueRefresh();
}

void RZCutScene::RemoveChunk(unsigned int j)
{
    if (j >= muiChunkCount || mpChunks == nullptr)
        return;
    std::atomic<int32_t>& requests = mpChunks[j].miRequests;
    int32_t count = requests.load();
    // Lowers the count but never below zero, even with other threads changing it, because a failed
    // exchange reloads count. Afterwards count holds the value before the decrement: from 2 one
    // request remains and the function returns, from 1 the chunk is no longer wanted and a refresh
    // is queued.
    while (count > 0 && !requests.compare_exchange_weak(count, count - 1)) {
    }
    if (count > 1)
        return;
    // The loader's request has gone too. If the flag stayed, the next RequestChunk(0) would take
    // over a request that no longer exists, and the chunk would not be loaded.
    if (j == 0)
        muiCutsceneFlags &= ~kFlagLoaderHoldsFirst;
    QueueRefresh();
}

// Requests chunk 0 on the loader's behalf, for example after it has been dropped. Nothing happens
// while somebody already holds a request on it. The flag then lets the next RequestChunk(0) take
// this request over, as after a fresh load.
void RZCutScene::PreloadFirstChunk()
{
    if (muiChunkCount == 0 || mpChunks == nullptr || (muiCutsceneFlags & kFlagLoaderHoldsFirst) != 0 ||
        mpChunks[0].miRequests.load() != 0)
        return;
    if (mpChunks[0].miRequests.fetch_add(1) + 1 == 1)
        QueueRefresh();
    muiCutsceneFlags |= kFlagLoaderHoldsFirst;
}

// Copies at most kMaxGameLogicSoundtracks entries and drops the rest; a null array clears the
// list. The entries take effect at the next InitSoundtracks, and loading or freeing the
// discardable data discards them.
void RZCutScene::SetGameLogicSoundtracksParams(unsigned int count, const CutsceneSoundtrackParams* params)
{
    const unsigned int kept = params != nullptr ? std::min(count, kMaxGameLogicSoundtracks) : 0;
    for (unsigned int i = 0; i < kept; ++i)
        maGameLogicParams[i] = params[i];
    muiGameLogicCount = kept;
}

void RZCutScene::FreeAudioData()
{
    delete[] mpSoundtracks;
    mpSoundtracks = nullptr;
    delete[] mpTrackEvents;
    mpTrackEvents = nullptr;
    delete[] mpTrackStarts;
    mpTrackStarts = nullptr;
    muiGameLogicCount = 0;
    muiActiveSoundtrackCount = 0;
}

ANCutSceneSoundtrack2* RZCutScene::GetSoundtrack(unsigned int i) const
{
    // Checked against the active count, because the array has room for more tracks than are in
    // use.
    return mpSoundtracks != nullptr && i < muiActiveSoundtrackCount ? &mpSoundtracks[i] : nullptr;
}

// Tracks from the file come first, followed by those of the game logic. The soundtracks are
// created and initialised once, so deviceMemory matters only on the call that creates them. Later
// calls keep them, reset the per-track event records and queue the game logic's events.
void RZCutScene::InitSoundtracks(bool deviceMemory)
{
    // Room is made for the largest number of game logic tracks, so a later call with more of them
    // fits the same arrays.
    const uint32_t count = muiSoundtrackCount + kMaxGameLogicSoundtracks;
    if (mpSoundtracks == nullptr) {
        mpSoundtracks = new (std::nothrow) ANCutSceneSoundtrack2[count];
        if (mpSoundtracks == nullptr)
            return;
        for (uint32_t i = 0; i < muiSoundtrackCount; ++i)
            mpSoundtracks[i].Init(mpTrackValues[i], deviceMemory);
    }
    if (mpTrackEvents == nullptr)
        mpTrackEvents = new (std::nothrow) uint32_t[count];
    if (mpTrackStarts == nullptr)
        mpTrackStarts = new (std::nothrow) uint32_t[count];
    // Marks each track as having had no streamed event yet; LoadAudioEvent fills the entries in.
    for (uint32_t i = 0; i < count; ++i) {
        if (mpTrackEvents != nullptr)
            mpTrackEvents[i] = 0xFFFFFFFFu;
        if (mpTrackStarts != nullptr)
            mpTrackStarts[i] = 0xFFFFFFFFu;
    }
    for (uint32_t i = 0; i < muiGameLogicCount; ++i) {
        const CutsceneSoundtrackParams& params = maGameLogicParams[i];
        // An entry without an event still keeps its track, so the later entries do not move up.
        if (params.muiAudioEvent == CutsceneSoundtrackParams::kNoEvent)
            continue;
        ANAudioEventInfos event;
        event.mfTime = 0.0f;
        event.mhEvent = params.muiAudioEvent;
        event.mhObject = FindObjectByHandle(params.mhObject);
        event.muiBone = params.muiBone;
        // With 5 tracks from the file, game logic entry 1 goes to track 6.
        mpSoundtracks[muiSoundtrackCount + i].QueueNextAudioEvent(event);
    }
    muiActiveSoundtrackCount = muiSoundtrackCount + muiGameLogicCount;
    muiExclusive = 0;
}

// The running logic's object for 0x80000001; -1 for 0x80000006 or an
// object that is not there.
GameObjHandle RZCutScene::FindObjectByHandle(GameObjHandle handle)
{
    if (handle == GOGameObjMgrBC::kHandleCurrentLogic) {
        const GLLogicInstance* running = GLLogicMgrBC::GetCurrentLogicInstance();
        return running != nullptr && running->mpOwner != nullptr ? running->mpOwner->GetHandle() : kNoGameObjHandle;
    }
    if (handle == GOGameObjMgrBC::kHandleQueryLast || gpGameObjMgrPtr == nullptr)
        return kNoGameObjHandle;
    // The handle itself is returned; the lookup only confirms that the object is still there.
    return gpGameObjMgrPtr->GetObjEx(handle, nullptr, nullptr, GAMEOBJ_ALL, false, false) != nullptr
               ? handle
               : kNoGameObjHandle;
}

// Queues the cues that are not streamed; the streamed ones arrive with the audio chunks. Does
// nothing until InitSoundtracks has created the soundtracks.
void RZCutScene::TriggerStaticCues()
{
    for (uint32_t i = 0; i < muiCueCount && mpSoundtracks != nullptr; ++i) {
        const CMCutSceneSndEventInfos& cue = mpCues[i];
        // Cue tracks are read from the file without a range check, so they are checked here before
        // they index the soundtracks.
        if ((cue.muiFlags & CMCutSceneSndEventInfos::kFlagStreamed) != 0 || cue.muiTrack >= muiSoundtrackCount)
            continue;
        RZResource* resource = gpResourceMgrPtr != nullptr
                                   ? gpResourceMgrPtr->GetResourceByCRC(CM_RESOURCE_AUDIO_EVENT, cue.muiAudioEventCRC,
                                                                        false)
                                   : nullptr;
        if (resource == nullptr)
            continue;
        ANAudioEventInfos event;
        event.mfTime = cue.mfStartTime;
        event.mhEvent = resource->GetHandle();
        event.muiEventCRC = cue.muiAudioEventCRC;
        // The queued event carries the handle and CRC, not a reference, so both are taken before
        // the resource is released.
        resource->Release();
        event.Init3D(cue.muiObjectCRC, cue.muiBoneCRC);
        mpSoundtracks[cue.muiTrack].QueueNextAudioEvent(event);
    }
}

// The language mask of the package the resource was first listed by; every
// language without one.
uint32_t RZCutScene::PackageLanguageMask() const
{
    const RZRef* ref = GetFirstRef();
    if (ref == nullptr || ref->muiPackage >= kMaxPackageIndex || gpPackageMgrPtr == nullptr)
        return CMChunkResourceHeader::kAllLanguages;
    const PKPackage* package = gpPackageMgrPtr->GetPackage(ref->muiPackage);
    return package != nullptr ? package->GetLanguageMask() : CMChunkResourceHeader::kAllLanguages;
}

void RZCutScene::LoadAudioChunks(BUStream& stream, const LDChunk& chunk)
{
    // Audio may arrive before anyone has set the soundtracks up.
    if (mpSoundtracks == nullptr)
        InitSoundtracks(false);
    if (muiActiveSoundtrackCount == 0 || mpTrackEvents == nullptr || mpTrackStarts == nullptr)
        return;
    const uint32_t mask = PackageLanguageMask();
    // A copy, because ReadSub advances the cursor of the chunk it reads from. The next entry is
    // found from that cursor, so an entry can be abandoned halfway.
    LDChunk list = chunk;
    LDChunk sub;
    while (list.ReadSub(sub, stream)) {
        uint16_t version = 1;
        if (sub.GetType() == kAudioEventChunkType) {
            LDChunk nested;
            if (SubLeft(sub, stream) < LDChunk::kHeaderSize || !nested.Read(stream))
                continue;
            // An event entry has a further header inside, whose version decides how many words
            // follow. Block entries have none and keep 1.
            version = nested.GetVersion();
        }
        if (SubLeft(sub, stream) < 2 * kWordBytes)
            continue;
        const uint32_t languages = stream.ReadInt32();
        const uint32_t track = stream.ReadInt32();
        // The entry is used if it shares a language bit with the package: languages 0x3 match mask
        // 0x1, languages 0x2 do not. The track check here is what lets both loaders below index
        // the per-track arrays directly.
        if (stream.Fail() || (languages & mask) == 0 || muiCueCount == 0 || track >= muiActiveSoundtrackCount)
            continue;
        if (sub.GetType() == kAudioEventChunkType)
            LoadAudioEvent(stream, sub, track, version);
        else if (sub.GetType() == kAudioBlockChunkType)
            LoadAudioBlock(stream, sub, track);
    }
}

void RZCutScene::LoadAudioEvent(BUStream& stream, const LDChunk& sub, uint32_t track, uint16_t version)
{
    const unsigned int words = version >= 2 ? 4 : 3;
    if (SubLeft(sub, stream) < words * kWordBytes)
        return;
    const uint32_t cueIndex = stream.ReadInt32();
    // The cue must belong to the track the entry names, otherwise the event would be queued on the
    // wrong soundtrack.
    if (cueIndex >= muiCueCount || mpCues[cueIndex].muiTrack != track)
        return;
    const uint32_t start = stream.ReadInt32();
    // Its value is not used, but it has to be read because the event word lies behind it.
    const uint32_t extraWord = version >= 2 ? stream.ReadInt32() : 0xFFFFFFFFu;
    const uint32_t eventWord = stream.ReadInt32();
    (void)extraWord;
    if (stream.Fail())
        return;
    ANAudioEventInfos event;
    event.Init(mpCues[cueIndex], this, start, eventWord);
    // Remembered for the audio blocks that follow on this track, which carry neither value
    // themselves. An event entry therefore has to come before its blocks.
    mpTrackEvents[track] = mpCues[cueIndex].muiAudioEventCRC;
    mpTrackStarts[track] = start;
    // The streamed sample's extra header: its first word keys the stream;
    // the rest is the sound engine's.
    LDChunk nested;
    // The extra header is optional. It is used only if it lies wholly inside the entry and holds
    // at least one word; otherwise the event is queued without a stream id from the file.
    if (SubLeft(sub, stream) >= LDChunk::kHeaderSize && nested.Read(stream) && nested.GetEnd() <= sub.GetEnd() &&
        nested.GetSize() >= kWordBytes) {
        event.muiStreamId = stream.ReadInt32();
        stream.SetPos(nested.GetEnd());
    }
    mpSoundtracks[track].QueueNextAudioEvent(event);
}

void RZCutScene::LoadAudioBlock(BUStream& stream, const LDChunk& sub, uint32_t track)
{
    // A track with stream size 0 takes no streamed data, so its blocks are passed over.
    if (mpSoundtracks[track].GetStreamSize() == 0 || SubLeft(sub, stream) < 3 * kWordBytes)
        return;
    const float time = std::bit_cast<float>(stream.ReadInt32());
    // The second word is skipped to reach the size.
    stream.ReadInt32();
    const uint32_t size = stream.ReadInt32();
    // The size comes from the file and must fit in the entry, since the soundtrack is told to load
    // that many bytes from the stream.
    if (stream.Fail() || size == 0 || size > SubLeft(sub, stream))
        return;
    mpSoundtracks[track].LoadChunk(stream, size, mpTrackEvents[track], time, mpTrackStarts[track]);
}

void RZCutScene::RemoveCutsceneOwner(const ANCutScene* owner)
{
    // An owner that leaves after another has taken its place must not clear the new one.
    if (mpOwner == owner)
        mpOwner = nullptr;
}

// Works after a partial load too, because each loop tests its array first. The blocks go before
// the slots and chunks they are reached through, and the counts are cleared last because the loops
// need them.
void RZCutScene::FreeDiscardableData()
{
    for (uint32_t j = 0; mpChunks != nullptr && j < muiChunkCount; ++j)
        FreeChunkBlocks(mpChunks[j]);
    for (uint32_t i = 0; mpSkipBlocks != nullptr && i < muiDataObjects; ++i)
        FreeData(mpSkipBlocks[i].mpData);
    delete[] mpSkipBlocks;
    mpSkipBlocks = nullptr;
    delete[] mpSlots;
    mpSlots = nullptr;
    delete[] mpChunks;
    mpChunks = nullptr;
    delete[] mpKeyChunks;
    mpKeyChunks = nullptr;
    muiKeyChunkCount = 0;
    muiChunkCount = 0;
    muiDataObjects = 0;
    mfStreamedEnd = 0.0f;
    // The loader's request lived in chunk 0's counter, which has just been deleted.
    muiCutsceneFlags &= ~kFlagLoaderHoldsFirst;
    FreeAudioData();
}
