// The level music's facts a run's WAV is checked against: the DSP's rate,
// an audio frame, a bar of the music's tempo; and how the WAV's left
// channel is read.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Gamelogic/Sample/SampleSoundLayout.h"

namespace musicwav {

inline constexpr uint32_t kHeaderBytes = 44;
inline constexpr uint32_t kChannels = 2;
inline constexpr uint64_t kDspRate = 32728;
// Samples of one audio frame of the DSP.
inline constexpr uint64_t kAudioFrame = 160;
inline constexpr double kSecondsPerMinute = 60.0;
inline constexpr uint64_t kBarSamples =
    uint64_t(kDspRate * kSecondsPerMinute * samplesound::kMusicBeatsPerBar / samplesound::kMusicTempo);
// Exploring never reaches this level in the mix; combat passes it within
// an audio frame of its start.
inline constexpr int kCombatAbove = 4000;
// Exploring is heard: its beats pass this.
inline constexpr int kExploreAbove = 1000;
inline constexpr uint64_t kGameFramesPerSecond = 30;

inline std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The left channel of the WAV's data.
inline std::vector<int16_t> Left(const std::vector<uint8_t>& wav)
{
    std::vector<int16_t> left;
    for (size_t at = kHeaderBytes; at + 1 < wav.size(); at += 2 * kChannels)
        left.push_back(static_cast<int16_t>(wav[at] | wav[at + 1] << 8));
    return left;
}

// The first sample at or after from louder than level; size() with none.
inline uint64_t FirstAbove(const std::vector<int16_t>& samples, int level, uint64_t from = 0)
{
    for (uint64_t i = from; i < samples.size(); ++i)
        if (std::abs(int(samples[i])) > level)
            return i;
    return samples.size();
}

// The sample at which a game frame starts.
inline uint64_t SampleOfFrame(uint64_t frame)
{
    return frame * kDspRate / kGameFramesPerSecond;
}

} // namespace musicwav
