// The modelled source runs a source plug-in (here a ramp generator) into its
// double buffer and plays it: the mix equals the generated samples; without
// voices the plug-in still runs once per frame; plug-ins that cannot be made
// or offer an unplayable format fail the play.
#include "SoundEngine/SeAudiolib/CSeSrcPhysModel.h"
#include "SeTestPBIs.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <gtest/gtest.h>

#include "SeEngineFixture.h"
#include "SoundEngine/SeAudiolib/CSeEffectsMgr.h"
#include "SoundEngine/SeAudiolib/CSeLEngine.h"
#include "SoundEngine/SeAudiolib/CSeAction.h"
#include "SoundEngine/SeAudiolib/CSePBI.h"
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"
#include "SoundEngine/SeAudiolib/SePBIParams.h"
#include "host/dsp.h"
#include "nn/snd.h"

namespace CSeSrcPhysModelTest_cpp {

namespace {

constexpr float kCentre = 0.70710677f;
constexpr uint32_t kRampPlugin = 77;
constexpr SeUniqueID kSourceID = 0x5000;

// What the next ramp plug-in made does, and what it saw.
struct RampSettings {
    uint32_t total = 2000;
    uint32_t channelMask = SE_SPEAKER_SETUP_MONO;
    bool asynchronous = false;
    uint32_t executions = 0;
    uint32_t framesAsked = 0;
};
RampSettings gRamp;

int16_t RampSample(uint32_t i)
{
    return static_cast<int16_t>(static_cast<int32_t>(i * 5 % 3000) - 1500);
}

class RampSource : public SE::ISeSourcePlugin {
public:
    SERESULT Term(SE::ISePluginMemAlloc* allocator) override
    {
        this->~RampSource();
        allocator->Free(this);
        return SE_Success;
    }
    SERESULT Reset() override
    {
        m_uDone = 0;
        return SE_Success;
    }
    SERESULT GetPluginInfo(SePluginInfo& info) override
    {
        info = {SePluginTypeSource, false, gRamp.asynchronous};
        return SE_Success;
    }
    SERESULT Init(SE::ISePluginMemAlloc*, SE::ISeSourcePluginContext*, SE::ISePluginParam*,
                  SeAudioFormat& format) override
    {
        format.uChannelMask = gRamp.channelMask;
        return SE_Success;
    }
    uint32_t GetDuration() const override { return gRamp.total * 1000 / SE_CORE_SAMPLERATE; }
    SERESULT StopLooping() override { return SE_Success; }
    void Execute(SeAudioBuffer* buffer) override
    {
        ++gRamp.executions;
        gRamp.framesAsked += buffer->uMaxFrames;
        const uint32_t frames = std::min<uint32_t>(buffer->uMaxFrames, gRamp.total - m_uDone);
        auto* out = static_cast<int16_t*>(buffer->arData[0]);
        for (uint32_t i = 0; i < frames; ++i)
            out[i] = RampSample(m_uDone + i);
        m_uDone += frames;
        buffer->uValidFrames = static_cast<uint16_t>(frames);
        buffer->eState = m_uDone == gRamp.total ? SE_NoMoreData : SE_DataReady;
    }

private:
    uint32_t m_uDone = 0;
};

SE::ISePlugin* CreateRamp(SE::ISePluginMemAlloc* allocator)
{
    void* memory = allocator->Malloc(sizeof(RampSource));
    return memory ? new (memory) RampSource : nullptr;
}

// Parameters whose clones record what game parameters set on them.
struct CurveRecord {
    uint32_t clones = 0;
    uint32_t sets = 0;
    uint16_t lastParam = 0;
    float lastValue = 0.0f;
};
CurveRecord gCurves;

class CurveParams : public SE::ISePluginParam {
public:
    SERESULT SetParam(uint16_t paramID, const void* value, uint32_t size) override
    {
        if (size != sizeof(float))
            return SE_Fail;
        ++gCurves.sets;
        gCurves.lastParam = paramID;
        std::memcpy(&gCurves.lastValue, value, sizeof(float));
        return SE_Success;
    }
    SE::ISePluginParam* Clone(SE::ISePluginMemAlloc* allocator) override
    {
        void* memory = allocator->Malloc(sizeof(CurveParams));
        if (!memory)
            return nullptr;
        ++gCurves.clones;
        return new (memory) CurveParams;
    }
    SERESULT Init(SE::ISePluginMemAlloc*, const void*, uint32_t) override { return SE_Success; }
    SERESULT Term(SE::ISePluginMemAlloc* allocator) override
    {
        this->~CurveParams();
        allocator->Free(this);
        return SE_Success;
    }
    SERESULT SetParamsBlock(const void*, uint32_t) override { return SE_Success; }
};

class CSeSrcPhysModelTest : public SeEngineTest {
protected:
    void SetUp() override
    {
        gRamp = RampSettings{};
        gCurves = CurveRecord{};
        host::Dsp().Reset();
        SeEngineTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(CSeEffectsMgr::RegisterPlugin(SePluginTypeSource, 0, kRampPlugin, CreateRamp, nullptr), SE_Success);
        CSeFxCustom* fx = CSeFxCustom::Create(kSourceID);
        ASSERT_NE(fx, nullptr);
        fx->SetFX(SeMakePluginID(SePluginTypeSource, 0, kRampPlugin), nullptr);
        mObjects.push_back(fx);
    }

    void TearDown() override
    {
        CSeLEngine::Stop();
        mPBIs.Clear();
        SeEngineTest::TearDown();
    }

