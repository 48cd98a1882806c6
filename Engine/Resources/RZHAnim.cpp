/*
 * Loads an animation in two steps and matches its tracks by name hash to a hierarchy's bones or a
 * geometry's morphs. Load keeps the header; LoadDiscardableData then reads the bulk, relying on
 * the header's counts, duration and frame period, so Load must run first. UnloadDiscardableData
 * frees that bulk except for the tracks, so the index lookups still work while the data is out.
 * Tracks go when they are read again, when a load fails, or with the object.
 */
#include "Engine/Resources/RZHAnim.h"

#include <bit>
#include <cmath>
#include <new>

#include "BaseUtils/Math/BUVector3.h"
#include "BaseUtils/Math/BUVector4.h"
#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Engine/Memory/MMMemoryHeaps.h"
#include "Engine/Resources/RZAnimBuffer.h"
#include "Engine/Resources/RZBoneKFInfo.h"
#include "Engine/Resources/RZChunkData.h"
#include "Engine/Resources/RZGeometryBC.h"
#include "Engine/Resources/RZHierarchy.h"
#include "Engine/Resources/RZRef.h"

BUPool<RZHAnim, 16> RZHAnim::sPool;

namespace {

// Header words.
constexpr unsigned int kWordSkeleton = 0;
constexpr unsigned int kWordDuration = 1;
constexpr unsigned int kWordPeriod = 2;
constexpr unsigned int kWordFlags = 5;
constexpr unsigned int kWordMoveBone = 6;
// The position takes words 7 to 9 and the rotation words 10 to 13.
constexpr unsigned int kWordMovePosition = 7;
constexpr unsigned int kWordMoveRotation = 10;
constexpr unsigned int kWordExtra = 14;
constexpr unsigned int kWordBufferCount = 17;
constexpr unsigned int kWordBoneTracks = 19;
constexpr unsigned int kWordMorphTracks = 20;
constexpr uint32_t kLow16 = 0xFFFF;

// The next sub-chunk of the record. False at the end of the list (ended
// true) or where the list breaks (ended false).
bool NextSub(LDChunk& record, LDChunk& sub, BUStream& stream, bool& ended)
{
    // On success ended is not written, so callers may read it only after a false result.
    if (record.ReadSub(sub, stream) && !stream.Fail())
        return true;
    ended = record.IsListEnded() && !stream.Fail();
    return false;
}

} // namespace

RZHAnim::~RZHAnim()
{
    UnloadDiscardableData();
    FreeTracks(mMorphTracks);
    FreeTracks(mBoneTracks);
}

void RZHAnim::Load(LDChunk& chunk, BUStream& stream)
{
    LDChunk sub;
    if (!chunk.ReadSub(sub, stream) || !RZFits(sub, stream, kHeaderWords, 4))
        return;
    // The whole header is read before any member changes, so a failed read leaves the animation as
    // it was.
    uint32_t words[kHeaderWords];
    for (uint32_t& word : words)
        word = stream.ReadInt32();
    if (stream.Fail())
        return;
    muiSkeletonCRC = words[kWordSkeleton];
    mfDuration = std::bit_cast<float>(words[kWordDuration]);
    mfFramePeriod = std::bit_cast<float>(words[kWordPeriod]);
    // The low 16 bits are kept, less those in kClearedHeaderFlags, which are dropped whatever the
    // file holds.
    muiHeaderFlags = static_cast<uint16_t>(words[kWordFlags] & kLow16 & ~uint32_t{kClearedHeaderFlags});
    muiMoveBone = words[kWordMoveBone];
    for (unsigned int i = 0; i < 3; ++i)
        mafMovePosition[i] = std::bit_cast<float>(words[kWordMovePosition + i]);
    for (unsigned int i = 0; i < 4; ++i)
        mafMoveRotation[i] = std::bit_cast<float>(words[kWordMoveRotation + i]);
    for (unsigned int i = 0; i < kHeaderExtraWords; ++i)
        mauiHeaderExtra[i] = words[kWordExtra + i];
    muiBufferCount = static_cast<uint16_t>(words[kWordBufferCount] & kLow16);
    muiBoneTrackCount = static_cast<uint16_t>(words[kWordBoneTracks] & kLow16);
    muiMorphTrackCount = static_cast<uint16_t>(words[kWordMorphTracks] & kLow16);
    // The number of events is not taken from the header; LoadEvents works it out from its
    // sub-chunk.
    muiEventCount = 0;
    // The 1207 sizes and anything else after the header are passed over.
    while (chunk.ReadSub(sub, stream)) {
    }
}

