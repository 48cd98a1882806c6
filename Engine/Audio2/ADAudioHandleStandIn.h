// Stand-in: the audio manager's handle operations and the audio event
// resources that movie sound uses, until the audio layer and the resource
// manager land. Handles are recorded so that a test can reach the audio
// input of each one and see what was posted and stopped.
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
};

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
};

// The event resources that are alive; a handle not given here is not.
void SetEventResource(ResourceHandle handle, const EventResource& resource);
bool GetEventResource(ResourceHandle handle, EventResource& resource);

// A new handle for a sound of the event on the audio object, fed by the
// input; kInvalidAudioHandle when the event resource is not alive.
AudioHandle GetNewAudioHandle(AudioObjectHandle object, ResourceHandle event, float maxRadius, uint32_t owner,
                              ADAudioInput* input);
void PostSndEvent(AudioHandle handle, AudioObjectHandle object, uint32_t eventId, uint32_t, uint32_t);
void StopHandle(AudioHandle handle, float fade, ADAPICurveInterpolation curve);

std::vector<HandleRecord> GetHandles();
// Forgets the event resources and the handles.
void Reset();

} // namespace ADAudioHandleStandIn
