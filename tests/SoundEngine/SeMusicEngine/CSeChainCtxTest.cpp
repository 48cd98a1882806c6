// Segment chains: how the first item is prepared (pre-entry, entry at the
// same time, no rule), which item a window holds and for how long, growth
// of a chain at its end, front items dropped once the next has started,
// and restarts refused after a skipped item.
#include "SoundEngine/SeMusicEngine/CSeChainCtx.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "SeMusicPlayTestSupport.h"
#include "SoundEngine/SeMusicEngine/CSeScheduleWindow.h"
#include "SoundEngine/SeMusicEngine/CSeScheduledItem.h"
#include "SoundEngine/SeMusicEngine/CSeSegmentCtx.h"

namespace CSeChainCtxTest_cpp {

namespace {

constexpr SeUniqueID kSegment = 0xF00;
// The node the chain plays.
constexpr SeUniqueID kChainNode = 0xF0F;
constexpr SeMusicFade kNoFade{0, SeCurveInterpolation_Linear, 0};

// A top-level chain that adds one item when asked to grow, if told how far.
class SeGrowingChain : public CSeChainCtx {
public:
    static SeGrowingChain* Make(CSeMusicNode* node)
    {
        auto* chain = SeNew<SeGrowingChain>(g_DefaultPoolId, node);
        chain->AddRef();
        UserParams params{};
        params.PlayingID = 1;
        EXPECT_EQ(chain->Init(nullptr, params), SE_Success);
        return chain;
    }
    explicit SeGrowingChain(CSeMusicNode* node) : CSeChainCtx(nullptr), m_pNode(node) {}

    bool Grow() override
    {
        if (m_iGrowBy == 0)
            return false;
        EnqueueItem(static_cast<uint64_t>(m_chain.m_pLast->m_iLocalTime + m_iGrowBy), nullptr);
        m_iGrowBy = 0;
        return true;
    }
    CSeMusicNode* Node() override { return m_pNode; }
    bool IsValid() const override { return true; }

    CSeMusicNode* m_pNode;
    int64_t m_iGrowBy = 0;
};

class CSeChainCtxTest : public SeMusicPlayTest {
protected:
    void SetUp() override
    {
        SeMusicPlayTest::SetUp();
        mChain = SeGrowingChain::Make(MakeSegment(kChainNode));
    }

    void TearDown() override
    {
        mChain->_Cancel();
        mChain->Release();
        SeMusicPlayTest::TearDown();
    }

    CSeScheduledItem* AddSegmentItem(uint64_t time, CSeMusicSegment* segment)
    {
        UserParams params{};
        CSeSegmentCtx* context = segment->CreateLowLevelSegmentCtxAndAddRef(mChain, nullptr, params);
        CSeScheduledItem* item = mChain->EnqueueItem(time, context);
        context->Release();
        return item;
    }

