// The audio-input source: the host's callbacks fill its buffers, the format
// callback may change its format, and every sample is scaled by the gain of
// its parameters times the host's, changes ramping over 100 ms. Played by
// the modelled source, a gain cut shows in the mix as a linear fade.
#include "Plugins/SeAudioInput/CSeFXSrcAudioInput.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Plugins/SeAudioInput/CSeFxSrcAudioInputParams.h"
#include "SoundEngine/Plugins/SeTestPlugin.h"
#include "SoundEngine/SeAudiolib/CSeEffectsMgr.h"
#include "SoundEngine/SeAudiolib/CSeLEngine.h"
#include "SoundEngine/SeAudiolib/SeEngineFixture.h"
#include "SoundEngine/SeAudiolib/CSeAction.h"
#include "SoundEngine/SeAudiolib/CSePBI.h"
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"
#include "SoundEngine/SeAudiolib/SePBIParams.h"
#include "SoundEngine/SeAudiolib/SeTestPBIs.h"
#include "host/dsp.h"
#include "nn/snd.h"

namespace CSeFXSrcAudioInputTest_cpp {

namespace {

constexpr uint32_t kRate = 32728;
constexpr SePlayingID kPlaying = 21;
constexpr SeAudioFormat kMono16 = {kRate, 4, 16, 2, 0, 1};
// Samples a full-scale gain change takes at 32,728 Hz: 3,272.8.
constexpr double kRampSamples = kRate * 0.1;

// The stand-in producer: a level or a sine, a host gain, and scripted
// starvation (buffers it answers with no frames).
struct Producer {
    SeAudioFormat format = kMono16;
    bool rewriteFormat = false;
    float gain = 1.0f;
    int16_t level = 10000;
    bool sine = false;
    uint32_t starveCalls = 0;
    uint32_t calls = 0;
    uint64_t served = 0;
    SePlayingID lastPlayingID = 0;
};
Producer gProducer;

void Execute(SePlayingID playingID, SeAudioBuffer* buffer)
{
    ++gProducer.calls;
    gProducer.lastPlayingID = playingID;
    if (gProducer.starveCalls > 0) {
        --gProducer.starveCalls;
        buffer->uValidFrames = 0;
        buffer->eState = SE_NoDataReady;
        return;
    }
    const uint32_t planes = std::popcount(buffer->uChannelMask);
    for (uint32_t c = 0; c < planes && c < 2; ++c) {
        auto* out = static_cast<int16_t*>(buffer->arData[c]);
        for (uint16_t i = 0; i < buffer->uMaxFrames; ++i) {
            const double phase = 2.0 * M_PI * 500.0 * static_cast<double>(gProducer.served + i) / kRate;
            out[i] = gProducer.sine ? static_cast<int16_t>(std::lrint(8000.0 * std::sin(phase))) : gProducer.level;
        }
    }
    gProducer.served += buffer->uMaxFrames;
    buffer->uValidFrames = buffer->uMaxFrames;
    buffer->eState = SE_DataReady;
}

void GetFormat(SePlayingID, SeAudioFormat& format)
{
    if (gProducer.rewriteFormat)
        format = gProducer.format;
}

float GetGain(SePlayingID)
{
    return gProducer.gain;
}

class CSeFXSrcAudioInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gProducer = Producer{};
        SetAudioInputCallbacks(Execute, GetFormat, GetGain);
    }

    void TearDown() override
    {
        if (mpInput)
            mpInput->Term(&mAlloc);
        if (mpParams)
            mpParams->Term(&mAlloc);
        EXPECT_EQ(mAlloc.mHeld, 0);
        CSeFXSrcAudioInput::ClearCallbacks();
    }

    CSeFXSrcAudioInput* Start(float gainDB, SeAudioFormat format = kMono16)
    {
        mpParams = static_cast<CSeFxSrcAudioInputParams*>(CreateAudioInputSourceParams(&mAlloc));
        mpParams->m_Params.fGain = gainDB;
        mpInput = static_cast<CSeFXSrcAudioInput*>(CreateAudioInputSource(&mAlloc));
        EXPECT_EQ(mpInput->Init(&mAlloc, &mContext, mpParams, format), SE_Success);
        return mpInput;
    }

