#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SeBankBuilder.h"
#include "SeEngineFixture.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "SoundEngine/SeAudiolib/CSeAudioMgr.h"
#include "SoundEngine/SeAudiolib/CSeBankMgr.h"
#include "SoundEngine/SeAudiolib/SeTraceStandIn.h"

namespace {

struct Done {
    SeUniqueID bankID;
    SERESULT result;
    SeMemPoolId pool;
    void* cookie;
};
std::vector<Done> g_done;

// Trace lines without their frame, starting with prefix.
std::vector<std::string> TraceStartingWith(const std::string& prefix)
{
    std::vector<std::string> lines;
    for (const std::string& line : SeTraceStandIn::Lines()) {
        const std::string text = line.substr(line.find(' ') + 1);
        if (text.rfind(prefix, 0) == 0)
            lines.push_back(text);
    }
    return lines;
}

void Record(SeUniqueID bankID, SERESULT result, SeMemPoolId pool, void* cookie)
{
    g_done.push_back(Done{bankID, result, pool, cookie});
}

// The bank queue run step by step on the test's thread.
class CSeBankQueueTest : public SeEngineTest {
protected:
    void SetUp() override
    {
        SeEngineTest::SetUp();
        if (HasFatalFailure())
            return;
        g_done.reserve(32);
        SeTraceStandIn::Clear();
        mBefore = Used();
        ASSERT_EQ(mBanks.Init(), SE_Success);
    }
    void TearDown() override
    {
        mBanks.Term();
        EXPECT_EQ(mBanks.NumMedia(), 0u);
        // Trace lines of the audio frames live in the engine heaps too.
        SeTraceStandIn::Clear();
        EXPECT_EQ(Used(), mBefore);
        // The records live in the engine heaps the fixture takes down.
        std::vector<Done>().swap(g_done);
        SeEngineTest::TearDown();
    }

    SERESULT Queue(SeBankQueueItemType type, const std::vector<uint8_t>* bank, SeUniqueID bankID, void* cookie,
                   SeMemPoolId pool = SE_INVALID_POOL_ID)
    {
        SeBankQueueItem item{};
        item.eType = type;
        item.eLoadFlag = bank ? SeBankLoadFlag_InMemory : SeBankLoadFlag_None;
        item.bankID = bankID;
        item.pInMemoryBank = bank ? bank->data() : nullptr;
        item.ui32InMemoryBankSize = bank ? static_cast<uint32_t>(bank->size()) : 0;
        item.memPoolId = pool;
        item.callback = &Record;
        item.cookie = cookie;
        return mBanks.QueueBankCommand(item);
    }

