// The DSP's ADPCM format, as the host's voices decode it, and an encoder of
// our own for test media and the sample ROM.
//
// A frame is 8 bytes: a header byte (coefficient pair p << 4 | scale k) and
// 14 signed four-bit samples, high nibble first. Each sample is
//   clamp16(((n << k) << 11) + c[2p] * h1 + c[2p + 1] * h2 + 1024) >> 11)
// with h1, h2 the two samples before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

constexpr uint32_t kAdpcmFrameBytes = 8;
constexpr uint32_t kAdpcmFrameSamples = 14;
constexpr uint32_t kAdpcmCoefCount = 16;

// The two samples before the next one.
struct AdpcmHistory {
    int16_t yn1;
    int16_t yn2;
};

// Decodes count samples from the frame at frames (its header first) into
// out, continuing from history, which is left at the last sample decoded.
void DecodeDspAdpcm(const uint8_t* frames, uint32_t count, const int16_t (&coef)[kAdpcmCoefCount],
                    AdpcmHistory& history, int16_t* out);

struct DspAdpcmEncoding {
    int16_t coef[kAdpcmCoefCount];
    // Whole frames; the last one padded with zero samples.
    std::vector<uint8_t> bytes;
    // Header byte of the first frame (the start context's predictor/scale).
    uint8_t firstHeader;
};

// Encodes count samples with a fixed coefficient table, choosing per frame
// the pair and scale that decode closest to the input.
DspAdpcmEncoding EncodeDspAdpcm(const int16_t* samples, size_t count);

} // namespace host
