// DSP-ADPCM in the host's DSP: the decoder's recurrence, the encoder's round
// trip, and voices that play ADPCM buffers exactly as the decoder decodes
// them (first buffer from its context, later ones continuing, loops
// restarting from the state they started with).
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "host/dsp.h"
#include "host/dspadpcm.h"
#include "nn/snd.h"
#include "support/HostTest.h"

namespace DspAdpcmTest_cpp {

namespace {

using nn::snd::Voice;
using nn::snd::WaveBuffer;

constexpr uint32_t kFrame = nn::snd::NN_SND_SAMPLES_PER_FRAME;
constexpr int32_t kRate = nn::snd::NN_SND_SAMPLE_RATE;
constexpr double kTwoPi = 6.283185307179586;

std::vector<int16_t> Sine(size_t count, double period, double amplitude)
{
    std::vector<int16_t> samples(count);
    for (size_t i = 0; i < count; ++i)
        samples[i] = static_cast<int16_t>(std::lrint(amplitude * std::sin(kTwoPi * static_cast<double>(i) / period)));
    return samples;
}

std::vector<int16_t> Decode(const host::DspAdpcmEncoding& encoding, size_t firstFrame, uint32_t count,
                            host::AdpcmHistory& history)
{
    std::vector<int16_t> out(count);
    host::DecodeDspAdpcm(encoding.bytes.data() + firstFrame * host::kAdpcmFrameBytes, count, encoding.coef, history,
                         out.data());
    return out;
}

class DspAdpcmTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        host::Dsp().Reset();
    }

    void TearDown() override
    {
        host::Dsp().Reset();
        HostTest::TearDown();
    }

    // An ADPCM voice at the output rate, full gain on the front left.
    static Voice* AdpcmVoice(const host::DspAdpcmEncoding& encoding)
    {
        Voice* voice = nn::snd::AllocVoice(100, nullptr, 0);
        EXPECT_NE(voice, nullptr);
        voice->SetChannelCount(1);
        voice->SetSampleFormat(nn::snd::SAMPLE_FORMAT_ADPCM);
        voice->SetSampleRate(kRate);
        nn::snd::AdpcmParam param = {};
        for (uint32_t i = 0; i < host::kAdpcmCoefCount; ++i)
            param.coef[i] = encoding.coef[i];
        voice->SetAdpcmParam(param);
        nn::snd::MixParam mix = {};
        mix.mainBus[0] = 1.0f;
        voice->SetMixParam(mix);
        voice->SetState(Voice::STATE_PLAY);
        return voice;
    }

    // A buffer from the frame firstFrame on, addressed as the engine does:
    // one byte past the frame's header.
    static void Queue(Voice* voice, WaveBuffer& buffer, const host::DspAdpcmEncoding& encoding, size_t firstFrame,
                      int32_t samples, nn::snd::AdpcmContext* context, bool loop = false)
    {
        nn::snd::InitializeWaveBuffer(&buffer);
        buffer.bufferAddress = encoding.bytes.data() + firstFrame * host::kAdpcmFrameBytes + 1;
        buffer.sampleLength = samples;
        buffer.pAdpcmContext = context;
        buffer.loopFlag = loop;
        voice->AppendWaveBuffer(&buffer);
    }

    static std::vector<int16_t> MixLeft(uint32_t frames)
    {
        for (uint32_t i = 0; i < frames; ++i)
            nn::snd::SendParameterToDsp();
        const std::vector<int16_t> stereo = host::Dsp().LastFrames(frames);
        std::vector<int16_t> left;
        for (size_t i = 0; i < stereo.size(); i += 2)
            left.push_back(stereo[i]);
        return left;
    }
};

// Each sample is the scaled nibble plus the pair's prediction from the two
// before it, rounded and clamped to 16 bits.
TEST(DspAdpcmDecodeTest, FramesFollowTheRecurrence)
{
    int16_t coef[host::kAdpcmCoefCount] = {};
    coef[2] = 2048; // pair 1: the last sample
    coef[4] = 4096; // pair 2: a straight line
    coef[5] = -2048;
    // Frame 1: pair 1, scale 0, nibbles +1, +1, -1, then zeros.
    // Frame 2: pair 2, scale 3, nibbles +7, -8, then zeros.
    const std::vector<uint8_t> bytes = {0x10, 0x11, 0xF0, 0, 0, 0, 0, 0, 0x23, 0x78, 0, 0, 0, 0, 0, 0};
    host::AdpcmHistory history = {10, 0};
    std::vector<int16_t> out(18);
    host::DecodeDspAdpcm(bytes.data(), 18, coef, history, out.data());
    EXPECT_EQ(out[0], 11);
    EXPECT_EQ(out[1], 12);
    EXPECT_EQ(out[2], 11);
    EXPECT_EQ(out[13], 11);
    // 7 x 8 + (2 x 11 - 11) = 67, then -64 + (2 x 67 - 11) = 59.
    EXPECT_EQ(out[14], 67);
    EXPECT_EQ(out[15], 59);
    EXPECT_EQ(out[16], 2 * 59 - 67);
    EXPECT_EQ(history.yn1, out[17]);
    EXPECT_EQ(history.yn2, out[16]);

    // Full scale saturates instead of wrapping.
    const std::vector<uint8_t> loud = {0x1C, 0x77, 0, 0, 0, 0, 0, 0};
    host::AdpcmHistory high = {32000, 0};
    int16_t clamped[2] = {};
    host::DecodeDspAdpcm(loud.data(), 2, coef, high, clamped);
    EXPECT_EQ(clamped[0], INT16_MAX);
    EXPECT_EQ(clamped[1], INT16_MAX);
}

