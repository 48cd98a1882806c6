// Turns a direction in the listener's frame, or a 2D pan position, into
// gains on the four output speakers under the output's panning rule, with
// an optional spread of the sound over several directions. Angles count 512
// steps a turn from the frame's +x axis towards +z: under the speaker rule
// (frame turned by 45 degrees) step 0 is the front-right speaker, 128 the
// front-left, 256 the rear-left and 384 the rear-right.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/SeSpeakerMix.h"

class CSeSpeakerPan {
public:
    static constexpr uint32_t kAngleSteps = 512;
    static constexpr uint32_t kSin2Size = 256;
    // Gain given to a speaker that gets nothing, in dB.
    static constexpr float kSilentDB = -97.0f;
    // Most channels the spread knows an output order for.
    static constexpr uint32_t kMaxSpreadChannels = 5;

    // Fills the squared sine table.
    static void Init();

    // Linear gains per channel of a 2D sound (x: 0 left .. 1 right, y: 0
    // rear .. 1 front); the LFE bit is ignored, a mask that is not mono,
    // stereo or four channels writes nothing. The centre share has no
    // speaker here and changes nothing.
    static void GetSpeakerVolumes2DPan(float x, float y, float centerPct, bool pannerEnabled, SeChannelMask mask,
                                       SeSIMDSpeakerVolumes* out);
    // Linear gains of one point at (x, y) under a rule.
    static void _GetSpeakerVolumes2DPan(SePanningRule rule, float x, float y, SeSpeakerVolumes* out);

    // Gains in dB of each of numChannels channels for a source at (x, z) in
    // the listener's frame, spread over spread percent of the circle.
    static void GetSpeakerVolumes(float x, float z, float divergenceCenter, float spread, SeSIMDSpeakerVolumes* out,
                                  uint32_t numChannels);
    // Gains in dB of a point source at (x, z).
    static void GetSpeakerVolumesdB(float x, float z, float divergenceCenter, SeSpeakerVolumes* out);
    // Adds the power one direction (angle in 0..511) gives each speaker.
    static void AddSpeakerVolumesPower(int32_t angle, SeSpeakerVolumes* io);

    // m_fSin2[i] = sin^2(i pi / 256).
    static float m_fSin2[kSin2Size];
    // Output slot of each channel when spreading, by channel count - 1.
    static const uint16_t ChannelIndicesForSpread[kMaxSpreadChannels][kMaxSpreadChannels];
};
