// The play instance of a clip: a fade-in start moved to a frame boundary
// with the source start, the smaller of two stop offsets kept and given
// up for a fade-out, automation curves as mute entries of their own, no
// pitch, and the restart of a virtual clip.
#include "SoundEngine/SeMusicEngine/CSeMusicPBI.h"

#include <cstdint>

#include <gtest/gtest.h>

#include "SeMusicPlayTestSupport.h"
#include "SoundEngine/SeMusicEngine/CSeSegmentCtx.h"

namespace CSeMusicPBITest_cpp {

namespace {

constexpr SeUniqueID kSegment = 0xF00;
constexpr SeUniqueID kTrack = 0xB;
constexpr SeUniqueID kClip = 0xB1;
constexpr uint32_t kLookAhead = 3273;

class CSeMusicPBITest : public SeMusicPlayTest {
protected:
    // A segment with one clip of 1 s from the entry cue; its instance once
    // the segment has played the frames.
    CSeMusicPBI* PlayClip(bool streamed, uint32_t frames)
    {
        CSeMusicSegment* segment = MakeSegment(kSegment);
        CSeMusicTrack* track = MakeTrack(segment, kTrack);
        AddSource(track, kClip, streamed, kLookAhead);
        AddClip(track, 0, kClip, 0.0, 1000.0);
        mContext = Play(segment);
        Frames(frames);
        return FirstInstance();
    }

    CSeSegmentCtx* Segment(const CSeMusicPBI* pbi) { return static_cast<CSeSegmentCtx*>(pbi->m_pParentCtx); }

