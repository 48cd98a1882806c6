// The host DSP's effects on the auxiliary buses: a delay's echoes, a
// reverb's tail, refused parameters, and --fx off passing sends through.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "host/dsp.h"
#include "host/host.h"
#include "nn/snd.h"
#include "support/HostTest.h"

namespace DspFxTest_cpp {

namespace {

using nn::snd::FxDelay;
using nn::snd::FxReverb;
using nn::snd::MixParam;
using nn::snd::Voice;
using nn::snd::WaveBuffer;

constexpr uint32_t kFrame = nn::snd::NN_SND_SAMPLES_PER_FRAME;
constexpr int32_t kRate = nn::snd::NN_SND_SAMPLE_RATE;
constexpr int16_t kImpulse = 16384;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

class DspFxTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        host::Dsp().Reset();
        host::Config().fx = true;
    }

    void TearDown() override
    {
        host::Dsp().Reset();
        host::Config().fx = true;
        HostTest::TearDown();
    }

    // A voice that sends one impulse to the front left of bus A only.
    void SendImpulseToBusA()
    {
        Voice* voice = nn::snd::AllocVoice(100, nullptr, 0);
        ASSERT_NE(voice, nullptr);
        voice->SetChannelCount(1);
        voice->SetSampleFormat(nn::snd::SAMPLE_FORMAT_PCM16);
        voice->SetSampleRate(kRate);
        MixParam mix = {};
        mix.auxBusA[0] = 1.0f;
        voice->SetMixParam(mix);
        nn::snd::InitializeWaveBuffer(&mBuffer);
        mBuffer.bufferAddress = &kImpulse;
        mBuffer.sampleLength = 1;
        voice->AppendWaveBuffer(&mBuffer);
        voice->SetState(Voice::STATE_PLAY);
    }

    // Mixes frames one by one and gives back their left channel.
    static std::vector<int16_t> MixLeft(uint32_t frames)
    {
        std::vector<int16_t> left;
        left.reserve(size_t{frames} * kFrame);
        for (uint32_t f = 0; f < frames; ++f) {
            nn::snd::SendParameterToDsp();
            const std::vector<int16_t> stereo = host::Dsp().LastFrames(1);
            for (size_t i = 0; i < stereo.size(); i += 2)
                left.push_back(stereo[i]);
        }
        return left;
    }

    // Gives the effect work memory it keeps until the test ends.
    template <class Fx>
    void Assign(Fx& effect)
    {
        mWork.assign(effect.GetRequiredMemSize() / sizeof(float) + 1, 0.0f);
        ASSERT_TRUE(effect.AssignWorkBuffer(reinterpret_cast<uintptr_t>(mWork.data()), mWork.size() * sizeof(float)));
    }

    WaveBuffer mBuffer;
    std::vector<float> mWork;
};

// An impulse on a 250 ms delay comes back every 8,182 samples, each echo the
// last one times the feedback; nothing else sounds.
TEST_F(DspFxTest, DelayEchoesEveryDelayTimeDecayingByTheFeedback)
{
    constexpr uint32_t kDelaySamples = 8182;
    FxDelay delay;
    ASSERT_TRUE(delay.SetParam({250, 0.5f, 0.0f, false}));
    EXPECT_EQ(delay.GetRequiredMemSize(), size_t{kDelaySamples} * 2 * sizeof(float));
    Assign(delay);
    ASSERT_TRUE(nn::snd::SetEffect(nn::snd::AUX_BUS_A, &delay));
    nn::snd::SetAuxReturnVolume(nn::snd::AUX_BUS_A, 0.5f);
    SendImpulseToBusA();
    const std::vector<int16_t> left = MixLeft(4 * kDelaySamples / kFrame + 2);
    for (size_t i = 0; i < left.size(); ++i) {
        const bool echo = i > 0 && i % kDelaySamples == 0;
        const int32_t expected = echo ? (kImpulse / 2) >> (i / kDelaySamples - 1) : 0;
        ASSERT_EQ(left[i], expected) << i;
    }
    nn::snd::ClearEffect(nn::snd::AUX_BUS_A);
}

// With --fx off, or once the effect is cleared, the bus returns its sends
// as they are: one copy at the return volume.
TEST_F(DspFxTest, FxOffAndClearedEffectPassTheSendThrough)
{
    for (const bool clear : {false, true}) {
        SCOPED_TRACE(clear ? "cleared" : "--fx off");
        host::Dsp().Reset();
        host::Config().fx = clear;
        FxDelay delay;
        ASSERT_TRUE(delay.SetParam({250, 0.5f, 0.0f, false}));
        Assign(delay);
        ASSERT_TRUE(nn::snd::SetEffect(nn::snd::AUX_BUS_A, &delay));
        if (clear)
            nn::snd::ClearEffect(nn::snd::AUX_BUS_A);
        nn::snd::SetAuxReturnVolume(nn::snd::AUX_BUS_A, 0.5f);
        SendImpulseToBusA();
        const std::vector<int16_t> left = MixLeft(2 * 8182 / kFrame + 2);
        for (size_t i = 0; i < left.size(); ++i)
            ASSERT_EQ(left[i], i == 0 ? kImpulse / 2 : 0) << i;
    }
}

