// The playlist sequence context: a played playlist lays its segments end
// to end three items ahead, closes a playlist that does not loop with one
// empty item, leaves a source at the point its rule asks for (its exit cue
// when the source has no such point) while the source still stops
// relative to its exit cue, and jumps.
#include "SoundEngine/SeMusicEngine/CSeSequenceCtx.h"

#include <cstdint>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "SeMusicPlayTestSupport.h"
#include "SoundEngine/SeMusicEngine/CSeMusicRanSeqCntr.h"
#include "SoundEngine/SeMusicEngine/CSeScheduledItem.h"

namespace CSeSequenceCtxTest_cpp {

namespace {

constexpr SeUniqueID kPlaylist = 0xD00;
constexpr SeUniqueID kA = 0xA0;
constexpr SeUniqueID kB = 0xB0;
// Entry cue at 500 ms, exit cue 2 s later, 500 ms of post-exit.
constexpr int64_t kActive = 65456;
constexpr int64_t kPostExit = 16364;
// A segment of two bars.
constexpr SeUniqueID kLong = 0xC0;

class CSeSequenceCtxTest : public SeMusicPlayTest {
protected:
    void SetUp() override
    {
        SeMusicPlayTest::SetUp();
        mPlaylist = CSeMusicRanSeqCntr::Create(kPlaylist);
        mObjects.push_back(mPlaylist);
        MakeSegment(kA);
        MakeSegment(kB);
    }

    // A root sequence of the segments, played loop times (0: for ever).
    void Playlist(std::vector<SeUniqueID> segments, uint16_t loop)
    {
        CSeRSSub& root = mPlaylist->m_playListRoot;
        root.m_eRSType = RSType_ContinuousSequence;
        root.m_Loop = loop;
        uint32_t id = 1;
        for (SeUniqueID segment : segments) {
            auto* entry = SeNew<CSeRSSegment>(g_DefaultPoolId, &root);
            entry->m_SegmentID = segment;
            entry->m_Loop = 1;
            entry->m_ID = ++id;
            ASSERT_NE(root.m_listChildren.AddLast(entry), nullptr);
            root.WasSegmentLeafFound();
        }
    }

    void Rule(SeSyncType sync)
    {
        SeSndMusicTransitionRule rule{};
        rule.srcID = kA;
        rule.destID = kB;
        rule.eSrcSyncType = sync;
        ASSERT_EQ(mPlaylist->SetRules(1, &rule), SE_Success);
    }

    CSeSequenceCtx* PlayList()
    {
        SePBIParams params{};
        params.userParams.PlayingID = 1;
        EXPECT_EQ(mPlaylist->Play(params), SE_Success);
        auto* context = static_cast<CSeSequenceCtx*>(CSeMusicRenderer::m_listCtx.m_pFirst);
        EXPECT_NE(context, nullptr);
        if (context) {
            context->AddRef();
            mHeld.push_back(context);
        }
        return context;
    }

    // Each item's segment (0 for an empty item) and start time.
    static std::vector<std::pair<SeUniqueID, int64_t>> Items(const CSeSequenceCtx* context)
    {
        std::vector<std::pair<SeUniqueID, int64_t>> items;
        for (CSeScheduledItem* item = context->Chain().m_pFirst; item; item = item->pNextItem)
            items.emplace_back(item->m_pSegment ? item->m_pSegment->SegmentNode()->ID() : 0, item->m_iLocalTime);
        return items;
    }

