/*
 * Keeps event resources, handle records, indirect streams and a frame counter in one process-wide
 * state behind one lock. An event must be set before a handle can be made for it; later calls look
 * the record up by handle and write what was posted, stopped or reported, ignoring handles they
 * don't find. No sound is played here. Readers get copies, because pointers into the vectors hold
 * only while the lock is held. Records outlive a stop and go only in Reset.
 */
#include "Engine/Audio2/ADAudioHandleStandIn.h"

#include <cstddef>
#include <utility>

#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "BaseUtils/Multithread/BUScopedLock.h"

namespace ADAudioHandleStandIn {

namespace {

struct State {
    BUCriticalSection lock; // the event resources, the handle records, the streams, the serial and the frame
    std::vector<std::pair<ResourceHandle, EventResource>> events;
    std::vector<HandleRecord> handles;
    std::vector<IndirectStream> streams;
    uint32_t serial = 0;
    uint32_t frame = 0;
};

State& Get()
{
    // Built on first use, so callers need no set-up call.
    static State state;
    return state;
}

// The caller must hold the lock and keep the pointer no longer than that, since a push_back on
// handles may move the records.
HandleRecord* Find(State& state, AudioHandle handle)
{
    for (HandleRecord& record : state.handles) {
        if (record.mhHandle == handle)
            return &record;
    }
    return nullptr;
}

} // namespace

void SetEventResource(ResourceHandle handle, const EventResource& resource)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    state.events.emplace_back(handle, resource);
}

bool GetEventResource(ResourceHandle handle, EventResource& resource)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    for (const auto& [key, value] : state.events) {
        if (key == handle) {
            resource = value;
            return true;
        }
    }
    return false;
}

ResourceHandle FindEventByNameHash(uint32_t nameHash)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    for (const auto& [key, value] : state.events) {
        if (value.muiNameHash == nameHash)
            return key;
    }
    return kNoResourceHandle;
}

AudioHandle GetNewAudioHandle(AudioObjectHandle object, ResourceHandle event, float maxRadius, uint32_t owner,
                              ADAudioInput* input, ADAudioObject* heldObject)
{
    EventResource resource;
    // Done before the lock is taken below, because GetEventResource takes the same lock itself.
    if (!GetEventResource(event, resource))
        return kInvalidAudioHandle;
    State& state = Get();
    BUScopedLock guard(state.lock);
    // Stopped sounds still count, as their records stay in the vector. On this or the earlier
    // failure the held object is not touched, so its reference stays with the caller.
    if (state.handles.size() >= kHandleSlots)
        return kInvalidAudioHandle;
    HandleRecord record;
    // The slot is the record's index and the serial is counted up first: the first handle is
    // 0x00000001 and the third 0x00020003. The slot limit keeps the upper half at 0x1FFF or below,
    // so no handle can equal kInvalidAudioHandle.
    record.mhHandle = static_cast<AudioHandle>(state.handles.size() << 16) | (++state.serial & 0xFFFFu);
    record.mhObject = object;
    record.mhEvent = event;
    record.mfMaxRadius = maxRadius;
    record.mpInput = input;
    record.muiOwner = owner;
    // Takes over the caller's reference without adding one; Reset releases it.
    record.mpHeldObject = heldObject;
    state.handles.push_back(record);
    return record.mhHandle;
}

void SetStartOffset(AudioHandle handle, float seconds)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    if (HandleRecord* record = Find(state, handle))
        record->mfStartOffset = seconds;
}

uint32_t GetFrame()
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    return state.frame;
}

void SetTiming(AudioHandle handle, uint32_t postFrame, float storedPosition, float startOffset)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    HandleRecord* record = Find(state, handle);
    if (record == nullptr)
        return;
    record->muiPostFrame = postFrame;
    record->mfStoredPosition = storedPosition;
    record->mfStartOffset = startOffset;
}

void SetFrame(uint32_t frame)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    state.frame = frame;
}

