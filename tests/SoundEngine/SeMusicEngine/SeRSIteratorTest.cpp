// The playlist iterator over playlists built in memory, with the random
// generator seeded: looping sequences, repeated segment entries, shuffled
// groups that play each child once a cycle and never repeat across
// cycles, groups whose weights all are 0, step groups that go on where the
// previous play left off, and jumps.
#include "SoundEngine/SeMusicEngine/SeRSIterator.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "../SeAudiolib/SeEngineFixture.h"
#include "SoundEngine/SeAudiolib/CSeContainerBaseInfo.h"
#include "SoundEngine/SeAudiolib/SeRandom.h"
#include "SoundEngine/SeMusicEngine/CSeMusicRanSeqCntr.h"

namespace SeRSIteratorTest_cpp {

namespace {

constexpr SeUniqueID kPlaylist = 0xE00;
constexpr uint32_t kSeed = 12345;

class SeRSIteratorTest : public SeEngineTest {
protected:
    void SetUp() override
    {
        SeEngineTest::SetUp();
        mPlaylist = CSeMusicRanSeqCntr::Create(kPlaylist);
        mObjects.push_back(mPlaylist);
        SERANDOM::g_uiRandom = kSeed;
    }

    CSeRSSub* Root(RSType type, uint16_t loop, bool shuffle = true, uint16_t avoid = 0)
    {
        CSeRSSub& root = mPlaylist->m_playListRoot;
        root.m_eRSType = type;
        root.m_Loop = loop;
        root.m_bIsShuffle = shuffle;
        root.m_wAvoidRepeatCount = avoid;
        root.m_ID = ++mNextID;
        return &root;
    }

    CSeRSSub* Group(CSeRSSub* parent, RSType type, uint16_t loop)
    {
        auto* group = SeNew<CSeRSSub>(g_DefaultPoolId, parent);
        group->m_eRSType = type;
        group->m_Loop = loop;
        group->m_ID = ++mNextID;
        EXPECT_NE(parent->m_listChildren.AddLast(group), nullptr);
        return group;
    }

    CSeRSSegment* Segment(CSeRSSub* parent, SeUniqueID id, uint16_t loop = 1,
                          uint32_t weight = CSeRSNode::kNeutralWeight)
    {
        auto* segment = SeNew<CSeRSSegment>(g_DefaultPoolId, parent);
        segment->m_SegmentID = id;
        segment->m_Loop = loop;
        segment->m_Weight = weight;
        segment->m_ID = ++mNextID;
        EXPECT_NE(parent->m_listChildren.AddLast(segment), nullptr);
        parent->WasSegmentLeafFound();
        if (weight != CSeRSNode::kNeutralWeight)
            parent->m_bIsUsingWeight = true;
        return segment;
    }

    // The segments one play schedules, 0 for the end, at most count.
    std::vector<SeUniqueID> Walk(uint32_t count)
    {
        SeRSIterator iterator(mPlaylist);
        std::vector<SeUniqueID> segments;
        EXPECT_EQ(iterator.Init(), SE_Success);
        iterator.EndInit();
        while (iterator.m_bIsSegmentValid || iterator.m_actualSegment == 0) {
            if (segments.size() == count)
                break;
            segments.push_back(iterator.m_actualSegment);
            if (iterator.m_actualSegment == 0)
                break;
            iterator.JumpNext();
        }
        iterator.JumpNext();
        EXPECT_TRUE(segments.size() == count || !iterator.m_bIsSegmentValid);
        return segments;
    }

