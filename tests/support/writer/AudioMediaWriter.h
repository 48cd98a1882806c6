// Sound media: mono RIFF WAVE images as the sample loader and the sound
// engine's sources read them (16-bit PCM in the extensible format, or
// DSP-ADPCM frames with their channel mask, coefficients and start state), optionally looping and with
// labelled cue points; and the audio-sample records (type 14) that hold
// them as discardable data.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "support/writer/ChunkWriter.h"
#include "support/writer/ResourceLibraryWriter.h"

namespace romwriter {

constexpr uint32_t kAdpcmCoefCount = 16;
constexpr uint32_t kResourceTypeAudioBank = 10;
constexpr uint32_t kResourceTypeAudioSample = 14;
constexpr uint32_t kResourceTypeAudioEvent = 34;

// A labelled cue point: the sample it falls on and its label.
struct WaveMarker {
    uint32_t position = 0;
    std::string label;
};

// DSP-ADPCM frames (8 bytes for 14 samples, header byte first) and the
// channel's coefficient pairs.
struct AdpcmFrames {
    std::array<int16_t, kAdpcmCoefCount> coef{};
    Bytes frames;
    // How many samples the frames hold (the last frame may be padded).
    uint32_t samples = 0;
};

// How a WAVE image plays: the whole sample loops, and its cue points.
struct WaveOptions {
    bool loop = false;
    std::vector<WaveMarker> markers;
};

Bytes PcmWave(uint32_t rate, const std::vector<int16_t>& samples, const WaveOptions& options = {});
Bytes AdpcmWave(uint32_t rate, const AdpcmFrames& adpcm, const WaveOptions& options = {});

// An audio-sample record held in memory: its class data {file id, flags,
// media size}; its media is the package's data record dataRecord. A
// prefetched sample (flag 0x1) holds the start of a streamed file.
ResourceRecord AudioSampleRecord(uint32_t nameCRC, const char* name, uint32_t fileId, uint32_t mediaSize,
                                 int dataRecord = -1, uint32_t flags = 0);
// The sample's discardable data record: the media sub-chunk holding the image.
ChunkWriter AudioSampleDataRecord(const Bytes& media);

} // namespace romwriter