    // One buffer of frames into 16-bit planes (two for a stereo mask).
    SeAudioBuffer Run(uint16_t frames, SeChannelMask mask = 4)
    {
        for (auto& plane : mPlanes)
            plane.assign(frames, 0);
        SeAudioBuffer buffer = {{mPlanes[0].data(), mPlanes[1].data()}, mask, SE_DataNeeded, frames, 0};
        mpInput->Execute(&buffer);
        return buffer;
    }

    SeTestPluginAlloc mAlloc;
    SeTestSourceContext mContext{1, kPlaying};
    CSeFXSrcAudioInput* mpInput = nullptr;
    CSeFxSrcAudioInputParams* mpParams = nullptr;
    std::vector<int16_t> mPlanes[2];
};

// The producer fills the buffer for the instance's playing id; the gain is
// 10^(dB / 20) times the host's gain; a host gain change from 1 to 0 fades
// linearly, one step of 1 / 3,272.8 a sample, on both channels alike.
TEST_F(CSeFXSrcAudioInputTest, GainCutFadesOverOneHundredMilliseconds)
{
    gProducer.rewriteFormat = true;
    gProducer.format = {kRate, 3, 16, 4, 0, 1};
    Start(-6.0206f);
    EXPECT_EQ(mpInput->m_Format.uChannelMask, 3u);
    SeAudioBuffer buffer = Run(160, 3);
    EXPECT_EQ(gProducer.lastPlayingID, kPlaying);
    EXPECT_EQ(buffer.eState, SE_DataReady);
    EXPECT_EQ(buffer.uValidFrames, 160);
    EXPECT_EQ(mPlanes[0][0], 5000);
    EXPECT_EQ(mPlanes[1][159], 5000);

    gProducer.gain = 0.0f;
    buffer = Run(4000, 3);
    for (uint32_t i = 0; i < 4000; ++i) {
        const double gain = std::max(0.0, 0.5 - (i + 1) / kRampSamples);
        const double expected = std::trunc(10000.0 * gain);
        ASSERT_NEAR(mPlanes[0][i], expected, 1.0) << i;
        ASSERT_EQ(mPlanes[1][i], mPlanes[0][i]) << i;
    }
    // Half of full scale: 1,636 samples of fade, silence from there on.
    EXPECT_GT(mPlanes[0][1634], 0);
    EXPECT_EQ(mPlanes[0][1637], 0);
}

struct FormatCase {
    const char* name;
    SeAudioFormat format;
    float gainDB;
    int32_t in;
    int32_t out;
};

// Integer samples of 1, 2 and 4 bytes are scaled and truncated back, held to
// their range; float samples are scaled as they are.
TEST_F(CSeFXSrcAudioInputTest, SampleSizesScaleAndSaturate)
{
    const FormatCase cases[] = {
        {"16-bit halved", kMono16, -6.0206f, 20001, 10000},
        {"16-bit over full scale", kMono16, 6.0206f, 20000, 32767},
        {"16-bit under full scale", kMono16, 6.0206f, -20000, -32768},
        {"8-bit over full scale", {kRate, 4, 8, 1, 0, 1}, 6.0206f, 100, 127},
        {"32-bit doubled", {kRate, 4, 32, 4, 0, 1}, 6.0206f, 1 << 20, 2 << 20},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        gProducer = Producer{};
        Start(c.gainDB, c.format);
        // Fill by hand in the format's own sample size.
        alignas(8) uint8_t plane[64] = {};
        const uint32_t bytes = c.format.uBlockAlign;
        std::memcpy(plane, &c.in, bytes);
        SetAudioInputCallbacks(
            [](SePlayingID, SeAudioBuffer* buffer) {
                buffer->uValidFrames = 1;
                buffer->eState = SE_DataReady;
            },
            GetFormat, GetGain);
        SeAudioBuffer buffer = {{plane, nullptr}, 4, SE_DataNeeded, 1, 0};
        mpInput->Execute(&buffer);
        int32_t out = 0;
        if (bytes == 1)
            out = static_cast<int8_t>(plane[0]);
        else if (bytes == 2)
            out = *reinterpret_cast<int16_t*>(plane);
        else
            out = *reinterpret_cast<int32_t*>(plane);
        EXPECT_NEAR(out, c.out, 1.0);
        SetAudioInputCallbacks(Execute, GetFormat, GetGain);
        mpInput->Term(&mAlloc);
        mpInput = nullptr;
        mpParams->Term(&mAlloc);
        mpParams = nullptr;
    }
    float sample = 0.25f;
    Start(6.0206f, {kRate, 4, 32, 4, 1, 1});
    SetAudioInputCallbacks(
        [](SePlayingID, SeAudioBuffer* buffer) {
            buffer->uValidFrames = 1;
            buffer->eState = SE_DataReady;
        },
        GetFormat, GetGain);
    SeAudioBuffer buffer = {{&sample, nullptr}, 4, SE_DataNeeded, 1, 0};
    mpInput->Execute(&buffer);
    EXPECT_NEAR(sample, 0.5f, 1e-5f);
}

