// The music context tree: references between parents and children, the
// registration of top-level contexts, play/stop and pause/resume fades
// with nested pauses, last frames and cancellation.
#include "SoundEngine/SeMusicEngine/CSeMusicCtx.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "../SeAudiolib/SeEngineFixture.h"
#include "SeMusicCtxTestSupport.h"
#include "SoundEngine/SeMusicEngine/CSeMatrixSequencer.h"
#include "SoundEngine/SeMusicEngine/CSeMusicRenderer.h"

namespace CSeMusicCtxTest_cpp {

namespace {

constexpr SeUniqueID kSegment = 0xE00;
constexpr TransParams kNow{0, SeCurveInterpolation_Linear};
constexpr TransParams kHalfSecond{500, SeCurveInterpolation_Linear};
constexpr SeMusicFade kNoFade{0, SeCurveInterpolation_Linear, 0};

class CSeMusicCtxTest : public SeEngineTest {
protected:
    void SetUp() override
    {
        SeEngineTest::SetUp();
        SeSegmentPayload payload;
        payload.id = kSegment;
        payload.markers = {{1, 0.0, ""}, {2, 2000.0, ""}};
        mSegment = SeMakeSegment(payload);
        mObjects.push_back(mSegment);
    }

    // The chain, its segment context and the test's references on both.
    void MakeTree()
    {
        mChain = SeTestChainCtx::Make(nullptr);
        mChild = SeTestSegmentCtx::Make(mSegment, mChain);
    }

    void TearDown() override
    {
        if (mChild)
            mChild->Release();
        if (mChain)
            mChain->Release();
        EXPECT_EQ(CSeMusicRenderer::NumTopLevel(), 0u);
        SeMusicCtxLogRelease();
        SeEngineTest::TearDown();
    }