    CSeMatrixAwareCtx* mContext = nullptr;
};

struct FadeInCase {
    int32_t frameOffset;
    uint32_t sourceStart;
    int32_t expectedOffset;
    uint32_t expectedStart;
    bool seek;
};

TEST_F(CSeMusicPBITest, FadeInStartsOnAFrameBoundary)
{
    CSeMusicPBI* pbi = PlayClip(false, 1);
    ASSERT_NE(pbi, nullptr);
    const FadeInCase cases[] = {
        // Past half a frame: on to the next frame, the source start with it.
        {100, 1000, 160, 1060, true},
        {81, 0, 160, 79, true},
        // Up to half a frame: back to the frame's start.
        {50, 1000, 0, 950, true},
        {80, 80, 0, 0, true},
        // A source start too near its beginning to move back: forward.
        {50, 20, 160, 130, true},
        // Already on a boundary.
        {0, 500, 0, 500, false},
        {320, 7, 320, 7, false},
    };
    for (const FadeInCase& c : cases) {
        pbi->m_iFrameOffset = c.frameOffset;
        pbi->m_uSeekPosition = c.sourceStart;
        pbi->m_bSeekDirty = false;
        pbi->m_bNeedsFadeIn = false;
        pbi->m_bSeekRelativeToDuration = true;
        pbi->FixStartTimeForFadeIn();
        EXPECT_EQ(pbi->m_iFrameOffset, c.expectedOffset) << c.frameOffset << " " << c.sourceStart;
        EXPECT_EQ(pbi->m_uSeekPosition, c.expectedStart) << c.frameOffset << " " << c.sourceStart;
        EXPECT_EQ(pbi->m_bSeekDirty, c.seek) << c.frameOffset << " " << c.sourceStart;
        EXPECT_EQ(!pbi->m_bSeekRelativeToDuration, c.seek) << c.frameOffset << " " << c.sourceStart;
        EXPECT_TRUE(pbi->m_bNeedsFadeIn);
    }
}

// Two stops in one frame: the earlier sample wins; the lower engine reads
// it once. A clip with a fade-out curve ends with a fade instead.
TEST_F(CSeMusicPBITest, StopOffsetsOfOneFrame)
{
    CSeMusicPBI* pbi = PlayClip(false, 1);
    ASSERT_NE(pbi, nullptr);
    pbi->OnLastFrame(100);
    pbi->OnLastFrame(CSeMusicPBI::kNoStopOffset);
    pbi->OnLastFrame(40);
    pbi->OnLastFrame(70);
    EXPECT_EQ(pbi->GetAndClearStopOffset(), 40);
    EXPECT_EQ(pbi->GetAndClearStopOffset(), -1);
    pbi->OnLastFrame(30);
    pbi->m_bNeedsFadeOut = true;
    EXPECT_EQ(pbi->GetAndClearStopOffset(), -1);
    pbi->m_bNeedsFadeOut = false;
    EXPECT_EQ(pbi->GetAndClearStopOffset(), -1);
}

// A stop without offset, or of a clip that fades out, is a shortest fade:
// the instance is silent at once.
TEST_F(CSeMusicPBITest, StopWithoutOffsetFadesAtOnce)
{
    CSeMusicPBI* pbi = PlayClip(false, 1);
    ASSERT_NE(pbi, nullptr);
    pbi->m_State = CtxStatePlay;
    pbi->m_bNeedsFadeOut = true;
    pbi->OnLastFrame(40);
    EXPECT_EQ(pbi->m_fPlayStopFadeRatio, 0.0f);
    EXPECT_TRUE(pbi->m_bWasStopped);
    EXPECT_FALSE(pbi->m_bWasStoppedByUEngine);
    pbi->m_State = CtxStateStop;
}

// Volume, fade-in and fade-out curves are persistent mute entries of their
// own, in dB above silence; a curve at full level leaves none. The low-pass
// curve is an offset.
TEST_F(CSeMusicPBITest, AutomationValues)
{
    CSeMusicPBI* pbi = PlayClip(false, 1);
    ASSERT_NE(pbi, nullptr);
    const uint32_t before = pbi->m_mapMutedNodes.Length();
    pbi->SetAutomationValue(AutomationType_Volume, -48.15f);
    pbi->SetAutomationValue(AutomationType_FadeIn, -48.15f);
    pbi->SetAutomationValue(AutomationType_FadeOut, -96.3f);
    ASSERT_EQ(pbi->m_mapMutedNodes.Length(), before + 3);
    EXPECT_EQ(pbi->m_EffectiveParams.Volume, -96.3f);
    pbi->SetAutomationValue(AutomationType_FadeOut, 0.0f);
    ASSERT_EQ(pbi->m_mapMutedNodes.Length(), before + 2);
    for (uint32_t i = before; i < pbi->m_mapMutedNodes.Length(); ++i) {
        EXPECT_NEAR(pbi->m_mapMutedNodes[i].value, 0.5f, 1e-5f);
        EXPECT_TRUE(pbi->m_mapMutedNodes[i].key.m_bIsPersistent);
        EXPECT_FALSE(pbi->m_mapMutedNodes[i].key.m_bIsGlobal);
    }
    EXPECT_NE(pbi->m_mapMutedNodes[before].key.m_Identifier, pbi->m_mapMutedNodes[before + 1].key.m_Identifier);
    pbi->SetAutomationValue(AutomationType_LPF, 25.0f);
    EXPECT_EQ(pbi->m_LPFAutomationOffset, 25.0f);
    EXPECT_EQ(pbi->m_EffectiveParams.LPF, pbi->m_LPF + 25.0f);
}

TEST_F(CSeMusicPBITest, MusicIsNeverPitched)
{
    CSeMusicPBI* pbi = PlayClip(false, 1);
    ASSERT_NE(pbi, nullptr);
    pbi->m_Ranges.PitchOffset = 300.0f;
    pbi->m_bAreParametersValid = false;
    pbi->CalcEffectiveParams();
    EXPECT_EQ(pbi->m_EffectiveParams.Pitch, 0.0f);
}

// A resumed clip is heard at full level again, whatever fade the pause left.
TEST_F(CSeMusicPBITest, ResumeRestoresTheLevel)
{
    CSeMusicPBI* pbi = PlayClip(false, 1);
    ASSERT_NE(pbi, nullptr);
    pbi->OnPaused();
    EXPECT_TRUE(pbi->m_bWasPaused);
    pbi->m_fPauseResumeFadeRatio = 0.25f;
    pbi->OnResumed();
    EXPECT_FALSE(pbi->m_bWasPaused);
    EXPECT_EQ(pbi->m_fPauseResumeFadeRatio, 1.0f);
}

// Back from virtual, a streamed clip restarts one look-ahead (in whole
// frames) later at the matching source position; once that is past its
// end, it is stopped instead.
TEST_F(CSeMusicPBITest, VirtualClipRestartsOrStops)
{
    CSeMusicPBI* pbi = PlayClip(true, 100);
    ASSERT_NE(pbi, nullptr);
    pbi->m_bSeekDirty = false;
    EXPECT_EQ(pbi->NotifyVirtualOff(SeVirtualQueueBehavior_Resume), VirtualHandling_ResetFrameOffset);
    EXPECT_EQ(pbi->m_iFrameOffset, 3360);
    EXPECT_EQ(pbi->m_uSeekPosition, 15927u);
    EXPECT_TRUE(pbi->m_bSeekDirty);
    Frames(110);
    ASSERT_EQ(FirstInstance(), pbi);
    EXPECT_EQ(pbi->NotifyVirtualOff(SeVirtualQueueBehavior_Resume), VirtualHandling_ShouldStop);
}

// The instance is a child of its segment context, which it keeps alive,
// and leaves it when it ends.
TEST_F(CSeMusicPBITest, InstanceHoldsItsSegmentContext)
{
    CSeMusicPBI* pbi = PlayClip(false, 1);
    ASSERT_NE(pbi, nullptr);
    CSeSegmentCtx* segment = Segment(pbi);
    const uint32_t refs = segment->RefCount();
    EndInstance(pbi);
    EXPECT_EQ(segment->RefCount(), refs - 1);
    EXPECT_EQ(FirstInstance(), nullptr);
}

} // namespace

} // namespace CSeMusicPBITest_cpp
