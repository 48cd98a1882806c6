#include "Engine/Movie/3ds/MvMovieSound.h"

#include <new>

namespace {

constexpr uint32_t kNoOwner = 0xFFFFFFFFu;

SeAudioFormat MakeFormat(uint32_t sampleRate, uint32_t channels)
{
    SeAudioFormat format;
    format.uSampleRate = sampleRate;
    format.uChannelMask = channels == 2 ? SeAudioFormat::kChannelMaskStereo : SeAudioFormat::kChannelMaskCentre;
    format.uBitsPerSample = 16;
    format.uBlockAlign = static_cast<uint16_t>(2 * channels);
    format.uTypeID = SeAudioFormat::kTypePCM;
    format.uInterleaveID = 1;
    return format;
}

} // namespace

MvMovieSound::MvMovieSound(const MVMovie*, ResourceHandle event, MvAudioDataCallback callback, void* cookie)
    : mhEvent(event), mpCallback(callback), mpCookie(cookie)
{
    ADAudioHandleStandIn::EventResource resource;
    if (!ADAudioHandleStandIn::GetEventResource(event, resource))
        return;
    mfMaxRadius = resource.mfMaxRadius;
    muiEventId = resource.muiNameHash;
    muiEventFlags = resource.muiFlags;
}

MvMovieSound::~MvMovieSound()
{
    Stop();
    delete mpBridge;
    for (uint32_t output = 0; output < muiOutputCount; ++output)
        mapObjects[output]->Release();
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
    ADAudioObject* object = new ADAudioObject((muiEventFlags & ADAudioObject::kFlagFromEvent) != 0);
    if (object == nullptr)
        return false;
    object->AddRef();
    mapObjects[0] = object;
    muiOutputCount = 1;
    const SeAudioFormat format = MakeFormat(sampleRate, channels);
    mpBridge =
        new (std::nothrow) MVMobiclipToSnd(format, index, mpCallback, mpCookie, totalSamples, muiOutputCount, loop);
    if (mpBridge == nullptr || !mpBridge->InitAudioInput(format, muiOutputCount))
        return false;
    for (uint32_t output = 0; output < muiOutputCount; ++output) {
        mahHandles[output] = ADAudioHandleStandIn::GetNewAudioHandle(
            mapObjects[output]->GetHandle(), mhEvent, mfMaxRadius, kNoOwner, mpBridge->GetAudioInput(output));
    }
    for (uint32_t output = 0; output < muiOutputCount; ++output)
        ADAudioHandleStandIn::PostSndEvent(mahHandles[output], mapObjects[output]->GetHandle(), muiEventId, 0, 0);
    return true;
}

float MvMovieSound::GetTimePlayed()
{
    if (muiSampleRate == 0)
        return 0.0f;
    const uint32_t consumed = mpBridge != nullptr ? mpBridge->GetDeliveredSamples() : 0;
    const bool looped = consumed < muiConsumed;
    if (looped)
        ++muiLoopCount;
    uint32_t position = consumed < muiTotalSamples ? consumed : muiTotalSamples;
    if (!looped && position < muiPosition)
        position = muiPosition;
    muiPosition = position;
    muiConsumed = consumed;
    return static_cast<float>(static_cast<double>(position) / muiSampleRate);
}

void MvMovieSound::Stop()
{
    for (uint32_t output = 0; output < muiOutputCount; ++output) {
        if (mahHandles[output] == kInvalidAudioHandle)
            continue;
        ADAudioHandleStandIn::StopHandle(mahHandles[output], 0.0f, AD_CURVE_CONSTANT);
        mahHandles[output] = kInvalidAudioHandle;
    }
}
