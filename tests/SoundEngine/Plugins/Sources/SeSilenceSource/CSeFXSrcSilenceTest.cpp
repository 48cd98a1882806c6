// The silence source: exactly the drawn length of zeroed samples per loop,
// a random offset drawn once from the engine's generator, forever with 0
// loops, seeks within the length, and its parameter block.
#include "SoundEngine/Plugins/Sources/SeSilenceSource/CSeFXSrcSilence.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "SoundEngine/Plugins/SeTestPlugin.h"
#include "SoundEngine/Plugins/Sources/SeSilenceSource/CSeFxSrcSilenceParams.h"
#include "SoundEngine/SeAudiolib/SeRandom.h"

namespace CSeFXSrcSilenceTest_cpp {

namespace {

constexpr uint32_t kRate = 32728;
constexpr uint16_t kMaxFrames = 160;
constexpr SeAudioFormat kMono16 = {kRate, 4, 16, 2, 0, 1};

class CSeFXSrcSilenceTest : public ::testing::Test {
protected:
    void SetUp() override { mSavedRandom = SERANDOM::g_uiRandom; }

    void TearDown() override
    {
        if (mpSilence)
            mpSilence->Term(&mAlloc);
        if (mpParams)
            mpParams->Term(&mAlloc);
        EXPECT_EQ(mAlloc.mHeld, 0);
        SERANDOM::g_uiRandom = mSavedRandom;
    }

    CSeFXSrcSilence* Start(SeFXSrcSilenceParams values, uint16_t loops, uint32_t seed)
    {
        mpParams = static_cast<CSeFxSrcSilenceParams*>(CreateSilenceSourceParams(&mAlloc));
        mpParams->m_Params = values;
        mpSilence = static_cast<CSeFXSrcSilence*>(CreateSilenceSource(&mAlloc));
        mContext.mLoops = loops;
        SERANDOM::g_uiRandom = seed;
        SeAudioFormat format = kMono16;
        EXPECT_EQ(mpSilence->Init(&mAlloc, &mContext, mpParams, format), SE_Success);
        return mpSilence;
    }

    // Executes until the source ends (at most limit buffers): the frames it
    // produced, every one of them checked to be zero.
    uint64_t Drain(uint32_t limit)
    {
        uint64_t frames = 0;
        std::vector<int16_t> plane(kMaxFrames);
        for (uint32_t n = 0; n < limit; ++n) {
            plane.assign(kMaxFrames, 0x5555);
            SeAudioBuffer buffer = {{plane.data(), nullptr}, 4, SE_DataNeeded, kMaxFrames, 0};
            mpSilence->Execute(&buffer);
            for (uint16_t i = 0; i < buffer.uValidFrames; ++i)
                EXPECT_EQ(plane[i], 0) << frames + i;
            frames += buffer.uValidFrames;
            if (buffer.eState == SE_NoMoreData)
                return frames;
            EXPECT_EQ(buffer.eState, SE_DataReady);
            EXPECT_EQ(buffer.uValidFrames, kMaxFrames);
        }
        return frames;
    }

