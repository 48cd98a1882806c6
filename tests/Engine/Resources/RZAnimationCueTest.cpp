// Animation cues: entries read and resolved by kind, handles listed, and the
// weighted draw with its avoid rule and fall-back.
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/Resources/RZAnimTree.h"
#include "Engine/Resources/RZAnimationCue.h"
#include "Engine/Resources/RZHAnim.h"
#include "RZModelTestFixture.h"
#include "support/writer/AnimWriter.h"

namespace RZAnimationCueTest_cpp {

namespace {

using namespace romwriter;

// Name CRCs of the records the tests build. The cue entries refer to the animations and the tree
// by these values, and kCue + 1 names a second cue, so they must stay distinct.
constexpr uint32_t kCue = 0xC0E;
constexpr uint32_t kIdle = 0x1D1E;
constexpr uint32_t kWave = 0x3A7E;
constexpr uint32_t kTree = 0x7EE;

// SetUp loads two animations and a tree and keeps the animations' handles; Load then builds a cue
// whose entries name them by CRC, and the tests compare the handles the cue gives back with mhIdle
// and mhWave.
class RZAnimationCueTest : public RZModelTest {
protected:
    void SetUp() override
    {
        RZModelTest::SetUp();
        // The entries' targets have to be loaded before a cue is resolved, because ResolveCRC
        // looks them up by CRC.
        ASSERT_TRUE(LoadLibrary(kChunkHAnimLibrary, {HAnimRecord(kIdle, {}), HAnimRecord(kWave, {})}));
        ASSERT_TRUE(LoadLibrary(kChunkAnimTreeLibrary, {AnimTreeRecord(kTree, {})}));
        // Held for the whole test: a resource nobody holds gives its handle up.
        mpIdle = mpResourceMgr->GetResourceByCRC(CM_RESOURCE_HANIM, kIdle, false);
        mpWave = mpResourceMgr->GetResourceByCRC(CM_RESOURCE_HANIM, kWave, false);
        ASSERT_NE(mpIdle, nullptr);
        ASSERT_NE(mpWave, nullptr);
        mhIdle = mpIdle->GetHandle();
        mhWave = mpWave->GetHandle();
        ASSERT_NE(mhIdle, kNoResourceHandle);
    }

    void TearDown() override
    {
        // GoogleTest runs TearDown even when an assertion ended SetUp early, so either pointer can
        // still be null here.
        if (mpIdle != nullptr)
            mpIdle->Release();
        if (mpWave != nullptr)
            mpWave->Release();
        RZModelTest::TearDown();
    }

    // Gives null when the cue is not found, so callers assert on the result before using it. The
    // checks inside are EXPECT because ASSERT needs a function that returns void.
    RZAnimationCue* Load(const std::vector<AnimCueEntry>& entries, uint32_t nameCRC = kCue)
    {
        EXPECT_TRUE(LoadLibrary(kChunkAnimationCueLibrary, {AnimCueRecord(nameCRC, entries)}));
        RZAnimationCue* cue = Find<RZAnimationCue>(CM_RESOURCE_ANIMATION_CUE, nameCRC);
        if (cue != nullptr)
            cue->ResolveCRC(kPackage);
        return cue;
    }

    // The draw the next rand() call gives for seed s.
    static unsigned int DrawFor(unsigned int seed)
    {
        // This uses up the first rand() of the seed. A caller must seed again with the same value
        // before AnimationGetRandom, or the cue draws the second number and the prediction no
        // longer fits.
        std::srand(seed);
        return static_cast<unsigned int>(std::rand()) % RZAnimationCue::kDraws;
    }