    CSeMusicSegment* mSegment = nullptr;
    SeTestChainCtx* mChain = nullptr;
    SeTestSegmentCtx* mChild = nullptr;
};

// A top-level context gets a sequencer; each child holds one reference on
// its parent, once however often it connects; the last release detaches.
TEST_F(CSeMusicCtxTest, ReferencesAndRegistration)
{
    MakeTree();
    EXPECT_EQ(CSeMusicRenderer::NumTopLevel(), 1u);
    ASSERT_NE(mChain->m_pSequencer, nullptr);
    EXPECT_EQ(mChain->RefCount(), 2u);
    mChild->Connect();
    EXPECT_EQ(mChain->RefCount(), 2u);
    SeTestChainCtx* inner = SeTestChainCtx::Make(mChain);
    EXPECT_EQ(inner->m_pSequencer, mChain->m_pSequencer);
    EXPECT_EQ(mChain->RefCount(), 3u);
    inner->m_iLocalTime = 100;
    mChain->m_iLocalTime = 20;
    EXPECT_EQ(inner->GetAbsoluteTimeOffset(), 120);
    inner->Release();
    EXPECT_EQ(mChain->RefCount(), 2u);
    mChild->Release();
    mChild = nullptr;
    EXPECT_EQ(mChain->RefCount(), 1u);
}

// Pauses nest: only the last resume, or a master resume, resumes. A pause
// of 0 ms still goes through its transition; a resume of 0 ms restores the
// ratio at once.
TEST_F(CSeMusicCtxTest, NestedPausesAndMasterResume)
{
    MakeTree();
    mChain->_Play(kNoFade);
    mChain->_Pause(kNow);
    EXPECT_FALSE(mChain->IsPaused());
    Frame();
    EXPECT_TRUE(mChain->IsPaused());
    EXPECT_TRUE(mChild->IsPaused());
    EXPECT_NEAR(mChain->PauseResumeFadeRatio(), 0.0f, 1.0e-5f);
    mChain->_Pause(kNow);
    Frame();
    EXPECT_EQ(mChain->PauseCount(), 2);
    mChain->_Resume(kNow, false);
    EXPECT_TRUE(mChain->IsPaused());
    EXPECT_EQ(mChain->PauseCount(), 1);
    mChain->_Resume(kNow, false);
    EXPECT_FALSE(mChain->IsPaused());
    EXPECT_FALSE(mChild->IsPaused());
    EXPECT_EQ(mChain->PauseResumeFadeRatio(), 1.0f);
    ASSERT_FALSE(mChild->m_fades.empty());
    EXPECT_EQ(mChild->m_fades.back().ratio, 1.0f);

    mChain->_Pause(kNow);
    mChain->_Pause(kNow);
    mChain->_Pause(kNow);
    Frame();
    mChain->_Resume(kNow, true);
    EXPECT_EQ(mChain->PauseCount(), 0);
    EXPECT_FALSE(mChain->IsPaused());
}

// A fade-in rises every frame to full level, pushed to the children keyed
// by the owner's ratio; a later fade offset keeps it lower for longer.
TEST_F(CSeMusicCtxTest, PlayFadeRatiosPerFrame)
{
    MakeTree();
    SeTestChainCtx* late = SeTestChainCtx::Make(nullptr);
    mChain->_Play(SeMusicFade{100, SeCurveInterpolation_Linear, 0});
    late->_Play(SeMusicFade{100, SeCurveInterpolation_Linear, 4 * 160});
    EXPECT_EQ(mChain->Status(), SeMusicCtxStatus_Playing);
    std::vector<float> ratios;
    for (int frame = 0; frame < 40; ++frame) {
        Frame();
        ratios.push_back(mChain->PlayStopFadeRatio());
        if (frame >= 2 && frame < 8) {
            EXPECT_LT(late->PlayStopFadeRatio(), mChain->PlayStopFadeRatio()) << frame;
        }
    }
    for (size_t i = 1; i < ratios.size(); ++i)
        EXPECT_GE(ratios[i], ratios[i - 1]);
    EXPECT_GT(ratios[3], ratios[1]);
    EXPECT_NEAR(ratios.back(), 1.0f, 1.0e-5f);
    EXPECT_NEAR(late->PlayStopFadeRatio(), 1.0f, 1.0e-5f);
    ASSERT_FALSE(mChild->m_fades.empty());
    EXPECT_NEAR(mChild->m_fades.back().ratio, 1.0f, 1.0e-5f);
    late->Release();
}

// A stop with a fade fades out, then the context renders one last frame;
// on a paused context it stops at once.
TEST_F(CSeMusicCtxTest, StopFadesOrStopsAtOnce)
{
    MakeTree();
    mChain->_Play(kNoFade);
    mChain->_Stop(kHalfSecond);
    Frame();
    EXPECT_EQ(mChain->Status(), SeMusicCtxStatus_Playing);
    EXPECT_LT(mChain->PlayStopFadeRatio(), 1.0f);
    for (int frame = 0; frame < 200 && mChain->Status() == SeMusicCtxStatus_Playing; ++frame)
        Frame();
    EXPECT_EQ(mChain->Status(), SeMusicCtxStatus_LastFrame);
    EXPECT_NEAR(mChain->PlayStopFadeRatio(), 0.0f, 1.0e-5f);
    EXPECT_EQ(mChain->NumLastSamples(), CSeMusicCtx::kWholeFrame);

    SeTestChainCtx* paused = SeTestChainCtx::Make(nullptr);
    paused->_Play(kNoFade);
    paused->_Pause(kNow);
    Frame();
    paused->_Stop(kHalfSecond);
    EXPECT_EQ(paused->Status(), SeMusicCtxStatus_Stopped);
    paused->Release();
}

// The last frame's length goes down to the children; a cancel stops the
// context and its children at once.
TEST_F(CSeMusicCtxTest, LastFrameAndCancel)
{
    MakeTree();
    mChain->_Play(kNoFade);
    mChild->_Play(kNoFade);
    mChain->_Stop(kNow, 50);
    EXPECT_EQ(mChain->Status(), SeMusicCtxStatus_LastFrame);
    EXPECT_EQ(mChain->NumLastSamples(), 50u);
    EXPECT_EQ(mChild->Status(), SeMusicCtxStatus_LastFrame);
    mChain->_Cancel();
    EXPECT_EQ(mChain->Status(), SeMusicCtxStatus_Stopped);
    EXPECT_EQ(mChild->Status(), SeMusicCtxStatus_Stopped);
    const std::vector<std::string> expected = {
        "seg 0xe00 played",
        "seg 0xe00 last frame 50",
        "seg 0xe00 last frame 0",
    };
    EXPECT_EQ(SeMusicCtxLog(), expected);
    // A context never played stops at once.
    SeTestChainCtx* idle = SeTestChainCtx::Make(nullptr);
    idle->_Stop(kHalfSecond);
    EXPECT_EQ(idle->Status(), SeMusicCtxStatus_Stopped);
    idle->Release();
}

} // namespace

} // namespace CSeMusicCtxTest_cpp