    SeTestPluginAlloc mAlloc;
    SeTestSourceContext mContext{1, 7};
    CSeFXSrcSilence* mpSilence = nullptr;
    CSeFxSrcSilenceParams* mpParams = nullptr;
    uint32_t mSavedRandom = 0;
};

// The offset the generator draws from seed between the bounds.
float Offset(uint32_t seed, float minus, float plus)
{
    const uint32_t state = seed * 214013u + 2531011u;
    const float r = static_cast<float>((state >> 16) & 0x7FFF) / 32767.0f;
    return minus + r * (plus - minus);
}

struct LengthCase {
    const char* name;
    SeFXSrcSilenceParams params;
    uint16_t loops;
    uint32_t seed;
};

// Each loop lasts unsigned(32,728 x max(0.001, duration + offset)) frames,
// to the sample; a duration of 0 still lasts 1 ms (32 frames).
TEST_F(CSeFXSrcSilenceTest, LastsTheDrawnLengthToTheSample)
{
    const LengthCase cases[] = {
        {"0 s: 1 ms", {0.0f, 0.0f, 0.0f}, 1, 1},
        {"0.25 s twice", {0.25f, 0.0f, 0.0f}, 2, 1},
        {"1 s -0.5/+0.5 seed 12345", {1.0f, -0.5f, 0.5f}, 1, 12345},
        {"1 s -0.5/+0.5 seed 99", {1.0f, -0.5f, 0.5f}, 1, 99},
        {"short of 1 ms", {0.0f, -0.2f, -0.1f}, 3, 5},
    };
    for (const LengthCase& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.params, c.loops, c.seed);
        const float offset = Offset(c.seed, c.params.fRandomizedLengthMinus, c.params.fRandomizedLengthPlus);
        const float seconds = std::max(0.001f, c.params.fDuration + offset);
        const uint64_t expected = uint64_t{c.loops} * static_cast<uint32_t>(kRate * seconds);
        EXPECT_EQ(mpSilence->m_fDurationModifier, offset);
        EXPECT_EQ(Drain(100000), expected);
        EXPECT_EQ(mpSilence->GetDuration(), static_cast<uint32_t>(seconds * c.loops * 1000.0));
        if (c.params.fDuration == 0.0f && c.params.fRandomizedLengthMinus == 0.0f) {
            EXPECT_EQ(expected, 32u);
        }
        if (c.params.fRandomizedLengthMinus == -0.5f) {
            EXPECT_GE(expected, kRate / 2);
            EXPECT_LE(expected, kRate * 3 / 2);
        }
        mpSilence->Term(&mAlloc);
        mpSilence = nullptr;
        mpParams->Term(&mAlloc);
        mpParams = nullptr;
    }
}

// The offset is drawn once, at Init: a Reset plays the same length again.
TEST_F(CSeFXSrcSilenceTest, ResetPlaysTheSameDrawnLengthAgain)
{
    Start({1.0f, -0.5f, 0.5f}, 1, 4242);
    const uint64_t first = Drain(100000);
    EXPECT_EQ(mpSilence->Reset(), SE_Success);
    EXPECT_EQ(Drain(100000), first);
}

// With 0 loops the silence never ends; seeks and skips change nothing.
TEST_F(CSeFXSrcSilenceTest, InfiniteLoopsNeverEnd)
{
    Start({0.0f, 0.0f, 0.0f}, 0, 1);
    EXPECT_EQ(Drain(1000), 1000u * kMaxFrames);
    uint32_t frames = 5000;
    EXPECT_EQ(mpSilence->TimeSkip(frames), SE_DataReady);
    EXPECT_EQ(frames, 5000u);
    EXPECT_EQ(mpSilence->Seek(UINT32_MAX), SE_Success);
    EXPECT_EQ(mpSilence->GetDuration(), 0u);
}

// A seek inside the length moves the produced count there; at or past the
// end it fails. A skip takes what is left and then reports the end;
// StopLooping makes the current loop count the last.
TEST_F(CSeFXSrcSilenceTest, SeekSkipAndStopLooping)
{
    Start({0.1f, 0.0f, 0.0f}, 2, 1);
    const uint32_t perLoop = static_cast<uint32_t>(kRate * 0.1f);
    EXPECT_EQ(mpSilence->Seek(2 * perLoop), SE_Fail);
    EXPECT_EQ(mpSilence->Seek(2 * perLoop - 100), SE_Success);
    uint32_t frames = 60;
    EXPECT_EQ(mpSilence->TimeSkip(frames), SE_DataReady);
    EXPECT_EQ(frames, 60u);
    frames = 60;
    EXPECT_EQ(mpSilence->TimeSkip(frames), SE_NoMoreData);
    EXPECT_EQ(frames, 40u);
    frames = 60;
    EXPECT_EQ(mpSilence->TimeSkip(frames), SE_NoMoreData);
    EXPECT_EQ(frames, 0u);

    mpSilence->Reset();
    EXPECT_EQ(mpSilence->StopLooping(), SE_Success);
    EXPECT_EQ(Drain(100000), perLoop);
}

// The block's three floats in order; SetParam by id; short blocks and
// unknown ids are refused; size 0 gives the defaults; a clone is a copy.
TEST_F(CSeFXSrcSilenceTest, ParametersFromBlockAndIds)
{
    CSeFxSrcSilenceParams* params = static_cast<CSeFxSrcSilenceParams*>(CreateSilenceSourceParams(&mAlloc));
    mpParams = params;
    const float block[3] = {2.5f, -0.25f, 0.75f};
    EXPECT_EQ(params->Init(&mAlloc, block, sizeof block), SE_Success);
    EXPECT_EQ(params->m_Params.fDuration, 2.5f);
    EXPECT_EQ(params->m_Params.fRandomizedLengthMinus, -0.25f);
    EXPECT_EQ(params->m_Params.fRandomizedLengthPlus, 0.75f);
    EXPECT_EQ(params->SetParamsBlock(block, 8), SE_Fail);
    const float value = 3.0f;
    EXPECT_EQ(params->SetParam(2, &value, sizeof value), SE_Success);
    EXPECT_EQ(params->m_Params.fRandomizedLengthPlus, 3.0f);
    EXPECT_EQ(params->SetParam(3, &value, sizeof value), SE_InvalidParameter);
    EXPECT_EQ(params->SetParam(0, nullptr, sizeof value), SE_InvalidParameter);
    SE::ISePluginParam* clone = params->Clone(&mAlloc);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(static_cast<CSeFxSrcSilenceParams*>(clone)->m_Params.fRandomizedLengthPlus, 3.0f);
    clone->Term(&mAlloc);
    EXPECT_EQ(params->Init(&mAlloc, nullptr, 0), SE_Success);
    EXPECT_EQ(params->m_Params.fDuration, 1.0f);
    EXPECT_EQ(params->m_Params.fRandomizedLengthPlus, 0.0f);
}

} // namespace

} // namespace CSeFXSrcSilenceTest_cpp
