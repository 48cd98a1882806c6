// Animation and cue resource queries over animation tables of the test:
// timer windows from marker events, the shortest animation of a cue, a
// cue's first animation and the first-frame bone position through it.
#include <gtest/gtest.h>

#include "../Helper/FakeAnimationAPI.h"
#include "Engine/Memory/MMWorkBuffer.h"
#include "Engine/Multithread/MTThreadData.h"
#include "Engine/Multithread/MTThreadMgr.h"
#include "EventRecordFixture.h"
#include "Gamelogic/Common/Util/AnimUtil.h"
#include "Gamelogic/Main/Math/BXVector3.h"

namespace AnimUtilTest_cpp {

namespace {

// Checks AnimUtil's queries against a fake animation API whose tables a test fills before it asks.
// The fixture installs the fake ahead of the test body and removes it afterwards, and gtest builds
// a new fixture per test, so no table entry carries over. The answers are compared with the
// filled-in values, and the fake's own log shows which bone position requests got through to it.
constexpr ResourceHandle kAnim = 0x00030001;
constexpr ResourceHandle kCue = 0x00040001;
constexpr ResourceHandle kEmptyCue = 0x00040002;

class AnimUtilTest : public ::testing::Test {
protected:
    void SetUp() override { mFake.Install(); }
    void TearDown() override { mFake.Uninstall(); }

    FakeAnimationAPI mFake;
    EventRecords mRecords;
};

TEST_F(AnimUtilTest, TimerWindowsComeFromTheirMarkersAndLaterMarkersWin)
{
    mFake.mDurations[kAnim] = 2.0f;
    // A start marker with a null record names no timer, so its 0.9 must not show up in the cases
    // below.
    const AnimEvent_MsgData bare{kAnim, AnimUtil::kTimerStartEvent, 0, nullptr, 0.9f};
    mFake.mEvents[kAnim] = {
        mRecords.Event(AnimUtil::kTimerStartEvent, {5}, 0.2f),
        mRecords.Event(AnimUtil::kTimerEndEvent, {5}, 0.8f),
        mRecords.Event(AnimUtil::kTimerStartEvent, {6}, 0.4f),
        mRecords.Event(AnimUtil::kTimerStartEvent, {5}, 0.3f),
        mRecords.Event(0x1234, {5}, 0.1f),
        mRecords.Event(AnimUtil::kTimerEndEvent, {}, 0.05f),
        bare,
    };
    struct Case {
        unsigned int id;
        float start;
        float end;
    };
    // Timer 5 has starts at 0.2 and 0.3, and the later entry wins. Timer 6 has no end marker, so
    // it runs to the duration, 2.0. Timer 7 has no marker and spans the whole animation.
    const Case cases[] = {{5, 0.3f, 0.8f}, {6, 0.4f, 2.0f}, {7, 0.0f, 2.0f}};
    for (const Case& c : cases) {
        float start = -1.0f;
        float end = -1.0f;
        AnimUtil::GetAnimTimer(kAnim, c.id, start, end);
        EXPECT_EQ(start, c.start) << c.id;
        EXPECT_EQ(end, c.end) << c.id;
    }
}

TEST_F(AnimUtilTest, CueQueriesReadTheCuesAnimations)
{
    mFake.mCueAnims[kCue] = {0x31, 0x32, 0x33};
    mFake.mDurations = {{0x31, 1.5f}, {0x32, 0.5f}, {0x33, 2.0f}};
    MMWorkBuffer& scratch = MTThreadMgr::GetThreadData()->mWorkBuffer;
    // The buffer belongs to the thread, so the test releases it only if it also set it up.
    const bool ownScratch = scratch.GetSize() == 0;
    if (ownScratch)
        scratch.Init(4096);
    const unsigned int used = scratch.GetUsed();
    EXPECT_EQ(AnimUtil::GetMinDuration(kCue), 0.5f);
    EXPECT_EQ(scratch.GetUsed(), used) << "the scratch table is given back";
    if (ownScratch)
        scratch.Release();
    EXPECT_EQ(AnimUtil::GetMinDuration(kEmptyCue), 0.0f);
    EXPECT_EQ(AnimUtil::GetCueFirstAnim(kCue), 0x31u);
    EXPECT_EQ(AnimUtil::GetCueFirstAnim(kEmptyCue), kNoResourceHandle);

    BXVector3 x;
    BXVector3 position;
    AnimUtil::AnimGetBoneFirstFramePosition(0x20005, nullptr, 3, kCue, &x, nullptr, nullptr, &position);
    AnimUtil::AnimGetBoneFirstFramePosition(0x20005, nullptr, 3, kEmptyCue, &x, nullptr, nullptr, &position);
    // Stops the test on a mismatch, because the lines below index entry 0.
    ASSERT_EQ(mFake.mBonePositions.size(), 1u) << "a cue without animations asks nothing";
    EXPECT_EQ(mFake.mBonePositions[0].object, 0x20005u);
    EXPECT_EQ(mFake.mBonePositions[0].bone, 3u);
    EXPECT_EQ(mFake.mBonePositions[0].anim, 0x31u);
}

} // namespace

} // namespace AnimUtilTest_cpp
