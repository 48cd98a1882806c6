#include "SoundEngine/SeAudiolib/CSeLimiter.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SeEngineFixture.h"
#include "SoundEngine/SeAudiolib/SeRendererStandIn.h"

namespace CSeLimiterTest_cpp {

namespace {

class CSeLimiterTest : public SeEngineTest {
protected:
    // Instances with ids 1..n and the priorities given.
    void MakeInstances(const std::vector<float>& priorities)
    {
        mPBIs = std::vector<CSePBI>(priorities.size());
        for (uint32_t i = 0; i < priorities.size(); ++i) {
            mPBIs[i].m_PBIID = i + 1;
            mPBIs[i].m_PriorityInfoCurrent.currentPriority = priorities[i];
        }
    }

    // Without a renderer registration unless a type says otherwise.
    void AddAll(CSeLimiter& limiter, SEVoiceLimiterType type = SEVoiceLimiter_Global)
    {
        for (CSePBI& pbi : mPBIs)
            ASSERT_EQ(limiter.Add(&pbi, type), SE_Success);
    }

    static std::vector<uint32_t> Order(const CSeLimiter& limiter)
    {
        std::vector<uint32_t> ids;
        for (uint32_t i = 0; i < limiter.Length(); ++i)
            ids.push_back(limiter.At(i)->m_PBIID);
        return ids;
    }

    void TearDown() override
    {
        CSeURenderer::m_GlobalLimiter.Term();
        EXPECT_EQ(CSeURenderer::m_pAMLimiters, nullptr);
        EXPECT_EQ(CSeURenderer::m_pBusLimiters, nullptr);
        std::vector<CSePBI>().swap(mPBIs);
        SeEngineTest::TearDown();
    }