// Callbacks are kept only with both execute and format; without them a
// buffer fails with no frames. A starved producer's answer passes through.
TEST_F(CSeFXSrcAudioInputTest, WithoutCallbacksExecuteFails)
{
    CSeFXSrcAudioInput::ClearCallbacks();
    SetAudioInputCallbacks(Execute, nullptr, GetGain);
    EXPECT_EQ(CSeFXSrcAudioInput::m_pfnExecCallback, nullptr);
    Start(0.0f);
    SeAudioBuffer buffer = Run(160);
    EXPECT_EQ(buffer.eState, SE_Fail);
    EXPECT_EQ(buffer.uValidFrames, 0);
    EXPECT_EQ(mpInput->StopLooping(), SE_Fail);
    EXPECT_EQ(mpInput->GetDuration(), 0u);
    EXPECT_EQ(mpInput->Reset(), SE_Success);

    SetAudioInputCallbacks(Execute, GetFormat, nullptr);
    gProducer.starveCalls = 1;
    buffer = Run(160);
    EXPECT_EQ(buffer.eState, SE_NoDataReady);
    EXPECT_EQ(buffer.uValidFrames, 0);
}

// The gain block is exactly one float; SetParam knows id 1 only.
TEST_F(CSeFXSrcAudioInputTest, ParametersFromBlockAndId)
{
    auto* params = static_cast<CSeFxSrcAudioInputParams*>(CreateAudioInputSourceParams(&mAlloc));
    mpParams = params;
    const float block[2] = {-3.0f, 1.0f};
    EXPECT_EQ(params->Init(&mAlloc, block, 4), SE_Success);
    EXPECT_EQ(params->m_Params.fGain, -3.0f);
    EXPECT_EQ(params->SetParamsBlock(block, 8), SE_Fail);
    EXPECT_EQ(params->SetParamsBlock(block, 3), SE_Fail);
    const float value = -12.0f;
    EXPECT_EQ(params->SetParam(1, &value, sizeof value), SE_Success);
    EXPECT_EQ(params->m_Params.fGain, -12.0f);
    EXPECT_EQ(params->SetParam(0, &value, sizeof value), SE_InvalidParameter);
    EXPECT_EQ(params->SetParam(1, nullptr, 0), SE_InvalidParameter);
    EXPECT_EQ(params->Init(&mAlloc, nullptr, 0), SE_Success);
    EXPECT_EQ(params->m_Params.fGain, 0.0f);
}

// Played by the modelled source through the lower engine.
class AudioInputPlayTest : public SeEngineTest {
protected:
    static constexpr SeUniqueID kSourceID = 0x6000;

    void SetUp() override
    {
        gProducer = Producer{};
        host::Dsp().Reset();
        SeEngineTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(CSeEffectsMgr::RegisterPlugin(SePluginTypeSource, 0, SE_PLUGIN_AUDIO_INPUT, CreateAudioInputSource,
                                                CreateAudioInputSourceParams),
                  SE_Success);
        CSeFxCustom* fx = CSeFxCustom::Create(kSourceID);
        ASSERT_NE(fx, nullptr);
        fx->SetFX(SeMakePluginID(SePluginTypeSource, 0, SE_PLUGIN_AUDIO_INPUT), nullptr);
        mObjects.push_back(fx);
    }

    void TearDown() override
    {
        CSeLEngine::Stop();
        mPBIs.Clear();
        CSeFXSrcAudioInput::ClearCallbacks();
        SeEngineTest::TearDown();
    }