    CSeMusicRanSeqCntr* mPlaylist = nullptr;
};

TEST_F(CSeSequenceCtxTest, LoopingPlaylistStaysThreeItemsAhead)
{
    Playlist({kA, kB}, 0);
    CSeSequenceCtx* context = PlayList();
    ASSERT_NE(context, nullptr);
    EXPECT_TRUE(context->IsValid());
    EXPECT_EQ(context->Node(), mPlaylist);
    const std::vector<std::pair<SeUniqueID, int64_t>> expected = {{kA, 0}, {kB, kActive}, {kA, 2 * kActive}};
    EXPECT_EQ(Items(context), expected);
    // Without rules: no fade, and the source stops at the end of its
    // post-exit.
    EXPECT_EQ(context->Chain().m_pFirst->m_cmdStop.iRelativeTime, kActive + kPostExit);
    context->UpdateChainLength(kActive);
    ASSERT_EQ(Items(context).size(), 4u);
    EXPECT_EQ(Items(context)[3], std::make_pair(kB, 3 * kActive));
    // Played on: the segments behind the playhead go, three stay ahead.
    Frames(5 * kActive / kFrame);
    const std::vector<std::pair<SeUniqueID, int64_t>> later = Items(context);
    ASSERT_GE(later.size(), 3u);
    EXPECT_LE(later.front().second, 5 * kActive);
    EXPECT_EQ(later.back().second - later.front().second, static_cast<int64_t>(later.size() - 1) * kActive);
    EXPECT_EQ(context->Status(), SeMusicCtxStatus_Playing);
}

TEST_F(CSeSequenceCtxTest, PlaylistThatDoesNotLoopEndsWithOneEmptyItem)
{
    Playlist({kA, kB}, 1);
    CSeSequenceCtx* context = PlayList();
    ASSERT_NE(context, nullptr);
    const std::vector<std::pair<SeUniqueID, int64_t>> expected = {{kA, 0}, {kB, kActive}, {0, 2 * kActive}};
    EXPECT_EQ(Items(context), expected);
    EXPECT_FALSE(context->Grow());
    context->UpdateChainLength(2 * kActive);
    EXPECT_EQ(Items(context), expected);
    EXPECT_TRUE(context->IsValid());
}

// The rule leaves A at its next bar after the entry cue; A still stops
// relative to its exit cue.
TEST_F(CSeSequenceCtxTest, NextBarRuleLeavesTheSourceEarly)
{
    SeSegmentPayload payload;
    payload.id = kLong;
    payload.durationMs = 5000.0;
    payload.markers = {{1, 500.0, ""}, {2, 4500.0, ""}};
    CSeMusicSegment* source = SeMakeSegment(payload);
    mObjects.push_back(source);
    Playlist({kLong, kB}, 1);
    SeSndMusicTransitionRule rule{};
    rule.srcID = kLong;
    rule.destID = kB;
    rule.eSrcSyncType = SyncTypeNextBar;
    ASSERT_EQ(mPlaylist->SetRules(1, &rule), SE_Success);
    SeUniqueID cue = 0;
    uint32_t bar = 0;
    ASSERT_EQ(source->GetExitSyncPos(0, SyncTypeNextBar, cue, true, bar), SE_Success);
    ASSERT_LT(bar, source->ActiveDuration());
    CSeSequenceCtx* context = PlayList();
    ASSERT_NE(context, nullptr);
    const std::vector<std::pair<SeUniqueID, int64_t>> items = Items(context);
    ASSERT_GE(items.size(), 2u);
    EXPECT_EQ(items[1], std::make_pair(kB, int64_t{bar}));
    EXPECT_EQ(context->Chain().m_pFirst->m_cmdStop.iRelativeTime, static_cast<int32_t>(source->ActiveDuration()));
}

// A has no user cue to leave at: it is left at its exit cue.
TEST_F(CSeSequenceCtxTest, SourceWithoutTheRulesPointIsLeftAtItsExitCue)
{
    Playlist({kA, kB}, 1);
    Rule(SyncTypeNextUserMarker);
    CSeSequenceCtx* context = PlayList();
    ASSERT_NE(context, nullptr);
    const std::vector<std::pair<SeUniqueID, int64_t>> items = Items(context);
    ASSERT_GE(items.size(), 2u);
    EXPECT_EQ(items[1], std::make_pair(kB, kActive));
}

TEST_F(CSeSequenceCtxTest, Jumps)
{
    Playlist({kA, kB}, 1);
    CSeSequenceCtx* context = PlayList();
    ASSERT_NE(context, nullptr);
    const std::vector<std::pair<SeUniqueID, int64_t>> before = Items(context);
    EXPECT_EQ(context->JumpToSegment(0), context->Chain().m_pFirst);
    EXPECT_EQ(Items(context), before);
    // The second entry of the playlist: B first, then the end.
    CSeScheduledItem* first = context->JumpToSegment(3);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->m_pSegment, nullptr);
    EXPECT_EQ(first->m_pSegment->SegmentNode()->ID(), kB);
    EXPECT_EQ(context->JumpToSegment(0xDEAD), context->Chain().m_pLast);
    EXPECT_FALSE(context->IsValid());
}

} // namespace

} // namespace CSeSequenceCtxTest_cpp
