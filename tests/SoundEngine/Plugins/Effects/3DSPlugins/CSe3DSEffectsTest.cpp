// The DSP reverb and delay plug-ins: their parameter blocks, the parameters
// they hand the DSP once at Init (filter sizes in whole frames), their tail
// times, refusals, and a delay on an environmental bus heard in the mix.
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "SoundEngine/Plugins/Effects/3DSPlugins/CSe3DSDelay.h"
#include "SoundEngine/Plugins/Effects/3DSPlugins/CSe3DSDelayParams.h"
#include "SoundEngine/Plugins/Effects/3DSPlugins/CSe3DSReverb.h"
#include "SoundEngine/Plugins/Effects/3DSPlugins/CSe3DSReverbParams.h"
#include "SoundEngine/Plugins/SeTestPlugin.h"
#include "SoundEngine/SeAudiolib/CSeEffectsMgr.h"
#include "SoundEngine/SeAudiolib/CSeLEngine.h"
#include "SoundEngine/SeAudiolib/SeEnvBusFixture.h"
#include "SoundEngine/SeAudiolib/CSeAction.h"
#include "SoundEngine/SeAudiolib/CSePBI.h"
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"
#include "SoundEngine/SeAudiolib/SePBIParams.h"
#include "SoundEngine/SeAudiolib/SeTestPBIs.h"
#include "SoundEngine/SeAudiolib/SeMemoryFixture.h"
#include "SoundEngine/SeAudiolib/SeTestBytes.h"
#include "host/dsp.h"
#include "host/host.h"
#include "nn/snd.h"

namespace CSe3DSEffectsTest_cpp {

namespace {

constexpr float kCentre = 0.70710677f;
constexpr int16_t kImpulse = 16384;
constexpr uint32_t kFrame = SE_LE_FRAMES;

class CSe3DSEffectsTest : public ::testing::Test {
protected:
    void SetUp() override { host::Dsp().Reset(); }
    void TearDown() override
    {
        EXPECT_EQ(mAlloc.mHeld, 0);
        host::Dsp().Reset();
    }

