// Synchronised plays: a follower starts from its source's pose, kept by the
// source in a buffer of its own, and so keeps the source's phase frame by
// frame; the source lets the buffer go when its last follower leaves; a
// record too short for its selector is refused.
#include <gtest/gtest.h>

#include "Engine/Animation/Utils/ANAnimBuffer.h"
#include "ANPoseFixture.h"
#include "ANSlotTreeFixture.h"

namespace ANSyncPlayTest_cpp {

namespace {

constexpr uint32_t kWalk = 0xD0;
constexpr uint32_t kTip = 0xD1;
constexpr float kTolerance = 1e-4f;

class ANSyncPlayTest : public ANSlotTreeFixture {
protected:
    void SetUp() override
    {
        ANSlotTreeFixture::SetUp();
        // Bone 0 walks x at one unit a second; the tip animates bone 2 alone.
        mpWalk = LoadMotion(kWalk, {{0, 0.0f, 2.0f}}, 2.0f);
        mpTip = LoadMotion(kTip, {{0, 7.0f, 7.0f}}, 2.0f, {{0x102, 0}});
        BuildOwnTree(2);
    }

    static AnimCueSyncPlayParams Follow(const RZResource* cue, uint32_t sourceName)
    {
        AnimCueSyncPlayParams params;
        params.muiCue = cue->GetHandle();
        params.muiFlags = AnimCueParams::kLoop;
        params.mSource.muiNameCRC = sourceName;
        return params;
    }

    RZAnimationCue* mpWalk = nullptr;
    RZAnimationCue* mpTip = nullptr;
};

TEST_F(ANSyncPlayTest, AFollowerStartsFromItsSourcesPoseAndKeepsItsPhase)
{
    PlayOn(0, Request(mpWalk));
    PlayOn(1, Follow(mpTip, kCueName));
    ASSERT_EQ(Cue(1)->mpSyncSource, Cue(0));
    EXPECT_NE(Cue(0)->muiCueFlags & ANAnimCue::kFlagSyncSource, 0u);
    EXPECT_NE(Cue(1)->muiCueFlags & ANAnimCue::kFlagFollower, 0u);
    const ANAnimBuffer* kept = Cue(0)->GetBuffer().GetBuffer();
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->muiMemory & (ANAnimBuffer::kMemoryCue | ANAnimBuffer::kMemoryKept),
              ANAnimBuffer::kMemoryCue | ANAnimBuffer::kMemoryKept);
    float t = 0.0f;
    for (float dt : {0.3f, 0.5f, 0.2f}) {
        UpdateFrame(dt);
        t += dt;
        EXPECT_EQ(Cue(0)->GetBuffer().GetBuffer(), kept) << "the source writes its kept buffer";
        // The follower's own pose, evaluated apart: the source's bones at
        // the source's time, and its own.
        TestPose out(kBones, 0);
        Cue(1)->SimulateUpdate(mHandler, out.Get());
        ASSERT_TRUE(out->IsPresent(0)) << t;
        EXPECT_NEAR(out->mpTransforms[0].mafTranslation[0], t, kTolerance) << t;
        ASSERT_TRUE(out->IsPresent(2)) << t;
        EXPECT_NEAR(out->mpTransforms[2].mafTranslation[0], 7.0f, kTolerance) << t;
    }
    EXPECT_EQ(WorkBufferScope::Work().GetUsed(), 0u);
}

TEST_F(ANSyncPlayTest, TheSourceLetsItsBufferGoWhenTheLastFollowerLeaves)
{
    PlayOn(0, Request(mpWalk));
    PlayOn(1, Follow(mpTip, kCueName));
    ANAnimBuffer* kept = Cue(0)->GetBuffer().GetBuffer();
    ASSERT_NE(kept, nullptr);
    Cue(1)->Stop(mHandler, true);
    EXPECT_EQ(Cue(1)->mpSyncSource, nullptr);
    EXPECT_EQ(Cue(0)->muiCueFlags & ANAnimCue::kFlagSyncSource, 0u);
    EXPECT_EQ(Cue(0)->GetBuffer().GetBuffer(), kept) << "the buffer stays with the source";
    EXPECT_EQ(kept->muiMemory & ANAnimBuffer::kMemoryKept, 0u) << "no longer kept for followers";
    // Following again finds the same buffer.
    PlayOn(1, Follow(mpTip, kCueName));
    EXPECT_EQ(Cue(0)->GetBuffer().GetBuffer(), kept);
    EXPECT_NE(kept->muiMemory & ANAnimBuffer::kMemoryKept, 0u);
    // A source stopped with its followers lets them go.
    Cue(0)->Stop(mHandler, true);
    EXPECT_EQ(Cue(1)->mpSyncSource, nullptr);
    EXPECT_EQ(Cue(1)->muiCueFlags & ANAnimCue::kFlagFollower, 0u);
    UpdateFrame(0.1f);
    EXPECT_NEAR(X(2), 7.0f, kTolerance) << "the follower plays on by itself";
}

TEST_F(ANSyncPlayTest, ASynchronisedPlayNeedsItsWholeRecord)
{
    struct Case {
        uint32_t size;
        uint32_t sourceName;
        bool plays;
        bool follows;
    };
    const Case cases[] = {
        {sizeof(AnimCueSyncPlayParams), kCueName, true, true},
        {sizeof(AnimCuePlayParams), kCueName, false, false},
        {sizeof(AnimCueSyncPlayParams), 0xBAD, true, false},
        {sizeof(AnimCueSyncPlayParams), kCueName + 1, true, false},
    };
    PlayOn(0, Request(mpWalk));
    for (const Case& c : cases) {
        Cue(1)->Stop(mHandler, true);
        AnimCueSyncPlayParams params = Follow(mpTip, c.sourceName);
        params.mHeader.muiSize = c.size;
        PlayOn(1, params);
        EXPECT_EQ(Cue(1)->mpSlot != nullptr, c.plays) << c.size << " " << c.sourceName;
        EXPECT_EQ(Cue(1)->mpSyncSource != nullptr, c.follows) << c.size << " " << c.sourceName;
        EXPECT_EQ(Cue(1)->mpNextFollower, nullptr) << "a cue never follows itself";
    }
}

} // namespace

} // namespace ANSyncPlayTest_cpp
