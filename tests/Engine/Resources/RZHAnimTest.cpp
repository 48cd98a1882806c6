// Skeletal animations: the resident header, the discardable parts (events,
// tracks, key-frame bytes, per-frame bone records), data that does not hold
// together, and the index maps from tracks to a skeleton's bones.
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "BaseUtils/Math/BUVector3.h"
#include "BaseUtils/Math/BUVector4.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Engine/Resources/RZAnimBuffer.h"
#include "Engine/Resources/RZAnimMap.h"
#include "Engine/Resources/RZBoneKFInfo.h"
#include "Engine/Resources/RZHAnim.h"
#include "Engine/Resources/RZHierarchy.h"
#include "../GameLogic/GLParamBlockTestSupport.h"
#include "RZModelTestFixture.h"
#include "support/writer/AnimWriter.h"

namespace RZHAnimTest_cpp {

namespace {

using namespace romwriter;

// The resource names passed to the writers and back to Find. The values need only differ from each
// other.
constexpr uint32_t kAnim = 0xA11;
constexpr uint32_t kSkeleton = 0x5CE1E7;
// In numeric order these names run spine, head, hip, while LoadSkeleton stores the nodes as hip,
// spine, head. A lookup that returned a sorted position instead of a node index would therefore
// give wrong numbers in the map tests.
constexpr uint32_t kHip = 0x300;
constexpr uint32_t kSpine = 0x100;
constexpr uint32_t kHead = 0x200;
constexpr uint32_t kMissing = 0x999;
// Thirty steps of 1/30 s have 31 end points. Bone record chunks must hold a multiple of this many
// records, for a header that keeps that duration and period.
constexpr unsigned int kFrames = 31; // 1.0 s at 1/30 s a frame, both ends

// Every word holds its own position in the payload, so a test can tell from one value where it was
// read: word w of record r is r * kWords + w. Records run frame by frame, frames * bones in all.
ChunkWriter BoneRecords(unsigned int frames, unsigned int bones)
{
    ChunkWriter chunk(CM_SUBCHUNK_HANIM_DATA);
    for (unsigned int i = 0; i < frames * bones * RZBoneKFInfo::kWords; ++i)
        chunk.U32(i);
    return chunk;
}

// Uses the same chunk id as BoneRecords, so the id alone does not tell the two apart. Their order
// in the data record does: key frames first, then bone records.
ChunkWriter KeyFrames(const Bytes& bytes)
{
    ChunkWriter chunk(CM_SUBCHUNK_HANIM_DATA);
    chunk.Raw(bytes);
    return chunk;
}

class RZHAnimTest : public RZModelTest {
protected:
    // Loads just the resident header; the discardable parts need a separate LoadData on the
    // result. The check inside is an EXPECT because gtest's ASSERT macros return without a value
    // and do not compile here, so callers assert that the pointer is not null.
    RZHAnim* Load(const HAnimHeader& header)
    {
        EXPECT_TRUE(LoadLibrary(kChunkHAnimLibrary, {HAnimRecord(kAnim, header)}));
        return Find<RZHAnim>(CM_RESOURCE_HANIM, kAnim);
    }

