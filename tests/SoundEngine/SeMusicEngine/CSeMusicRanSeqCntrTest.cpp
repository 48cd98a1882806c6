// The music playlist container: its payload builds the playlist tree
// (groups take their values from their records, weights turn on for the
// group whose children differ from the neutral weight, segment leaves mark
// every group above them), child counts that overrun the records stop the
// building, only segments are accepted as children, and seeks are refused.
#include "SoundEngine/SeMusicEngine/CSeMusicRanSeqCntr.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "../SeAudiolib/SeEngineFixture.h"
#include "SeMusicCtxTestSupport.h"
#include "SeMusicTestSupport.h"
#include "SoundEngine/SeMusicEngine/CSeMusicTrack.h"

namespace CSeMusicRanSeqCntrTest_cpp {

namespace {

constexpr SeUniqueID kPlaylist = 0xD00;
constexpr uint32_t kNeutral = CSeRSNode::kNeutralWeight;

struct Record {
    SeUniqueID segment;
    uint32_t id;
    uint32_t children;
    uint32_t type;
    int16_t loop;
    uint32_t weight;
    uint16_t avoid;
    uint8_t usesWeight;
    uint8_t shuffle;
};

std::vector<uint8_t> Payload(const std::vector<Record>& records, uint32_t count = UINT32_MAX)
{
    romwriter::SoundMusicPlaylist playlist;
    playlist.id = kPlaylist;
    playlist.node = SeMusicNodePart{}.Record();
    for (const Record& r : records)
        playlist.items.push_back(
            {r.segment, r.id, r.children, r.type, r.loop, r.weight, r.avoid, r.usesWeight != 0, r.shuffle != 0});
    playlist.count = count;
    return playlist.Bytes();
}

class CSeMusicRanSeqCntrTest : public SeEngineTest {
protected:
    CSeMusicRanSeqCntr* Make()
    {
        CSeMusicRanSeqCntr* playlist = CSeMusicRanSeqCntr::Create(kPlaylist);
        EXPECT_NE(playlist, nullptr);
        mObjects.push_back(playlist);
        return playlist;
    }

    static SERESULT Load(CSeMusicRanSeqCntr* playlist, const std::vector<uint8_t>& bytes)
    {
        return playlist->SetInitialValues(bytes.data(), static_cast<uint32_t>(bytes.size()));
    }

