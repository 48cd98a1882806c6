/*
 * Streams and frames are collected in two lists, and Finish serialises them in one pass: header,
 * stream table, then frames in the order they were added. The static encoders build payloads
 * independently of those lists, so a caller encodes a payload first and hands it to AddFrame with
 * the index that the stream call returned. Multi-byte numbers go out low byte first through the
 * Put helpers. MakeTestMovie drives the whole path, placing the audio for a picture's time span
 * ahead of that picture.
 */
#include "support/writer/MovieWriter.h"

#include <algorithm>
#include <cmath>

namespace romwriter {

namespace {

// The standard IMA ADPCM step sizes, indexed by AdpcmState::index, which must stay within 0 to 88.
constexpr int16_t kStepTable[89] = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// Indexed by the whole 4-bit code. The two halves are equal because the sign bit does not affect
// adaptation: small magnitudes lower the step index by one, large ones raise it by up to 8.
constexpr int8_t kIndexTable[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

// Keeps just the low 16 bits of v, so 0x12345 is written as 45 23.
void Put16(Bytes& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(Bytes& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

void Put64(Bytes& out, uint64_t v)
{
    Put32(out, static_cast<uint32_t>(v));
    Put32(out, static_cast<uint32_t>(v >> 32));
}

// Walks the plane in 8x8 blocks, left to right and top to bottom. Blocks at the right and bottom
// edges are clipped, not padded: a width of 20 gives blocks 8, 8 and 4 wide. The plane must hold
// width x height bytes without row padding.
void EncodePlane(Bytes& out, const std::vector<uint8_t>& plane, uint32_t width, uint32_t height)
{
    for (uint32_t by = 0; by < height; by += 8) {
        for (uint32_t bx = 0; bx < width; bx += 8) {
            const uint32_t bw = std::min(8u, width - bx);
            const uint32_t bh = std::min(8u, height - by);
            const uint8_t first = plane[by * width + bx];
            bool flat = true;
            for (uint32_t row = 0; row < bh; ++row)
                for (uint32_t col = 0; col < bw; ++col)
                    flat = flat && plane[(by + row) * width + bx + col] == first;
            // A flat block takes two bytes, tag 0 and its value; otherwise tag 1 is followed by
            // the bw x bh samples, 65 bytes for a full block.
            if (flat) {
                out.push_back(0);
                out.push_back(first);
                continue;
            }
            out.push_back(1);
            for (uint32_t row = 0; row < bh; ++row)
                for (uint32_t col = 0; col < bw; ++col)
                    out.push_back(plane[(by + row) * width + bx + col]);
        }
    }
}

struct AdpcmState {
    int predictor = 0;
    int index = 0;
};

// Quantises the difference from the predictor to a sign bit and three magnitude bits, then
// advances the state from the quantised value, as a decoder does, so that errors do not build up.
// From predictor 0 and index 0 (step 7), sample 10 sets bits 4 and 2: delta is 0 + 7 + 3 = 10, the
// code is 6, and the index becomes 6.
uint8_t EncodeSample(AdpcmState& s, int sample, int16_t& decoded)
{
    const int step = kStepTable[s.index];
    int diff = sample - s.predictor;
    uint8_t code = 0;
    if (diff < 0) {
        code = 8;
        diff = -diff;
    }
    // A decoder adds this eighth of a step for any code, even 0, so it has to be in delta from the
    // start.
    int delta = step >> 3;
    if (diff >= step) {
        code |= 4;
        diff -= step;
        delta += step;
    }
    if (diff >= step >> 1) {
        code |= 2;
        diff -= step >> 1;
        delta += step >> 1;
    }
    if (diff >= step >> 2) {
        code |= 1;
        delta += step >> 2;
    }
    s.predictor += (code & 8) ? -delta : delta;
    // Clamping has to come before the narrowing to int16_t below, since predictor plus delta can
    // leave the 16-bit range.
    s.predictor = std::clamp(s.predictor, -32768, 32767);
    s.index = std::clamp(s.index + kIndexTable[code], 0, 88);
    decoded = static_cast<int16_t>(s.predictor);
    return code;
}

} // namespace

uint32_t MovieWriter::AddVideoStream(uint32_t width, uint32_t height)
{
    mStreams.push_back({kVideo, 1, width, height});
    return static_cast<uint32_t>(mStreams.size() - 1);
}

uint32_t MovieWriter::AddAudioStream(uint32_t sampleRate, uint32_t channels)
{
    mStreams.push_back({kAudio, 2, sampleRate, channels});
    return static_cast<uint32_t>(mStreams.size() - 1);
}

uint32_t MovieWriter::AddTimelineStream()
{
    mStreams.push_back({kTimeline, 0, 0, 0});
    return static_cast<uint32_t>(mStreams.size() - 1);
}

void MovieWriter::AddFrame(uint32_t stream, uint64_t timestampUs, const Bytes& payload)
{
    mFrames.push_back({stream, timestampUs, payload});
}

Bytes MovieWriter::Finish() const
{
    Bytes out = {'H', 'M', 'V', 'F'};
    Put16(out, 1);
    Put16(out, static_cast<uint32_t>(mStreams.size()));
    // Starting at 1 keeps the header's payload size non-zero for a movie without frames or with
    // empty ones.
    uint32_t largest = 1;
    for (const Frame& frame : mFrames)
        largest = std::max(largest, static_cast<uint32_t>(frame.payload.size()));
    Put32(out, std::min(largest, kMaxPayload));
    for (const Stream& stream : mStreams) {
        out.push_back(stream.type);
        out.push_back(stream.codec);
        Put16(out, 0);
        Put32(out, stream.a);
        Put32(out, stream.b);
        Put32(out, 0);
    }
    for (const Frame& frame : mFrames) {
        // The stream index has one byte here, so it can address streams 0 to 255.
        out.push_back(static_cast<uint8_t>(frame.stream));
        out.push_back(0);
        Put16(out, 0);
        Put32(out, static_cast<uint32_t>(frame.payload.size()));
        Put64(out, frame.timestampUs);
        out.insert(out.end(), frame.payload.begin(), frame.payload.end());
    }
    return out;
}

// The u and v planes must hold (width / 2) x (height / 2) bytes; the halves round down, so a width
// of 5 has 2 chroma columns.
Bytes MovieWriter::EncodePicture(uint32_t width, uint32_t height, const std::vector<uint8_t>& y,
                                 const std::vector<uint8_t>& u, const std::vector<uint8_t>& v)
{
    Bytes out;
    Put16(out, width);
    Put16(out, height);
    EncodePlane(out, y, width, height);
    EncodePlane(out, u, width / 2, height / 2);
    EncodePlane(out, v, width / 2, height / 2);
    return out;
}

// Uniform planes make each block flat. A 64x32 picture has 32 + 8 + 8 blocks of two bytes and a
// 4-byte size, 100 bytes in total.
Bytes MovieWriter::EncodeSolidPicture(uint32_t width, uint32_t height, uint8_t y, uint8_t u, uint8_t v)
{
    const size_t chroma = size_t{width / 2} * (height / 2);
    return EncodePicture(width, height, std::vector<uint8_t>(size_t{width} * height, y),
                         std::vector<uint8_t>(chroma, u), std::vector<uint8_t>(chroma, v));
}

// Writes the per-channel sample count, a 4-byte start state per channel, then one run of codes per
// channel; the codes are not interleaved as the input is. 1,024 stereo samples take 2 + 8 + 2 x
// 512 = 1,034 bytes. channels must not be 0, and the count has to fit 16 bits.
Bytes MovieWriter::EncodeAudio(const std::vector<int16_t>& samples, uint32_t channels, std::vector<int16_t>* decoded)
{
    const uint32_t count = static_cast<uint32_t>(samples.size() / channels);
    Bytes out;
    Put16(out, count);
    std::vector<AdpcmState> states(channels);
    for (uint32_t c = 0; c < channels; ++c) {
        // Seeding the predictor with the first sample makes the first difference 0, and at step 7
        // the eighth rounds to 0 as well, so that sample decodes exactly.
        states[c].predictor = count != 0 ? samples[c] : 0;
        Put16(out, static_cast<uint16_t>(states[c].predictor));
        out.push_back(0);
        out.push_back(0);
    }
    if (decoded != nullptr)
        decoded->assign(samples.size(), 0);
    for (uint32_t c = 0; c < channels; ++c) {
        // Rounded up, so an odd count leaves the last byte's high half 0. Even samples fill the
        // low half, odd ones the high half.
        Bytes codes((count + 1) / 2, 0);
        for (uint32_t i = 0; i < count; ++i) {
            int16_t back = 0;
            const uint8_t code = EncodeSample(states[c], samples[i * channels + c], back);
            codes[i / 2] |= static_cast<uint8_t>((i & 1) ? code << 4 : code);
            if (decoded != nullptr)
                (*decoded)[i * channels + c] = back;
        }
        out.insert(out.end(), codes.begin(), codes.end());
    }
    return out;
}

Bytes MovieWriter::Timeline(uint64_t durationUs)
{
    Bytes out;
    Put64(out, 0);
    Put64(out, durationUs);
    return out;
}

// Steps by 20 from 16 up to 216 and repeats after 11 pictures: picture 10 gives 216, picture 11
// gives 16 again.
uint8_t TestMovieLuma(uint32_t picture)
{
    return static_cast<uint8_t>(16 + (picture * 20) % 220);
}

Bytes MakeTestMovie(const TestMovieParams& params)
{
    MovieWriter writer;
    const uint32_t video = writer.AddVideoStream(params.width, params.height);
    // The 0 for a missing stream is a placeholder; the frames that would use it are skipped under
    // the same condition.
    const uint32_t audio = params.channels != 0 ? writer.AddAudioStream(params.sampleRate, params.channels) : 0;
    const uint32_t timeline = params.timeline ? writer.AddTimelineStream() : 0;
    const uint64_t duration = uint64_t{params.pictures} * 1000000u / 30u;
    if (params.timeline)
        writer.AddFrame(timeline, 0, MovieWriter::Timeline(duration));
    constexpr uint32_t kAudioFrame = 1024;
    const uint64_t totalSamples = duration * params.sampleRate / 1000000u;
    uint64_t samplesWritten = 0;
    for (uint32_t i = 0; i < params.pictures; ++i) {
        const uint64_t timestamp = uint64_t{i} * 1000000u / 30u;
        // Audio up to the end of this picture, in whole frames.
        const uint64_t audioUntil = std::min(totalSamples, (uint64_t{i} + 1) * params.sampleRate / 30u);
        // Whole frames may run past the picture's end. At 32,000 Hz picture 0 ends at sample
        // 1,066, so two frames are written, and picture 1, ending at 2,133, needs one more. The
        // final frame is cut to the samples that remain.
        while (params.channels != 0 && samplesWritten < audioUntil) {
            const uint32_t count =
                static_cast<uint32_t>(std::min<uint64_t>(kAudioFrame, totalSamples - samplesWritten));
            std::vector<int16_t> pcm(size_t{count} * params.channels);
            // The phase comes from the absolute sample number, so the tone continues smoothly
            // across frames.
            for (uint32_t s = 0; s < count; ++s)
                for (uint32_t c = 0; c < params.channels; ++c)
                    pcm[s * params.channels + c] = static_cast<int16_t>(
                        8000.0 * std::sin(2.0 * M_PI * 440.0 * double(samplesWritten + s) / params.sampleRate) *
                        (c == 0 ? 1.0 : 0.5));
            // Derived from the running sample total, not summed per frame, so rounding does not
            // accumulate.
            writer.AddFrame(audio, samplesWritten * 1000000u / params.sampleRate,
                            MovieWriter::EncodeAudio(pcm, params.channels, nullptr));
            samplesWritten += count;
        }
        writer.AddFrame(video, timestamp,
                        MovieWriter::EncodeSolidPicture(params.width, params.height, TestMovieLuma(i), 128, 128));
    }
    return writer.Finish();
}

} // namespace romwriter
