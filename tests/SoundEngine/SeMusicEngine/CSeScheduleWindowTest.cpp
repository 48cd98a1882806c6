// Schedule windows: sync-point search within a window (from its start,
// bounded by its end, on silent items and invalid chains), exit cues, and
// the branch stack of nested switch transitions, deeper than 32 levels.
#include "SoundEngine/SeMusicEngine/CSeScheduleWindow.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "../SeAudiolib/SeEngineFixture.h"
#include "SeMusicCtxTestSupport.h"

namespace CSeScheduleWindowTest_cpp {

namespace {

constexpr SeUniqueID kSegment = 0xF10;
constexpr SeUniqueID kCue = 0xC1;
constexpr int64_t kBar = 65456;
constexpr int64_t kActive = 2 * kBar;
// Branches of nested switch transitions beyond the stack's first block.
constexpr uint32_t kDeepLevels = 40;

class CSeScheduleWindowTest : public SeEngineTest {
protected:
    void SetUp() override
    {
        SeEngineTest::SetUp();
        SeSegmentPayload payload;
        payload.id = kSegment;
        payload.durationMs = 4000.0;
        payload.markers = {{1, 0.0, ""}, {kCue, 2000.0, "cue"}, {2, 4000.0, ""}};
        mSegment = SeMakeSegment(payload);
        mObjects.push_back(mSegment);
        // A segment, a silent item, the segment again.
        mChain = SeTestChainCtx::Make(nullptr);
        mChain->Append(0, mSegment);
        mChain->Append(kActive);
        mChain->Append(kActive + 1000, mSegment);
    }

    void TearDown() override
    {
        mChain->_Cancel();
        mChain->Release();
        SeMusicCtxLogRelease();
        SeEngineTest::TearDown();
    }

