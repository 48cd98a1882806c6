// DSP-ADPCM decoding for the voices and the project's encoder.
#include "host/dspadpcm.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace host {

namespace {

// Turns DSP-ADPCM frames into 16-bit samples and back. A frame is a header byte, naming a
// coefficient pair and a scale, then two 4-bit residuals per byte; a sample is a prediction from
// the two before it plus its scaled residual. Encoder and decoder share one single-sample step, so
// the encoder judges its candidates on what decoding will give. The two-sample history runs on
// from frame to frame, so frames must be decoded in order.
constexpr int32_t kCoefShift = 11;
constexpr int64_t kRounding = 1 << (kCoefShift - 1);
constexpr uint32_t kHeaderPairShift = 4;
constexpr uint8_t kScaleMask = 0xF;
constexpr uint8_t kPairMask = 0x7;
constexpr int32_t kNibbleMin = -8;
constexpr int32_t kNibbleMax = 7;
constexpr uint32_t kNibbleBits = 4;
constexpr uint8_t kNibbleMask = 0xF;
// At scale 12 the nibbles reach from -8 x 4096 = -32768 to 7 x 4096 = 28672, close to the whole
// 16-bit range.
constexpr uint32_t kMaxEncoderScale = 12;
constexpr uint32_t kPairCount = kAdpcmCoefCount / 2;

// The encoder's predictor pairs (Q11): silence, hold, straight line, and
// damped blends between them.
constexpr int16_t kEncoderCoefs[kAdpcmCoefCount] = {
    0, 0, 2048, 0, 4096, -2048, 3072, -1024, 1024, 0, 3584, -1536, 2560, -512, 3840, -1856,
};

int16_t Clamp16(int64_t value)
{
    return static_cast<int16_t>(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
}

int16_t DecodeOne(int32_t nibble, uint32_t scale, int16_t c1, int16_t c2, const AdpcmHistory& history)
{
    // The residual is raised to Q11 to match the coefficients. Nibble 3 at scale 4 with c1 = 2048,
    // c2 = 0 and yn1 = 100 gives 48 + 100 = 148.
    const int64_t delta = (int64_t{nibble} * (int64_t{1} << scale)) << kCoefShift;
    return Clamp16((delta + int64_t{c1} * history.yn1 + int64_t{c2} * history.yn2 + kRounding) >> kCoefShift);
}

int32_t NibbleAt(const uint8_t* frame, uint32_t index)
{
    const uint8_t byte = frame[1 + index / 2];
    const uint32_t raw = (index % 2 == 0) ? (byte >> kNibbleBits) : (byte & kNibbleMask);
    // Sign-extends four bits: 7 stays 7, 13 becomes -3.
    return raw >= 8 ? static_cast<int32_t>(raw) - 16 : static_cast<int32_t>(raw);
}

struct FrameChoice {
    // Starts at the maximum so that the first candidate tried replaces it.
    uint64_t error = std::numeric_limits<uint64_t>::max();
    uint8_t header = 0;
    int8_t nibbles[kAdpcmFrameSamples] = {};
    AdpcmHistory end = {};
};

// Encodes one frame with pair p and scale k; the error is the squared
// distance of the decoded samples to the input.
FrameChoice TryFrame(const int16_t* input, uint32_t p, uint32_t k, AdpcmHistory history)
{
    FrameChoice choice;
    choice.error = 0;
    choice.header = static_cast<uint8_t>(p << kHeaderPairShift | k);
    const int16_t c1 = kEncoderCoefs[2 * p];
    const int16_t c2 = kEncoderCoefs[2 * p + 1];
    const int64_t step = int64_t{1} << k;
    for (uint32_t i = 0; i < kAdpcmFrameSamples; ++i) {
        const int64_t predicted = (int64_t{c1} * history.yn1 + int64_t{c2} * history.yn2 + kRounding) >> kCoefShift;
        const int64_t residual = int64_t{input[i]} - predicted;
        // Rounds to the nearest step, halves away from zero: residual -25 with step 16 gives -(33
        // / 16) = -2.
        const int64_t rounded = residual >= 0 ? (residual + step / 2) / step : -((-residual + step / 2) / step);
        const int32_t nibble = static_cast<int32_t>(std::clamp<int64_t>(rounded, kNibbleMin, kNibbleMax));
        // Predicting from the decoded sample, not the input, keeps quantization errors from
        // building up unseen.
        const int16_t sample = DecodeOne(nibble, k, c1, c2, history);
        const int64_t diff = int64_t{sample} - input[i];
        choice.error += static_cast<uint64_t>(diff * diff);
        choice.nibbles[i] = static_cast<int8_t>(nibble);
        history = {sample, history.yn1};
    }
    choice.end = history;
    return choice;
}

} // namespace

void DecodeDspAdpcm(const uint8_t* frames, uint32_t count, const int16_t (&coef)[kAdpcmCoefCount],
                    AdpcmHistory& history, int16_t* out)
{
    // The caller's history is updated in place, so a later call can go on at the next frame. A
    // count of 0 reads nothing.
    for (uint32_t done = 0; done < count; frames += kAdpcmFrameBytes) {
        const uint32_t pair = (frames[0] >> kHeaderPairShift) & kPairMask;
        const uint32_t scale = frames[0] & kScaleMask;
        // The last frame may be partly used; its remaining nibbles are not decoded.
        const uint32_t inFrame = std::min(kAdpcmFrameSamples, count - done);
        for (uint32_t i = 0; i < inFrame; ++i) {
            const int16_t sample = DecodeOne(NibbleAt(frames, i), scale, coef[2 * pair], coef[2 * pair + 1], history);
            history = {sample, history.yn1};
            out[done++] = sample;
        }
    }
}

DspAdpcmEncoding EncodeDspAdpcm(const int16_t* samples, size_t count)
{
    DspAdpcmEncoding encoding = {};
    std::copy(std::begin(kEncoderCoefs), std::end(kEncoderCoefs), encoding.coef);
    AdpcmHistory history = {};
    for (size_t at = 0; at < count; at += kAdpcmFrameSamples) {
        // A short last frame is padded with zeros, which are encoded and count in the error.
        int16_t input[kAdpcmFrameSamples] = {};
        std::copy(samples + at, samples + std::min(count, at + kAdpcmFrameSamples), input);
        FrameChoice best;
        for (uint32_t p = 0; p < kPairCount; ++p)
            for (uint32_t k = 0; k <= kMaxEncoderScale; ++k) {
                const FrameChoice tried = TryFrame(input, p, k, history);
                // Strictly less, so a tie keeps the lower pair, then the lower scale; leading
                // silence gets header 0.
                if (tried.error < best.error)
                    best = tried;
            }
        if (at == 0)
            encoding.firstHeader = best.header;
        encoding.bytes.push_back(best.header);
        // The earlier sample goes in the high nibble, as NibbleAt reads it: 2 and -3 pack to 0x2D.
        for (uint32_t i = 0; i < kAdpcmFrameSamples; i += 2)
            encoding.bytes.push_back(
                static_cast<uint8_t>((static_cast<uint8_t>(best.nibbles[i]) & kNibbleMask) << kNibbleBits |
                                     (static_cast<uint8_t>(best.nibbles[i + 1]) & kNibbleMask)));
        history = best.end;
    }
    return encoding;
}

} // namespace host