// The encoder's output decodes close to its input: a quiet and a loud sine
// and a step.
TEST(DspAdpcmDecodeTest, EncoderRoundTripStaysCloseToTheInput)
{
    std::vector<int16_t> step(700, 0);
    for (size_t i = 350; i < step.size(); ++i)
        step[i] = 12000;
    const std::vector<std::vector<int16_t>> inputs = {Sine(700, 73.0, 800.0), Sine(700, 41.0, 20000.0), step};
    for (const std::vector<int16_t>& input : inputs) {
        const host::DspAdpcmEncoding encoding = host::EncodeDspAdpcm(input.data(), input.size());
        ASSERT_EQ(encoding.bytes.size(), input.size() / host::kAdpcmFrameSamples * host::kAdpcmFrameBytes);
        EXPECT_EQ(encoding.bytes[0], encoding.firstHeader);
        host::AdpcmHistory history = {};
        const std::vector<int16_t> decoded = Decode(encoding, 0, static_cast<uint32_t>(input.size()), history);
        double signal = 0.0;
        double noise = 0.0;
        for (size_t i = 0; i < input.size(); ++i) {
            signal += static_cast<double>(input[i]) * input[i];
            const double diff = static_cast<double>(decoded[i]) - input[i];
            noise += diff * diff;
        }
        // Better than 20 dB of signal to noise.
        EXPECT_LT(noise * 100.0, signal);
    }
}

// A voice plays what the decoder decodes: its first buffer from the given
// context, the next one continuing from where the first ended.
TEST_F(DspAdpcmTest, VoicePlaysTheDecodedSamplesAcrossBuffers)
{
    const std::vector<int16_t> input = Sine(14 * 30, 97.0, 9000.0);
    const host::DspAdpcmEncoding encoding = host::EncodeDspAdpcm(input.data(), input.size());
    Voice* voice = AdpcmVoice(encoding);
    nn::snd::AdpcmContext context = {encoding.firstHeader, 0, 0};
    WaveBuffer first;
    WaveBuffer second;
    Queue(voice, first, encoding, 0, 14 * 10, &context);
    Queue(voice, second, encoding, 10, 14 * 20, nullptr);

    host::AdpcmHistory history = {};
    const std::vector<int16_t> expected = Decode(encoding, 0, 14 * 30, history);
    const std::vector<int16_t> left = MixLeft(3);
    ASSERT_EQ(left.size(), 3 * kFrame);
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(left[i], expected[i]) << i;
    for (size_t i = expected.size(); i < left.size(); ++i)
        EXPECT_EQ(left[i], 0) << i;
    EXPECT_EQ(first.status, WaveBuffer::STATUS_DONE);
    EXPECT_EQ(second.status, WaveBuffer::STATUS_DONE);
    nn::snd::FreeVoice(voice);
}

// A looping buffer starts every pass from the state it started with; after
// its flag is cleared the tail continues from the state the loop ended in.
TEST_F(DspAdpcmTest, LoopRestartsFromItsStartStateThenTheTailContinues)
{
    const std::vector<int16_t> input = Sine(14 * 12, 53.0, 7000.0);
    const host::DspAdpcmEncoding encoding = host::EncodeDspAdpcm(input.data(), input.size());
    Voice* voice = AdpcmVoice(encoding);
    nn::snd::AdpcmContext context = {encoding.firstHeader, 0, 0};
    WaveBuffer leadIn;
    WaveBuffer loop;
    WaveBuffer tail;
    Queue(voice, leadIn, encoding, 0, 14 * 2, &context);
    Queue(voice, loop, encoding, 2, 14 * 6, nullptr, true);
    Queue(voice, tail, encoding, 8, 14 * 4, nullptr);

    host::AdpcmHistory history = {};
    const std::vector<int16_t> lead = Decode(encoding, 0, 14 * 2, history);
    const std::vector<int16_t> pass = Decode(encoding, 2, 14 * 6, history);
    const std::vector<int16_t> rest = Decode(encoding, 8, 14 * 4, history);
    // 28 + 84 x 3 = 280 samples: two frames of 160 end inside the fourth
    // pass, which plays to its end once the flag is cleared.
    std::vector<int16_t> left = MixLeft(2);
    loop.loopFlag = false;
    voice->UpdateWaveBuffer(&loop);
    const std::vector<int16_t> more = MixLeft(1);
    left.insert(left.end(), more.begin(), more.end());

    std::vector<int16_t> expected = lead;
    for (int p = 0; p < 4; ++p)
        expected.insert(expected.end(), pass.begin(), pass.end());
    expected.insert(expected.end(), rest.begin(), rest.end());
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(left[i], expected[i]) << i;
    nn::snd::FreeVoice(voice);
}

} // namespace

} // namespace DspAdpcmTest_cpp