    CSeMusicSegment* mSegment = nullptr;
    SeTestChainCtx* mChain = nullptr;
};

struct SyncCase {
    uint32_t window;
    int64_t minTime;
    SeSyncType type;
    bool succeedOnNothing;
    SERESULT result;
    int64_t syncTime;
};

TEST_F(CSeScheduleWindowTest, SyncPointsWithinAWindow)
{
    const SyncCase cases[] = {
        {0, 0, SyncTypeNextBar, false, SE_Success, kBar},
        {0, kBar, SyncTypeNextMarker, false, SE_Success, kBar},
        {0, 100, SyncTypeExitMarker, false, SE_Success, kActive},
        // Past the segment's exit cue.
        {0, kActive, SyncTypeNextBar, false, SE_Fail, 0},
        // A silent item: only Immediate, unless anything goes.
        {1, kActive + 10, SyncTypeImmediate, false, SE_Success, kActive + 10},
        {1, kActive + 10, SyncTypeNextBar, false, SE_Fail, 0},
        {1, kActive + 10, SyncTypeNextBar, true, SE_Success, kActive + 10},
        // Past the end of the silent item's window.
        {1, kActive + 1001, SyncTypeImmediate, false, SE_Fail, 0},
        // Before the window: searched from its start.
        {2, 0, SyncTypeNextBar, false, SE_Success, kActive + 1000 + kBar},
        {2, 0, SyncTypeImmediate, false, SE_Success, kActive + 1000},
    };
    for (const SyncCase& c : cases) {
        CSeScheduleWindow window(mChain, false);
        for (uint32_t i = 0; i < c.window; ++i)
            mChain->GetNextScheduleWindow(window, false);
        ASSERT_TRUE(window.HasItem());
        SeUniqueID filter = 0;
        int64_t sync = -1;
        EXPECT_EQ(window.FindSyncPoint(c.minTime, c.type, filter, false, c.succeedOnNothing, sync), c.result)
            << "window " << c.window << " from " << c.minTime;
        if (c.result == SE_Success) {
            EXPECT_EQ(sync, c.syncTime) << "window " << c.window << " from " << c.minTime;
        }
    }
}

// An invalid chain answers like a silent item.
TEST_F(CSeScheduleWindowTest, InvalidChainsSyncOnlyImmediately)
{
    mChain->m_bValid = false;
    CSeScheduleWindow window(mChain, false);
    SeUniqueID filter = kCue;
    int64_t sync = 0;
    EXPECT_EQ(window.FindSyncPoint(5, SyncTypeNextMarker, filter, false, false, sync), SE_Fail);
    EXPECT_EQ(filter, 0u);
    EXPECT_EQ(window.FindSyncPoint(5, SyncTypeImmediate, filter, false, false, sync), SE_Success);
    EXPECT_EQ(sync, 5);
}

TEST_F(CSeScheduleWindowTest, ExitCuesNodesAndFirstItems)
{
    CSeScheduleWindow window(mChain, false);
    EXPECT_TRUE(window.IsAtExitCue(kActive));
    EXPECT_FALSE(window.IsAtExitCue(kActive - 1));
    EXPECT_EQ(window.GetNode(nullptr), mSegment);
    EXPECT_EQ(window.StartTime(), 0);
    mChain->GetNextScheduleWindow(window, false);
    CSeMusicNode* parent = mSegment;
    EXPECT_EQ(window.GetNode(&parent), nullptr);
    // An item without segment names the chain's node as the parent.
    EXPECT_EQ(parent, mChain->Node());
    EXPECT_FALSE(window.IsAtExitCue(kActive));
    EXPECT_EQ(window.StartTime(), kActive);
    EXPECT_FALSE(window.m_bIsDurationInfinite);
    EXPECT_EQ(window.m_uWindowDuration, 1000u);
    mChain->GetNextScheduleWindow(window, false);
    EXPECT_TRUE(window.m_bIsDurationInfinite);
    mChain->GetNextScheduleWindow(window, false);
    EXPECT_FALSE(window.HasItem());
    EXPECT_EQ(window.StartTime(), INT64_MAX);

    CSeScheduleWindow first(mChain, true);
    mChain->GetNextScheduleWindow(first, false);
    EXPECT_FALSE(first.HasItem());
    CSeMusicNode* segmentParent = nullptr;
    EXPECT_EQ(mChain->GetFirstSegmentNode(&segmentParent), mSegment);
}

// Nested switch transitions deeper than the first block of the stack: the
// stack grows, and each level's offset adds the destinations' origins.
TEST_F(CSeScheduleWindowTest, BranchStackDeeperThanThirtyTwoLevels)
{
    std::vector<SeTestChainCtx*> destinations;
    std::vector<CSeMusicSwitchTransition> transitions(kDeepLevels + 1, CSeMusicSwitchTransition(nullptr));
    for (uint32_t i = 0; i <= kDeepLevels; ++i) {
        destinations.push_back(SeTestChainCtx::Make(mChain));
        destinations.back()->m_iLocalTime = i + 1;
        transitions[i].m_pDestCtx = destinations.back();
    }
    CSeScheduleWindow window(false);
    {
        std::vector<CSeScheduleWindow::AutoBranchLevel*> levels;
        for (uint32_t i = 0; i < kDeepLevels; ++i) {
            levels.push_back(new CSeScheduleWindow::AutoBranchLevel(window));
            EXPECT_EQ(window.GetBranch(), nullptr);
            window.SetBranch(&transitions[i]);
            EXPECT_EQ(window.GetBranch(), &transitions[i]);
        }
        EXPECT_EQ(window.m_arBranchStack.Size(), kDeepLevels);
        // Sum of 1..40, and of 31..40 from level 30.
        EXPECT_EQ(window.ChainCtxTimeRelativeToLevel(0), 820);
        EXPECT_EQ(window.ChainCtxTimeRelativeToLevel(30), 355);
        window.SetScheduledItem({mChain->m_items[0], mChain});
        // The same branch again keeps the item; another cuts the deeper levels.
        window.SetBranch(&transitions[kDeepLevels - 1]);
        EXPECT_TRUE(window.HasItem());
        for (uint32_t i = kDeepLevels; i > 10; --i) {
            delete levels.back();
            levels.pop_back();
        }
        window.SetBranch(&transitions[kDeepLevels]);
        EXPECT_FALSE(window.HasItem());
        EXPECT_EQ(window.m_arBranchStack.Size(), 10u);
        EXPECT_EQ(window.GetBranch(), &transitions[kDeepLevels]);
        for (CSeScheduleWindow::AutoBranchLevel* level : levels)
            delete level;
    }
    EXPECT_EQ(window.m_uLevel, 0u);
    for (SeTestChainCtx* destination : destinations)
        destination->Release();
}

} // namespace

} // namespace CSeScheduleWindowTest_cpp
