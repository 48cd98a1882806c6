// Stand-in: the audio manager's handle operations and the audio event
// resources that movie sound and the Audio2 family use, until the audio
// layer and the resource manager land. Handles are recorded so that a test
// can reach the audio input of each one, see what was posted and stopped,
// and give a handle the playback state the sound engine would report.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Audio2/ADAudioObjectStandIn.h"
#include "Engine/Resources/ResourceHandle.h"

class ADAudioInput;

using AudioHandle = uint32_t;
constexpr AudioHandle kInvalidAudioHandle = 0xFFFFFFFFu;

enum ADAPICurveInterpolation : uint32_t {
    AD_CURVE_LOG3 = 0,
    AD_CURVE_LINEAR = 4,
    AD_CURVE_CONSTANT = 9,
};

namespace ADAudioHandleStandIn {

// An audio event resource as the audio layer sees it.
struct EventResource {
    float mfMaxRadius = 1e18f;
    uint32_t muiNameHash = 0;
    uint32_t muiFlags = 0;
    uint32_t muiBus = 0;
    uint32_t muiSampleCount = 0;
    bool mbLoaded = true;
    bool mbNeedsSampleData = false;
};

// Handle slots: the slot in the upper 16 bits, a serial in the lower.
inline constexpr uint32_t kHandleSlots = 8192;
// Playback flag of a handle whose sound has ended.
inline constexpr uint32_t kHandleEnded = 0x1;

struct HandleRecord {
    AudioHandle mhHandle = kInvalidAudioHandle;
    AudioObjectHandle mhObject = 0;
    ResourceHandle mhEvent = 0;
    float mfMaxRadius = 0.0f;
    ADAudioInput* mpInput = nullptr;
    uint32_t muiPostedEvent = 0xFFFFFFFFu;
    bool mbStopped = false;
    float mfStopFade = -1.0f;
    ADAPICurveInterpolation meStopCurve = AD_CURVE_LOG3;
    uint32_t muiOwner = 0xFFFFFFFFu;
    // What the sound engine reports: 0 before the event has started.
    uint32_t muiPlayingId = 0;
    float mfDuration = 0.0f;
    float mfCurrentTime = 0.0f;
    float mfEarlierSoundsTime = 0.0f;
    uint32_t muiFlags = 0;
    // The audio frame in which the sound was posted.
    uint32_t muiPostFrame = 0;
    // Its position (s) when it ended (kHandleEnded).
    float mfStoredPosition = 0.0f;
    // Seconds into its audio at which the sound started.
    float mfStartOffset = 0.0f;
    // The reference the handle holds on its audio object, if any.
    ADAudioObject* mpHeldObject = nullptr;
};

// The event resources that are alive; a handle not given here is not.
void SetEventResource(ResourceHandle handle, const EventResource& resource);
bool GetEventResource(ResourceHandle handle, EventResource& resource);
// The live event resource with that name hash, or -1.
ResourceHandle FindEventByNameHash(uint32_t nameHash);

// A new handle for a sound of the event on the audio object, fed by the
// input; kInvalidAudioHandle when the event resource is not alive or every
// slot is taken. A held object's reference goes with the handle.
AudioHandle GetNewAudioHandle(AudioObjectHandle object, ResourceHandle event, float maxRadius, uint32_t owner,
                              ADAudioInput* input, ADAudioObject* heldObject = nullptr);
// The record of a live handle; false when the handle names nothing.
bool FindHandle(AudioHandle handle, HandleRecord& record);
// The first sound of the audio object that has not been stopped, or -1.
AudioHandle FirstHandleOfObject(AudioObjectHandle object);
// Gives a handle the playback state the sound engine would report.
void SetPlayback(AudioHandle handle, uint32_t playingId, float duration, float currentTime, float earlierSoundsTime,
                 uint32_t flags);
// Seconds into its audio at which the sound starts.
void SetStartOffset(AudioHandle handle, float seconds);
// When the sound was posted, its stored end position and its start offset.
void SetTiming(AudioHandle handle, uint32_t postFrame, float storedPosition, float startOffset);
// The audio manager's frame counter: one more each audio update.
uint32_t GetFrame();
void SetFrame(uint32_t frame);
void AdvanceFrame();
// Posts the event on the handle's sound in the current audio frame.
void PostSndEvent(AudioHandle handle, AudioObjectHandle object, uint32_t eventId, uint32_t, uint32_t);
void StopHandle(AudioHandle handle, float fade, ADAPICurveInterpolation curve);

std::vector<HandleRecord> GetHandles();

// An indirect stream as the bank manager registers it: the sound engine
// pulls the stream's bytes from its owner through the two callbacks.
struct IndirectStream {
    uint32_t muiId = 0xFFFFFFFFu;
    uint32_t muiCRC = 0xFFFFFFFFu;
    uint32_t muiTag = 0;
    void* mpOwner = nullptr;
    uint32_t muiEventId = 0;
    uint32_t (*mpGetData)(void* owner, unsigned char* destination, uint32_t key, uint32_t offset,
                          uint32_t length) = nullptr;
    bool (*mpIsReady)(void* owner, uint32_t key, uint32_t offset, uint32_t length) = nullptr;
};
// False when a stream of that CRC is registered already.
bool RegisterIndirectStream(const IndirectStream& stream);
void UnregisterIndirectStream(uint32_t crc);
bool FindIndirectStream(uint32_t crc, IndirectStream& out);

// Forgets the event resources, the handles (releasing held objects), the
// indirect streams and the frame count.
void Reset();

} // namespace ADAudioHandleStandIn