    SeGrowingChain* mChain = nullptr;
};

TEST_F(CSeChainCtxTest, OneItemChainIsInfiniteUnlessItGrows)
{
    mChain->EnqueueItem(0, nullptr);
    {
        CSeScheduleWindow window(mChain, false);
        ASSERT_TRUE(window.HasItem());
        EXPECT_TRUE(window.m_bIsDurationInfinite);
    }
    mChain->m_iGrowBy = 500;
    {
        CSeScheduleWindow window(false);
        mChain->GetNextScheduleWindow(window, true);
        EXPECT_TRUE(window.m_bIsDurationInfinite) << "growth not allowed";
        EXPECT_EQ(mChain->Chain().m_uCount, 1u);
    }
    CSeScheduleWindow window(mChain, false);
    EXPECT_FALSE(window.m_bIsDurationInfinite);
    EXPECT_EQ(window.m_uWindowDuration, 500u);
    EXPECT_EQ(mChain->Chain().m_uCount, 2u);
    // The next window holds the grown item, the last one: infinite again.
    mChain->GetNextScheduleWindow(window, false);
    EXPECT_EQ(window.Item().pItem, mChain->Chain().m_pLast);
    EXPECT_TRUE(window.m_bIsDurationInfinite);
    mChain->GetNextScheduleWindow(window, false);
    EXPECT_FALSE(window.HasItem());
}

// Items at 0, 320 and 640: which one a window holds after n frames, and how
// many are left in the chain.
TEST_F(CSeChainCtxTest, CurrentItemAndFrontItemRemoval)
{
    CSeScheduledItem* items[] = {mChain->EnqueueItem(0, nullptr), mChain->EnqueueItem(320, nullptr),
                                 mChain->EnqueueItem(640, nullptr)};
    mChain->_Play(kNoFade);
    struct Case {
        uint32_t frames;
        int current;
        uint32_t left;
        uint64_t duration;
    } cases[] = {
        {0, 0, 3, 320},
        // Time 320: the item starting exactly now is not current yet.
        {2, 0, 3, 320},
        {3, 1, 3, 320},
        // The first item went in the frame at 480, once the next had started.
        {4, 1, 2, 320},
        {5, 2, 2, 0},
        {6, 2, 1, 0},
    };
    uint32_t done = 0;
    for (const Case& c : cases) {
        Frames(c.frames - done);
        done = c.frames;
        CSeScheduleWindow window(mChain, false);
        EXPECT_EQ(window.Item().pItem, items[c.current]) << c.frames;
        EXPECT_EQ(mChain->Chain().m_uCount, c.left) << c.frames;
        EXPECT_EQ(window.m_bIsDurationInfinite, c.duration == 0) << c.frames;
        EXPECT_EQ(window.m_uWindowDuration, c.duration) << c.frames;
    }
}

TEST_F(CSeChainCtxTest, ContextTimeBeforeTheFirstItem)
{
    CSeScheduledItem* item = mChain->EnqueueItem(0, nullptr);
    mChain->m_uItemsTimeOffset = 1000;
    const SeScheduledChain::SelfContainedIter it{item, mChain};
    EXPECT_EQ(it.GetScheduledItemTime(), 0);
    EXPECT_EQ(it.CtxTimeToSegmentPosition(-1500), -500);
    EXPECT_EQ(it.SegmentPositionToCtxTime(-500), -1500);
}

// The first item's start and the chain's look-ahead for each kind of entry.
TEST_F(CSeChainCtxTest, PrepareTable)
{
    CSeMusicSegment* segment = MakeSegment(kSegment);
    struct Case {
        bool rule;
        uint8_t entryType;
        bool preEntry;
        int32_t minStart;
        int32_t lookAhead;
        int32_t audible;
    } cases[] = {
        // The pre-entry plays: heard 16364 samples before the entry cue.
        {true, EntryAtEntryCue, true, 0, 16364, -16364},
        {true, EntryAtEntryCue, false, 0, 0, 0},
        // At the same time: the pre-entry never plays.
        {true, EntryAtSameTime, true, 0, 0, 0},
        // Without rule the start is the minimum, the entry at least 0.
        {false, 0, false, -100, 100, -100},
        {false, 0, false, 2000, 0, 2000},
    };
    for (const Case& c : cases) {
        mChain->Flush();
        CSeScheduledItem* item = AddSegmentItem(0, segment);
        SeMusicTransDestRule rule{};
        rule.eEntryType = c.entryType;
        rule.bPlayPreEntry = c.preEntry;
        SeUniqueID cue = 0;
        EXPECT_EQ(mChain->Prepare(c.rule ? &rule : nullptr, c.minStart, cue, 0), c.lookAhead) << c.minStart;
        EXPECT_EQ(item->m_pSegment->m_iAudibleTime, c.audible) << c.minStart;
        EXPECT_EQ(mChain->m_uItemsTimeOffset, c.rule ? 0u : static_cast<uint32_t>(std::max(c.minStart, 0)));
    }
}

// A later item that must start before time 0 raises the look-ahead.
TEST_F(CSeChainCtxTest, LaterItemRaisesTheLookAhead)
{
    CSeMusicSegment* segment = MakeSegment(kSegment);
    AddSegmentItem(0, segment);
    CSeScheduledItem* second = AddSegmentItem(100, segment);
    second->Prepare(0, -16364, kNoFade);
    SeUniqueID cue = 0;
    EXPECT_EQ(mChain->Prepare(nullptr, 0, cue, 0), 16364 - 100);
}

TEST_F(CSeChainCtxTest, NoRestartOnceAnItemWasSkipped)
{
    CSeMusicSegment* segment = MakeSegment(kSegment);
    AddSegmentItem(0, segment);
    SeUniqueID cue = 0;
    mChain->Prepare(nullptr, 0, cue, 0);
    EXPECT_TRUE(mChain->CanRestartPlaying());
    SeCutoffInfo cutoff{0, true};
    mChain->Process(0, 160, cutoff);
    EXPECT_TRUE(mChain->Chain().m_pFirst->WasPlaybackSkipped());
    EXPECT_FALSE(mChain->CanRestartPlaying());
}

// A chain destroyed with items it never stopped still applies the delayed
// state changes they hold, and the renderer forgets them.
TEST_F(CSeChainCtxTest, DestroyedChainAppliesPendingStateChanges)
{
    constexpr SeUniqueID kGroup = 0x61;
    constexpr SeUniqueID kState = 0x62;
    auto* chain = SeNew<SeGrowingChain>(g_DefaultPoolId, nullptr);
    chain->AddRef();
    CSeScheduledItem* item = chain->EnqueueItem(0, nullptr);
    auto* action = static_cast<SeAssociatedAction*>(SE::MemoryMgr::Malloc(g_DefaultPoolId, sizeof(SeAssociatedAction)));
    action->iRelativeTime = 1000;
    action->eActionType = AssocActionTypeState;
    action->pStateChangeCookie = SeAddPendingStateChange(kGroup, kState);
    action->pNextLightItem = nullptr;
    item->AddAssociatedAction(action);
    chain->Release();
    const std::vector<CSeAudioMgrTestAccess::Record> queued = Queued();
    ASSERT_EQ(queued.size(), 1u);
    ASSERT_EQ(queued[0].type, QueuedMsgType_State);
    SeQueuedMsg_State state{};
    std::memcpy(&state, queued[0].bytes.data(), sizeof state);
    EXPECT_EQ(state.StateGroupID, kGroup);
    EXPECT_EQ(state.StateID, kState);
    EXPECT_EQ(CSeMusicRenderer::m_queuePendingStateChanges.m_pFirst, nullptr);
}

} // namespace

} // namespace CSeChainCtxTest_cpp
