/*
 * Holds a declared format, a data callback and its cookie, and turns each pull into one call of
 * that callback on the caller's buffers.
 */
#include "Engine/Audio2/ADAudioInputStandIn.h"

ADAudioInput::ADAudioInput(const SeAudioFormat& format, DataCallback callback, void* cookie)
    : mFormat(format), mpCallback(callback), mpCookie(cookie)
{}

ADAudioInput::~ADAudioInput() = default;

bool ADAudioInput::Pull(void* left, void* right, uint16_t maxFrames, uint32_t channels, uint16_t& frames) const
{
    // Zeroed first, so a pull without a callback reports no frames.
    frames = 0;
    if (mpCallback == nullptr)
        return false;
    AudioDataCallbackParams params;
    params.pCookie = mpCookie;
    params.pLeft = left;
    params.pRight = right;
    params.uMaxFrames = maxFrames;
    params.uChannels = channels;
    return mpCallback(&params, frames);
}