    CSeBankMgr mBanks;
    uint32_t mBefore = 0;
    int mCookie = 0;
};

TEST_F(CSeBankQueueTest, CommandsPastThePreallocatedNodesRunInOrderWithOneCallbackEach)
{
    constexpr uint32_t kCommands = CSeBankMgr::kPreallocatedQueueNodes + 2;
    std::vector<std::vector<uint8_t>> banks;
    banks.reserve(kCommands);
    for (uint32_t n = 0; n < kCommands; ++n)
        banks.push_back(SeBankBuilder(100 + n).Media({{500 + n, std::vector<uint8_t>(16, 1)}}).Build());
    for (uint32_t n = 0; n < kCommands; ++n)
        ASSERT_EQ(Queue(QueueItemLoad, &banks[n], 100 + n, &mCookie), SE_Success);
    EXPECT_EQ(mBanks.NumQueuedCommands(), kCommands);
    EXPECT_TRUE(g_done.empty());

    mBanks.ExecuteCommand();

    EXPECT_EQ(mBanks.NumQueuedCommands(), 0u);
    ASSERT_EQ(g_done.size(), kCommands);
    for (uint32_t n = 0; n < kCommands; ++n) {
        EXPECT_EQ(g_done[n].bankID, 100 + n);
        EXPECT_EQ(g_done[n].result, SE_Success);
        EXPECT_EQ(g_done[n].pool, SE_INVALID_POOL_ID);
        ASSERT_NE(mBanks.BankList().Get(100 + n), nullptr);
    }
    EXPECT_EQ(mBanks.BankList().Length(), kCommands);
    EXPECT_EQ(mBanks.NumMedia(), kCommands);
    EXPECT_EQ(mBanks.CallbackMgr().NumCookies(), 0u);
}

TEST_F(CSeBankQueueTest, LoadTwiceReportsAlreadyLoadedAndKeepsOneBank)
{
    const std::vector<uint8_t> bank = SeBankBuilder(100).Media({{7, std::vector<uint8_t>(16, 1)}}).Build();
    ASSERT_EQ(Queue(QueueItemLoad, &bank, 100, &mCookie), SE_Success);
    ASSERT_EQ(Queue(QueueItemLoad, &bank, 100, &mCookie), SE_Success);
    mBanks.ExecuteCommand();
    ASSERT_EQ(g_done.size(), 2u);
    EXPECT_EQ(g_done[0].result, SE_Success);
    EXPECT_EQ(g_done[1].result, SE_BankAlreadyLoaded);
    EXPECT_EQ(mBanks.BankList().Length(), 1u);
    EXPECT_EQ(mBanks.NumMedia(), 1u);
}

TEST_F(CSeBankQueueTest, FailedLoadReleasesItsSlotAndReportsTheError)
{
    const std::vector<uint8_t> wrongVersion = SeBankBuilder(100, 64).Build();
    ASSERT_EQ(Queue(QueueItemLoad, &wrongVersion, 100, &mCookie), SE_Success);
    mBanks.ExecuteCommand();
    ASSERT_EQ(g_done.size(), 1u);
    EXPECT_EQ(g_done[0].result, SE_WrongBankVersion);
    EXPECT_EQ(mBanks.BankList().Length(), 0u);
}

TEST_F(CSeBankQueueTest, UnloadOfAnUnknownBankSucceedsAtOnceAndUnloadOfALoadedOneEmptiesIt)
{
    const std::vector<uint8_t> bank = SeBankBuilder(100).Media({{7, std::vector<uint8_t>(16, 1)}}).Build();
    ASSERT_EQ(Queue(QueueItemUnload, nullptr, 999, &mCookie), SE_Success);
    ASSERT_EQ(Queue(QueueItemLoad, &bank, 100, &mCookie), SE_Success);
    mBanks.ExecuteCommand();
    ASSERT_EQ(g_done.size(), 2u);
    EXPECT_EQ(g_done[0].bankID, 999u);
    EXPECT_EQ(g_done[0].result, SE_Success);
    EXPECT_EQ(mBanks.NumMedia(), 1u);

    ASSERT_EQ(Queue(QueueItemUnload, nullptr, 100, &mCookie, 9), SE_Success);
    mBanks.ExecuteCommand();
    // Done only once the audio thread has released the slot.
    EXPECT_EQ(g_done.size(), 2u);
    g_pAudioMgr->Perform();
    ASSERT_EQ(g_done.size(), 3u);
    EXPECT_EQ(g_done[2].bankID, 100u);
    EXPECT_EQ(g_done[2].result, SE_Success);
    EXPECT_EQ(g_done[2].pool, SE_INVALID_POOL_ID);
    EXPECT_EQ(mBanks.BankList().Get(100), nullptr);
    EXPECT_EQ(mBanks.NumMedia(), 0u);
}

TEST_F(CSeBankQueueTest, UnloadWhileASlotReferenceIsHeldCallsBackOnlyAtItsLastRelease)
{
    const std::vector<uint8_t> bank = SeBankBuilder(100).Media({{7, std::vector<uint8_t>(16, 1)}}).Build();
    ASSERT_EQ(Queue(QueueItemLoad, &bank, 100, &mCookie), SE_Success);
    mBanks.ExecuteCommand();
    CSeUsageSlot* slot = mBanks.BankList().Get(100);
    ASSERT_NE(slot, nullptr);
    {
        // A playing instance's reference.
        BUScopedLock<CSeLock> guard(CSeBankList::m_BankListLock);
        ++slot->m_iRefCount;
    }
    g_done.clear();
    ASSERT_EQ(Queue(QueueItemUnload, nullptr, 100, &mCookie), SE_Success);
    mBanks.ExecuteCommand();
    EXPECT_TRUE(g_done.empty());
    EXPECT_EQ(mBanks.BankList().Get(100), nullptr);
    EXPECT_TRUE(slot->m_bUsageProhibited);
    CSeUsageSlot* served = nullptr;
    EXPECT_EQ(mBanks.GetMedia(7, served).pInMemoryData, nullptr);
    SeTraceStandIn::Clear();
    g_pAudioMgr->Perform();
    EXPECT_TRUE(g_done.empty());
    EXPECT_EQ(TraceStartingWith("stop-pbis"), std::vector<std::string>{"stop-pbis bank=100"});
    EXPECT_EQ(slot->m_iRefCount, 1);
    EXPECT_EQ(mBanks.NumMedia(), 1u);

    slot->Release(false);
    ASSERT_EQ(g_done.size(), 1u);
    EXPECT_EQ(g_done[0].bankID, 100u);
    EXPECT_EQ(g_done[0].result, SE_Success);
    EXPECT_EQ(mBanks.NumMedia(), 0u);
}

TEST_F(CSeBankQueueTest, CommandWithoutARegisteredCookieIsNotCalledBack)
{
    const std::vector<uint8_t> bank = SeBankBuilder(100).Build();
    ASSERT_EQ(Queue(QueueItemLoad, &bank, 100, &mCookie), SE_Success);
    mBanks.CallbackMgr().RemoveOneCookie(&mCookie);
    mBanks.ExecuteCommand();
    EXPECT_TRUE(g_done.empty());
    EXPECT_NE(mBanks.BankList().Get(100), nullptr);
}

TEST_F(CSeBankQueueTest, TermWithQueuedCommandsRunsNoneAndFreesEverything)
{
    const std::vector<uint8_t> loaded = SeBankBuilder(100).Media({{7, std::vector<uint8_t>(16, 1)}}).Build();
    ASSERT_EQ(Queue(QueueItemLoad, &loaded, 100, &mCookie), SE_Success);
    mBanks.ExecuteCommand();
    g_done.clear();
    const std::vector<uint8_t> bank = SeBankBuilder(101).Build();
    for (uint32_t n = 0; n < CSeBankMgr::kPreallocatedQueueNodes + 3; ++n)
        ASSERT_EQ(Queue(QueueItemLoad, &bank, 101, &mCookie), SE_Success);
    mBanks.Term();
    EXPECT_TRUE(g_done.empty());
    EXPECT_EQ(mBanks.NumQueuedCommands(), 0u);
    EXPECT_EQ(mBanks.CallbackMgr().NumCookies(), 0u);
    // The fixture's allocation check sees the loaded bank, the heap nodes
    // and the cookie records freed.
    ASSERT_EQ(mBanks.Init(), SE_Success);
}

} // namespace