// An impulse into the reverb starts after the pre-delay and falls 60 dB
// below its peak about a fused time later.
TEST_F(DspFxTest, ReverbTailLastsAboutPreDelayPlusFusedTime)
{
    constexpr uint32_t kPreDelayMs = 100;
    constexpr uint32_t kFusedMs = 1000;
    const FxReverb::FilterSize sizes = {3040, 3680, 2080};
    FxReverb reverb;
    ASSERT_TRUE(reverb.SetParam({60, kFusedMs, kPreDelayMs, 0.5f, 0.0f, &sizes, 0.6f, 1.0f}));
    Assign(reverb);
    ASSERT_TRUE(nn::snd::SetEffect(nn::snd::AUX_BUS_A, &reverb));
    SendImpulseToBusA();
    const uint32_t frames = (kPreDelayMs + 2 * kFusedMs) * kRate / 1000 / kFrame;
    const std::vector<int16_t> left = MixLeft(frames);
    size_t first = left.size();
    size_t last = 0;
    int32_t peak = 0;
    for (size_t i = 0; i < left.size(); ++i)
        if (left[i] != 0) {
            first = std::min(first, i);
            peak = std::max(peak, std::abs(int32_t{left[i]}));
        }
    for (size_t i = 0; i < left.size(); ++i)
        if (std::abs(int32_t{left[i]}) * 1000 >= peak)
            last = i;
    const double lastMs = 1000.0 * static_cast<double>(last) / kRate;
    EXPECT_EQ(first, size_t{kPreDelayMs} * kRate / 1000 + 60 * kRate / 1000);
    EXPECT_EQ(left[first], std::lrint(kImpulse * 0.6f));
    EXPECT_GT(lastMs, 0.85 * (kPreDelayMs + kFusedMs));
    EXPECT_LT(lastMs, 1.2 * (kPreDelayMs + kFusedMs));
    nn::snd::ClearEffect(nn::snd::AUX_BUS_A);
}

// Values out of range or not finite are refused and change nothing; so is
// a new parameter set once work memory is assigned.
TEST_F(DspFxTest, SetParamRefusesValuesOutOfRange)
{
    const FxDelay::Param delays[] = {
        {0, 0.4f, 0.5f, false},    {2001, 0.4f, 0.5f, false}, {250, 1.0f, 0.5f, false},
        {250, -0.1f, 0.5f, false}, {250, kNaN, 0.5f, false},  {250, 0.4f, kInf, false},
    };
    for (const FxDelay::Param& param : delays) {
        FxDelay delay;
        EXPECT_FALSE(delay.SetParam(param)) << param.delayTime << " " << param.feedbackGain;
        FxDelay::Param kept;
        delay.GetParam(kept);
        EXPECT_EQ(kept.delayTime, 250u);
    }
    const FxReverb::FilterSize zeroComb = {0, 3680, 2080};
    const FxReverb::FilterSize hugeAllPass = {3040, 3680, FxReverb::MAX_FILTER_SIZE + 1};
    const FxReverb::Param reverbs[] = {
        {60, 4000, 100, 0.5f, 0.4f, nullptr, kNaN, 0.4f},   {60, 4000, 100, 0.5f, 0.4f, nullptr, 0.6f, kInf},
        {60, 4000, 100, 1.0f, 0.4f, nullptr, 0.6f, 0.4f},   {60, 4000, 2001, 0.5f, 0.4f, nullptr, 0.6f, 0.4f},
        {60, 4000, 100, 0.5f, 0.4f, &zeroComb, 0.6f, 0.4f}, {60, 4000, 100, 0.5f, 0.4f, &hugeAllPass, 0.6f, 0.4f},
    };
    for (const FxReverb::Param& param : reverbs) {
        FxReverb reverb;
        EXPECT_FALSE(reverb.SetParam(param));
    }
    FxDelay delay;
    Assign(delay);
    EXPECT_FALSE(delay.SetParam({100, 0.4f, 0.5f, false}));
    delay.ReleaseWorkBuffer();
    EXPECT_TRUE(delay.SetParam({100, 0.4f, 0.5f, false}));
}

// An effect without work memory, or a bus out of range, is not attached;
// a reset of the DSP forgets the attached effects.
TEST_F(DspFxTest, SetEffectNeedsWorkMemoryAndResetForgetsEffects)
{
    FxReverb reverb;
    EXPECT_FALSE(nn::snd::SetEffect(nn::snd::AUX_BUS_B, &reverb));
    EXPECT_FALSE(reverb.AssignWorkBuffer(0, 1 << 20));
    Assign(reverb);
    EXPECT_FALSE(nn::snd::SetEffect(static_cast<nn::snd::AuxBusId>(2), &reverb));
    EXPECT_TRUE(nn::snd::SetEffect(nn::snd::AUX_BUS_A, &reverb));
    host::Dsp().Reset();
    SendImpulseToBusA();
    const std::vector<int16_t> left = MixLeft(1);
    EXPECT_EQ(left[0], kImpulse);
}

} // namespace

} // namespace DspFxTest_cpp