void AdvanceFrame()
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    ++state.frame;
}

// Only the handle and the event id count; the object and the last two arguments are ignored. A
// second post on the same handle overwrites the event and frame of the first.
void PostSndEvent(AudioHandle handle, AudioObjectHandle, uint32_t eventId, uint32_t, uint32_t)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    HandleRecord* record = Find(state, handle);
    if (record == nullptr)
        return;
    record->muiPostedEvent = eventId;
    // Reads the counter directly, since the lock GetFrame would take is already held.
    record->muiPostFrame = state.frame;
}

void StopHandle(AudioHandle handle, float fade, ADAPICurveInterpolation curve)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    HandleRecord* record = Find(state, handle);
    if (record == nullptr)
        return;
    record->mbStopped = true;
    record->mfStopFade = fade;
    record->meStopCurve = curve;
    // The record stays so that the stop can be seen, but it no longer leads to the input, which
    // its owner may now destroy.
    record->mpInput = nullptr;
}

bool FindHandle(AudioHandle handle, HandleRecord& record)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    const HandleRecord* found = Find(state, handle);
    if (found == nullptr)
        return false;
    record = *found;
    return true;
}

AudioHandle FirstHandleOfObject(AudioObjectHandle object)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    for (const HandleRecord& record : state.handles) {
        // Records are in order of creation, so this yields the oldest sound not yet stopped.
        if (record.mhObject == object && !record.mbStopped)
            return record.mhHandle;
    }
    return kInvalidAudioHandle;
}

// Replaces all five playback values together and checks none against another; flags are
// overwritten, not merged, so leaving out kHandleEnded clears it.
void SetPlayback(AudioHandle handle, uint32_t playingId, float duration, float currentTime, float earlierSoundsTime,
                 uint32_t flags)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    HandleRecord* record = Find(state, handle);
    if (record == nullptr)
        return;
    record->muiPlayingId = playingId;
    record->mfDuration = duration;
    record->mfCurrentTime = currentTime;
    record->mfEarlierSoundsTime = earlierSoundsTime;
    record->muiFlags = flags;
}

// A snapshot that includes stopped sounds; later changes don't reach it.
std::vector<HandleRecord> GetHandles()
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    return state.handles;
}

bool RegisterIndirectStream(const IndirectStream& stream)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    // The CRC is the key for finding and removing streams, so it must stay unique; the stream
    // registered first is kept.
    for (const IndirectStream& known : state.streams) {
        if (known.muiCRC == stream.muiCRC)
            return false;
    }
    state.streams.push_back(stream);
    return true;
}

void UnregisterIndirectStream(uint32_t crc)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    for (size_t i = 0; i < state.streams.size(); ++i) {
        if (state.streams[i].muiCRC == crc) {
            state.streams.erase(state.streams.begin() + static_cast<std::ptrdiff_t>(i));
            // At most one stream has this CRC, so the search can end here, before the index is
            // used on the shortened vector.
            return;
        }
    }
}

bool FindIndirectStream(uint32_t crc, IndirectStream& out)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    for (const IndirectStream& known : state.streams) {
        if (known.muiCRC == crc) {
            out = known;
            return true;
        }
    }
    return false;
}

void Reset()
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    // The references must be released while the records still hold the pointers.
    for (HandleRecord& record : state.handles) {
        if (record.mpHeldObject != nullptr)
            record.mpHeldObject->Release();
    }
    // The storage goes too: it may come from a heap that goes next.
    std::vector<std::pair<ResourceHandle, EventResource>>().swap(state.events);
    std::vector<HandleRecord>().swap(state.handles);
    std::vector<IndirectStream>().swap(state.streams);
    // The serial is left running, so that old handles don't match new ones: after three handles
    // and a Reset the next is 0x00000004, not 0x00000001 again. Only a wrap of the 16-bit serial
    // can bring a value back.
    state.frame = 0;
}

} // namespace ADAudioHandleStandIn