void RZHAnim::Unload()
{
    // Events are left to UnloadDiscardableData, and tracks to the destructor.
    RZAnimBuffer::DestroyList(mpBuffers);
    mpBuffers = nullptr;
    FreeBoneRecords();
    mMaps.Terminate();
}

bool RZHAnim::LoadDiscardableData(LDChunk& record, BUStream& stream, unsigned int)
{
    // LoadEvents and LoadKeyFrames overwrite their pointers without freeing them, so earlier data
    // has to go first.
    UnloadDiscardableData();
    if (LoadParts(record, stream))
        return true;
    // Drops what was read before the failure; the tracks need their own calls because
    // UnloadDiscardableData keeps them.
    UnloadDiscardableData();
    FreeTracks(mMorphTracks);
    FreeTracks(mBoneTracks);
    return false;
}

// The stream stands past the record's first sub-chunk header; the parts
// follow it as sibling sub-chunks, the optional ones only when present. A
// list that ends early ends the load quietly, one that breaks fails it.
bool RZHAnim::LoadParts(LDChunk& record, BUStream& stream)
{
    LDChunk sub;
    bool ended = false;
    if (!NextSub(record, sub, stream, ended))
        return ended;
    // Types are tested for events, morph tracks and bone tracks, in that order. The first
    // sub-chunk to match no remaining test is taken as the key frames and the next as the bone
    // records, whatever their types; events placed after the bone tracks would be read as key
    // frames.
    if (sub.GetType() == CM_SUBCHUNK_HANIM_EVENTS) {
        if (!LoadEvents(sub, stream))
            return false;
        if (!NextSub(record, sub, stream, ended))
            return ended;
    }
    if (sub.GetType() == CM_SUBCHUNK_HANIM_MORPH_TRACKS) {
        if (!LoadTracks(sub, stream, mMorphTracks, muiMorphTrackCount))
            return false;
        if (!NextSub(record, sub, stream, ended))
            return ended;
    }
    if (sub.GetType() == CM_SUBCHUNK_HANIM_BONE_TRACKS) {
        if (!LoadTracks(sub, stream, mBoneTracks, muiBoneTrackCount))
            return false;
        if (!NextSub(record, sub, stream, ended))
            return ended;
    }
    // With a buffer count of zero this sub-chunk is not read, but it still takes its place before
    // the bone records.
    if (!LoadKeyFrames(sub, stream))
        return false;
    if (!NextSub(record, sub, stream, ended))
        return ended;
    return LoadBoneRecords(sub, stream);
}

// A first sub-chunk of 12-byte records, then one parameter-block chunk per
// record; a record without its chunk has no parameters.
bool RZHAnim::LoadEvents(LDChunk& chunk, BUStream& stream)
{
    LDChunk records;
    if (!chunk.ReadSub(records, stream) || stream.Fail())
        return chunk.IsListEnded() && !stream.Fail();
    // A remainder is ignored: 40 bytes give 3 events of 12 bytes.
    const uint32_t count = records.GetSize() / kEventFileSize;
    if (count == 0)
        return true;
    mpEvents = new (std::nothrow) Event[count];
    if (mpEvents == nullptr)
        return false;
    muiEventCount = count;
    // The loop runs to its end even when the stream fails, so that every mpParams is set before
    // FreeEvents walks the array.
    for (uint32_t i = 0; i < count; ++i) {
        Event& event = mpEvents[i];
        event.mfTime = RZReadFloat(stream);
        event.muiId = stream.ReadInt32();
        event.muiFlags = stream.ReadInt32();
        event.mpParams = nullptr;
    }
    if (stream.Fail())
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        LDChunk params;
        // A list that ends early is accepted, and the remaining events keep null parameters.
        if (!chunk.ReadSub(params, stream) || stream.Fail())
            return chunk.IsListEnded() && !stream.Fail();
        if (gpParamBlockMgrPtr != nullptr)
            gpParamBlockMgrPtr->Load(params, stream, false, mpEvents[i].mpParams);
    }
    return !stream.Fail();
}