    RZResource* mpIdle = nullptr;
    RZResource* mpWave = nullptr;
    ResourceHandle mhIdle = kNoResourceHandle;
    ResourceHandle mhWave = kNoResourceHandle;
};

TEST_F(RZAnimationCueTest, EntriesResolveByKindAndListTheirHandles)
{
    // Entry fields are CRC, kind, weight and flags. The third entry names a loaded animation, so
    // its null result comes from kind 7 and not from a missing resource.
    RZAnimationCue* cue = Load({{kIdle, RZAnimationCue::kKindSkeletal, 0.5f, 0},
                                {kTree, RZAnimationCue::kKindTree, 0.25f, 1},
                                {kWave, 7, 0.25f, 0}});
    ASSERT_NE(cue, nullptr);
    ASSERT_EQ(cue->GetCount(), 3u);
    EXPECT_FLOAT_EQ(cue->GetEntries()[1].mfWeight, 0.25f);
    EXPECT_EQ(cue->GetEntries()[1].muiFlags, RZAnimationCue::kFlagNotTwice);
    ASSERT_NE(cue->GetResolved(1), nullptr);
    EXPECT_EQ(cue->GetResolved(1)->GetType(), CM_RESOURCE_ANIM_TREE);
    EXPECT_EQ(cue->GetResolved(2), nullptr) << "kind 7 resolves to nothing";

    // Room for two of three entries: the count returned is capped by the array. With room for four
    // it is 3, and the unresolved entry still takes its slot.
    ResourceHandle handles[2] = {};
    EXPECT_EQ(cue->AnimationGetHandles(2, handles), 2u);
    EXPECT_EQ(handles[0], mhIdle);
    ResourceHandle all[4] = {};
    EXPECT_EQ(cue->AnimationGetHandles(4, all), 3u);
    EXPECT_EQ(all[2], kNoResourceHandle);
    EXPECT_EQ(cue->AnimationGetIndex(mhIdle), 0);
    EXPECT_EQ(cue->AnimationGetIndex(mhWave), -1) << "the wave entry is not resolved";
    EXPECT_EQ(cue->AnimationGetRandom(0, 0), mhIdle) << "a resolved index is taken as asked";

    cue->UnresolveCRC();
    EXPECT_EQ(cue->GetResolved(0), nullptr);
}

TEST_F(RZAnimationCueTest, ACountThePayloadDoesNotHoldLeavesTheCueEmpty)
{
    ResourceRecord record = AnimCueRecord(kCue, {{kIdle, 1, 1.0f, 0}});
    ChunkWriter data(CM_SUBCHUNK_ANIMATION_CUE_DATA);
    // The count 0x10000001 is followed by a single 16-byte entry. Multiplied by 16 it is
    // 0x100000010, which wraps to 16 in 32 bits and would match the payload exactly, so a plain
    // 32-bit size check would let it through.
    data.U32(0x10000001).U32(kIdle).U32(1).F32(1.0f).U32(0);
    record.classData = data;
    ASSERT_TRUE(LoadLibrary(kChunkAnimationCueLibrary, {record}));
    RZAnimationCue* cue = Find<RZAnimationCue>(CM_RESOURCE_ANIMATION_CUE, kCue);
    ASSERT_NE(cue, nullptr);
    EXPECT_EQ(cue->GetCount(), 0u);
}

// Draws 0 to 49 land in the first half, 50 to 99 in the second.
TEST_F(RZAnimationCueTest, TheDrawPicksTheEntryWhoseShareItLandsIn)
{
    RZAnimationCue* cue = Load({{kIdle, 1, 0.5f, RZAnimationCue::kFlagNotTwice}, {kWave, 1, 0.5f, 0}});
    ASSERT_NE(cue, nullptr);
    bool seen[2] = {};
    for (unsigned int seed = 1; seed < 200; ++seed) {
        const unsigned int draw = DrawFor(seed);
        std::srand(seed);
        const ResourceHandle picked = cue->AnimationGetRandom(RZAnimationCue::kNoIndex, 0);
        EXPECT_EQ(picked, draw < 50 ? mhIdle : mhWave) << "draw " << draw;
        // Index 1 stands for the first half and index 0 for the second; the check after the loop
        // keeps the test from passing on one half alone.
        seen[draw < 50] = true;
        // The first entry is avoided: its share goes to the second, and
        // draws past it fall back on the second too.
        std::srand(seed);
        // Avoiding goes by name CRC and takes effect here because the idle entry carries
        // kFlagNotTwice.
        EXPECT_EQ(cue->AnimationGetRandom(RZAnimationCue::kNoIndex, kIdle), mhWave) << "draw " << draw;
    }
    EXPECT_TRUE(seen[0] && seen[1]) << "both halves drawn";
}

TEST_F(RZAnimationCueTest, DrawsPastEveryShareFallBackOnTheFirstEligibleEntry)
{
    RZAnimationCue* cue = Load({{kTree, 9, 0.25f, 0}, {kIdle, 1, 0.25f, 0}, {kWave, 1, 0.25f, 0}});
    ASSERT_NE(cue, nullptr);
    for (unsigned int seed = 1; seed < 100; ++seed) {
        const unsigned int draw = DrawFor(seed);
        std::srand(seed);
        // Kind 9 leaves the first entry unresolved, yet it keeps its share. Draw 10 lands there
        // and draw 80 lies past the total of 0.75, so both fall back on idle; draw 30 is idle's
        // own share and draw 60 is wave's.
        const ResourceHandle expected = draw >= 50 && draw < 75 ? mhWave : mhIdle;
        EXPECT_EQ(cue->AnimationGetRandom(RZAnimationCue::kNoIndex, 0), expected) << "draw " << draw;
    }
    // Neither entry resolves, so even asking for index 0 gives no handle.
    RZAnimationCue* unresolved = Load({{kTree, 9, 1.0f, 0}, {kIdle, 9, 0.0f, 0}}, kCue + 1);
    ASSERT_NE(unresolved, nullptr);
    EXPECT_EQ(unresolved->AnimationGetRandom(0, 0), kNoResourceHandle);
}

TEST_F(RZAnimationCueTest, ASingleEntryIsAlwaysTheAnswer)
{
    // Zero weight, the not-twice flag and its own CRC to avoid all speak against this entry, and
    // it is still returned because there is no other.
    RZAnimationCue* cue = Load({{kWave, 1, 0.0f, RZAnimationCue::kFlagNotTwice}});
    ASSERT_NE(cue, nullptr);
    EXPECT_EQ(cue->AnimationGetRandom(RZAnimationCue::kNoIndex, kWave), mhWave);
}

} // namespace

} // namespace RZAnimationCueTest_cpp