    // A chain of hip, spine and head at node indexes 0, 1 and 2, which are the numbers the map
    // tests expect. 0xFFFF marks the root, which has no parent.
    RZHierarchy* LoadSkeleton()
    {
        auto node = [](uint32_t nameCRC, uint16_t parent) {
            HierarchyNode n;
            n.nameCRC = nameCRC;
            n.parent = parent;
            return n;
        };
        EXPECT_TRUE(LoadLibrary(kChunkHierarchyLibrary,
                                {HierarchyRecord(kSkeleton, {HierarchyNodesChunk(
                                                                {node(kHip, 0xFFFF), node(kSpine, 0), node(kHead, 1)})})}));
        return Find<RZHierarchy>(CM_RESOURCE_HIERARCHY, kSkeleton);
    }
};

TEST_F(RZHAnimTest, TheResidentHeaderIsReadFieldByField)
{
    HAnimHeader header;
    header.skeleton = kSkeleton;
    header.duration = 2.5f;
    header.period = 0.5f;
    // Bits are set on both sides of each mask: the low half is 0x01FF, and clearing 0x1C0 from it
    // leaves 0x3F.
    header.flags = 0xFFFF01FF;
    header.moveBone = 3;
    header.movePosition = {1.0f, 2.0f, 3.0f};
    header.moveRotation = {0.0f, 0.6f, 0.0f, 0.8f};
    header.extra = {14, 15, 16};
    header.bufferCount = 2;
    header.boneTracks = 7;
    header.morphTracks = 4;
    RZHAnim* anim = Load(header);
    ASSERT_NE(anim, nullptr);

    EXPECT_EQ(anim->GetSkeletonCRC(), kSkeleton);
    EXPECT_FLOAT_EQ(anim->GetDuration(), 2.5f);
    EXPECT_FLOAT_EQ(anim->GetFramePeriod(), 0.5f);
    EXPECT_EQ(anim->GetHeaderFlags(), 0x3F) << "low 16 bits kept, 0x1C0 cleared";
    EXPECT_EQ(anim->GetHeaderExtra()[2], 16u);
    EXPECT_EQ(anim->GetBufferCount(), 2);
    EXPECT_EQ(anim->GetBoneTrackCount(), 7);
    EXPECT_EQ(anim->GetMorphTrackCount(), 4);
    BUVector3 position;
    BUVector4 rotation;
    ASSERT_TRUE(anim->GetMoveBoneFinalPosition(&position, &rotation));
    EXPECT_FLOAT_EQ(position.z, 3.0f);
    EXPECT_FLOAT_EQ(rotation.y, 0.6f);
    EXPECT_FLOAT_EQ(rotation.w, 0.8f);
    // Both outputs are optional; the return value alone tells whether there is a final position.
    EXPECT_TRUE(anim->GetMoveBoneFinalPosition(nullptr, nullptr));
}

TEST_F(RZHAnimTest, WithoutMoveBoneTheFinalPositionIsRefusedAndTheOutputsUntouched)
{
    HAnimHeader header;
    // 255 stands for no move bone. A position is stored all the same, so the test shows that the
    // index decides and not the stored values.
    header.moveBone = 255;
    header.movePosition = {1.0f, 2.0f, 3.0f};
    RZHAnim* anim = Load(header);
    ASSERT_NE(anim, nullptr);
    // Sevens differ from everything in the header, so any write to the outputs would show.
    BUVector3 position(7.0f, 7.0f, 7.0f);
    BUVector4 rotation(7.0f, 7.0f, 7.0f, 7.0f);
    EXPECT_FALSE(anim->GetMoveBoneFinalPosition(&position, &rotation));
    EXPECT_FLOAT_EQ(position.x, 7.0f);
    EXPECT_FLOAT_EQ(rotation.w, 7.0f);
}

TEST_F(RZHAnimTest, EveryDiscardablePartIsRead)
{
    HAnimHeader header;
    header.boneTracks = 2;
    header.morphTracks = 1;
    RZHAnim* anim = Load(header);
    ASSERT_NE(anim, nullptr);
    const Bytes keys = {1, 2, 3, 4, 5, 6, 7, 8};
    // The parts stand in the order the loader expects: events, morph tracks, bone tracks, key
    // frames, bone records. Each event is written as time, id and flags.
    ASSERT_TRUE(LoadData(*anim, HAnimDataRecord({HAnimEventsChunk({{0.25f, 0xE1, 1}, {0.75f, 0xE2, 0}}, {}),
                                                 HAnimTracksChunk(CM_SUBCHUNK_HANIM_MORPH_TRACKS, {{0x10, 9}}),
                                                 HAnimTracksChunk(CM_SUBCHUNK_HANIM_BONE_TRACKS, {{kHip, 1}, {kHead, 2}}),
                                                 KeyFrames(keys), BoneRecords(kFrames, 20)})));

    ASSERT_EQ(anim->GetEventCount(), 2u);
    EXPECT_FLOAT_EQ(anim->GetEvents()[1].mfTime, 0.75f);
    EXPECT_EQ(anim->GetEvents()[1].muiId, 0xE2u);
    EXPECT_EQ(anim->GetEvents()[0].muiFlags, 1u);
    EXPECT_EQ(anim->GetEvents()[0].mpParams, nullptr) << "no parameter chunk follows";
    ASSERT_EQ(anim->GetMorphTracks().muiCount, 1);
    EXPECT_EQ(anim->GetMorphTracks().mpEntries[0].muiWord, 9u);
    ASSERT_EQ(anim->GetBoneTracks().muiCount, 2);
    EXPECT_EQ(anim->GetBoneTracks().mpEntries[1].muiNameCRC, kHead);
    const RZAnimBuffer* buffer = anim->GetBuffers();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->muiSize, keys.size());
    EXPECT_EQ(buffer->mpData[7], 8);
    EXPECT_EQ(buffer->mpNext, nullptr);
    // The frame count follows from duration and period, and the bone count from the chunk size: 31
    // * 20 * 24 bytes are 620 records, and 620 / 31 gives 20. The header's two bone tracks play no
    // part in it.
    EXPECT_EQ(anim->GetBoneRecordFrames(), kFrames);
    EXPECT_EQ(anim->GetBoneRecordBones(), 20u);
    // The last record is number 619, and its word 5 is 619 * 6 + 5 = 3719, the last word written.
    // A wrong record size or start would give another value.
    EXPECT_EQ(anim->GetBoneRecords()[kFrames * 20 - 1].mauiWords[5], kFrames * 20 * 6 - 1);

