// The lower engine driving the host DSP: commands grouped by play event,
// voices with their 2D gains, pitch and filter, drops and re-acquisition,
// sample-accurate successors and environmental buses. Each frame runs the
// lower engine's step then mixes one DSP frame on the test's thread.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SeEnvBusFixture.h"
#include "SeTestPBIs.h"
#include "SeMemoryFixture.h"
#include "SeTestBytes.h"
#include "SoundEngine/SeAudiolib/CSeEffectsMgr.h"
#include "SoundEngine/SeAudiolib/CSeLEngine.h"
#include "SoundEngine/SeAudiolib/CSeAction.h"
#include "SoundEngine/SeAudiolib/CSePBI.h"
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"
#include "SoundEngine/SeAudiolib/SePBIParams.h"
#include "host/dsp.h"
#include "host/host.h"
#include "nn/snd.h"

namespace CSeLEngineTest_cpp {

namespace {

constexpr uint32_t kFrame = SE_LE_FRAMES;
constexpr float kCentre = 0.70710677f;

class CSeLEngineTest : public SeMemoryTest {
protected:
    void SetUp() override
    {
        SeMemoryTest::SetUp();
        host::Dsp().Reset();
        CSeLEngine::ApplyGlobalSettings(nullptr);
        ASSERT_EQ(CSeLEngine::Init(), SE_Success);
    }

    void TearDown() override
    {
        CSeLEngine::Stop();
        CSeLEngine::Term();
        host::Dsp().Reset();
        mPBIs.Clear();
        mMedia.clear();
        SeMemoryTest::TearDown();
    }

    // An instance playing the samples from a bank (mono 16-bit media at the
    // output rate), loops times (0 forever).
    SeTestPBI* Instance(const std::vector<int16_t>& samples, uint32_t loops = 1)
    {
        SeTestPBI* pbi = mPBIs.Make();
        mMedia.push_back(SeMonoPCM16Media(samples, nn::snd::NN_SND_SAMPLE_RATE));
        pbi->m_pDataPtr = mMedia.back().data();
        pbi->m_uDataSize = static_cast<uint32_t>(mMedia.back().size());
        pbi->m_LoopCount = loops;
        return pbi;
    }

    // One audio frame: the lower engine's step, then the DSP's mix.
    static void Frame(uint32_t count = 1)
    {
        for (uint32_t i = 0; i < count; ++i) {
            CSeLEngine::Perform();
            nn::snd::SendParameterToDsp();
        }
    }

    // One channel of the last frames (0 left, 1 right).
    static std::vector<int16_t> Side(uint32_t frames, uint32_t side)
    {
        const std::vector<int16_t> stereo = host::Dsp().LastFrames(frames);
        std::vector<int16_t> out;
        for (size_t i = side; i < stereo.size(); i += 2)
            out.push_back(stereo[i]);
        return out;
    }

    static size_t FirstNonZero(const std::vector<int16_t>& samples)
    {
        for (size_t i = 0; i < samples.size(); ++i)
            if (samples[i] != 0)
                return i;
        return samples.size();
    }

