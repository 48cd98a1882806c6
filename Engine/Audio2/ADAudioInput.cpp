/*
 * Answers the sound engine's requests for samples by finding the input through the playing id and
 * passing the buffer to the producer's callback. Execute decides whether the producer is asked at
 * all: after an empty answer a stopwatch runs, and silence is served until it passes the
 * starvation time. The flowing flag and the stopwatch carry that decision from one request to the
 * next.
 */
#include "Engine/Audio2/ADAudioInput.h"

#include <algorithm>
#include <cstring>

#include <nn/os.h>

#include "BaseUtils/3ds/BUTimer.h"
#include "Engine/Audio2/ADAudio2Mgr.h"
#include "Engine/Audio2/ADAudioHandle.h"

namespace {

constexpr float kUnityGain = 1.0f;

uint64_t Now()
{
    return uint64_t(nn::os::Tick::GetSystemCurrent().GetValue());
}

void FillSilence(ADSoundEngine::SeAudioBuffer* buffer)
{
    const uint32_t channels = buffer->NumChannels();
    for (uint32_t channel = 0; channel < channels; ++channel) {
        // A channel without memory is skipped.
        if (void* plane = buffer->GetChannel(channel))
            std::memset(plane, 0, size_t(buffer->uMaxFrames) * ADSoundEngine::SeAudioBuffer::kBytesPerSample);
    }
    // Silence counts as a full buffer of real data, so the engine plays on instead of seeing a
    // gap.
    buffer->eState = ADSoundEngine::kDataReady;
    buffer->uValidFrames = buffer->uMaxFrames;
}

} // namespace

ADAudioInput::ADAudioInput(const ADSoundEngine::SeAudioFormat& format, DataCallback callback, void* userData)
    : mFormat(format), mpCallback(callback), mpUserData(userData)
{}

ADAudioInput::~ADAudioInput()
{
    // The manager is given only the input, with null for the handle. Without a manager the
    // handle's pointer back is cleared here, so that it does not dangle.
    if (gpAudio2MgrPtr != nullptr)
        gpAudio2MgrPtr->UnlinkAudioInput(nullptr, this);
    else if (mpHandle != nullptr)
        mpHandle->SetInput(nullptr);
}

// The input is used under the playing-id index lock, so that neither it
// nor its handle can go meanwhile.
void ADAudioInput::SeAudioInputPluginExecuteCallback(uint32_t playingId, ADSoundEngine::SeAudioBuffer* buffer)
{
    if (buffer == nullptr || buffer->eState == ADSoundEngine::kNoDataNeeded)
        return;
    bool served = false;
    if (gpAudio2MgrPtr != nullptr) {
        // The producer's callback runs inside this call with the lock held, so it must not wait
        // for a thread that needs the same lock. The result is read right afterwards.
        gpAudio2MgrPtr->WithPlayingHandle(playingId, [&](ADAudioHandle* handle) {
            if (ADAudioInput* input = handle->GetInput()) {
                input->Execute(buffer);
                served = true;
            }
        });
    }
    // With no manager, handle or input there is no source left, so the sound is told to end rather
    // than to wait.
    if (!served) {
        buffer->eState = ADSoundEngine::kNoMoreData;
        buffer->uValidFrames = 0;
    }
}

void ADAudioInput::SeAudioInputPluginGetFormatCallback(uint32_t playingId, ADSoundEngine::SeAudioFormat& format)
{
    if (gpAudio2MgrPtr == nullptr)
        return;
    // The format is left as the caller set it when no input is found.
    gpAudio2MgrPtr->WithPlayingHandle(playingId, [&](ADAudioHandle* handle) {
        if (const ADAudioInput* input = handle->GetInput())
            format = input->mFormat;
    });
}

float ADAudioInput::SeAudioInputPluginGetGainCallback(uint32_t)
{
    return kUnityGain;
}

// A starved producer is left alone for a while; silence stands in for it.
void ADAudioInput::Execute(ADSoundEngine::SeAudioBuffer* buffer)
{
    // The flag starts at 1, so the first request goes to the producer. After an empty answer,
    // requests 5 and 10 ms later get silence unasked, and one 17 ms later (past 16.7 ms) asks
    // again.
    const bool ask = mucDataFlowing != 0 || StopwatchSeconds() > kStarvationSeconds;
    if (ask)
        AudioInputPluginExecuteCallback(buffer);
    // Also replaces the producer's kNoDataReady, which therefore doesn't reach the engine from
    // here.
    if (!ask || buffer->eState == ADSoundEngine::kNoDataReady)
        FillSilence(buffer);
}

void ADAudioInput::AudioInputPluginExecuteCallback(ADSoundEngine::SeAudioBuffer* buffer)
{
    // Each request starts the wait afresh; only the starved branch below sets the stopwatch
    // running again.
    StopwatchReset();
    // Silence and every producer write 16-bit samples; another declared
    // size cannot be served.
    if (mpCallback == nullptr || mFormat.uBitsPerSample != kBitsPerSample) {
        buffer->eState = ADSoundEngine::kNoMoreData;
        buffer->uValidFrames = 0;
        mucDataFlowing = 1;
        return;
    }
    AudioDataCallbackParams params;
    params.pUserData = mpUserData;
    params.uChannelCount = buffer->NumChannels();
    params.pChannel0 = buffer->GetChannel(0);
    params.pChannel1 = params.uChannelCount > 1 ? buffer->GetChannel(1) : nullptr;
    params.uMaxFrames = buffer->uMaxFrames;
    // The callback sees the buffer's current count, and that count stands if it writes none.
    uint16_t valid = buffer->uValidFrames;
    const bool more = mpCallback(&params, valid);
    // Limits a producer that reports too much: 300 frames for a buffer of 256 become 256.
    buffer->uValidFrames = std::min(valid, buffer->uMaxFrames);
    // Tested before the empty case, so a last block keeps its frames and an empty last answer ends
    // the sound instead of counting as starvation.
    if (!more) {
        buffer->eState = ADSoundEngine::kNoMoreData;
        mucDataFlowing = 1;
    } else if (buffer->uValidFrames == 0) {
        buffer->eState = ADSoundEngine::kNoDataReady;
        StopwatchStart();
        mucDataFlowing = 0;
    } else {
        buffer->eState = ADSoundEngine::kDataReady;
        mucDataFlowing = 1;
    }
}

void ADAudioInput::StopwatchReset()
{
    muiAccumulatedTicks = 0;
    muiStartTick = 0;
    muiStopTick = 0;
    muiStopwatchState = kStopwatchStopped;
}

void ADAudioInput::StopwatchStart()
{
    muiStartTick = Now();
    muiStopwatchState = kStopwatchRunning;
}

float ADAudioInput::StopwatchSeconds() const
{
    uint64_t ticks = muiAccumulatedTicks;
    // While running, the time since the start is added. After a reset both ticks are 0, so the
    // result is 0 s.
    if ((muiStopwatchState & kStopwatchRunning) != 0)
        ticks += Now() - muiStartTick;
    else
        ticks += muiStopTick - muiStartTick;
    return BUTimer::TicksToSeconds(int64_t(ticks));
}