// The track count comes from the header; the sub-chunk must hold it whole.
bool RZHAnim::LoadTracks(LDChunk& chunk, BUStream& stream, TrackArray& tracks, uint16_t count)
{
    FreeTracks(tracks);
    if (count == 0)
        return true;
    if (!RZFits(chunk, stream, count, kTrackFileSize))
        return false;
    Track* entries = new (std::nothrow) Track[count];
    if (entries == nullptr)
        return false;
    for (uint16_t i = 0; i < count; ++i) {
        entries[i].muiNameCRC = stream.ReadInt32();
        entries[i].muiWord = stream.ReadInt32();
    }
    // Attached and marked as owned before the stream is tested, so that FreeTracks can delete the
    // array after a failed read.
    tracks.mpEntries = entries;
    tracks.muiCount = count;
    tracks.muiCapacity = count;
    tracks.muiOwnership |= TrackArray::kOwned;
    return !stream.Fail();
}

// Every buffer takes the sub-chunk's payload size; the bytes must come
// from the sub-chunk itself, so more than one buffer does not fit.
bool RZHAnim::LoadKeyFrames(LDChunk& chunk, BUStream& stream)
{
    if (muiBufferCount == 0)
        return true;
    const uint32_t size = chunk.GetSize();
    if (!RZFits(chunk, stream, muiBufferCount, size))
        return false;
    // The link is the address of the pointer to fill next, so buffers are appended in order. Each
    // is linked before its data is allocated, which leaves it to DestroyList if that fails.
    RZAnimBuffer** link = &mpBuffers;
    for (uint16_t i = 0; i < muiBufferCount; ++i) {
        auto* buffer = new RZAnimBuffer;
        if (buffer == nullptr)
            return false;
        *link = buffer;
        link = &buffer->mpNext;
        buffer->muiSize = size;
        if (size == 0)
            continue;
        buffer->mpData = static_cast<uint8_t*>(AllocData(size, kKeyFrameAlign, KeyFrameHeap()));
        if (buffer->mpData == nullptr || stream.Read(buffer->mpData, size) != size || stream.Fail())
            return false;
    }
    return true;
}

// frames = duration / period rounded, plus one; the payload must be a
// whole number of frames x 24-byte records.
bool RZHAnim::LoadBoneRecords(LDChunk& chunk, BUStream& stream)
{
    const double period = mfFramePeriod;
    // A NaN would pass the comparison with zero, so finiteness is tested as well.
    if (!std::isfinite(period) || period <= 0.0)
        return false;
    // A duration of 2.0 and a period of 0.5 give 4.5, cut to 4, plus one: 5 frames, counting both
    // ends. A bone then takes 5 * 24 = 120 bytes, so a payload of 360 bytes means 3 bones.
    const double steps = static_cast<double>(mfDuration) / period + 0.5;
    // Converting a double outside the integer type's range is undefined, so the bounds come before
    // the cast.
    if (!std::isfinite(steps) || steps < 0.0 || steps >= static_cast<double>(UINT32_MAX))
        return false;
    const unsigned long long frames = static_cast<unsigned long long>(steps) + 1;
    const unsigned long long frameBytes = frames * RZBoneKFInfo::kFileSize;
    const unsigned long long payload = chunk.GetSize();
    if (payload % frameBytes != 0 || !RZFits(chunk, stream, payload, 1))
        return false;
    const unsigned long long bones = payload / frameBytes;
    if (bones == 0)
        return true;
    mpBoneRecords = new (std::nothrow) RZBoneKFInfo[frames * bones];
    if (mpBoneRecords == nullptr)
        return false;
    muiRecordFrames = static_cast<unsigned int>(frames);
    muiRecordBones = static_cast<unsigned int>(bones);
    const auto bytes = static_cast<unsigned int>(payload);
    // The bytes go straight into the array, so RZBoneKFInfo must have the file's 24-byte layout in
    // memory.
    return stream.Read(mpBoneRecords, bytes) == bytes && !stream.Fail();
}