    SeTestPBIs mPBIs;
    std::vector<std::vector<uint8_t>> mMedia;
};

std::vector<int16_t> Pattern(size_t count)
{
    std::vector<int16_t> samples(count);
    for (size_t i = 0; i < count; ++i)
        samples[i] = static_cast<int16_t>(static_cast<int32_t>(i * 337 % 4001) - 2000);
    return samples;
}

std::vector<int16_t> Sine(double hz, size_t count)
{
    std::vector<int16_t> samples(count);
    for (size_t i = 0; i < count; ++i)
        samples[i] = static_cast<int16_t>(std::lrint(8000.0 * std::sin(2.0 * M_PI * hz * i / nn::snd::NN_SND_SAMPLE_RATE)));
    return samples;
}

// A centred mono 2D sound at 0 dB, panner off: each side gets the source x
// 0.70710677; with a fade-in the first frame ramps from silence, else it
// starts at its gains. No auxiliary send without an environmental bus.
TEST_F(CSeLEngineTest, CentredMonoSoundReachesBothSidesAtMinus3dB)
{
    for (bool fadeIn : {false, true}) {
        SCOPED_TRACE(fadeIn);
        host::Dsp().Reset();
        const std::vector<int16_t> samples = Pattern(3 * kFrame);
        SeTestPBI* pbi = Instance(samples);
        pbi->m_bNeedsFadeIn = fadeIn;
        ASSERT_EQ(CSeLEngineCmds::EnqueueAction(LEStatePlay, pbi), SE_Success);
        Frame(2);
        const std::vector<int16_t> left = Side(2, 0);
        const std::vector<int16_t> right = Side(2, 1);
        ASSERT_EQ(left.size(), 2 * kFrame);
        for (uint32_t i = 0; i < 2 * kFrame; ++i) {
            const float ramp = static_cast<float>(i % kFrame + 1) / kFrame;
            const float gain = fadeIn && i < kFrame ? 0.0f + (kCentre - 0.0f) * ramp : kCentre + 0.0f * ramp;
            const long expected = std::lrint(static_cast<float>(samples[i]) * gain + 0.0f);
            ASSERT_EQ(left[i], expected) << i;
            ASSERT_EQ(right[i], expected) << i;
        }
        nn::snd::Voice* voice = pbi->m_pCbx->FirstSource()->m_pHwVoice[0];
        ASSERT_NE(voice, nullptr);
        const nn::snd::MixParam& mix = voice->GetMixParam();
        EXPECT_EQ(mix.mainBus[2], 0.0f);
        EXPECT_EQ(mix.mainBus[3], 0.0f);
        for (uint32_t s = 0; s < 4; ++s) {
            EXPECT_EQ(mix.auxBusA[s], 0.0f);
            EXPECT_EQ(mix.auxBusB[s], 0.0f);
        }
        EXPECT_TRUE(SeTestPBIs::Played(pbi));
        EXPECT_EQ(CSeLEngine::m_uNumHWVoices, 1u);
        CSeLEngine::Stop();
        EXPECT_EQ(CSeLEngine::m_uNumHWVoices, 0u);
    }
}

// The data ends: the context stops, is swept and its instance ends as
// finished; its voice is given back.
TEST_F(CSeLEngineTest, EndOfDataEndsTheInstanceAsFinished)
{
    const std::vector<int16_t> samples = Pattern(kFrame + 20);
    SeTestPBI* pbi = Instance(samples);
    CSeLEngineCmds::EnqueueAction(LEStatePlay, pbi);
    Frame(4);
    EXPECT_TRUE(SeTestPBIs::Destroyed(pbi));
    EXPECT_EQ(SeTestPBIs::DestroyReason(pbi), CtxDestroyReasonFinished);
    EXPECT_EQ(CSeLEngine::m_listVPLSrcs.count, 0u);
    EXPECT_EQ(CSeLEngine::m_uNumHWVoices, 0u);
}

// Pitch turns into the voice's speed (clamped at two octaves): a sine's
// frequency, counted by zero crossings over a second, follows it.
TEST_F(CSeLEngineTest, PitchShiftsTheSineAndClampsAtTwoOctaves)
{
    struct Case {
        float cents;
        double hz;
    };
    const Case cases[] = {{0.0f, 100.0}, {1200.0f, 200.0}, {-1200.0f, 50.0}, {3000.0f, 400.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cents);
        host::Dsp().Reset();
        const std::vector<int16_t> sine = Sine(100.0, nn::snd::NN_SND_SAMPLE_RATE);
        SeTestPBI* pbi = Instance(sine, 0);
        pbi->m_EffectiveParams.Pitch = c.cents;
        CSeLEngineCmds::EnqueueAction(LEStatePlay, pbi);
        constexpr uint32_t kFrames = 204; // about one second
        Frame(kFrames);
        const std::vector<int16_t> left = Side(kFrames, 0);
        uint32_t crossings = 0;
        for (size_t i = 1; i < left.size(); ++i)
            crossings += (left[i - 1] < 0) != (left[i] < 0);
        const double seconds = static_cast<double>(left.size()) / nn::snd::NN_SND_SAMPLE_RATE;
        EXPECT_NEAR(crossings / 2.0 / seconds, c.hz, c.hz * 0.02);
        EXPECT_LE(std::fabs(pbi->m_pCbx->FirstSource()->m_fPitch), 2400.0f);
        CSeLEngine::Stop();
    }
}

// The low-pass value picks the one-pole coefficients from the table: the
// output follows y = (x * (0x8000 - fb) + y1 * fb) >> 15 times the gain;
// LPF 0 switches the filter off.
TEST_F(CSeLEngineTest, LowPassSetsTheOnePoleFilter)
{
    struct Case {
        float lpf;
        int32_t fb;
    };
    const Case cases[] = {{0.0f, -1}, {50.0f, 28416}, {75.0f, 32668}, {100.0f, 32765}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lpf);
        host::Dsp().Reset();
        const std::vector<int16_t> level(2 * kFrame, 10000);
        SeTestPBI* pbi = Instance(level);
        pbi->m_EffectiveParams.LPF = c.lpf;
        CSeLEngineCmds::EnqueueAction(LEStatePlay, pbi);
        Frame(1);
        const std::vector<int16_t> left = Side(1, 0);
        int64_t y = 0;
        for (uint32_t i = 0; i < kFrame; ++i) {
            y = c.fb < 0 ? 10000 : (int64_t{10000} * (0x8000 - c.fb) + y * c.fb) >> 15;
            ASSERT_EQ(left[i], std::lrint(static_cast<float>(y) * (kCentre + 0.0f * (float(i + 1) / kFrame))))
                << i;
        }
        CSeLEngine::Stop();
    }
}

// A stop in the frame of the play, before any context: the instance ends as
// play failed, no command is left and nothing sounds.
TEST_F(CSeLEngineTest, StopBeforeTheContextEndsThePlayAtOnce)
{
    const std::vector<int16_t> level(2 * kFrame, 8000);
    SeTestPBI* pbi = Instance(level);
    CSeLEngineCmds::EnqueueAction(LEStatePlay, pbi);
    EXPECT_EQ(CSeLEngineCmds::EnqueueActionStop(pbi), SE_Success);
    EXPECT_TRUE(SeTestPBIs::Destroyed(pbi));
    EXPECT_EQ(SeTestPBIs::DestroyReason(pbi), CtxDestroyReasonPlayFailed);
    EXPECT_EQ(CSeLEngineCmds::NumCommands(), 0u);
    Frame(2);
    EXPECT_EQ(FirstNonZero(Side(2, 0)), 2u * kFrame);
}

// A pause before the first update pauses the context; once the source has
// run, the pause command does nothing.
TEST_F(CSeLEngineTest, PauseCommandActsOnlyBeforeTheFirstUpdate)
{
    const std::vector<int16_t> level(8 * kFrame, 8000);
    SeTestPBI* early = Instance(level);
    CSeLEngineCmds::EnqueueAction(LEStatePlay, early);
    CSeLEngineCmds::EnqueueAction(LEStatePause, early);
    SeTestPBI* late = Instance(level);
    ++CSeLEngineCmds::m_ulPlayEventID;
    CSeLEngineCmds::EnqueueAction(LEStatePlay, late);
    Frame(1);
    CSeLEngineCmds::EnqueueAction(LEStatePause, late);
    Frame(1);
    EXPECT_EQ(early->m_pCbx->m_eState, NodeStatePause);
    EXPECT_TRUE(early->m_State == CtxStatePause);
    EXPECT_EQ(late->m_pCbx->m_eState, NodeStatePlay);
    EXPECT_FALSE(late->m_State == CtxStatePause);
}

// Commands past the preallocated items come from the pool and go back.
TEST_F(CSeLEngineTest, CommandsBeyondThePreallocatedItemsStillQueue)
{
    const std::vector<int16_t> level(kFrame, 1);
    SeTestPBI* pbi = Instance(level);
    for (uint32_t i = 0; i < CSeLEngineCmds::kPreallocated + 8; ++i)
        ASSERT_EQ(CSeLEngineCmds::EnqueueAction(LEStateResume, pbi), SE_Success);
    EXPECT_EQ(CSeLEngineCmds::NumCommands(), CSeLEngineCmds::kPreallocated + 8);
    CSeLEngineCmds::DequeuePBI(pbi);
    EXPECT_EQ(CSeLEngineCmds::NumCommands(), 0u);
}

// With the DSP full, a 25th voice of higher priority drops the lowest one:
// its context hears of it, goes without voice the next frame and does not
// take one again while no voice is free; once one is, it does (from the
// budget), fading in. Two such arrivals drop the two lowest in order.
TEST_F(CSeLEngineTest, DroppedVoicesWaitForTheBudgetToReacquire)
{
    const std::vector<int16_t> level(kFrame, 4000);
    std::vector<SeTestPBI*> held;
    for (uint32_t i = 0; i < SE_NUM_DSP_VOICES; ++i) {
        held.push_back(Instance(level, 0));
        held.back()->m_PriorityInfoCurrent.currentPriority.priority = 10.0f + i;
        CSeLEngineCmds::EnqueueAction(LEStatePlay, held.back());
    }
    Frame(1);
    ASSERT_EQ(CSeLEngine::m_uNumHWVoices, SE_NUM_DSP_VOICES);
    SeTestPBI* first = Instance(level, 0);
    first->m_PriorityInfoCurrent.currentPriority.priority = 90.0f;
    SeTestPBI* second = Instance(level, 0);
    second->m_PriorityInfoCurrent.currentPriority.priority = 90.0f;
    ++CSeLEngineCmds::m_ulPlayEventID;
    CSeLEngineCmds::EnqueueAction(LEStatePlay, first);
    CSeLEngineCmds::EnqueueAction(LEStatePlay, second);
    Frame(1);
    EXPECT_TRUE(first->m_pCbx->FirstSource()->HasVoice());
    EXPECT_TRUE(second->m_pCbx->FirstSource()->HasVoice());
    EXPECT_TRUE(held[0]->m_pCbx->FirstSource()->m_bDeferredDropVoices);
    EXPECT_TRUE(held[1]->m_pCbx->FirstSource()->m_bDeferredDropVoices);
    EXPECT_FALSE(held[2]->m_pCbx->FirstSource()->m_bDeferredDropVoices);
    EXPECT_EQ(CSeLEngine::m_uNumHWVoices, SE_NUM_DSP_VOICES);
    Frame(1);
    CSeVPLSrcNode* kicked = held[0]->m_pCbx->FirstSource();
    EXPECT_FALSE(kicked->HasVoice());
    EXPECT_TRUE(kicked->m_bIsHardwareKicked);
    EXPECT_TRUE(held[0]->m_bIsVirtual);
    Frame(8);
    EXPECT_FALSE(kicked->HasVoice());

    CSeLEngineCmds::EnqueueAction(LEStateStop, first);
    Frame(1); // the stop frees a voice at the end of the frame
    Frame(8); // the next volume computation takes it from the budget
    EXPECT_EQ(held[0]->m_pCbx->FirstSource()->HasVoice() + held[1]->m_pCbx->FirstSource()->HasVoice(), 1);
    EXPECT_EQ(CSeLEngine::m_uNumHWVoices, SE_NUM_DSP_VOICES);
}

// The re-acquire budget is the voices not in use: with all 24 in use, a
// kicked source takes no voice back, even one it could take from a source
// it now outranks.
TEST_F(CSeLEngineTest, KickedSourceTakesNoVoiceWhileEveryVoiceIsInUse)
{
    const std::vector<int16_t> level(kFrame, 4000);
    std::vector<SeTestPBI*> held;
    for (uint32_t i = 0; i < SE_NUM_DSP_VOICES; ++i) {
        held.push_back(Instance(level, 0));
        held.back()->m_PriorityInfoCurrent.currentPriority.priority = 10.0f + i;
        CSeLEngineCmds::EnqueueAction(LEStatePlay, held.back());
    }
    Frame(1);
    SeTestPBI* urgent = Instance(level, 0);
    urgent->m_PriorityInfoCurrent.currentPriority.priority = 90.0f;
    ++CSeLEngineCmds::m_ulPlayEventID;
    CSeLEngineCmds::EnqueueAction(LEStatePlay, urgent);
    Frame(2);
    CSeVPLSrcNode* kicked = held[0]->m_pCbx->FirstSource();
    ASSERT_FALSE(kicked->HasVoice());
    ASSERT_TRUE(kicked->m_bIsHardwareKicked);
    ASSERT_EQ(CSeLEngine::m_uNumHWVoices, SE_NUM_DSP_VOICES);
    held[0]->m_PriorityInfoCurrent.currentPriority.priority = 80.0f;
    Frame(16); // two volume computations
    EXPECT_FALSE(kicked->HasVoice());
    EXPECT_EQ(CSeLEngine::m_uNumHWVoices, SE_NUM_DSP_VOICES);
    for (uint32_t i = 1; i < SE_NUM_DSP_VOICES; ++i) {
        CSeVPLSrcNode* source = held[i]->m_pCbx->FirstSource();
        EXPECT_TRUE(source->HasVoice() && !source->m_bDeferredDropVoices) << i;
    }
}

// A dropped voice under the kill-voice behaviour ends its instance.
TEST_F(CSeLEngineTest, DroppedVoiceWithKillBehaviourEndsTheInstance)
{
    const std::vector<int16_t> level(kFrame, 4000);
    std::vector<SeTestPBI*> held;
    for (uint32_t i = 0; i < SE_NUM_DSP_VOICES; ++i) {
        held.push_back(Instance(level, 0));
        held.back()->m_PriorityInfoCurrent.currentPriority.priority = 10.0f + i;
        held.back()->SetVirtualBehavior(SeBelowThresholdBehavior_KillVoice, SeVirtualQueueBehavior_FromBeginning);
        CSeLEngineCmds::EnqueueAction(LEStatePlay, held.back());
    }
    Frame(1);
    SeTestPBI* urgent = Instance(level, 0);
    urgent->m_PriorityInfoCurrent.currentPriority.priority = 90.0f;
    ++CSeLEngineCmds::m_ulPlayEventID;
    CSeLEngineCmds::EnqueueAction(LEStatePlay, urgent);
    Frame(2);
    EXPECT_TRUE(SeTestPBIs::Destroyed(held[0]));
    EXPECT_EQ(SeTestPBIs::DestroyReason(held[0]), CtxDestroyReasonPlayFailed);
    EXPECT_FALSE(SeTestPBIs::Destroyed(held[1]));
}

// A sample-accurate successor joins the first sound's context (the play
// answers already connected) and its first sample follows the first's last
// one without a gap.
TEST_F(CSeLEngineTest, SampleAccurateSuccessorFollowsWithoutAGap)
{
    const std::vector<int16_t> head(kFrame + 37, 3000);
    const std::vector<int16_t> tail(2 * kFrame, -5000);
    SeTestPBI* first = Instance(head);
    first->m_SeqID = 7;
    SeTestPBI* second = Instance(tail);
    second->m_SeqID = 7;
    CSeLEngineCmds::EnqueueAction(LEStatePlay, first);
    Frame(1);
    SeLECmd join = {second, LEStatePlay, CSeLEngineCmds::m_ulPlayEventID, false};
    ASSERT_EQ(CSeLEngine::AddSound(join), SE_AlreadyConnected);
    EXPECT_TRUE(second->m_State == CtxStatePlay);
    EXPECT_EQ(second->m_pCbx, first->m_pCbx);
    Frame(3);
    const std::vector<int16_t> left = Side(4, 0);
    const long high = std::lrint(3000.0f * kCentre);
    const long low = std::lrint(-5000.0f * kCentre);
    for (size_t i = 0; i < head.size(); ++i)
        ASSERT_EQ(left[i], high) << i;
    for (size_t i = head.size(); i < head.size() + tail.size(); ++i)
        ASSERT_EQ(left[i], low) << i;
    EXPECT_TRUE(SeTestPBIs::Destroyed(first));
    EXPECT_EQ(SeTestPBIs::DestroyReason(first), CtxDestroyReasonFinished);
    EXPECT_TRUE(SeTestPBIs::Played(second));
    EXPECT_EQ(CSeLEngine::m_uNumHWVoices, 1u);
}

// A bus effect that only has a tail, and counts what the bus asked of it.
struct TailEffectCalls {
    uint32_t inits = 0;
    uint32_t terms = 0;
    uint32_t channelMask = 0;
    bool floatPlanes = false;
};
TailEffectCalls gTailEffect;

class TailEffect : public SE::ISeInPlaceEffectPlugin {
public:
    SERESULT Term(SE::ISePluginMemAlloc* allocator) override
    {
        ++gTailEffect.terms;
        this->~TailEffect();
        allocator->Free(this);
        return SE_Success;
    }
    SERESULT Reset() override { return SE_Success; }
    SERESULT GetPluginInfo(SePluginInfo& info) override
    {
        info = {SePluginTypeEffect, true, false};
        return SE_Success;
    }
    SERESULT Init(SE::ISePluginMemAlloc*, SE::ISeEffectPluginContext*, SE::ISePluginParam*,
                  SeAudioFormat& format) override
    {
        ++gTailEffect.inits;
        gTailEffect.channelMask = format.uChannelMask;
        gTailEffect.floatPlanes = format.uTypeID == 1 && format.uInterleaveID == 1 && format.uBitsPerSample == 32;
        return SE_Success;
    }
    uint32_t GetTailTime() const override { return 20; }
};

SE::ISePlugin* CreateTailEffect(SE::ISePluginMemAlloc* allocator)
{
    void* memory = allocator->Malloc(sizeof(TailEffect));
    return memory ? new (memory) TailEffect : nullptr;
}

// An environmental sound sends to bus A, whose effect the bus makes from its
// bus context; once nothing sends to it, the bus lives for its effect's
// tail, counted down by 5 ms a frame, then ends the effect. A master volume
// below -60 dB removes the buses and makes none.
TEST_F(CSeLEngineTest, EnvironmentalBusLivesForItsTail)
{
    gTailEffect = TailEffectCalls{};
    constexpr uint32_t kTailEffect = 3;
    ASSERT_EQ(CSeEffectsMgr::RegisterPlugin(SePluginTypeEffect, 0, kTailEffect, CreateTailEffect, nullptr), SE_Success);
    const std::vector<int16_t> level(4 * kFrame, 4000);
    SeEnvBusFixture env(900, SeMakePluginID(SePluginTypeEffect, 0, kTailEffect));
    SeTestPBI* pbi = Instance(level, 0);
    mPBIs.SetBus(&env.mBus);
    mPBIs.GameObject().m_EnvironmentValues[0] = {900, 1.0f};
    CSeLEngineCmds::EnqueueAction(LEStatePlay, pbi);
    Frame(1);
    ASSERT_NE(CSeLEngine::EnvBus(0), nullptr);
    EXPECT_EQ(CSeLEngine::EnvBus(0)->m_EnvID, 900u);
    EXPECT_EQ(CSeLEngine::EnvBus(0)->m_AuxID, 0);
    EXPECT_EQ(gTailEffect.inits, 1u);
    EXPECT_EQ(gTailEffect.channelMask, CSeLEngine::m_uChannelMask);
    EXPECT_TRUE(gTailEffect.floatPlanes);
    EXPECT_EQ(pbi->m_pCbx->FirstSource()->m_pHwVoice[0]->GetMixParam().auxBusA[0], kCentre);
    ++CSeLEngineCmds::m_ulPlayEventID;
    CSeLEngineCmds::EnqueueAction(LEStateStop, pbi);
    // Marked in the last playing frame (time to live back to 20 ms), then
    // 5 ms less each frame from the stop on.
    const uint32_t ttl[] = {15, 10, 5};
    for (uint32_t expected : ttl) {
        Frame(1);
        ASSERT_NE(CSeLEngine::EnvBus(0), nullptr);
        EXPECT_EQ(CSeLEngine::EnvBus(0)->m_TimeToLive, expected);
    }
    Frame(1);
    EXPECT_EQ(CSeLEngine::EnvBus(0), nullptr);
    EXPECT_EQ(gTailEffect.terms, 1u);

    SeTestPBI* again = Instance(level, 0);
    mPBIs.SetBus(&env.mBus);
    mPBIs.GameObject().m_EnvironmentValues[0] = {900, 1.0f};
    ++CSeLEngineCmds::m_ulPlayEventID;
    CSeLEngineCmds::EnqueueAction(LEStatePlay, again);
    Frame(1);
    ASSERT_NE(CSeLEngine::EnvBus(0), nullptr);
    CSeLEngine::ForceBusVolume(0, -61.0f);
    Frame(1);
    EXPECT_EQ(CSeLEngine::EnvBus(0), nullptr);
    Frame(8);
    EXPECT_EQ(CSeLEngine::EnvBus(0), nullptr);
    CSeLEngine::ForceBusVolume(0, 0.0f);
    Frame(8);
    EXPECT_NE(CSeLEngine::EnvBus(0), nullptr);
}

// The mix reaches the --wav file: after the 44-byte header, left and right
// samples of a centred sound that fades in over its first frame.
TEST_F(CSeLEngineTest, FirstSoundReachesTheWavFile)
{
    constexpr size_t kHeader = 44;
    // Short enough to need no heap block: the host's configuration outlives
    // the engine heaps this test allocates from.
    const char* const path = "/tmp/sele.wav";
    host::Config().wavFile = path;
    host::Dsp().OpenOutput();
    const std::vector<int16_t> samples = Pattern(2 * kFrame);
    SeTestPBI* pbi = Instance(samples);
    pbi->m_bNeedsFadeIn = true;
    CSeLEngineCmds::EnqueueAction(LEStatePlay, pbi);
    Frame(2);
    host::Dsp().CloseOutput();
    host::Config().wavFile.clear();
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::remove(path);
    ASSERT_EQ(bytes.size(), kHeader + 2 * kFrame * 2 * sizeof(int16_t));
    for (uint32_t i = 0; i < 2 * kFrame; ++i) {
        const float ramp = static_cast<float>(i % kFrame + 1) / kFrame;
        const float gain = i < kFrame ? 0.0f + (kCentre - 0.0f) * ramp : kCentre + 0.0f * ramp;
        const auto expected = static_cast<int16_t>(std::lrint(static_cast<float>(samples[i]) * gain + 0.0f));
        for (uint32_t side = 0; side < 2; ++side) {
            const size_t at = kHeader + (2 * i + side) * sizeof(int16_t);
            ASSERT_EQ(static_cast<int16_t>(bytes[at] | bytes[at + 1] << 8), expected) << i << " side " << side;
        }
    }
}

// Below the threshold: set as virtual (from the beginning) frees the voice
// and comes back from the data's start, fading in from silence; kill voice
// stops the context and frees the voice.
TEST_F(CSeLEngineTest, SilentInstancesGoVirtualOrAreKilled)
{
    const std::vector<int16_t> level(40 * kFrame, 6000);
    SeTestPBI* pbi = Instance(level);
    pbi->SetVirtualBehavior(SeBelowThresholdBehavior_SetAsVirtualVoice, SeVirtualQueueBehavior_FromBeginning);
    CSeLEngineCmds::EnqueueAction(LEStatePlay, pbi);
    Frame(1);
    CSeVPLSrcNode* source = pbi->m_pCbx->FirstSource();
    ASSERT_TRUE(source->HasVoice());
    pbi->m_EffectiveParams.Volume = -100.0f;
    // The first silent computation still counts as audible (it was not
    // silent before); the second frees the voice.
    Frame(8);
    EXPECT_TRUE(source->HasVoice());
    Frame(8);
    EXPECT_FALSE(source->HasVoice());
    EXPECT_TRUE(pbi->m_bIsVirtual);
    EXPECT_EQ(CSeLEngine::m_uNumHWVoices, 0u);
    pbi->m_EffectiveParams.Volume = 0.0f;
    Frame(8);
    ASSERT_TRUE(source->HasVoice());
    EXPECT_FALSE(pbi->m_bIsVirtual);
    // The frame the voice came back in ramps from silence.
    const std::vector<int16_t> left = Side(8, 0);
    const size_t onset = FirstNonZero(left);
    ASSERT_EQ(onset % kFrame, 0u);
    EXPECT_EQ(left[onset], std::lrint(6000.0f * (kCentre / kFrame)));
    EXPECT_EQ(left[onset + kFrame - 1], std::lrint(6000.0f * kCentre));

    SeTestPBI* killed = Instance(level);
    killed->SetVirtualBehavior(SeBelowThresholdBehavior_KillVoice, SeVirtualQueueBehavior_FromBeginning);
    ++CSeLEngineCmds::m_ulPlayEventID;
    CSeLEngineCmds::EnqueueAction(LEStatePlay, killed);
    Frame(1);
    ASSERT_TRUE(killed->m_pCbx->FirstSource()->HasVoice());
    killed->m_EffectiveParams.Volume = -100.0f;
    Frame(16);
    EXPECT_TRUE(SeTestPBIs::Destroyed(killed));
    EXPECT_EQ(CSeLEngine::m_uNumHWVoices, 1u);
}

// Environment values of this frame come first with a last value of 0; last
// frame's follow (or give their value to the same environment) while room
// is left; the list ends at id 0.
TEST(SeEnvironmentMergeTest, LastAndCurrentValuesMerge)
{
    struct Case {
        const char* name;
        SeEnvironmentValue last[2];
        SeEnvironmentValue current[2];
        SeMergedEnvironmentValue merged[2];
    };
    const Case cases[] = {
        {"none", {{0, 0}, {0, 0}}, {{0, 0}, {0, 0}}, {{{0, 0}, 0}, {{0, 0}, 0}}},
        {"new only", {{0, 0}, {0, 0}}, {{5, 0.5f}, {0, 0}}, {{{5, 0.5f}, 0}, {{0, 0}, 0}}},
        {"same environment", {{5, 0.25f}, {0, 0}}, {{5, 0.5f}, {0, 0}}, {{{5, 0.5f}, 0.25f}, {{0, 0}, 0}}},
        {"gone one kept at 0", {{6, 0.75f}, {0, 0}}, {{5, 0.5f}, {0, 0}}, {{{5, 0.5f}, 0}, {{6, 0}, 0.75f}}},
        {"no room", {{7, 1.0f}, {0, 0}}, {{5, 0.5f}, {6, 0.5f}}, {{{5, 0.5f}, 0}, {{6, 0.5f}, 0}}},
    };
    for (const Case& c : cases) {
        SeMergedEnvironmentValue merged[2] = {{{99, 9}, 9}, {{99, 9}, 9}};
        MergeLastAndCurrentValues(c.last, c.current, merged);
        for (uint32_t i = 0; i < 2; ++i) {
            EXPECT_EQ(merged[i].envValue.EnvID, c.merged[i].envValue.EnvID) << c.name << " " << i;
            if (c.merged[i].envValue.EnvID == 0)
                break;
            EXPECT_EQ(merged[i].envValue.fControlValue, c.merged[i].envValue.fControlValue) << c.name << " " << i;
            EXPECT_EQ(merged[i].fLastControlValue, c.merged[i].fLastControlValue) << c.name << " " << i;
        }
    }
}

// Instance priorities 1..100 map onto the DSP's 0..32766; values below 1
// (and NaN) saturate at 0 instead of wrapping.
TEST(SeVoicePriorityTest, InstancePriorityMapsAndSaturates)
{
    struct Case {
        float priority;
        uint16_t voice;
    };
    const Case cases[] = {{1.0f, 0}, {100.0f, 32438}, {51.0f, 16383}, {0.0f, 0}, {-50.0f, 0}, {NAN, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(CSeVPLSrcNode::VoicePriority(c.priority), c.voice) << c.priority;
}

} // namespace

} // namespace CSeLEngineTest_cpp
