#include "Engine/Audio2/ADAudioHandleStandIn.h"

#include <utility>

#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "BaseUtils/Multithread/BUScopedLock.h"

namespace ADAudioHandleStandIn {

namespace {

struct State {
    BUCriticalSection lock; // the event resources, the handle records and the serial
    std::vector<std::pair<ResourceHandle, EventResource>> events;
    std::vector<HandleRecord> handles;
    uint32_t serial = 0;
};

State& Get()
{
    static State state;
    return state;
}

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

AudioHandle GetNewAudioHandle(AudioObjectHandle object, ResourceHandle event, float maxRadius, uint32_t,
                              ADAudioInput* input)
{
    EventResource resource;
    if (!GetEventResource(event, resource))
        return kInvalidAudioHandle;
    State& state = Get();
    BUScopedLock guard(state.lock);
    HandleRecord record;
    record.mhHandle = static_cast<AudioHandle>(state.handles.size() << 16) | (++state.serial & 0xFFFFu);
    record.mhObject = object;
    record.mhEvent = event;
    record.mfMaxRadius = maxRadius;
    record.mpInput = input;
    state.handles.push_back(record);
    return record.mhHandle;
}

void PostSndEvent(AudioHandle handle, AudioObjectHandle, uint32_t eventId, uint32_t, uint32_t)
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    if (HandleRecord* record = Find(state, handle))
        record->muiPostedEvent = eventId;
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
    record->mpInput = nullptr;
}

std::vector<HandleRecord> GetHandles()
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    return state.handles;
}

void Reset()
{
    State& state = Get();
    BUScopedLock guard(state.lock);
    state.events.clear();
    state.handles.clear();
}

} // namespace ADAudioHandleStandIn
