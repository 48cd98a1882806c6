// Real audio event resources for tests of the audio layer and its callers:
// each is held (so its handle stays valid) and entered in the resource
// handle table; all go with the holder.
#pragma once

#include <algorithm>
#include <vector>

#include "Engine/Audio2/ADSndAudioEvent.h"
#include "Engine/Resources/RZAudioEvent.h"
#include "Engine/Resources/RZAudioSample.h"
#include "Engine/Resources/RZResourceMgrBC.h"

class ADTestAudioEvents {
public:
    ADTestAudioEvents()
    {
        RZAudioEvent::StaticInit();
        RZAudioSample::StaticInit();
    }
    ~ADTestAudioEvents() { Clear(); }
    ADTestAudioEvents(const ADTestAudioEvents&) = delete;
    ADTestAudioEvents& operator=(const ADTestAudioEvents&) = delete;

    // A sample the events may name (found by name through the resource
    // manager); held in memory unless streamed.
    void AddSample(uint32_t nameCRC, bool streamed)
    {
        RZAudioSample* sample = new RZAudioSample(nameCRC, true);
        if (streamed)
            sample->LoadStreamingSample();
        sample->Get();
        mSamples.push_back(sample);
    }

    // An event of that id (its name CRC) playing the samples named; the
    // audible distance is the bank's 0.8 of the radius. Loaded unless said
    // otherwise.
    ResourceHandle Add(uint32_t id, uint32_t flags = 0, float radius = 1e18f / RZAudioEvent::kMaxDistanceScale,
                       uint32_t bus = 0, std::vector<uint32_t> samples = {}, bool loaded = true)
    {
        RZAudioEvent* event = new RZAudioEvent(id);
        ADSndAudioEvent record;
        record.muiEventId = id;
        record.muiFlags = flags;
        record.mfRadius = radius;
        record.muiWord = bus;
        record.muiSampleCount = uint32_t(samples.size());
        if (!samples.empty()) {
            record.mpSampleCRCs = new uint32_t[samples.size()];
            std::copy(samples.begin(), samples.end(), record.mpSampleCRCs);
        }
        event->Load(record);
        if (loaded)
            event->SetFlags(RZResource::kFlagLoaded);
        event->Get();
        event->SetHandle(RZResourceMgrBC::TakeHandle(event));
        mEvents.push_back(event);
        return event->GetHandle();
    }

    RZAudioEvent* Get(ResourceHandle handle) const
    {
        for (RZAudioEvent* event : mEvents) {
            if (event->GetHandle() == handle)
                return event;
        }
        return nullptr;
    }

    void Clear()
    {
        for (RZAudioEvent* event : mEvents) {
            event->Release();
            delete event;
        }
        mEvents.clear();
        for (RZAudioSample* sample : mSamples) {
            sample->Release();
            delete sample;
        }
        mSamples.clear();
    }

private:
    std::vector<RZAudioEvent*> mEvents;
    std::vector<RZAudioSample*> mSamples;
};