int RZHAnim::KeyFrameHeap() const
{
    // The first reference alone decides, so it has to be in place before the key frames load;
    // without one they go to the device heap.
    const RZRef* ref = GetFirstRef();
    return ref != nullptr && ref->muiPackage == kHostHeapPackage ? MEMHEAP_CURRENT : MEMHEAP_DEVICE;
}

int RZHAnim::UnloadDiscardableData()
{
    FreeEvents();
    RZAnimBuffer::DestroyList(mpBuffers);
    mpBuffers = nullptr;
    FreeBoneRecords();
    mMaps.Terminate();
    return 1;
}

void RZHAnim::FreeEvents()
{
    for (uint32_t i = 0; i < muiEventCount; ++i) {
        // The parameters are released while the array holding their pointers still exists.
        if (gpParamBlockMgrPtr != nullptr)
            gpParamBlockMgrPtr->Release(mpEvents[i].mpParams);
    }
    delete[] mpEvents;
    mpEvents = nullptr;
    muiEventCount = 0;
}

void RZHAnim::FreeBoneRecords()
{
    delete[] mpBoneRecords;
    mpBoneRecords = nullptr;
    muiRecordFrames = 0;
    muiRecordBones = 0;
}

void RZHAnim::FreeTracks(TrackArray& tracks)
{
    // The ownership mark stays set, but the pointer is nulled below, and deleting null does
    // nothing on a second call.
    if (tracks.muiOwnership & TrackArray::kOwned)
        delete[] tracks.mpEntries;
    tracks.mpEntries = nullptr;
    tracks.muiCount = 0;
    tracks.muiCapacity = 0;
}

bool RZHAnim::GetMoveBoneFinalPosition(BUVector3* position, BUVector4* rotation) const
{
    // Without a move bone the outputs stay untouched. Either pointer may be null when only the
    // other value is wanted.
    if (muiMoveBone >= kNoMoveBone)
        return false;
    if (position != nullptr)
        *position = BUVector3(mafMovePosition[0], mafMovePosition[1], mafMovePosition[2]);
    if (rotation != nullptr)
        *rotation = BUVector4(mafMoveRotation[0], mafMoveRotation[1], mafMoveRotation[2], mafMoveRotation[3]);
    return true;
}

unsigned int RZHAnim::BoneGetHierarchyIndex(const RZHierarchy* hierarchy, unsigned int i) const
{
    // The hash is looked up on each call, so the result belongs to the hierarchy passed in. The
    // caller keeps i below the bone track count.
    BU_ASSERT(i < mBoneTracks.muiCount, "bone track index past the tracks");
    return hierarchy->FindBoneIndexFromCRC(mBoneTracks.mpEntries[i].muiNameCRC, false);
}

// Returns the geometry's own index for the morph, or RZGeometryBC::kNotFound when it has none of
// that name.
uint32_t RZHAnim::MorphGetGeoIndex(const RZGeometryBC* geometry, unsigned int i) const
{
    BU_ASSERT(i < mMorphTracks.muiCount, "morph track index past the tracks");
    return geometry->FindMorphIndexFromCRC(mMorphTracks.mpEntries[i].muiNameCRC, false);
}