    SeTestPluginAlloc mAlloc;
    SeAudioFormat mFormat = {SE_CORE_SAMPLERATE, 3, 32, 4, 1, 1};
    CSeBusFXContext mContext{nullptr, 0, 900, 1};
};

// An empty block gives the defaults; a block is read in the table's order;
// SetParam sets one field and its group's changed flag.
TEST_F(CSe3DSEffectsTest, ParameterBlocksAndIds)
{
    CSe3DSReverbParams reverb;
    EXPECT_EQ(reverb.Init(&mAlloc, nullptr, 0), SE_Success);
    EXPECT_EQ(reverb.m_Params.NonRTPC.fEarlyTime, 60.0f);
    EXPECT_EQ(reverb.m_Params.RTPC.fFusedTime, 4000.0f);
    EXPECT_EQ(reverb.m_Params.NonRTPC.fAllPass, 2080.0f);
    const float block[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(reverb.SetParamsBlock(block, 36), SE_Fail);
    EXPECT_EQ(reverb.SetParamsBlock(block, sizeof block), SE_Success);
    const Se3DSReverbParams& r = reverb.m_Params;
    const float read[10] = {r.NonRTPC.fEarlyTime,    r.RTPC.fEarlyGain,  r.RTPC.fFusedTime, r.RTPC.fFusedGain,
                            r.NonRTPC.fPreDelayTime, r.RTPC.fColoration, r.RTPC.fDamping,   r.NonRTPC.fCombFilter0,
                            r.NonRTPC.fCombFilter1,  r.NonRTPC.fAllPass};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(read[i], block[i]) << i;
    reverb.m_Params.RTPC.bHasChanged = false;
    reverb.m_Params.NonRTPC.bHasChanged = false;
    const float value = 0.25f;
    EXPECT_EQ(reverb.SetParam(CSe3DSReverbParams::kColoration, &value, sizeof value), SE_Success);
    EXPECT_TRUE(reverb.m_Params.RTPC.bHasChanged);
    EXPECT_FALSE(reverb.m_Params.NonRTPC.bHasChanged);
    EXPECT_EQ(reverb.SetParam(10, &value, sizeof value), SE_InvalidParameter);

    CSe3DSDelayParams delay;
    EXPECT_EQ(delay.m_Params.NonRTPC.fDelay, 100.0f);
    EXPECT_EQ(delay.m_Params.RTPC.fFeedback, 0.4f);
    EXPECT_EQ(delay.m_Params.RTPC.fDamping, 0.5f);
    EXPECT_EQ(delay.SetParamsBlock(block, 8), SE_Fail);
    EXPECT_EQ(delay.SetParamsBlock(block, 12), SE_Success);
    EXPECT_EQ(delay.m_Params.RTPC.fDamping, 3.0f);
    delay.m_Params.RTPC.bHasChanged = false;
    delay.m_Params.NonRTPC.bHasChanged = false;
    EXPECT_EQ(delay.SetParam(CSe3DSDelayParams::kDelay, &value, sizeof value), SE_Success);
    EXPECT_TRUE(delay.m_Params.NonRTPC.bHasChanged);
    EXPECT_FALSE(delay.m_Params.RTPC.bHasChanged);
    EXPECT_EQ(delay.SetParam(3, &value, sizeof value), SE_InvalidParameter);
    SE::ISePluginParam* clone = delay.Clone(&mAlloc);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(static_cast<CSe3DSDelayParams*>(clone)->m_Params.NonRTPC.fDelay, value);
    clone->Term(&mAlloc);
}

// Init hands the DSP whole-frame filter sizes and the times as unsigned
// milliseconds, clears the changed flags and attaches the reverb to the
// context's auxiliary bus; Term detaches it and frees its memory.
TEST_F(CSe3DSEffectsTest, ReverbInitRoundsFiltersToWholeFrames)
{
    CSe3DSReverbParams params;
    const float block[10] = {60.7f, 0.6f, 4000.0f, 0.4f, 100.9f, 0.5f, 0.4f, 3199.0f, 3680.0f, 2239.0f};
    ASSERT_EQ(params.Init(&mAlloc, block, sizeof block), SE_Success);
    auto* reverb = static_cast<CSe3DSReverb*>(Create3DSReverb(&mAlloc));
    ASSERT_NE(reverb, nullptr);
    EXPECT_EQ(reverb->m_param.pFilterSize, &nn::snd::FxReverb::DEFAULT_FILTER_SIZE);
    ASSERT_EQ(reverb->Init(&mAlloc, &mContext, &params, mFormat), SE_Success);
    EXPECT_EQ(reverb->m_filterSize.comb0, 3040u);
    EXPECT_EQ(reverb->m_filterSize.comb1, 3680u);
    EXPECT_EQ(reverb->m_filterSize.allPass, 2080u);
    EXPECT_EQ(reverb->m_param.pFilterSize, &reverb->m_filterSize);
    EXPECT_EQ(reverb->m_param.earlyReflectionTime, 60u);
    EXPECT_EQ(reverb->m_param.preDelayTime, 100u);
    EXPECT_FALSE(params.m_Params.RTPC.bHasChanged);
    EXPECT_FALSE(params.m_Params.NonRTPC.bHasChanged);
    EXPECT_NE(reverb->m_pBuffer, nullptr);
    EXPECT_EQ(mAlloc.mHeld, 2);
    EXPECT_EQ(reverb->GetTailTime(), 4100u);
    // A later change reaches the DSP only when the effect is initialised
    // again.
    const float preDelay = 500.0f;
    ASSERT_EQ(params.SetParam(CSe3DSReverbParams::kPreDelayTime, &preDelay, sizeof preDelay), SE_Success);
    nn::snd::FxReverb::Param running;
    reverb->m_fx.GetParam(running);
    EXPECT_EQ(running.preDelayTime, 100u);
    EXPECT_EQ(reverb->m_param.preDelayTime, 100u);
    reverb->Term(&mAlloc);
}

struct TailCase {
    const char* name;
    float delayMs;
    float feedback;
    uint32_t tail;
};

// Delay tail: echoes until -60 dB, plus one, times the delay; reverb tail:
// pre-delay + fused time; none without parameters.
TEST_F(CSe3DSEffectsTest, TailTimes)
{
    const TailCase cases[] = {
        {"no feedback", 250.0f, 0.0f, 250},
        {"half: 10.97 delays", 100.0f, 0.5f, 1096},
        {"0.4: 8.54 delays", 250.0f, 0.4f, 2134},
        {"0.9: 66.56 delays", 10.0f, 0.9f, 665},
    };
    for (const TailCase& c : cases) {
        SCOPED_TRACE(c.name);
        CSe3DSDelayParams params;
        params.m_Params.NonRTPC.fDelay = c.delayMs;
        params.m_Params.RTPC.fFeedback = c.feedback;
        CSe3DSDelay delay;
        delay.m_pParams = &params;
        EXPECT_EQ(delay.GetTailTime(), c.tail);
    }
    CSe3DSDelay delay;
    EXPECT_EQ(delay.GetTailTime(), 0u);
    CSe3DSReverb reverb;
    EXPECT_EQ(reverb.GetTailTime(), 0u);
    CSe3DSReverbParams params;
    params.m_Params.RTPC.fFusedTime = 1500.0f;
    params.m_Params.NonRTPC.fPreDelayTime = 20.0f;
    reverb.m_pParams = &params;
    EXPECT_EQ(reverb.GetTailTime(), 1520u);
}

// Parameters the DSP refuses, a filter under one frame, or no work memory
// fail Init with nothing held and nothing attached.
TEST_F(CSe3DSEffectsTest, RefusedParametersFailInit)
{
    struct Case {
        const char* name;
        uint16_t id;
        float value;
        bool refuseMemory;
    };
    const Case cases[] = {
        {"NaN coloration", CSe3DSReverbParams::kColoration, std::numeric_limits<float>::quiet_NaN(), false},
        {"infinite gain", CSe3DSReverbParams::kFusedGain, std::numeric_limits<float>::infinity(), false},
        {"comb under a frame", CSe3DSReverbParams::kCombFilter1, 159.0f, false},
        {"no memory", CSe3DSReverbParams::kDamping, 0.4f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSe3DSReverbParams params;
        ASSERT_EQ(params.SetParam(c.id, &c.value, sizeof c.value), SE_Success);
        SE::ISePlugin* plugin = Create3DSReverb(&mAlloc);
        auto* reverb = static_cast<CSe3DSReverb*>(plugin);
        mAlloc.mbRefuse = c.refuseMemory;
        EXPECT_EQ(reverb->Init(&mAlloc, &mContext, &params, mFormat), SE_Fail);
        mAlloc.mbRefuse = false;
        EXPECT_EQ(reverb->m_pBuffer, nullptr);
        reverb->Term(&mAlloc);
    }
    CSe3DSDelayParams params;
    const float feedback = 1.0f;
    ASSERT_EQ(params.SetParam(CSe3DSDelayParams::kFeedback, &feedback, sizeof feedback), SE_Success);
    SE::ISePlugin* plugin = Create3DSDelay(&mAlloc);
    EXPECT_EQ(static_cast<CSe3DSDelay*>(plugin)->Init(&mAlloc, &mContext, &params, mFormat), SE_Fail);
    plugin->Term(&mAlloc);
}

// A delay on an environmental bus of the lower engine.
class DelayBusTest : public SeMemoryTest {
protected:
    static constexpr SeUniqueID kEnv = 900;

    void SetUp() override
    {
        SeMemoryTest::SetUp();
        host::Dsp().Reset();
        host::Config().fx = true;
        CSeLEngine::ApplyGlobalSettings(nullptr);
        ASSERT_EQ(CSeLEngine::Init(), SE_Success);
        ASSERT_EQ(CSeEffectsMgr::RegisterPlugin(SePluginTypeEffect, 0, SE_PLUGIN_DELAY, Create3DSDelay,
                                                Create3DSDelayFXParams),
                  SE_Success);
    }

    void TearDown() override
    {
        CSeLEngine::Stop();
        CSeLEngine::Term();
        host::Dsp().Reset();
        host::Config().fx = true;
        mPBIs.Clear();
        mMedia.clear();
        mEnv.reset();
        SeMemoryTest::TearDown();
    }

    // An impulse played once, sent to the environment's bus.
    SeTestPBI* Impulse(SE::ISePluginParam* params)
    {
        SeTestPBI* pbi = mPBIs.Make();
        mMedia.push_back(SeMonoPCM16Media({kImpulse}, nn::snd::NN_SND_SAMPLE_RATE));
        pbi->m_pDataPtr = mMedia.back().data();
        pbi->m_uDataSize = static_cast<uint32_t>(mMedia.back().size());
        pbi->m_LoopCount = 1;
        if (!mEnv)
            mEnv = std::make_unique<SeEnvBusFixture>(kEnv, SeMakePluginID(SePluginTypeEffect, 0, SE_PLUGIN_DELAY),
                                                     params);
        mPBIs.SetBus(&mEnv->mBus);
        mPBIs.GameObject().m_EnvironmentValues[0] = {kEnv, 1.0f};
        return pbi;
    }

    // Frames of the lower engine and the DSP, the left side of each.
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
    // Media of the instances: vectors move, their data does not.
    std::vector<std::vector<uint8_t>> mMedia;
    std::unique_ptr<SeEnvBusFixture> mEnv;
};

// With --fx on an impulse sent to a 250 ms delay comes back every 8,182
// samples, each echo the last times the feedback; with --fx off the bus
// returns one copy of it at the return volume.
TEST_F(DelayBusTest, ImpulseEchoesEveryDelayTime)
{
    constexpr uint32_t kDelaySamples = 8182;
    CSe3DSDelayParams params;
    const float block[3] = {250.0f, 0.5f, 0.0f};
    ASSERT_EQ(params.Init(&SeFXMemAlloc::m_instanceLower, block, sizeof block), SE_Success);
    for (const bool fx : {true, false}) {
        SCOPED_TRACE(fx ? "--fx on" : "--fx off");
        host::Config().fx = fx;
        SeTestPBI* pbi = Impulse(&params);
        ASSERT_EQ(CSeLEngineCmds::EnqueueAction(LEStatePlay, pbi), SE_Success);
        const std::vector<int16_t> left = Render(3 * kDelaySamples / kFrame + 2);
        ASSERT_NE(CSeLEngine::EnvBus(0), nullptr);
        EXPECT_EQ(CSeLEngine::EnvBus(0)->m_TailDuration, 2741u);
        size_t dry = 0;
        while (dry < left.size() && left[dry] == 0)
            ++dry;
        ASSERT_LT(dry, left.size());
        const int32_t copy = std::lrint(kImpulse * kCentre);
        EXPECT_EQ(left[dry], fx ? copy : 2 * copy);
        for (size_t i = dry + 1; i < left.size(); ++i) {
            const size_t after = i - dry;
            const bool echo = fx && after % kDelaySamples == 0;
            const int32_t expected =
                echo ? std::lrint(kImpulse * kCentre * std::pow(0.5f, after / kDelaySamples - 1)) : 0;
            ASSERT_NEAR(left[i], expected, 1) << i;
        }
        CSeLEngine::Stop();
        CSeLEngine::Term();
        host::Dsp().Reset();
        CSeLEngine::ApplyGlobalSettings(nullptr);
        ASSERT_EQ(CSeLEngine::Init(), SE_Success);
        ASSERT_EQ(CSeEffectsMgr::RegisterPlugin(SePluginTypeEffect, 0, SE_PLUGIN_DELAY, Create3DSDelay,
                                                Create3DSDelayFXParams),
                  SE_Success);
    }
}

} // namespace

} // namespace CSe3DSEffectsTest_cpp
