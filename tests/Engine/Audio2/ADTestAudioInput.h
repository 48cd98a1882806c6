// Tests that play the producer's side of an audio input directly: one
// request through a buffer of 16-bit planes, copied out to the caller's
// channel arrays.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "Engine/Audio2/ADAudioInput.h"

// False once the producer said no more data follows.
inline bool PullAudioInput(ADAudioInput& input, int16_t* left, int16_t* right, uint16_t maxFrames, uint32_t channels,
                           uint16_t& frames)
{
    std::vector<int16_t> planes(size_t(channels) * maxFrames);
    ADSoundEngine::SeAudioBuffer buffer;
    buffer.pData = planes.data();
    buffer.uChannelMask = channels > 1 ? ADSoundEngine::SeAudioFormat::kChannelMaskStereo
                                       : ADSoundEngine::SeAudioFormat::kChannelMaskCentre;
    buffer.uMaxFrames = maxFrames;
    input.AudioInputPluginExecuteCallback(&buffer);
    frames = buffer.uValidFrames;
    std::memcpy(left, buffer.GetChannel(0), size_t(frames) * sizeof(int16_t));
    if (channels > 1 && right != nullptr)
        std::memcpy(right, buffer.GetChannel(1), size_t(frames) * sizeof(int16_t));
    return buffer.eState != ADSoundEngine::kNoMoreData;
}
