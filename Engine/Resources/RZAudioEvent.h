// One playable audio event (type 34), made by the resource manager from a
// sound bank's event table. It knows the samples the event plays and loads
// and unloads their media when its sub-resources are requested.
#pragma once

#include <atomic>
#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/Resources/RZResource.h"

class RZAudioSample;
struct ADSndAudioEvent;

class RZAudioEvent : public RZResource {
    BU_DECLARE_POOL(RZAudioEvent, 16)

public:
    // Event flags.
    static constexpr uint32_t kFlagInPackageList = 0x4;
    static constexpr uint32_t kFlagNoDiscardable = 0x8;
    static constexpr uint32_t kFlagSamplesPrepared = 0x20;
    static constexpr uint32_t kFlagSamplesCheckedOnly = 0x10000;
    // The audible distance is this share of the bank's radius.
    static constexpr float kMaxDistanceScale = 0.8f;
    static constexpr float kNoMaxDistance = 1.0e18f;

    // Entered in the name hash at once: events have no library.
    explicit RZAudioEvent(unsigned int nameCRC) : RZResource(CM_RESOURCE_AUDIO_EVENT, nameCRC, true) {}
    ~RZAudioEvent() override { Unload(); }

    void Load(LDChunk&, BUStream&) override {}
    // Fills the event from a bank's record, taking its sample list over.
    void Load(ADSndAudioEvent& record);
    void Unload() override;
    void RequestSpecificSubResourcesLoad(RZResDiscardablePriority_e priority) override;
    void RequestSpecificSubResourcesUnload() override;
    bool IsSpecificSubResourcesLoaded(bool deep) override;
    // True when some sample of the event is held in memory, at least in part.
    bool NeedSampleData() const;

    uint32_t GetEventFlags() const { return muiEventFlags; }
    float GetMaxDistance() const { return mfMaxDistance; }
    uint32_t GetDestinationBus() const { return muiBus; }
    uint32_t GetSampleCount() const { return muiSampleCount; }
    // The resolved sample, or null (missing, or the event holds none).
    RZAudioSample* GetSample(uint32_t index) const;
    // Sounds of the event the audio layer holds (any thread).
    void AddPlay() { muiPlayCount.fetch_add(1); }
    void RemovePlay() { muiPlayCount.fetch_sub(1); }
    uint32_t GetPlayCount() const { return muiPlayCount.load(); }

private:
    // The samples whose media the event loads: held in memory, at least in part.
    template <class Fn>
    void ForEachMemorySample(Fn fn) const;

    uint32_t muiEventFlags = 0;
    float mfMaxDistance = kNoMaxDistance;
    uint32_t muiBus = 0;
    uint32_t muiSampleCount = 0;
    uint32_t* mpSampleCRCs = nullptr;
    RZAudioSample** mpSamples = nullptr;
    std::atomic<uint32_t> muiPlayCount{0};
};