    static CSeRSSub& Group(CSeRSSub& parent, uint32_t index)
    {
        return *static_cast<CSeRSSub*>(parent.m_listChildren[index]);
    }
};

TEST_F(CSeMusicRanSeqCntrTest, EmptyPlaylistLeavesTheRootAsCreated)
{
    CSeMusicRanSeqCntr* playlist = Make();
    ASSERT_EQ(Load(playlist, Payload({})), SE_Success);
    const CSeRSSub& root = playlist->m_playListRoot;
    EXPECT_EQ(root.m_listChildren.Length(), 0u);
    EXPECT_EQ(root.m_pParent, nullptr);
    EXPECT_EQ(root.m_ID, 0u);
    EXPECT_EQ(root.m_Weight, kNeutral);
    EXPECT_EQ(root.m_eRSType, RSType_ContinuousSequence);
    EXPECT_TRUE(root.m_bIsShuffle);
    EXPECT_FALSE(root.m_bIsUsingWeight);
    EXPECT_FALSE(root.m_bHasSegmentLeaves);
    EXPECT_EQ(playlist->NodeCategory(), SeNodeCategory_MusicRanSeqCntr);
}

// root (step sequence, loop 2)
//   segment 0xA1
//   group G1 (weight 49999)
//     group G2
//       segment 0xA2
//   group G3 (uses-weights byte set, no segment below)
//     group G4
TEST_F(CSeMusicRanSeqCntrTest, PayloadBuildsThePlaylistTree)
{
    CSeMusicRanSeqCntr* playlist = Make();
    const std::vector<Record> records = {
        {0xFFFF, 100, 3, 0x301, 2, kNeutral, 3, 0, 0},
        {0xA1, 101, 0, 0, 3, kNeutral, 0, 0, 0},
        {0, 102, 1, RSType_StepRandom, 0, 49999, 1, 0, 1},
        {0, 103, 1, RSType_ContinuousRandom, 1, kNeutral, 0, 0, 0},
        {0xA2, 104, 0, 0, -1, kNeutral, 0, 0, 0},
        {0, 105, 1, RSType_ContinuousSequence, 1, kNeutral, 0, 1, 1},
        {0, 106, 0, RSType_StepSequence, 1, kNeutral, 0, 0, 1},
    };
    ASSERT_EQ(Load(playlist, Payload(records)), SE_Success);
    CSeRSSub& root = playlist->m_playListRoot;
    EXPECT_EQ(root.m_ID, 100u);
    EXPECT_EQ(root.m_eRSType, RSType_StepSequence);
    EXPECT_EQ(root.m_Loop, 2u);
    EXPECT_EQ(root.m_wAvoidRepeatCount, 3u);
    EXPECT_FALSE(root.m_bIsShuffle);
    ASSERT_EQ(root.m_listChildren.Length(), 3u);

    const CSeRSNode& first = *root.m_listChildren[0];
    ASSERT_TRUE(first.IsSegment());
    EXPECT_EQ(static_cast<const CSeRSSegment&>(first).m_SegmentID, 0xA1u);
    EXPECT_EQ(first.m_ID, 101u);
    EXPECT_EQ(first.m_Loop, 3u);
    EXPECT_EQ(first.m_pParent, &root);

    CSeRSSub& g1 = Group(root, 1);
    CSeRSSub& g2 = Group(g1, 0);
    CSeRSSub& g3 = Group(root, 2);
    ASSERT_FALSE(g1.IsSegment());
    EXPECT_EQ(g1.m_eRSType, RSType_StepRandom);
    EXPECT_EQ(g1.m_Weight, 49999u);
    EXPECT_TRUE(g1.m_bIsShuffle);
    ASSERT_EQ(g2.m_listChildren.Length(), 1u);
    EXPECT_EQ(g2.m_listChildren[0]->m_Loop, 0xFFFFu);
    EXPECT_EQ(g2.m_pParent, &g1);
    // Weights: only the group holding the 49999 child uses them.
    EXPECT_TRUE(root.m_bIsUsingWeight);
    EXPECT_FALSE(g1.m_bIsUsingWeight);
    EXPECT_FALSE(g3.m_bIsUsingWeight);
    // A segment three levels down marks every group above it.
    EXPECT_TRUE(root.m_bHasSegmentLeaves);
    EXPECT_TRUE(g1.m_bHasSegmentLeaves);
    EXPECT_TRUE(g2.m_bHasSegmentLeaves);
    EXPECT_FALSE(g3.m_bHasSegmentLeaves);
    EXPECT_FALSE(Group(g3, 0).m_bHasSegmentLeaves);

    // A new payload replaces the playlist.
    ASSERT_EQ(Load(playlist, Payload({{0, 200, 1, 0, 1, kNeutral, 0, 0, 0}, {0xA3, 201, 0, 0, 1, kNeutral, 0, 0, 0}})),
              SE_Success);
    ASSERT_EQ(root.m_listChildren.Length(), 1u);
    EXPECT_EQ(root.m_ID, 200u);
    EXPECT_FALSE(root.m_bIsUsingWeight);
}

// Child counts larger than the records that follow stop the building
// where the records end; what was built stays and the load succeeds.
TEST_F(CSeMusicRanSeqCntrTest, ChildCountsOverrunningTheRecordsStopTheBuilding)
{
    CSeMusicRanSeqCntr* playlist = Make();
    const std::vector<Record> records = {
        {0, 1, 5, 0, 1, kNeutral, 0, 0, 0},
        {0xA1, 2, 0, 0, 1, kNeutral, 0, 0, 0},
        {0, 3, 1000000, 0, 1, kNeutral, 0, 0, 0},
        {0xA2, 4, 0, 0, 1, kNeutral, 0, 0, 0},
    };
    ASSERT_EQ(Load(playlist, Payload(records)), SE_Success);
    CSeRSSub& root = playlist->m_playListRoot;
    ASSERT_EQ(root.m_listChildren.Length(), 2u);
    CSeRSSub& group = Group(root, 1);
    ASSERT_EQ(group.m_listChildren.Length(), 1u);
    EXPECT_EQ(static_cast<const CSeRSSegment*>(group.m_listChildren[0])->m_SegmentID, 0xA2u);
}

// A count of records the payload does not hold fails the load.
TEST_F(CSeMusicRanSeqCntrTest, TruncatedPlaylistFails)
{
    CSeMusicRanSeqCntr* playlist = Make();
    EXPECT_EQ(Load(playlist, Payload({{0, 1, 1, 0, 1, kNeutral, 0, 0, 0}, {0xA1, 2, 0, 0, 1, kNeutral, 0, 0, 0}}, 3)),
              SE_Fail);
    std::vector<uint8_t> cut = Payload({{0, 1, 0, 0, 1, kNeutral, 0, 0, 0}});
    cut.pop_back();
    EXPECT_EQ(Load(playlist, cut), SE_Fail);
}

TEST_F(CSeMusicRanSeqCntrTest, OnlySegmentsAreChildren)
{
    CSeMusicRanSeqCntr* playlist = Make();
    SeSegmentPayload segmentPayload;
    segmentPayload.id = 0xA1;
    CSeMusicSegment* segment = SeMakeSegment(segmentPayload);
    mObjects.push_back(segment);
    SeTestMusicCntr* switchCntr = SeTestMusicCntr::Create(0xA2, SeNodeCategory_MusicSwitchCntr);
    mObjects.push_back(switchCntr);
    CSeMusicTrack* track = CSeMusicTrack::Create(0xA3);
    mObjects.push_back(track);
    EXPECT_EQ(playlist->CanAddChild(switchCntr), SE_NotCompatible);
    EXPECT_EQ(playlist->CanAddChild(track), SE_NotCompatible);
    EXPECT_EQ(playlist->CanAddChild(segment), SE_Success);
    ASSERT_EQ(playlist->AddChild(0xA1), SE_Success);
    EXPECT_EQ(playlist->CanAddChild(segment), SE_ChildAlreadyHasAParent);
    playlist->RemoveChild(segment);
}

TEST_F(CSeMusicRanSeqCntrTest, SeekIsRefused)
{
    CSeMusicRanSeqCntr* playlist = Make();
    ActionParams params{};
    params.eType = ActionParamType_Seek;
    EXPECT_EQ(playlist->ExecuteAction(params), SE_Fail);
}

} // namespace

} // namespace CSeMusicRanSeqCntrTest_cpp
