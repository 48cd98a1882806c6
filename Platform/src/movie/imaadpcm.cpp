/*
 * Decodes IMA ADPCM audio, four bits a sample, into interleaved 16-bit PCM. Initialize must come
 * before Create, which sets the channel count. UnpackFrame then decodes one frame into a buffer
 * the decoder owns, and GetFrame lends that buffer until the next UnpackFrame. Each frame carries
 * the starting state of its channels, so no state passes between frames.
 */
#include "mw/mo/imaadpcm.h"

#include "movie_internal.h"
#include "mw/mo/moviefile.h"

namespace mw::mo::imaadpcm {

namespace {

internal::Allocator sAllocator;

constexpr int16_t kStepTable[89] = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// Small codes lower the step index by one and large ones raise it by up to 8. Bit 8 is only the
// sign, so both halves are equal.
constexpr int8_t kIndexTable[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};
constexpr int kMaxStepIndex = 88;

struct ChannelState {
    int predictor;
    int index;
};

int16_t DecodeNibble(ChannelState& state, uint8_t code)
{
    const int step = kStepTable[state.index];
    // From step 7 and predictor 0, code 7 gives 0 + 7 + 3 + 1 = 11, and the index rises from 0 to
    // 8, where the step is 16.
    int diff = step >> 3;
    if (code & 4)
        diff += step;
    if (code & 2)
        diff += step >> 1;
    if (code & 1)
        diff += step >> 2;
    state.predictor += (code & 8) ? -diff : diff;
    if (state.predictor > 32767)
        state.predictor = 32767;
    if (state.predictor < -32768)
        state.predictor = -32768;
    state.index += kIndexTable[code];
    // Keeps the next lookup inside kStepTable.
    if (state.index < 0)
        state.index = 0;
    if (state.index > kMaxStepIndex)
        state.index = kMaxStepIndex;
    return static_cast<int16_t>(state.predictor);
}

} // namespace

bool Initialize(AllocFn alloc, FreeFn free)
{
    return sAllocator.Initialize(alloc, free);
}

void Finalize()
{
    sAllocator.Finalize();
}

Decoder::~Decoder()
{
    sAllocator.Free(mpPcm);
}

bool Decoder::Create(uint32_t sampleRate, uint32_t channelCount)
{
    if (sampleRate == 0 || channelCount == 0 || channelCount > kMaxChannels || !sAllocator.IsInitialized())
        return false;
    muiChannels = channelCount;
    muiBytes = 0;
    return true;
}

bool Decoder::UnpackFrame(const void* data, int size)
{
    // Cleared first, so after a refused frame GetFrame returns false.
    muiBytes = 0;
    if (muiChannels == 0 || data == nullptr || size < 2)
        return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    const uint32_t length = static_cast<uint32_t>(size);
    const uint32_t samples = internal::ReadU16(bytes);
    // Two codes a byte, rounded up: 5 samples take 3 bytes.
    const uint32_t codeBytes = (samples + 1) / 2;
    const uint32_t headers = 2 + muiChannels * file::kAudioChannelHeaderSize;
    if (samples == 0 || samples > file::kMaxAudioSamplesPerFrame || length < headers + muiChannels * codeBytes)
        return false;
    const uint32_t pcmBytes = samples * muiChannels * 2;
    if (pcmBytes > muiCapacity) {
        // The new buffer is obtained before the old one is freed, so a failed allocation leaves
        // buffer and capacity matching.
        int16_t* pcm = static_cast<int16_t*>(sAllocator.Alloc(pcmBytes));
        if (pcm == nullptr)
            return false;
        sAllocator.Free(mpPcm);
        mpPcm = pcm;
        muiCapacity = pcmBytes;
    }
    for (uint32_t channel = 0; channel < muiChannels; ++channel) {
        const uint8_t* header = bytes + 2 + channel * file::kAudioChannelHeaderSize;
        // The predictor is signed; the index comes from the data, so it is checked before use.
        ChannelState state{static_cast<int16_t>(internal::ReadU16(header)), header[2]};
        if (state.index > kMaxStepIndex)
            return false;
        const uint8_t* codes = bytes + headers + channel * codeBytes;
        for (uint32_t i = 0; i < samples; ++i) {
            // The low half of a byte holds the earlier sample.
            const uint8_t code = (i & 1) ? (codes[i / 2] >> 4) : (codes[i / 2] & 0xF);
            mpPcm[i * muiChannels + channel] = DecodeNibble(state, code);
        }
    }
    muiBytes = pcmBytes;
    return true;
}

bool Decoder::GetFrame(const void*& pcm, int& bytes) const
{
    pcm = mpPcm;
    bytes = static_cast<int>(muiBytes);
    return muiBytes != 0;
}

} // namespace mw::mo::imaadpcm