    SeTestPBI* Instance(SeUniqueID sourceID)
    {
        SeTestPBI* pbi = mPBIs.Make();
        SeTestPBIs::SetModelledSource(pbi, sourceID);
        pbi->m_sMediaFormat.uSampleRate = 0;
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

// The mix is the ramp the plug-in generated, centred, then silence; the
// instance ends as finished once the voices have played everything.
TEST_F(CSeSrcPhysModelTest, MixEqualsTheGeneratedSamples)
{
    SeTestPBI* pbi = Instance(kSourceID);
    ASSERT_EQ(CSeLEngineCmds::EnqueueAction(LEStatePlay, pbi), SE_Success);
    const std::vector<int16_t> left = Render(16);
    for (size_t i = 0; i < left.size(); ++i) {
        const int16_t expected =
            i < gRamp.total ? static_cast<int16_t>(std::lrint(static_cast<float>(RampSample(i)) * kCentre)) : 0;
        ASSERT_EQ(left[i], expected) << i;
    }
    EXPECT_EQ(pbi->m_sMediaFormat.uSampleRate, SE_CORE_SAMPLERATE);
    EXPECT_TRUE(SeTestPBIs::Destroyed(pbi));
    EXPECT_EQ(SeTestPBIs::DestroyReason(pbi), CtxDestroyReasonFinished);
    EXPECT_EQ(CSeLEngine::m_uNumHWVoices, 0u);
}

// Without voices each frame runs the plug-in once for the frames that frame
// stands for, and nothing is kept.
TEST_F(CSeSrcPhysModelTest, VirtualSourceRunsThePluginOncePerFrame)
{
    SeTestPBI* pbi = Instance(kSourceID);
    CSeVPLSrcNode* node = CSeVPLSrcNode::Create(pbi);
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->StartStream(), SE_Success);
    for (int frame = 0; frame < 5; ++frame)
        EXPECT_EQ(node->GetBuffer(SE_LE_FRAMES), SE_DataReady);
    EXPECT_EQ(gRamp.executions, 5u);
    EXPECT_EQ(gRamp.framesAsked, 5u * SE_LE_FRAMES);
    EXPECT_EQ(node->GetDuration(), gRamp.total * 1000 / SE_CORE_SAMPLERATE);
    CSeVPLSrcNode::Destroy(node);
}

// The source plug-in's parameters are cloned for the instance; the
// definition's game-parameter curves drive the clone while it plays and
// let go of it when the source ends.
TEST_F(CSeSrcPhysModelTest, ClonedParametersFollowTheDefinitionsCurves)
{
    constexpr SeUniqueID kCurvedSource = 0x5001;
    constexpr SeUniqueID kGameParam = 0x9A;
    constexpr SeRTPC_ParameterID kPluginParam = 3;
    constexpr TransParams kNow{0, SeCurveInterpolation_Linear};
    CSeFxCustom* fx = CSeFxCustom::Create(kCurvedSource);
    ASSERT_NE(fx, nullptr);
    mObjects.push_back(fx);
    void* memory = SeFXMemAlloc::m_instanceUpper.Malloc(sizeof(CurveParams));
    ASSERT_NE(memory, nullptr);
    fx->SetFX(SeMakePluginID(SePluginTypeSource, 0, kRampPlugin), new (memory) CurveParams);
    const SeRTPCGraphPoint line[] = {{0.0f, 0.0f, SeCurveInterpolation_Linear},
                                     {100.0f, 10.0f, SeCurveInterpolation_Linear}};
    fx->SetRTPC(kGameParam, kPluginParam, 1, SeCurveScaling_None, line, 2);
    const uint32_t before = g_pRTPCMgr->NumSubscriptions();

    SeTestPBI* pbi = Instance(kCurvedSource);
    CSeVPLSrcNode* node = CSeVPLSrcNode::Create(pbi);
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->StartStream(), SE_Success);
    EXPECT_EQ(gCurves.clones, 1u);
    EXPECT_EQ(g_pRTPCMgr->NumSubscriptions(), before + 1);
    const uint32_t setsBefore = gCurves.sets;
    g_pRTPCMgr->SetRTPCInternal(kGameParam, 50.0f, nullptr, kNow);
    EXPECT_EQ(gCurves.sets, setsBefore + 1);
    EXPECT_EQ(gCurves.lastParam, kPluginParam);
    EXPECT_FLOAT_EQ(gCurves.lastValue, 5.0f);

    CSeVPLSrcNode::Destroy(node);
    EXPECT_EQ(g_pRTPCMgr->NumSubscriptions(), before);
    g_pRTPCMgr->SetRTPCInternal(kGameParam, 80.0f, nullptr, kNow);
    EXPECT_EQ(gCurves.sets, setsBefore + 1);
}

// Plug-ins that cannot be found or made, run asynchronously or offer more
// than two channels end the instance as play failed, and everything made
// for them is given back (the fixture counts the memory).
TEST_F(CSeSrcPhysModelTest, UnplayablePluginsFailThePlay)
{
    struct Case {
        const char* name;
        SeUniqueID sourceID;
        uint32_t channelMask;
        bool asynchronous;
    };
    const Case cases[] = {
        {"no such effect", 0x5001, SE_SPEAKER_SETUP_MONO, false},
        {"asynchronous", kSourceID, SE_SPEAKER_SETUP_MONO, true},
        {"5.1 channels", kSourceID, 0x3F, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gRamp.channelMask = c.channelMask;
        gRamp.asynchronous = c.asynchronous;
        SeTestPBI* pbi = Instance(c.sourceID);
        CSeLEngineCmds::EnqueueAction(LEStatePlay, pbi);
        Render(1);
        EXPECT_TRUE(SeTestPBIs::Destroyed(pbi));
        EXPECT_EQ(SeTestPBIs::DestroyReason(pbi), CtxDestroyReasonPlayFailed);
        EXPECT_EQ(gRamp.executions, 0u);
    }
}

} // namespace

} // namespace CSeSrcPhysModelTest_cpp
