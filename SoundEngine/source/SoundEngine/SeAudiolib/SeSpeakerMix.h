// Gains on the four output speakers as the panning and the voices use them:
// the panning rule of the output, channel masks, per-channel gains and the
// gains of one channel at the end and the start of a frame.
#pragma once

#include <bit>
#include <cstdint>

#include "BaseUtils/Debug/BUAssert.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"

// How positions turn into speaker gains: four speakers around the listener,
// or two ears.
enum SePanningRule : uint8_t {
    SePanningRule_Speakers = 0,
    SePanningRule_Headphones = 1,
};

// Channels of a sound, one bit each.
using SeChannelMask = uint32_t;
inline constexpr SeChannelMask SE_SPEAKER_FRONT_LEFT = 0x1;
inline constexpr SeChannelMask SE_SPEAKER_FRONT_RIGHT = 0x2;
inline constexpr SeChannelMask SE_SPEAKER_FRONT_CENTER = 0x4;
inline constexpr SeChannelMask SE_SPEAKER_LOW_FREQUENCY = 0x8;
inline constexpr SeChannelMask SE_SPEAKER_BACK_LEFT = 0x10;
inline constexpr SeChannelMask SE_SPEAKER_BACK_RIGHT = 0x20;
inline constexpr SeChannelMask SE_SPEAKER_SETUP_MONO = SE_SPEAKER_FRONT_CENTER;
inline constexpr SeChannelMask SE_SPEAKER_SETUP_STEREO = SE_SPEAKER_FRONT_LEFT | SE_SPEAKER_FRONT_RIGHT;
inline constexpr SeChannelMask SE_SPEAKER_SETUP_4 =
    SE_SPEAKER_SETUP_STEREO | SE_SPEAKER_BACK_LEFT | SE_SPEAKER_BACK_RIGHT;

inline uint32_t SeChannelCount(SeChannelMask mask)
{
    return static_cast<uint32_t>(std::popcount(mask));
}

inline constexpr uint32_t SE_NUM_SPEAKERS = 4;

// One channel's gains on the four speakers, by speaker index (front left,
// front right, rear left, rear right).
struct SeSIMDSpeakerVolumes {
    SeSpeakerVolumes volumes;

    float& operator[](uint32_t speaker) { return volumes.*Member(speaker); }
    float operator[](uint32_t speaker) const { return volumes.*Member(speaker); }
    void Set(float value) { volumes = {value, value, value, value}; }

private:
    static float SeSpeakerVolumes::*Member(uint32_t speaker)
    {
        constexpr float SeSpeakerVolumes::*kMembers[SE_NUM_SPEAKERS] = {
            &SeSpeakerVolumes::fFrontLeft, &SeSpeakerVolumes::fFrontRight, &SeSpeakerVolumes::fRearLeft,
            &SeSpeakerVolumes::fRearRight};
        BU_ASSERT(speaker < SE_NUM_SPEAKERS, "speaker index past the four speakers");
        return kMembers[speaker];
    }
};

// A channel's gains for the end (Next) and the start (Previous) of a frame.
struct SeAudioMix {
    SeSIMDSpeakerVolumes Next;
    SeSIMDSpeakerVolumes Previous;
};