    std::vector<CSePBI> mPBIs;
};

TEST_F(CSeLimiterTest, OrderDecidesWhoSurvivesTheCap)
{
    struct Case {
        std::vector<float> priorities;
        bool killNewest;
        std::vector<uint32_t> order;
    };
    const Case cases[] = {
        // Equal priorities: kill newest keeps the oldest in front.
        {{50, 50, 50}, true, {1, 2, 3}},
        {{50, 50, 50}, false, {3, 2, 1}},
        // Priority first, whatever the age.
        {{10, 90, 50, 90}, true, {2, 4, 3, 1}},
        {{10, 90, 50, 90}, false, {4, 2, 3, 1}},
    };
    for (const Case& c : cases) {
        MakeInstances(c.priorities);
        CSeLimiter limiter(1, c.killNewest, false);
        AddAll(limiter);
        EXPECT_EQ(Order(limiter), c.order);
        SeTraceStandIn::Clear();
        limiter.UpdateFlags();
        // All but the front one are kicked, as over a node limit.
        for (CSePBI& pbi : mPBIs)
            EXPECT_EQ(pbi.m_bWasKicked, pbi.m_PBIID != c.order.front());
        EXPECT_EQ(Trace().size(), c.order.size() - 1);
        limiter.Term();
    }
}

TEST_F(CSeLimiterTest, SwapOrderingReSortsWithoutTouchingInstances)
{
    MakeInstances({50, 70, 50, 50});
    CSeLimiter limiter(2, true, false);
    AddAll(limiter);
    EXPECT_EQ(Order(limiter), (std::vector<uint32_t>{2, 1, 3, 4}));
    limiter.SwapOrdering();
    EXPECT_EQ(Order(limiter), (std::vector<uint32_t>{2, 4, 3, 1}));
    limiter.SwapOrdering();
    EXPECT_EQ(Order(limiter), (std::vector<uint32_t>{2, 1, 3, 4}));
    for (CSePBI& pbi : mPBIs)
        EXPECT_FALSE(pbi.m_bWasKicked || pbi.m_bIsForcedToVirtualize);
    limiter.Term();
}

TEST_F(CSeLimiterTest, CapCountsOnlySoundingInstances)
{
    // Cap 0 never acts.
    MakeInstances({50, 50, 50});
    CSeLimiter none(0, true, false);
    AddAll(none);
    none.UpdateFlags();
    EXPECT_TRUE(Trace().empty());
    none.Term();

    // 1 went virtual by itself (not counted), 2 was forced virtual (counts
    // again), 3 is already kicked (neither counted nor kicked again), 4 and 5
    // are over the cap of 2 and are virtualised, with the global reason when
    // the limiter is the renderer's.
    MakeInstances({90, 80, 70, 60, 50, 40});
    mPBIs[0].m_bIsVirtual = true;
    mPBIs[1].m_bIsVirtual = true;
    mPBIs[1].m_bWasForcedToVirtualize = true;
    mPBIs[2].m_bWasKicked = true;
    CSeLimiter& global = CSeURenderer::m_GlobalLimiter;
    global.m_u16LimiterMax = 2;
    global.m_bAllowUseVirtualBehavior = true;
    AddAll(global);
    global.UpdateFlags();
    EXPECT_EQ(Trace(), (std::vector<std::string>{"@0 pbi=5 force-virtual from=1", "@0 pbi=6 force-virtual from=1"}));
    EXPECT_FALSE(mPBIs[3].m_bIsForcedToVirtualize);
    // A node limiter kicks for the node reason.
    SeTraceStandIn::Clear();
    MakeInstances({50, 50});
    CSeLimiter node(1, true, false);
    AddAll(node);
    node.UpdateFlags();
    EXPECT_EQ(Trace(), (std::vector<std::string>{"@0 pbi=2 kick from=0"}));
    node.Term();
    global.m_u16LimiterMax = 0;
    global.m_bAllowUseVirtualBehavior = false;
}

TEST_F(CSeLimiterTest, UpdateMovesOneEntryToItsNewPlace)
{
    struct Case {
        uint32_t id;
        float priority;
        std::vector<uint32_t> order;
    };
    // Start: 1..5 at priorities 90, 80, 70, 60, 50.
    const Case cases[] = {
        {3, 75, {1, 2, 3, 4, 5}}, // still between its neighbours
        {3, 85, {1, 3, 2, 4, 5}}, // one place forward
        {3, 55, {1, 2, 4, 3, 5}}, // one place back
        {5, 95, {5, 1, 2, 3, 4}}, // far forward
        {1, 10, {2, 3, 4, 5, 1}}, // far back
        {2, 60, {1, 3, 2, 4, 5}}, // equal to 4: older first
    };
    for (const Case& c : cases) {
        MakeInstances({90, 80, 70, 60, 50});
        CSeLimiter limiter(0, true, false);
        AddAll(limiter);
        CSePBI& pbi = mPBIs[c.id - 1];
        limiter.Update(c.priority, &pbi);
        pbi.m_PriorityInfoCurrent.currentPriority = c.priority;
        EXPECT_EQ(Order(limiter), c.order) << "instance " << c.id << " to " << c.priority;
        // The list is still sorted: a search finds every entry.
        for (CSePBI& each : mPBIs)
            limiter.Remove(&each, SEVoiceLimiter_Global);
        EXPECT_EQ(limiter.Length(), 0u);
        limiter.Term();
    }
    // An instance that is not listed changes nothing.
    MakeInstances({50});
    CSeLimiter empty(0, true, false);
    empty.Update(10, &mPBIs[0]);
    EXPECT_EQ(empty.Length(), 0u);
}

TEST_F(CSeLimiterTest, FirstEntryRegistersAndLastRemovalUnregisters)
{
    MakeInstances({50, 60});
    CSeLimiter node(1, true, false);
    CSeLimiter bus(1, true, false);
    ASSERT_EQ(node.Add(&mPBIs[0], SEVoiceLimiter_AM), SE_Success);
    EXPECT_EQ(CSeURenderer::m_pAMLimiters, &node);
    ASSERT_EQ(node.Add(&mPBIs[1], SEVoiceLimiter_AM), SE_Success);
    ASSERT_EQ(bus.Add(&mPBIs[0], SEVoiceLimiter_Bus), SE_Success);
    EXPECT_EQ(CSeURenderer::m_pBusLimiters, &bus);
    node.Remove(&mPBIs[0], SEVoiceLimiter_AM);
    EXPECT_EQ(CSeURenderer::m_pAMLimiters, &node);
    node.Remove(&mPBIs[1], SEVoiceLimiter_AM);
    EXPECT_EQ(CSeURenderer::m_pAMLimiters, nullptr);
    bus.Remove(&mPBIs[1], SEVoiceLimiter_Bus);
    EXPECT_EQ(CSeURenderer::m_pBusLimiters, &bus);
    bus.Remove(&mPBIs[0], SEVoiceLimiter_Bus);
    EXPECT_EQ(CSeURenderer::m_pBusLimiters, nullptr);
    node.Term();
    bus.Term();
}

TEST_F(CSeLimiterTest, GrowthFailureLeavesTheListAndTheRendererAlone)
{
    MakeInstances({50});
    CSeLimiter limiter(1, true, false);
    FillDevice();
    EXPECT_EQ(limiter.Add(&mPBIs[0], SEVoiceLimiter_AM), SE_Fail);
    EXPECT_EQ(limiter.Length(), 0u);
    EXPECT_EQ(CSeURenderer::m_pAMLimiters, nullptr);
    ReleaseFill();
    ASSERT_EQ(limiter.Add(&mPBIs[0], SEVoiceLimiter_AM), SE_Success);
    limiter.Remove(&mPBIs[0], SEVoiceLimiter_AM);
    limiter.Term();
}

} // namespace

} // namespace CSeLimiterTest_cpp
