/*
 * Checks the voice limiter's sorted list: its order, whom UpdateFlags marks once the cap is
 * exceeded, how a single entry moves, and when a limiter joins or leaves the renderer's lists.
 * MakeInstances builds numbered test instances, AddAll feeds them to a limiter, and Order reads
 * the list back as ids to compare. The renderer's limiter lists and its global limiter are static,
 * so the tests share them. TearDown expects both lists to be empty, so a test that adds with the
 * AM or Bus type must remove its entries again.
 */
#include "SoundEngine/SeAudiolib/CSeLimiter.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SeEngineFixture.h"
#include "SeTestPBIs.h"
#include "SoundEngine/SeAudiolib/CSeURenderer.h"

namespace CSeLimiterTest_cpp {

namespace {

class CSeLimiterTest : public SeEngineTest {
protected:
    // Instances with ids 1..n and the priorities given.
    void MakeInstances(const std::vector<float>& priorities)
    {
        mMaker.Clear();
        mPBIs.clear();
        for (uint32_t i = 0; i < priorities.size(); ++i) {
            SeTestPBI* pbi = mMaker.Make();
            // Ids start at 1 and rise with the index, so a higher id stands for a younger instance
            // and mPBIs[id - 1] finds it. Between equal priorities the id decides the order.
            pbi->m_PriorityInfoCurrent.currentPriority = {priorities[i], i + 1};
            pbi->SetVirtualBehavior(SeBelowThresholdBehavior_SetAsVirtualVoice, SeVirtualQueueBehavior_FromBeginning);
            mPBIs.push_back(pbi);
        }
    }

    // Without a renderer registration unless a type says otherwise.
    void AddAll(CSeLimiter& limiter, SEVoiceLimiterType type = SEVoiceLimiter_Global)
    {
        // A failed ASSERT leaves only this helper, not the calling test, which then goes on with a
        // partly filled list.
        for (SeTestPBI* pbi : mPBIs)
            ASSERT_EQ(limiter.Add(pbi, type), SE_Success);
    }

    // Lists the ids front to back, which is from the instance kept longest to the first one given
    // up.
    static std::vector<uint32_t> Order(const CSeLimiter& limiter)
    {
        std::vector<uint32_t> ids;
        for (uint32_t i = 0; i < limiter.Length(); ++i)
            ids.push_back(limiter.At(i)->m_PriorityInfoCurrent.currentPriority.PBIID);
        return ids;
    }

    void TearDown() override
    {
        // The global limiter is static and outlives the fixture, so entries a test left in it have
        // to be dropped here.
        CSeURenderer::m_GlobalLimiter.Term();
        EXPECT_EQ(CSeURenderer::m_AMLimiters.m_pFirst, nullptr);
        EXPECT_EQ(CSeURenderer::m_BusLimiters.m_pFirst, nullptr);
        mMaker.Clear();
        // Swapping with a temporary gives the buffer back before the base TearDown runs. clear()
        // may keep the capacity, and the member itself is destroyed only later.
        std::vector<SeTestPBI*>().swap(mPBIs);
        SeEngineTest::TearDown();
    }

