/*
 * Turns a sound bank's event record into an event that holds references to its samples. Loading
 * takes over the record's CRC array and looks up a sample for each CRC; the sub-resource requests
 * then run over those samples through one shared filter, which skips the purely streamed ones.
 * Unloading gives the references back and frees both arrays.
 */
#include "Engine/Resources/RZAudioEvent.h"

#include <new>

#include "Engine/Audio2/ADSndAudioEvent.h"
#include "Engine/Resources/RZAudioSample.h"
#include "Engine/Resources/RZResourceMgr.h"

BUPool<RZAudioEvent, 16> RZAudioEvent::sPool;

void RZAudioEvent::Load(ADSndAudioEvent& record)
{
    // Must run before muiSampleCount is overwritten: Unload walks the old sample array with the
    // old count.
    Unload();
    muiEventFlags = record.muiFlags;
    mfMaxDistance = kMaxDistanceScale * record.mfRadius;
    muiBus = record.muiWord;
    muiSampleCount = record.muiSampleCount;
    mpSampleCRCs = record.mpSampleCRCs;
    // The array now belongs to this event and Unload deletes it, so the record must not keep the
    // pointer.
    record.mpSampleCRCs = nullptr;
    if (gpResourceMgrPtr == nullptr || muiSampleCount == 0 || mpSampleCRCs == nullptr)
        return;
    // Samples only checked for existence are not held.
    if ((muiEventFlags & kFlagSamplesCheckedOnly) != 0) {
        // Each reference goes straight back and mpSamples stays null, so the sub-resource requests
        // find nothing to do for such an event.
        for (uint32_t i = 0; i < muiSampleCount; ++i) {
            if (RZResource* sample =
                    gpResourceMgrPtr->GetResourceByCRC(CM_RESOURCE_AUDIO_SAMPLE, mpSampleCRCs[i], false))
                sample->Release();
        }
        return;
    }
    mpSamples = new (std::nothrow) RZAudioSample*[muiSampleCount];
    if (mpSamples == nullptr)
        return;
    // A sample that is not found leaves null in its slot, which keeps indices in step with
    // mpSampleCRCs.
    for (uint32_t i = 0; i < muiSampleCount; ++i)
        mpSamples[i] = static_cast<RZAudioSample*>(
            gpResourceMgrPtr->GetResourceByCRC(CM_RESOURCE_AUDIO_SAMPLE, mpSampleCRCs[i], false));
}

void RZAudioEvent::Unload()
{
    delete[] mpSampleCRCs;
    mpSampleCRCs = nullptr;
    if (mpSamples != nullptr) {
        for (uint32_t i = 0; i < muiSampleCount; ++i) {
            if (mpSamples[i] != nullptr)
                mpSamples[i]->Release();
        }
        delete[] mpSamples;
        mpSamples = nullptr;
    }
}

RZAudioSample* RZAudioEvent::GetSample(uint32_t index) const
{
    return mpSamples != nullptr && index < muiSampleCount ? mpSamples[index] : nullptr;
}

template <class Fn>
void RZAudioEvent::ForEachMemorySample(Fn fn) const
{
    if (mpSamples == nullptr)
        return;
    for (uint32_t i = 0; i < muiSampleCount; ++i) {
        if (mpSamples[i] != nullptr && !mpSamples[i]->IsPurelyStreamed())
            fn(*mpSamples[i]);
    }
}

void RZAudioEvent::RequestSpecificSubResourcesLoad(RZResDiscardablePriority_e priority)
{
    if (gpResourceMgrPtr == nullptr)
        return;
    ForEachMemorySample(
        [priority](RZAudioSample& sample) { gpResourceMgrPtr->AcquireDiscardableData(&sample, priority, true); });
}

void RZAudioEvent::RequestSpecificSubResourcesUnload()
{
    if (gpResourceMgrPtr == nullptr)
        return;
    ForEachMemorySample([](RZAudioSample& sample) { gpResourceMgrPtr->ReleaseDiscardableData(&sample, true); });
}

bool RZAudioEvent::IsSpecificSubResourcesLoaded(bool deep)
{
    // With no memory sample to visit the answer stays true: there is nothing to wait for.
    bool loaded = true;
    ForEachMemorySample([&loaded, deep](RZAudioSample& sample) { loaded = loaded && sample.IsResLoaded(deep); });
    return loaded;
}

bool RZAudioEvent::NeedSampleData() const
{
    bool need = false;
    ForEachMemorySample([&need](RZAudioSample&) { need = true; });
    return need;
}