    SeTestPBI* Instance()
    {
        SeTestPBI* pbi = mPBIs.Make();
        SeTestPBIs::SetModelledSource(pbi, kSourceID);
        pbi->m_sMediaFormat.uSampleRate = 0;
        pbi->m_UserParams.PlayingID = kPlaying;
        return pbi;
    }

    // Frames of the lower engine, the left side of each.
    static std::vector<int16_t> Render(uint32_t frames)
    {
        std::vector<int16_t> left;
        for (uint32_t f = 0; f < frames; ++f) {
            CSeLEngine::Perform();
            nn::snd::SendParameterToDsp();
            const std::vector<int16_t> stereo = host::Dsp().LastFrames(1);
            for (size_t i = 0; i < stereo.size(); i += 2)
                left.push_back(stereo[i]);
        }
        return left;
    }

    SeTestPBIs mPBIs;
};

// A level the host gain cuts to 0 fades out in the mix in a straight line
// over 3,273 samples instead of stopping at once.
TEST_F(AudioInputPlayTest, HostGainCutFadesInTheMix)
{
    SetAudioInputCallbacks(Execute, GetFormat, GetGain);
    SeTestPBI* pbi = Instance();
    ASSERT_EQ(CSeLEngineCmds::EnqueueAction(LEStatePlay, pbi), SE_Success);
    std::vector<int16_t> left = Render(30);
    const int16_t steady = left.back();
    EXPECT_EQ(steady, std::lrint(10000 * 0.70710677f));
    gProducer.gain = 0.0f;
    const std::vector<int16_t> later = Render(60);
    left.insert(left.end(), later.begin(), later.end());
    size_t start = 30 * 160;
    while (start < left.size() && left[start] == steady)
        ++start;
    ASSERT_LT(start, left.size());
    for (size_t i = 0; i < 3272; ++i) {
        const double expected = std::trunc(10000.0 * (1.0 - (i + 1) / kRampSamples)) * 0.70710677;
        ASSERT_NEAR(left[start + i], expected, 2.0) << i;
    }
    for (size_t i = start + 3272; i < left.size(); ++i)
        ASSERT_EQ(left[i], 0) << i;
    EXPECT_FALSE(SeTestPBIs::Destroyed(pbi));
}

// A producer that has nothing for its first buffers is asked again each
// frame; the instance keeps playing and its sine then plays unbroken.
TEST_F(AudioInputPlayTest, StarvedProducerIsAskedAgainAndPlaysOn)
{
    SetAudioInputCallbacks(Execute, GetFormat, GetGain);
    gProducer.sine = true;
    gProducer.starveCalls = 3;
    SeTestPBI* pbi = Instance();
    ASSERT_EQ(CSeLEngineCmds::EnqueueAction(LEStatePlay, pbi), SE_Success);
    const std::vector<int16_t> left = Render(40);
    EXPECT_GE(gProducer.calls, 4u);
    EXPECT_EQ(gProducer.starveCalls, 0u);
    EXPECT_FALSE(SeTestPBIs::Destroyed(pbi));
    size_t start = 0;
    while (start < left.size() && left[start] == 0)
        ++start;
    ASSERT_GT(start, 0u);
    ASSERT_LT(start, left.size());
    // The sine starts at 0: its first sample is the silent one before.
    --start;
    const size_t played = left.size() - start;
    ASSERT_GT(played, 4000u);
    for (size_t i = 0; i < played; ++i) {
        const double sine = std::lrint(8000.0 * std::sin(2.0 * M_PI * 500.0 * static_cast<double>(i) / kRate));
        ASSERT_NEAR(left[start + i], sine * 0.70710677, 1.0) << i;
    }
}

// Without callbacks the source fails its first buffer and the instance
// stops.
TEST_F(AudioInputPlayTest, WithoutCallbacksTheInstanceStops)
{
    SeTestPBI* pbi = Instance();
    ASSERT_EQ(CSeLEngineCmds::EnqueueAction(LEStatePlay, pbi), SE_Success);
    Render(3);
    EXPECT_TRUE(SeTestPBIs::Destroyed(pbi));
    EXPECT_EQ(gProducer.calls, 0u);
}

} // namespace

} // namespace CSeFXSrcAudioInputTest_cpp