    SeTestPBIs mMaker;
    // Plain pointers to instances that belong to mMaker, so the two are cleared together.
    std::vector<SeTestPBI*> mPBIs;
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
        // With a cap of 1 only the front entry may stay. The last argument is false, so the others
        // are expected to be kicked even though MakeInstances set them to go virtual.
        CSeLimiter limiter(1, c.killNewest, false);
        AddAll(limiter);
        EXPECT_EQ(Order(limiter), c.order);
        SeCallTrace::Clear();
        limiter.UpdateFlags();
        // All but the front one are kicked, as over a node limit.
        for (SeTestPBI* pbi : mPBIs)
            EXPECT_EQ(pbi->m_bWasKicked, pbi->m_PriorityInfoCurrent.currentPriority.PBIID != c.order.front());
        // The survivor at the front reads the same reason without having been kicked, so
        // m_bWasKicked alone tells who was dropped.
        for (SeTestPBI* pbi : mPBIs)
            EXPECT_EQ(pbi->m_eWasKickedForMemory, KickFrom_OverNodeLimit);
        limiter.Term();
    }
}

TEST_F(CSeLimiterTest, SwapOrderingReSortsWithoutTouchingInstances)
{
    MakeInstances({50, 70, 50, 50});
    CSeLimiter limiter(2, true, false);
    AddAll(limiter);
    EXPECT_EQ(Order(limiter), (std::vector<uint32_t>{2, 1, 3, 4}));
    // Only the tie-break turns round: id 2 with priority 70 stays in front, while 1, 3, 4 at
    // priority 50 become 4, 3, 1. A second swap restores the first order.
    limiter.SwapOrdering();
    EXPECT_EQ(Order(limiter), (std::vector<uint32_t>{2, 4, 3, 1}));
    limiter.SwapOrdering();
    EXPECT_EQ(Order(limiter), (std::vector<uint32_t>{2, 1, 3, 4}));
    for (SeTestPBI* pbi : mPBIs)
        EXPECT_FALSE(pbi->m_bWasKicked || pbi->m_bIsForcedToVirtualize);
    limiter.Term();
}

TEST_F(CSeLimiterTest, CapCountsOnlySoundingInstances)
{
    // Cap 0 never acts.
    MakeInstances({50, 50, 50});
    CSeLimiter none(0, true, false);
    AddAll(none);
    none.UpdateFlags();
    for (SeTestPBI* pbi : mPBIs)
        EXPECT_FALSE(pbi->m_bWasKicked || pbi->m_bIsForcedToVirtualize);
    none.Term();

    // 1 went virtual by itself (not counted), 2 was forced virtual (counts
    // again), 3 is already kicked (neither counted nor kicked again), 4 and 5
    // are over the cap of 2 and are virtualised, with the global reason when
    // the limiter is the renderer's.
    MakeInstances({90, 80, 70, 60, 50, 40});
    mPBIs[0]->m_bIsVirtual = true;
    mPBIs[1]->m_bIsVirtual = true;
    mPBIs[1]->m_bWasForcedToVirtualize = true;
    mPBIs[2]->m_bWasKicked = true;
    CSeLimiter& global = CSeURenderer::m_GlobalLimiter;
    global.m_u16LimiterMax = 2;
    global.m_bAllowUseVirtualBehavior = true;
    AddAll(global);
    // Walking down the priorities, mPBIs[1] takes the first of the two places and mPBIs[3] the
    // second, since [0] and [2] do not count. That leaves [4] and [5] over the cap.
    global.UpdateFlags();
    EXPECT_FALSE(mPBIs[3]->m_bIsForcedToVirtualize);
    EXPECT_TRUE(mPBIs[4]->m_bIsForcedToVirtualize);
    EXPECT_TRUE(mPBIs[5]->m_bIsForcedToVirtualize);
    for (uint32_t i : {3u, 4u, 5u})
        EXPECT_FALSE(mPBIs[i]->m_bWasKicked);
    // A node limiter kicks a killable voice for the node reason.
    MakeInstances({50, 50});
    for (SeTestPBI* pbi : mPBIs)
        pbi->SetVirtualBehavior(SeBelowThresholdBehavior_KillVoice, SeVirtualQueueBehavior_FromBeginning);
    CSeLimiter node(1, true, false);
    AddAll(node);
    node.UpdateFlags();
    EXPECT_FALSE(mPBIs[0]->m_bWasKicked);
    EXPECT_TRUE(mPBIs[1]->m_bWasKicked);
    EXPECT_EQ(mPBIs[1]->m_eWasKickedForMemory, KickFrom_OverNodeLimit);
    node.Term();
    // The global limiter's settings are shared by later tests, so its cap goes back to 0, which
    // never acts.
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
        SeTestPBI* pbi = mPBIs[c.id - 1];
        // Update receives the new priority while the instance still carries the old one. The test
        // writes it into the instance only afterwards, and must do so before the removals below,
        // which search by the instance's priority.
        limiter.Update(c.priority, pbi);
        pbi->m_PriorityInfoCurrent.currentPriority.priority = c.priority;
        EXPECT_EQ(Order(limiter), c.order) << "instance " << c.id << " to " << c.priority;
        // The list is still sorted: a search finds every entry.
        for (SeTestPBI* each : mPBIs)
            limiter.Remove(each, SEVoiceLimiter_Global);
        EXPECT_EQ(limiter.Length(), 0u);
        limiter.Term();
    }
    // An instance that is not listed changes nothing.
    MakeInstances({50});
    CSeLimiter empty(0, true, false);
    empty.Update(10, mPBIs[0]);
    EXPECT_EQ(empty.Length(), 0u);
}

TEST_F(CSeLimiterTest, FirstEntryRegistersAndLastRemovalUnregisters)
{
    MakeInstances({50, 60});
    CSeLimiter node(1, true, false);
    CSeLimiter bus(1, true, false);
    ASSERT_EQ(node.Add(mPBIs[0], SEVoiceLimiter_AM), SE_Success);
    EXPECT_EQ(CSeURenderer::m_AMLimiters.m_pFirst, &node);
    ASSERT_EQ(node.Add(mPBIs[1], SEVoiceLimiter_AM), SE_Success);
    ASSERT_EQ(bus.Add(mPBIs[0], SEVoiceLimiter_Bus), SE_Success);
    EXPECT_EQ(CSeURenderer::m_BusLimiters.m_pFirst, &bus);
    node.Remove(mPBIs[0], SEVoiceLimiter_AM);
    EXPECT_EQ(CSeURenderer::m_AMLimiters.m_pFirst, &node);
    node.Remove(mPBIs[1], SEVoiceLimiter_AM);
    EXPECT_EQ(CSeURenderer::m_AMLimiters.m_pFirst, nullptr);
    // mPBIs[1] was never added to the bus limiter, so removing it must neither drop the entry of
    // mPBIs[0] nor end the registration.
    bus.Remove(mPBIs[1], SEVoiceLimiter_Bus);
    EXPECT_EQ(CSeURenderer::m_BusLimiters.m_pFirst, &bus);
    bus.Remove(mPBIs[0], SEVoiceLimiter_Bus);
    EXPECT_EQ(CSeURenderer::m_BusLimiters.m_pFirst, nullptr);
    node.Term();
    bus.Term();
}

TEST_F(CSeLimiterTest, GrowthFailureLeavesTheListAndTheRendererAlone)
{
    MakeInstances({50});
    CSeLimiter limiter(1, true, false);
    // The list is still empty, so the first Add has to allocate and fails. The checks up to
    // ReleaseFill are EXPECTs, so the memory is released again even when one of them fails.
    FillDevice();
    EXPECT_EQ(limiter.Add(mPBIs[0], SEVoiceLimiter_AM), SE_Fail);
    EXPECT_EQ(limiter.Length(), 0u);
    // Registering before the entry is stored would leave an empty limiter in the renderer's list,
    // with no last removal to take it out.
    EXPECT_EQ(CSeURenderer::m_AMLimiters.m_pFirst, nullptr);
    ReleaseFill();
    ASSERT_EQ(limiter.Add(mPBIs[0], SEVoiceLimiter_AM), SE_Success);
    limiter.Remove(mPBIs[0], SEVoiceLimiter_AM);
    limiter.Term();
}

} // namespace

} // namespace CSeLimiterTest_cpp