    CSeMusicRanSeqCntr* mPlaylist = nullptr;
    uint32_t mNextID = 100;
};

TEST_F(SeRSIteratorTest, SequenceLoopsAndEnds)
{
    CSeRSSub* root = Root(RSType_ContinuousSequence, 2);
    for (SeUniqueID id : {1u, 2u, 3u})
        Segment(root, id);
    EXPECT_EQ(Walk(20), (std::vector<SeUniqueID>{1, 2, 3, 1, 2, 3, 0}));
}

TEST_F(SeRSIteratorTest, SegmentEntriesRepeat)
{
    CSeRSSub* root = Root(RSType_ContinuousSequence, 1);
    Segment(root, 1, 3);
    Segment(root, 2, 1);
    EXPECT_EQ(Walk(20), (std::vector<SeUniqueID>{1, 1, 1, 2, 0}));
    CSeRSSub* endless = Root(RSType_ContinuousSequence, 1);
    static_cast<CSeRSSegment*>(endless->m_listChildren[0])->m_Loop = 0;
    EXPECT_EQ(Walk(6), std::vector<SeUniqueID>(6, 1));
}

// Four shuffled children, avoid-repeat 1: each plays once a cycle, and the
// last of a cycle never opens the next.
TEST_F(SeRSIteratorTest, ShufflePlaysEachChildOnceACycle)
{
    CSeRSSub* root = Root(RSType_ContinuousRandom, 0, true, 1);
    for (SeUniqueID id : {1u, 2u, 3u, 4u})
        Segment(root, id);
    const std::vector<SeUniqueID> played = Walk(24);
    ASSERT_EQ(played.size(), 24u);
    for (size_t cycle = 0; cycle < 6; ++cycle) {
        std::vector<SeUniqueID> one(played.begin() + cycle * 4, played.begin() + cycle * 4 + 4);
        std::sort(one.begin(), one.end());
        EXPECT_EQ(one, (std::vector<SeUniqueID>{1, 2, 3, 4})) << cycle;
        if (cycle > 0) {
            EXPECT_NE(played[cycle * 4], played[cycle * 4 - 1]) << cycle;
        }
    }
}

TEST_F(SeRSIteratorTest, OneChildRandomGroupAlwaysPlaysIt)
{
    for (bool shuffle : {true, false}) {
        CSeRSSub* root = Root(RSType_ContinuousRandom, 0, shuffle, 1);
        if (root->m_listChildren.Length() == 0)
            Segment(root, 7);
        EXPECT_EQ(Walk(5), std::vector<SeUniqueID>(5, 7)) << shuffle;
    }
}

// Every weight 0: no draw can be made, the cycle ends on the first child.
TEST_F(SeRSIteratorTest, AllWeightsZeroFallBackToTheFirstChild)
{
    CSeRSSub* root = Root(RSType_ContinuousRandom, 0, false, 0);
    Segment(root, 1, 1, 0);
    Segment(root, 2, 1, 0);
    EXPECT_EQ(Walk(4), std::vector<SeUniqueID>(4, 1));
}

// A step sequence inside a continuous sequence plays one child a pass,
// going on where the previous play of the container left off.
TEST_F(SeRSIteratorTest, StepGroupGoesOnAcrossPlays)
{
    CSeRSSub* root = Root(RSType_ContinuousSequence, 1);
    Segment(root, 9);
    CSeRSSub* step = Group(root, RSType_StepSequence, 1);
    for (SeUniqueID id : {1u, 2u, 3u})
        Segment(step, id);
    EXPECT_EQ(Walk(10), (std::vector<SeUniqueID>{9, 1, 0}));
    EXPECT_EQ(Walk(10), (std::vector<SeUniqueID>{9, 2, 0}));
    EXPECT_EQ(Walk(10), (std::vector<SeUniqueID>{9, 3, 0}));
    EXPECT_EQ(Walk(10), (std::vector<SeUniqueID>{9, 1, 0}));
}

// A jump before EndInit undoes what Init did to the shared records: the
// step group the jump leaves aside starts again from its first child at
// the next play, as if this one had never entered it.
TEST_F(SeRSIteratorTest, JumpRestoresTheSharedRecords)
{
    CSeRSSub* root = Root(RSType_ContinuousSequence, 1);
    CSeRSSub* step = Group(root, RSType_StepSequence, 1);
    Segment(step, 1);
    Segment(step, 2);
    CSeRSSegment* last = Segment(root, 5);
    {
        SeRSIterator iterator(mPlaylist);
        ASSERT_EQ(iterator.Init(), SE_Success);
        EXPECT_EQ(iterator.m_actualSegment, 1u);
        ASSERT_EQ(iterator.JumpTo(last->m_ID), SE_Success);
        iterator.EndInit();
        EXPECT_EQ(iterator.m_actualSegment, 5u);
        EXPECT_EQ(iterator.m_LastSegmentPlayingID, last->m_ID);
        iterator.JumpNext();
        EXPECT_EQ(iterator.m_actualSegment, 0u);
    }
    EXPECT_EQ(Walk(10), (std::vector<SeUniqueID>{1, 5, 0}));
    EXPECT_EQ(Walk(10), (std::vector<SeUniqueID>{2, 5, 0}));
    SeRSIterator iterator(mPlaylist);
    ASSERT_EQ(iterator.Init(), SE_Success);
    EXPECT_EQ(iterator.JumpTo(0xDEAD), SE_Fail);
}

// A jump to a group goes on with the normal selection below it.
TEST_F(SeRSIteratorTest, JumpToAGroupSelectsBelowIt)
{
    CSeRSSub* root = Root(RSType_ContinuousSequence, 1);
    Segment(root, 9);
    CSeRSSub* group = Group(root, RSType_ContinuousSequence, 1);
    Segment(group, 1);
    Segment(group, 2);
    SeRSIterator iterator(mPlaylist);
    ASSERT_EQ(iterator.Init(), SE_Success);
    ASSERT_EQ(iterator.JumpTo(group->m_ID), SE_Success);
    iterator.EndInit();
    std::vector<SeUniqueID> played;
    while (iterator.m_bIsSegmentValid && played.size() < 10) {
        played.push_back(iterator.m_actualSegment);
        iterator.JumpNext();
    }
    EXPECT_EQ(played, (std::vector<SeUniqueID>{1, 2, 0}));
}

} // namespace

} // namespace SeRSIteratorTest_cpp