    // Events, key frames and bone records go, but the bone tracks remain readable. Code that runs
    // after an unload must not take a track count as proof that key frames are loaded.
    EXPECT_EQ(anim->UnloadDiscardableData(), 1);
    EXPECT_EQ(anim->GetEventCount(), 0u);
    EXPECT_EQ(anim->GetBuffers(), nullptr);
    EXPECT_EQ(anim->GetBoneRecords(), nullptr);
    EXPECT_EQ(anim->GetBoneTracks().muiCount, 2) << "the tracks stay for the next load";
}

// One parameter chunk follows two event records: the first event takes
// it, the second has none; unloading gives the block back.
TEST_F(RZHAnimTest, EventsTakeTheParameterBlocksThatFollowThem)
{
    // Must run before the manager below is used to load blocks.
    GLParamBlock::StaticInit();
    GLParamBlockMgr params;
    // Clears the global manager pointer on every way out, including the early return of a failed
    // ASSERT. Being declared after params, it is destroyed first, so the global never points at a
    // destroyed manager.
    struct Installed {
        explicit Installed(GLParamBlockMgr* mgr) { gpParamBlockMgrPtr = mgr; }
        ~Installed() { gpParamBlockMgrPtr = nullptr; }
    } installed(&params);
    RZHAnim* anim = Load(HAnimHeader{});
    ASSERT_NE(anim, nullptr);
    const ChunkWriter block = ParamBlockChunk(0x1234, GLTestRecord(0xA1, 7));
    // The block chunk is written behind both event records, not inside one of them. The key-frame
    // chunk after it shows that the loader stops taking parameter blocks at the right place.
    EXPECT_TRUE(LoadData(*anim, HAnimDataRecord({HAnimEventsChunk({{0.1f, 1, 0}, {0.2f, 2, 0}}, {block}),
                                                 KeyFrames({1, 2, 3, 4})})));
    ASSERT_EQ(anim->GetEventCount(), 2u);
    GLParamBlock* first = anim->GetEvents()[0].mpParams;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(anim->GetEvents()[1].mpParams, nullptr);
    EXPECT_NE(anim->GetBuffers(), nullptr) << "the key-frame chunk follows the events";
    // Loading the same chunk through the same manager must yield the pointer the event already
    // has. This is a load of the test's own, so it is paired with its own Release before the
    // animation is unloaded.
    GLParamBlock* held = nullptr;
    ASSERT_TRUE(GLLoadChunk(params, block, held));
    EXPECT_EQ(held, first) << "blocks are shared by content";
    params.Release(held);
    anim->UnloadDiscardableData();
    EXPECT_EQ(anim->GetEventCount(), 0u);
}

TEST_F(RZHAnimTest, WithoutBuffersTheKeyFrameChunkIsStillPassedBeforeTheBoneRecords)
{
    HAnimHeader header;
    // With no buffers announced, the first data chunk still counts as key frames and is stepped
    // over. If it were taken for the bone records, the real ones would never be reached.
    header.bufferCount = 0;
    RZHAnim* anim = Load(header);
    ASSERT_NE(anim, nullptr);
    ASSERT_TRUE(LoadData(*anim, HAnimDataRecord({KeyFrames({9, 9, 9, 9}), BoneRecords(kFrames, 2)})));
    EXPECT_EQ(anim->GetBuffers(), nullptr);
    EXPECT_EQ(anim->GetEventCount(), 0u);
    EXPECT_EQ(anim->GetBoneRecordBones(), 2u);
    // The generated records begin 0, 1, 2, so word 1 is 1. The four key-frame bytes are all nines.
    EXPECT_EQ(anim->GetBoneRecords()[0].mauiWords[1], 1u) << "the key-frame bytes were not taken as records";
}

TEST_F(RZHAnimTest, AListThatEndsEarlyEndsTheLoadQuietly)
{
    RZHAnim* anim = Load(HAnimHeader{});
    ASSERT_NE(anim, nullptr);
    // The record ends cleanly after a whole chunk, which is allowed: the later parts are just
    // absent. Compare the CutRecord case below, where the end falls inside a chunk and the load
    // fails.
    ASSERT_TRUE(LoadData(*anim, HAnimDataRecord({KeyFrames({1, 2, 3, 4})})));
    EXPECT_NE(anim->GetBuffers(), nullptr);
    EXPECT_EQ(anim->GetBoneRecords(), nullptr);
}

// One way to spoil a data record that would otherwise load. The first three numbers go into the
// header; the rest shape the data that is checked against it.
struct RefusedCase {
    const char* name;
    float period;
    uint32_t bufferCount;
    uint32_t boneTracks;
    unsigned int trackEntries;
    // Taken off the bone records before their chunk is written, so the chunk itself is well formed
    // and just holds too little.
    unsigned int recordBytesCut;
    // Cuts the finished record instead, so its last chunk promises more bytes than follow.
    bool cutRecord;
};

// The base is already a gtest fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class RZHAnimRefusedTest : public RZHAnimTest, public testing::WithParamInterface<RefusedCase> {};

// Every case breaks one rule; the load fails and keeps nothing.
TEST_P(RZHAnimRefusedTest, DataThatDoesNotHoldTogetherIsRefused)
{
    const RefusedCase& c = GetParam();
    HAnimHeader header;
    header.period = c.period;
    header.bufferCount = c.bufferCount;
    header.boneTracks = c.boneTracks;
    RZHAnim* anim = Load(header);
    ASSERT_NE(anim, nullptr);
    // All entries name the same bone, since only their number matters here.
    std::vector<std::pair<uint32_t, uint32_t>> tracks(c.trackEntries, {kHip, 0});
    ChunkWriter records = BoneRecords(kFrames, 2);
    // A cut of 24 bytes removes one whole record of the 62, and 61 records do not divide into 31
    // frames.
    if (c.recordBytesCut != 0) {
        Bytes payload = records.Payload();
        payload.resize(payload.size() - c.recordBytesCut);
        records = ChunkWriter(CM_SUBCHUNK_HANIM_DATA);
        records.Raw(payload);
    }
    ChunkWriter record = HAnimDataRecord({HAnimTracksChunk(CM_SUBCHUNK_HANIM_BONE_TRACKS, tracks), KeyFrames({1, 2, 3, 4}), records});
    if (c.cutRecord) {
        Bytes bytes = record.Payload();
        bytes.resize(bytes.size() - 10);
        record = ChunkWriter(CM_SUBCHUNK_HANIM_DATA);
        record.Raw(bytes);
    }
    // Tracks and key frames stand ahead of the bone records, yet nothing of them may remain when a
    // later part is bad. This differs from a plain unload, after which the tracks stay.
    EXPECT_FALSE(LoadData(*anim, record));
    EXPECT_EQ(anim->GetBuffers(), nullptr);
    EXPECT_EQ(anim->GetBoneRecords(), nullptr);
    EXPECT_EQ(anim->GetBoneTracks().muiCount, 0);
}

// NaN compares false with every number, so a test such as period <= 0 alone would let it through.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Each row departs in one place from a good one: period 1/30, one buffer, one track counted and
// written, nothing cut. For example, FewerTracksThanTheHeaderCounts announces three tracks and
// writes two. The names become part of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, RZHAnimRefusedTest,
    testing::Values(RefusedCase{"ZeroPeriod", 0.0f, 1, 1, 1, 0, false},
                    RefusedCase{"NegativePeriod", -1.0f / 30.0f, 1, 1, 1, 0, false},
                    RefusedCase{"NaNPeriod", kNaN, 1, 1, 1, 0, false},
                    RefusedCase{"BoneRecordsNotWholeFrames", 1.0f / 30.0f, 1, 1, 1, 24, false},
                    RefusedCase{"FewerTracksThanTheHeaderCounts", 1.0f / 30.0f, 1, 3, 2, 0, false},
                    RefusedCase{"TwoBuffersFromOneChunk", 1.0f / 30.0f, 2, 1, 1, 0, false},
                    RefusedCase{"CutRecord", 1.0f / 30.0f, 1, 1, 1, 0, true}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

TEST_F(RZHAnimTest, BoneTracksMapToTheSkeletonAndTheMapIsShared)
{
    RZHierarchy* skeleton = LoadSkeleton();
    ASSERT_NE(skeleton, nullptr);
    HAnimHeader header;
    header.boneTracks = 3;
    RZHAnim* anim = Load(header);
    ASSERT_NE(anim, nullptr);
    ASSERT_TRUE(LoadData(*anim, HAnimDataRecord({HAnimTracksChunk(CM_SUBCHUNK_HANIM_BONE_TRACKS,
                                                                  {{kHead, 0}, {kMissing, 0}, {kHip, 0}})})));

    // The map turns a track number into a node index by name: head is node 2, hip is node 0, and a
    // name the skeleton lacks gives kNone. Asking again for the same skeleton returns the same
    // map.
    RZAnimMap* map = anim->GetBonesMap(skeleton);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->GetIndex(0, anim, false), 2u);
    EXPECT_EQ(map->GetIndex(1, anim, false), RZAnimMap::kNone);
    EXPECT_EQ(map->GetIndex(2, anim, false), 0u);
    EXPECT_EQ(map->GetIndex(3, anim, false), RZAnimMap::kNone) << "past the tracks";
    EXPECT_EQ(anim->GetBonesMap(skeleton), map);

    // Track 0 now names the spine, node 1, where the old map said 2, so a map kept across the
    // reload would be noticed. The earlier map pointer must not be used beyond this point.
    anim->UnloadDiscardableData();
    ASSERT_TRUE(LoadData(*anim, HAnimDataRecord({HAnimTracksChunk(CM_SUBCHUNK_HANIM_BONE_TRACKS,
                                                                  {{kSpine, 0}, {kHead, 0}, {kHip, 0}})})));
    EXPECT_EQ(anim->GetBonesMap(skeleton)->GetIndex(0, anim, false), 1u) << "maps go with the data they were built from";
}

// A byte count would wrap past 255 tracks and drop the later ones.
TEST_F(RZHAnimTest, AMapHoldsMoreThan255Tracks)
{
    RZHierarchy* skeleton = LoadSkeleton();
    ASSERT_NE(skeleton, nullptr);
    // In one byte 300 would become 44, leaving tracks 44 to 299 without an entry.
    constexpr unsigned int kTracks = 300;
    HAnimHeader header;
    header.boneTracks = kTracks;
    RZHAnim* anim = Load(header);
    ASSERT_NE(anim, nullptr);
    std::vector<std::pair<uint32_t, uint32_t>> tracks(kTracks, {kMissing, 0});
    // Only the last track names a real bone, so the right answer can come from entry 299 alone.
    // Entry 255, checked at the end, is the highest index a byte can hold and must still read as
    // no bone.
    tracks[kTracks - 1] = {kHead, 0};
    ASSERT_TRUE(LoadData(*anim, HAnimDataRecord({HAnimTracksChunk(CM_SUBCHUNK_HANIM_BONE_TRACKS, tracks)})));
    RZAnimMap* map = anim->GetBonesMap(skeleton);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->muiCount, kTracks);
    EXPECT_EQ(map->GetIndex(kTracks - 1, anim, false), 2u);
    EXPECT_EQ(map->GetIndex(kTracks - 45, anim, false), RZAnimMap::kNone);
}

} // namespace

} // namespace RZHAnimTest_cpp
