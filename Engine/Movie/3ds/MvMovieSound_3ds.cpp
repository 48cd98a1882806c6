/*
 * Plays one movie audio track by joining an audio object, a handle and a bridge that pulls samples
 * through the movie's callback. The constructor only reads the event's radius, id and flags; Init
 * then creates the object and the bridge and posts the event. GetTimePlayed turns the bridge's
 * delivered sample count into seconds and counts loops on the way. Stop releases the handles and
 * can be called repeatedly.
 */
#include "Engine/Movie/3ds/MvMovieSound.h"

#include <new>

#include "Engine/Audio2/ADAudio2Mgr.h"
#include "Engine/Audio2/ADAudioObject.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Engine/Resources/RZAudioEvent.h"
#include "Engine/Resources/RZResourceMgrBC.h"

namespace {

constexpr uint32_t kNoOwner = 0xFFFFFFFFu;
// Event flag of a positioned event.
constexpr uint32_t kEventPositioned = 0x10;

ADSoundEngine::SeAudioFormat MakeFormat(uint32_t sampleRate, uint32_t channels)
{
    ADSoundEngine::SeAudioFormat format;
    format.uSampleRate = sampleRate;
    format.uChannelMask = channels == 2 ? ADSoundEngine::SeAudioFormat::kChannelMaskStereo
                                        : ADSoundEngine::SeAudioFormat::kChannelMaskCentre;
    format.uBitsPerSample = 16;
    // Bytes per sample frame: 2 for mono, 4 for stereo at 16 bits.
    format.uBlockAlign = static_cast<uint16_t>(2 * channels);
    format.uTypeID = ADSoundEngine::SeAudioFormat::kTypePCM;
    format.uInterleaveID = 1;
    return format;
}

} // namespace

MvMovieSound::MvMovieSound(const MVMovie*, ResourceHandle event, MvAudioDataCallback callback, void* cookie)
    : mhEvent(event), mpCallback(callback), mpCookie(cookie)
{
    // Without a usable event the defaults stay: kNoEvent, no flags and kDefaultRadius.
    RZResource* resource = event != kNoResourceHandle ? RZResourceMgrBC::GetRes(event, false) : nullptr;
    if (resource == nullptr)
        return;
    if (resource->GetType() == CM_RESOURCE_AUDIO_EVENT) {
        const RZAudioEvent* audio = static_cast<const RZAudioEvent*>(resource);
        mfMaxRadius = audio->GetMaxDistance();
        muiEventId = audio->GetNameCRC();
        muiEventFlags = audio->GetEventFlags();
    }
    // Outside the type test, so that a resource of another type is released too.
    resource->Release();
}

MvMovieSound::~MvMovieSound()
{
    // The handles are fed by the bridge's audio input, so they are stopped before it is deleted.
    Stop();
    delete mpBridge;
}

bool MvMovieSound::Init(uint32_t index, uint32_t channels, uint32_t sampleRate, uint32_t totalSamples, bool loop)
{
    // The channel count comes from the file: only mono and stereo are played.
    if (channels == 0 || channels > MVMobiclipToSnd::kMaxChannels)
        return false;
    if (loop)
        muiFlags |= kFlagLoop;
    muiIndex = index;
    muiSampleRate = sampleRate;
    muiTotalSamples = totalSamples;
    // The audio manager owns the object: it dies once idle after the sound.
    ADAudioObject* object = gpAudio2MgrPtr != nullptr && gpAudio2MgrPtr->GetObjectTable().GetFreeCount() != 0
                                ? new ADAudioObject((muiEventFlags & kEventPositioned) != 0)
                                : nullptr;
    if (object == nullptr)
        return false;
    // From here on the loop below has to run, as its post balances this request; an early return
    // in between would leave the request pending.
    object->AddPendingRequest();
    mahObjects[0] = object->GetHandle();
    muiOutputCount = 1;
    const ADSoundEngine::SeAudioFormat format = MakeFormat(sampleRate, channels);
    mpBridge =
        new (std::nothrow) MVMobiclipToSnd(format, index, mpCallback, mpCookie, totalSamples, muiOutputCount, loop);
    // Handles are made only when the input is ready; otherwise they stay invalid and Stop skips
    // them.
    const bool ready = mpBridge != nullptr && mpBridge->InitAudioInput(format, muiOutputCount);
    for (uint32_t output = 0; output < muiOutputCount; ++output) {
        if (ready)
            mahHandles[output] = gpAudio2MgrPtr->GetNewAudioHandle(mahObjects[output], mhEvent, mfMaxRadius, kNoOwner,
                                                                   mpBridge->GetAudioInput(output));
        // Posting releases the object's pending request, handle or not.
        gpAudio2MgrPtr->PostSndEvent(mahHandles[output], mahObjects[output], muiEventId, 0, 0);
    }
    return ready;
}

float MvMovieSound::GetTimePlayed()
{
    if (muiSampleRate == 0)
        return 0.0f;
    const uint32_t consumed = mpBridge != nullptr ? mpBridge->GetDeliveredSamples() : 0;
    // A loop shows only as a count lower than at the last call. With 320000 samples at 32000 Hz, a
    // count of 319000 followed by 16000 adds one loop and the time falls from about 9.97 to 0.5
    // seconds.
    const bool looped = consumed < muiConsumed;
    if (looped)
        ++muiLoopCount;
    uint32_t position = consumed < muiTotalSamples ? consumed : muiTotalSamples;
    if (!looped && position < muiPosition)
        position = muiPosition;
    muiPosition = position;
    muiConsumed = consumed;
    // Divided as double, since a float cannot hold every sample count above 16777216 exactly.
    return static_cast<float>(static_cast<double>(position) / muiSampleRate);
}

void MvMovieSound::Stop()
{
    for (uint32_t output = 0; output < muiOutputCount; ++output) {
        if (mahHandles[output] == kInvalidAudioHandle)
            continue;
        if (gpAudio2MgrPtr != nullptr)
            gpAudio2MgrPtr->StopHandle(mahHandles[output], 0.0f, AD_CURVE_CONSTANT);
        // Marked invalid so that a second Stop, such as the destructor's, does not stop the handle
        // again.
        mahHandles[output] = kInvalidAudioHandle;
    }
}
