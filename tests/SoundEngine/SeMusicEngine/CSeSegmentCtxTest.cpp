// Segment contexts: the clips of a segment's tracks planned as play and
// stop actions (pre-entry, streaming look-ahead, mid-clip starts), run at
// their sample in the frame, ended on pause and planned again on resume,
// stopped with the segment's last frame, and the sub-track each context
// chooses.
#include "SoundEngine/SeMusicEngine/CSeSegmentCtx.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SeMusicPlayTestSupport.h"
#include "SoundEngine/SeMusicEngine/CSeChainCtx.h"
#include "SoundEngine/SeMusicEngine/CSeClipAutomation.h"
#include "SoundEngine/SeMusicEngine/CSeMusicPBI.h"
#include "SoundEngine/SeMusicEngine/CSeScheduledItem.h"

namespace CSeSegmentCtxTest_cpp {

namespace {

constexpr SeUniqueID kSegment = 0xF00;
constexpr SeUniqueID kStreamedTrack = 0xA;
constexpr SeUniqueID kMemoryTrack = 0xB;
constexpr SeUniqueID kStreamed = 0xA1;
constexpr SeUniqueID kInMemory = 0xB1;
// 100 ms.
constexpr uint32_t kLookAhead = 3273;

class CSeSegmentCtxTest : public SeMusicPlayTest {
protected:
    CSeSegmentCtx* SegmentCtx(CSeMatrixAwareCtx* context)
    {
        const CSeScheduledItem* item = static_cast<CSeChainCtx*>(context)->Chain().m_pFirst;
        return item ? item->m_pSegment : nullptr;
    }
};

// A streamed clip in the pre-entry and an in-memory clip in the active
// part: the streamed one starts its look-ahead before the segment is heard.
TEST_F(CSeSegmentCtxTest, PreEntryAndStreamedLookAheadGoldenTrace)
{
    CSeMusicSegment* segment = MakeSegment(kSegment);
    CSeMusicTrack* streamed = MakeTrack(segment, kStreamedTrack);
    AddSource(streamed, kStreamed, true, kLookAhead);
    AddClip(streamed, 0, kStreamed, 0.0, 1000.0);
    CSeMusicTrack* memory = MakeTrack(segment, kMemoryTrack);
    AddSource(memory, kInMemory, false, 0);
    AddClip(memory, 0, kInMemory, 1000.0, 500.0);

    CSeMatrixAwareCtx* context = Play(segment);
    // Heard from the pre-entry, after the look-ahead.
    EXPECT_EQ(context->m_iLocalTime, 16364 + kLookAhead);
    EXPECT_EQ(context->GetSilentDuration(), kLookAhead);
    EXPECT_EQ(SegmentCtx(context)->m_iAudibleTime, -16364);

    const std::vector<std::string> expected = {
        // Segment position -19637: the streamed clip, 3273 samples early.
        "@0 clip play track=0xa src=0xa1 srcoff=0 frame=3273",
        // Position 16363 + 1 = 16364, the clip's start 32728 after the pre-entry;
        // the streamed clip ends there too, the play queued first goes first.
        "@225 clip play track=0xb src=0xb1 srcoff=0 frame=1",
        "@225 clip stop src=0xa1 offset=1",
        // 32683 + 45 = 32728: the end of the 500 ms clip.
        "@327 clip stop src=0xb1 offset=45",
    };
    EXPECT_EQ(Frames(400), expected);
}

// The clip loops its 500 ms source over 1 s. Paused in the middle, it ends;
// on resume it starts again at the paused position plus the look-ahead,
// its source offset wrapped into the source.
TEST_F(CSeSegmentCtxTest, ResumeInTheMiddleOfAStreamedClip)
{
    CSeMusicSegment* segment = MakeSegment(kSegment);
    CSeMusicTrack* streamed = MakeTrack(segment, kStreamedTrack);
    AddSource(streamed, kStreamed, true, kLookAhead);
    AddClip(streamed, 0, kStreamed, 500.0, 500.0, 0.0, 500.0);

    CSeMatrixAwareCtx* context = Play(segment);
    EXPECT_EQ(context->m_iLocalTime, 16364);
    std::vector<std::string> expected = {"@81 clip play track=0xa src=0xa1 srcoff=0 frame=3404"};
    EXPECT_EQ(Frames(201), expected);

    // The sequencer stands still while paused.
    context->OnPaused();
    expected = {"@201 clip pause src=0xa1", "@201 clip stop src=0xa1 offset=-1"};
    EXPECT_EQ(Collect(), expected);
    EndStoppedInstances();
    EXPECT_EQ(SegmentCtx(context)->Sequencer().Count(), 0u);
    EXPECT_EQ(Frames(5), std::vector<std::string>{});

    // Position 32160 - 16364 = 15796; heard from 15796 + 3273 = 19069 into the
    // clip, 19069 mod 16364 = 2705 into the source.
    context->OnResumed();
    EXPECT_EQ(SegmentCtx(context)->m_iAudibleTime, 15796 + static_cast<int32_t>(kLookAhead));
    mFrame = 201;
    expected = {"@201 clip play track=0xa src=0xa1 srcoff=2705 frame=3273",
                // 32596 + 132 = 32728, the clip's end.
                "@306 clip stop src=0xa1 offset=132"};
    EXPECT_EQ(Frames(200), expected);
}

// A clip over before the segment is heard is not planned; one in progress
// starts in its middle.
TEST_F(CSeSegmentCtxTest, ClipsBeforeTheAudibleStart)
{
    CSeMusicSegment* segment = MakeSegment(kSegment);
    CSeMusicTrack* memory = MakeTrack(segment, kMemoryTrack);
    AddSource(memory, kInMemory, false, 0);
    AddClip(memory, 0, kInMemory, 0.0, 250.0);
    AddSource(memory, kInMemory + 1, false, 0);
    AddClip(memory, 0, kInMemory + 1, 250.0, 500.0);

    CSeMatrixAwareCtx* context = Play(segment);
    Frames(1);
    SeTimeMs position = 0;
    // From the entry cue: the first clip ended at 250 ms, the second is 250 ms in.
    ASSERT_EQ(context->SeekTimeAbsolute(position, false), SE_Success);
    EndStoppedInstances();
    Collect();
    // Heard from the entry cue, 8182 samples into the second clip; it ends
    // 8182 samples later, 22 into the frame at 8160.
    const std::vector<std::string> expected = {"@1 clip play track=0xb src=0xb2 srcoff=8182 frame=0",
                                               "@52 clip stop src=0xb2 offset=22"};
    EXPECT_EQ(Frames(60), expected);
}

// A segment stopped 100 samples into a frame in which a clip starts: the clip
// is created and stopped at once at the segment's last sample.
TEST_F(CSeSegmentCtxTest, LastFrameStopsClipsCreatedInIt)
{
    CSeMusicSegment* segment = MakeSegment(kSegment);
    CSeMusicTrack* memory = MakeTrack(segment, kMemoryTrack);
    AddSource(memory, kInMemory, false, 0);
    AddClip(memory, 0, kInMemory, 1000.0, 500.0);

    CSeMatrixAwareCtx* context = Play(segment);
    // The clip starts 88 samples into frame 204 (16276 + 88 = 16364).
    EXPECT_EQ(Frames(204), std::vector<std::string>{});
    context->_Stop(TransParams{0, SeCurveInterpolation_Linear}, 100);
    const std::vector<std::string> expected = {"@204 clip play track=0xb src=0xb1 srcoff=0 frame=88",
                                               "@204 clip stop src=0xb1 offset=100"};
    EXPECT_EQ(Frames(2), expected);
    EXPECT_EQ(SegmentCtx(context), nullptr);
}

// With three sub-tracks in sequence, three contexts of the segment play 0, 1, 2.
TEST_F(CSeSegmentCtxTest, SequenceSubTracksOnePerContext)
{
    CSeMusicSegment* segment = MakeSegment(kSegment);
    CSeMusicTrack* memory = MakeTrack(segment, kMemoryTrack);
    memory->m_eRSType = SeMusicTrackRanSeqType_Sequence;
    memory->m_uNumSubTrack = 3;
    for (uint32_t sub = 0; sub < 3; ++sub) {
        AddSource(memory, kInMemory + sub, false, 0);
        AddClip(memory, sub, kInMemory + sub, 0.0, 500.0);
    }
    std::vector<std::string> played;
    for (uint32_t i = 0; i < 3; ++i) {
        Play(segment);
        for (const std::string& line : Frames(1)) {
            if (line.find("play") != std::string::npos)
                played.push_back(line.substr(line.find("src=")));
        }
    }
    const std::vector<std::string> expected = {"src=0xb1 srcoff=0 frame=0", "src=0xb2 srcoff=0 frame=0",
                                               "src=0xb3 srcoff=0 frame=0"};
    EXPECT_EQ(played, expected);
}

// A clip whose instance cannot be made is dropped with its action; the
// segment plays on with the others.
TEST_F(CSeSegmentCtxTest, ClipWithoutInstanceIsSkipped)
{
    CSeMusicSegment* segment = MakeSegment(kSegment);
    CSeMusicTrack* memory = MakeTrack(segment, kMemoryTrack);
    AddSource(memory, kInMemory, false, 0);
    AddClip(memory, 0, kInMemory, 0.0, 500.0);
    AddSource(memory, kInMemory + 1, false, 0);
    AddClip(memory, 0, kInMemory + 1, 1000.0, 500.0);
    CSeMatrixAwareCtx* context = Play(segment);
    // No voice is left for the first clip, and the segment's voices are
    // killed rather than made virtual.
    CSeLimiter& global = CSeURenderer::m_GlobalLimiter;
    const uint16_t maxVoices = global.m_u16LimiterMax;
    global.m_u16LimiterMax = 0;
    segment->m_eBelowThresholdBehavior = SeBelowThresholdBehavior_KillVoice;
    const std::vector<std::string> none = Frames(1);
    global.m_u16LimiterMax = maxVoices;
    EXPECT_EQ(none, std::vector<std::string>{});
    // Only the second clip's play is left: no stop for the first. It ends at
    // 32596 + 132 = 32728.
    EXPECT_EQ(SegmentCtx(context)->Sequencer().Count(), 1u);
    const std::vector<std::string> expected = {"@204 clip play track=0xb src=0xb2 srcoff=0 frame=88",
                                               "@306 clip stop src=0xb2 offset=132"};
    EXPECT_EQ(Frames(400), expected);
}

// A clip coming back from virtual restarts where the segment will be after
// the look-ahead (rounded up to whole frames), unless it is over by then.
TEST_F(CSeSegmentCtxTest, RestartInfoOfAVirtualClip)
{
    CSeMusicSegment* segment = MakeSegment(kSegment);
    CSeMusicTrack* streamed = MakeTrack(segment, kStreamedTrack);
    AddSource(streamed, kStreamed, true, kLookAhead);
    AddClip(streamed, 0, kStreamed, 0.0, 1000.0);
    CSeMatrixAwareCtx* context = Play(segment);
    Frames(100);
    const CSeMusicPBI* pbi = FirstInstance();
    ASSERT_NE(pbi, nullptr);
    int32_t lookAhead = 0;
    int32_t sourceOffset = 0;
    // Time 16000 is position -3637; -3637 + 16364 + 3360 - 160 = 15927 into the clip.
    ASSERT_TRUE(SegmentCtx(context)->GetSourceInfoForPlaybackRestart(pbi, lookAhead, sourceOffset));
    EXPECT_EQ(lookAhead, 3360);
    EXPECT_EQ(sourceOffset, 15927);
    Frames(110);
    // Position 13963: 13963 + 19564 = 33527 is past the clip's end at 32728.
    EXPECT_FALSE(SegmentCtx(context)->GetSourceInfoForPlaybackRestart(pbi, lookAhead, sourceOffset));
}

// An instance that ends on its own takes its pending stop with it; one the
// segment stopped leaves the queue as it is.
TEST_F(CSeSegmentCtxTest, InstanceEndingByItselfDropsItsStop)
{
    CSeMusicSegment* segment = MakeSegment(kSegment);
    CSeMusicTrack* memory = MakeTrack(segment, kMemoryTrack);
    AddSource(memory, kInMemory, false, 0);
    AddClip(memory, 0, kInMemory, 0.0, 500.0);
    AddSource(memory, kInMemory + 1, false, 0);
    AddClip(memory, 0, kInMemory + 1, 1000.0, 500.0);

    CSeMatrixAwareCtx* context = Play(segment);
    Frames(1);
    const CSeContextualMusicSequencer& queue = SegmentCtx(context)->Sequencer();
    // The first clip's stop, the second clip's play.
    ASSERT_EQ(queue.Count(), 2u);
    CSeMusicPBI* first = FirstInstance();
    ASSERT_NE(first, nullptr);
    EndInstance(first);
    ASSERT_EQ(queue.Count(), 1u);
    EXPECT_EQ(queue.First()->Type(), MusicActionTypePlay);
}

// Automation follows the clip: a fade-in lines the start up with a frame,
// values are applied at each frame's end, and once more at the clip's end.
TEST_F(CSeSegmentCtxTest, AutomationFollowsTheClip)
{
    CSeMusicSegment* segment = MakeSegment(kSegment);
    CSeMusicTrack* memory = MakeTrack(segment, kMemoryTrack);
    AddSource(memory, kInMemory, false, 0);
    AddClip(memory, 0, kInMemory, 500.0, 10.0);
    auto* fadeIn = SeNew<CSeClipAutomation>(g_DefaultPoolId);
    fadeIn->m_uClipIndex = 0;
    fadeIn->m_eAutoType = AutomationType_FadeIn;
    const SeRTPCGraphPoint points[] = {{0.0f, -96.0f, SeCurveInterpolation_Linear},
                                       {320.0f, 0.0f, SeCurveInterpolation_Linear}};
    ASSERT_EQ(fadeIn->m_tableAutomation.Set(points, 2, SeCurveScaling_None), SE_Success);
    ASSERT_TRUE(memory->m_arClipAutomation.AddLast(fadeIn));

    Play(segment);
    // The clip starts at position 0, offset 44 of frame 102 (-16364 + 16320 = -44),
    // and lasts 327 samples.
    const std::vector<std::string> expected = {
        "@102 clip play track=0xb src=0xb1 srcoff=0 frame=44",
        "@102 clip fade-in src=0xb1",
        // 116 samples into the clip at the frame's end.
        "@102 clip auto src=0xb1 type=2 value=-61.20",
        "@103 clip auto src=0xb1 type=2 value=-13.20",
        // 327 - 276 = 51; the curve's end value comes with the stop.
        "@104 clip stop src=0xb1 offset=51",
        "@104 clip auto src=0xb1 type=2 value=0.00",
    };
    EXPECT_EQ(Frames(110), expected);
}

} // namespace

} // namespace CSeSegmentCtxTest_cpp
