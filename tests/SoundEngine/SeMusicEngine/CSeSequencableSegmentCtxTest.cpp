// A segment played on its own: its two-item chain, seeks by time and by
// percentage (clamped to the pre-entry, snapped to cues, refused past the
// post-exit), and the play position it reports.
#include "SoundEngine/SeMusicEngine/CSeSequencableSegmentCtx.h"

#include <cstdint>

#include <gtest/gtest.h>

#include "SeMusicPlayTestSupport.h"
#include "SoundEngine/SeMusicEngine/CSeScheduledItem.h"
#include "SoundEngine/SeMusicEngine/CSeSegmentCtx.h"

namespace CSeSequencableSegmentCtxTest_cpp {

namespace {

constexpr SeUniqueID kSegment = 0xF00;
constexpr int32_t kPreEntry = 16364;
constexpr int32_t kActive = 65456;
constexpr int32_t kPostExit = 16364;
// A user cue 1 s after the entry cue.
constexpr int32_t kUserCue = 32728;

class CSeSequencableSegmentCtxTest : public SeMusicPlayTest {
protected:
    void SetUp() override
    {
        SeMusicPlayTest::SetUp();
        mSegment = MakeSegment(kSegment, {{1, 500.0, ""}, {7, 1500.0, "cue"}, {2, 2500.0, ""}});
        mContext = static_cast<CSeSequencableSegmentCtx*>(Play(mSegment));
        Frames(1);
    }

    // The segment position from which the rebuilt chain is heard.
    int32_t AudibleStart() const
    {
        const CSeScheduledItem* first = mContext->Chain().m_pFirst;
        return first && first->m_pSegment ? first->m_pSegment->m_iAudibleTime : INT32_MIN;
    }

    CSeMusicSegment* mSegment = nullptr;
    CSeSequencableSegmentCtx* mContext = nullptr;
};

TEST_F(CSeSequencableSegmentCtxTest, ChainOfTheSegmentAndItsExit)
{
    const SeScheduledChain& chain = mContext->Chain();
    ASSERT_EQ(chain.m_uCount, 2u);
    EXPECT_EQ(chain.m_pFirst->m_iLocalTime, 0);
    EXPECT_EQ(chain.m_pFirst->m_cmdStop.iRelativeTime, kActive + kPostExit);
    EXPECT_EQ(chain.m_pLast->m_iLocalTime, kActive);
    EXPECT_EQ(chain.m_pLast->m_pSegment, nullptr);
    EXPECT_EQ(AudibleStart(), -kPreEntry);
    EXPECT_EQ(mContext->Node(), mSegment);
}

TEST_F(CSeSequencableSegmentCtxTest, SeekTimeTable)
{
    struct Case {
        SeTimeMs ms;
        bool snap;
        int32_t audible;
        SeTimeMs reported;
    } cases[] = {
        // Before the pre-entry: its start.
        {-10000, false, -kPreEntry, -10000},
        {-500, false, -kPreEntry, -500},
        // 1200 ms x 32728 / 1000 = 39273.6, truncated.
        {1200, false, 39273, 1200},
        // Snapped to the user cue, reported at its time.
        {1200, true, kUserCue, 1000},
        {100, true, 0, 0},
        // In the post-exit.
        {2400, false, 78547, 2400},
    };
    for (const Case& c : cases) {
        SeTimeMs position = c.ms;
        EXPECT_EQ(mContext->SeekTimeAbsolute(position, c.snap), SE_Success) << c.ms;
        EXPECT_EQ(AudibleStart(), c.audible) << c.ms;
        EXPECT_EQ(position, c.reported) << c.ms;
        EXPECT_TRUE(mContext->IsPlaying()) << c.ms;
    }
}

TEST_F(CSeSequencableSegmentCtxTest, SeekPercentTable)
{
    struct Case {
        float fraction;
        bool snap;
        int32_t audible;
        float reported;
    } cases[] = {
        // The exit cue: the post-exit still plays.
        {1.0f, false, kActive, 1.0f},
        {0.25f, false, kActive / 4, 0.25f},
        {0.6f, true, kUserCue, 0.5f},
        {0.0f, false, 0, 0.0f},
    };
    for (const Case& c : cases) {
        float fraction = c.fraction;
        EXPECT_EQ(mContext->SeekPercent(fraction, c.snap), SE_Success) << c.fraction;
        EXPECT_EQ(AudibleStart(), c.audible) << c.fraction;
        EXPECT_FLOAT_EQ(fraction, c.reported);
    }
}

// At the very end of the post-exit there is nothing left to play.
TEST_F(CSeSequencableSegmentCtxTest, SeekPastThePostExitStops)
{
    EXPECT_EQ(mContext->Seek(kActive + kPostExit - 1), SE_Success);
    EXPECT_EQ(mContext->Seek(kActive + kPostExit), SE_Fail);
    EXPECT_EQ(mContext->Status(), SeMusicCtxStatus_Stopped);
    EXPECT_EQ(mContext->Chain().m_uCount, 0u);
}

// After a seek the chain starts over from the new position in the next frame.
TEST_F(CSeSequencableSegmentCtxTest, PlayingPositionAfterASeek)
{
    SeSegmentInfo info{};
    ASSERT_EQ(mContext->GetPlayingSegmentInfo(info), SE_Success);
    // One frame into the pre-entry.
    EXPECT_EQ(info.iCurrentPosition, SeMusicSamplesToMs(-kPreEntry + 160));
    EXPECT_EQ(info.iPreEntryDuration, 500);
    EXPECT_EQ(info.iActiveDuration, 2000);
    EXPECT_EQ(info.iPostExitDuration, 500);

    SeTimeMs position = 1000;
    ASSERT_EQ(mContext->SeekTimeAbsolute(position, false), SE_Success);
    Frames(10);
    ASSERT_EQ(mContext->GetPlayingSegmentInfo(info), SE_Success);
    EXPECT_EQ(info.iCurrentPosition, SeMusicSamplesToMs(kUserCue + 1600));
    EXPECT_TRUE(mContext->Chain().m_pFirst->m_pSegment->IsPlaying());
}

// Seeks and stops aimed at the segment reach its playing context; a stop
// for another playing id leaves it alone.
TEST_F(CSeSequencableSegmentCtxTest, NodeActionsReachThePlayingContext)
{
    SeTimeMs position = 1000;
    CSeMusicRenderer::SeekTimeAbsolute(mSegment, nullptr, position, false);
    EXPECT_EQ(AudibleStart(), kUserCue);
    float fraction = 1.0f;
    CSeMusicRenderer::SeekPercent(mSegment, nullptr, fraction, false);
    EXPECT_EQ(AudibleStart(), kActive);

    TransParams trans{0, SeCurveInterpolation_Linear};
    CSeMusicRenderer::Stop(mSegment, nullptr, trans, 2);
    EXPECT_TRUE(mContext->IsPlaying());
    EXPECT_NE(mContext->Status(), SeMusicCtxStatus_LastFrame);
    CSeMusicRenderer::Stop(mSegment, nullptr, trans, 0);
    EXPECT_EQ(mContext->Status(), SeMusicCtxStatus_LastFrame);
    Frames(1);
    EXPECT_EQ(mContext->Status(), SeMusicCtxStatus_Stopped);
}

} // namespace

} // namespace CSeSequencableSegmentCtxTest_cpp
