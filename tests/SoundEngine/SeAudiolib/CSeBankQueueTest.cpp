/*
 * Runs bank commands through the engine's queue and bank thread and checks completions, slot
 * reference counts, media counts and registered cookies. A command goes in through Queue, the bank
 * thread runs it, and its completion lands in a SeBankCompletions whose address is the callback
 * cookie. Unloading a loaded bank takes a second step: the bank thread drops it from the list, and
 * the completion follows when the last holder releases the slot, often in Perform. Tests therefore
 * call Fence to let the bank thread catch up before they call Perform or read engine state that
 * queued commands change.
 */
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SeBankBuilder.h"
#include "SeBankCompletions.h"
#include "SeEngineFixture.h"
#include "SeInMemoryStreamMgrStandIn.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "SoundEngine/SeAudiolib/CSeAudioMgr.h"
#include "SoundEngine/SeAudiolib/CSeBankMgr.h"
#include "SoundEngine/SeAudiolib/CSePreparationAware.h"
#include "SoundEngine/SeAudiolib/CSeStateMgr.h"
#include "SoundEngine/SeAudiolib/Common/SeMemoryMgr.h"
#include "SoundEngine/SeAudiolib/SeCallTrace.h"

namespace CSeBankQueueTest_cpp {

namespace {

constexpr uint8_t kState = 1;
// No bank has this id: unloading it completes at once, so it marks the
// point the bank thread has reached.
constexpr SeUniqueID kFence = 0xFFFF0001;

// Trace lines without their frame, starting with prefix.
std::vector<std::string> TraceStartingWith(const std::string& prefix)
{
    std::vector<std::string> lines;
    for (const std::string& line : SeCallTrace::Lines()) {
        // The frame ends at the first space. A line without a space is kept whole, because npos +
        // 1 wraps to 0.
        const std::string text = line.substr(line.find(' ') + 1);
        // Searching backwards from position 0 can match only at the start, so this is a
        // starts-with test.
        if (text.rfind(prefix, 0) == 0)
            lines.push_back(text);
    }
    return lines;
}

// Builds a bank with one media of 16 bytes, each 1, and no Hirc objects. Each loaded bank of this
// kind adds exactly one to NumMedia, which the count checks below rely on.
std::vector<uint8_t> BankWithMedia(SeUniqueID bankID, SeUniqueID mediaID)
{
    return SeBankBuilder(bankID).Media({{mediaID, std::vector<uint8_t>(16, 1)}}).Build();
}

// The engine's bank queue, run by its bank thread; the test's thread plays
// the game (queuing) and the audio thread (Perform) where a test needs it.
class CSeBankQueueTest : public SeEngineTest {
protected:
    void SetUp() override
    {
        SeEngineTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so the failure has to
        // be looked for here before the engine is used.
        if (HasFatalFailure())
            return;
        mDone.Reserve(64);
        mFences.Reserve(16);
        // Drops the lines traced during engine start-up, so that a test sees only what comes after
        // it.
        SeCallTrace::Clear();
    }
    void TearDown() override
    {
        // No completion comes after the bank thread stopped.
        SeStopBankThread();
        // The lists and the stream manager may go only after the bank thread has stopped, since
        // until then it can still record into the lists and read bank files. The engine itself is
        // torn down last.
        mDone.Free();
        mFences.Free();
        mStreams.reset();
        SeEngineTest::TearDown();
    }

    static CSeBankMgr& Banks() { return *g_pBankManager; }

    // Builds one command and queues it. The returned result says only whether the queue took the
    // command; the command's own outcome arrives later in done. A null done queues it without a
    // callback, and a null bank leaves the in-memory fields empty, as unloads and clears need.
    SERESULT Queue(SeBankQueueItemType type, const std::vector<uint8_t>* bank, SeUniqueID bankID,
                   SeBankCompletions* done, uint32_t flags = 0)
    {
        SeBankQueueItem item{};
        item.eType = type;
        item.callbackInfo.pfnBankCallback = done ? &SeBankCompletions::Record : nullptr;
        item.callbackInfo.pCookie = done;
        // Preparations carry their bank id and content flags in bankPreparation; the other types
        // queued through here use load. Filling the wrong one would leave the command without its
        // id.
        if (type == QueueItemPrepareBank || type == QueueItemUnprepareBank) {
            item.bankPreparation.BankID = bankID;
            item.bankPreparation.uFlags = static_cast<SeBankContent>(flags);
        } else {
            item.bankLoadFlag = bank ? SeBankLoadFlag_InMemory : SeBankLoadFlag_None;
            item.load.BankID = bankID;
            item.load.pInMemoryBank = bank ? bank->data() : nullptr;
            item.load.ui32InMemoryBankSize = bank ? static_cast<uint32_t>(bank->size()) : 0;
            item.load.memPoolId = SE_INVALID_POOL_ID;
        }
        return Banks().QueueBankCommand(item);
    }
    // The common form: completions go to mDone, which leaves mFences for Fence alone.
    SERESULT Queue(SeBankQueueItemType type, const std::vector<uint8_t>* bank, SeUniqueID bankID,
                   uint32_t flags = 0)
    {
        return Queue(type, bank, bankID, &mDone, flags);
    }

    // Waits until the bank thread has run every command queued so far.
    void Fence()
    {
        // Counted before queuing, because the completion may arrive before the next line runs.
        // Fences have their own list so that they never shift the indexes or sizes tests check in
        // mDone. This needs a running bank thread and must not be called while holding a lock that
        // thread is waiting for.
        const size_t fences = mFences.Now().size();
        ASSERT_EQ(Queue(QueueItemUnload, nullptr, kFence, &mFences), SE_Success);
        mFences.WaitFor(fences + 1);
    }

    // Bank files the preparations open by id.
    void AddBankFile(SeUniqueID bankID, const std::vector<uint8_t>& bytes)
    {
        // Created on first use and then shared, so several files can be added in one test. Tests
        // without bank files run with no stream manager.
        if (!mStreams)
            mStreams = std::make_unique<SeInMemoryStreamMgrStandIn>(2048);
        mStreams->AddFile(bankID, true, bytes);
    }

    SeBankCompletions mDone;
    SeBankCompletions mFences;
    std::unique_ptr<SeInMemoryStreamMgrStandIn> mStreams;
};

TEST_F(CSeBankQueueTest, CommandsPastThePreallocatedNodesRunInOrderOnTheBankThread)
{
    // Two more than the preallocated nodes, so even if the bank thread has already taken the first
    // load, the commands left waiting outnumber those nodes.
    constexpr uint32_t kCommands = CSeBankMgr::kPreallocatedQueueNodes + 2;
    std::vector<std::vector<uint8_t>> banks;
    banks.reserve(kCommands + 1);
    // The first load makes an object, which waits for the main lock the
    // test holds: the commands after it queue up behind.
    banks.push_back(SeBankBuilder(99).Hirc({{kState, SeBankBuilder::State(1)}}).Build());
    for (uint32_t n = 0; n < kCommands; ++n)
        banks.push_back(BankWithMedia(100 + n, 500 + n));
    {
        // The lock must be let go before WaitFor below; otherwise the first load could never
        // finish and the wait would not end.
        BUScopedLock<CSeLock> main(g_csMain);
        ASSERT_EQ(Queue(QueueItemLoad, &banks[0], 99), SE_Success);
        for (uint32_t n = 0; n < kCommands; ++n)
            ASSERT_EQ(Queue(QueueItemLoad, &banks[n + 1], 100 + n), SE_Success);
        // At least, not exactly: the first load may or may not still be counted, depending on how
        // far the bank thread has got.
        EXPECT_GE(Banks().NumQueuedCommands(), kCommands);
        EXPECT_TRUE(mDone.Now().empty());
    }

    const std::vector<SeBankCompletions::Done> done = mDone.WaitFor(kCommands + 1);
    ASSERT_EQ(done.size(), kCommands + 1);
    for (uint32_t n = 0; n <= kCommands; ++n) {
        // Completion 0 is the blocking bank 99; completion n belongs to bank 100 + n - 1, so n = 1
        // gives 100 and n = kCommands gives the last one queued.
        EXPECT_EQ(done[n].bankID, n == 0 ? 99u : 100 + n - 1);
        EXPECT_EQ(done[n].result, SE_Success);
        EXPECT_EQ(done[n].pool, SE_INVALID_POOL_ID);
        EXPECT_EQ(done[n].cookie, &mDone);
        // Every completion comes from the bank thread.
        EXPECT_EQ(done[n].threadID, done[0].threadID);
        EXPECT_NE(done[n].threadID, nn::os::Thread::GetCurrentId());
    }
    // A completion can be seen before the bank thread has finished with its command, so the counts
    // are read only after a later command has completed.
    Fence();
    EXPECT_EQ(Banks().NumQueuedCommands(), 0u);
    EXPECT_EQ(Banks().BankList().Length(), kCommands + 1);
    // One less than the number of banks, since bank 99 holds a state object and no media.
    EXPECT_EQ(Banks().NumMedia(), kCommands);
    EXPECT_EQ(Banks().CallbackMgr().NumCookies(), 0u);
}

TEST_F(CSeBankQueueTest, LoadsUnloadsAndPreparationsAnswerAsTheTable)
{
    const std::vector<uint8_t> bankA = BankWithMedia(100, 7);
    AddBankFile(200, SeBankBuilder(200).Hirc({{kState, SeBankBuilder::State(2)}}).Build());
    // One command and the result its completion must carry. The steps run in order against the
    // same engine, so each depends on the state left by those before it.
    struct Step {
        SeBankQueueItemType type;
        const std::vector<uint8_t>* bank;
        SeUniqueID bankID;
        SERESULT result;
    };
    const Step steps[] = {
        {QueueItemLoad, &bankA, 100, SE_Success},
        // Loaded once only.
        {QueueItemLoad, &bankA, 100, SE_BankAlreadyLoaded},
        // Not in memory: done at once.
        {QueueItemUnload, nullptr, 999, SE_Success},
        {QueueItemPrepareBank, nullptr, 200, SE_Success},
        // Only prepared: stays as it is.
        {QueueItemUnload, nullptr, 200, SE_Success},
        {QueueItemUnprepareBank, nullptr, 999, SE_Success},
    };
    // Queuing succeeds even for the second load of bank 100; its SE_BankAlreadyLoaded appears only
    // in the completion.
    for (const Step& step : steps)
        ASSERT_EQ(Queue(step.type, step.bank, step.bankID), SE_Success);
    const std::vector<SeBankCompletions::Done> done = mDone.WaitFor(std::size(steps));
    ASSERT_EQ(done.size(), std::size(steps));
    for (size_t i = 0; i < std::size(steps); ++i) {
        EXPECT_EQ(done[i].bankID, steps[i].bankID) << i;
        EXPECT_EQ(done[i].result, steps[i].result) << i;
    }
    // Banks 100 and 200 remain. The refused second load added neither a slot nor media, and the
    // plain unload of 200 left the preparation's reference in place.
    EXPECT_EQ(Banks().BankList().Length(), 2u);
    EXPECT_EQ(Banks().NumMedia(), 1u);
    CSeUsageSlot* prepared = Banks().BankList().Get(200);
    ASSERT_NE(prepared, nullptr);
    EXPECT_FALSE(prepared->m_bWasLoadedAsABank);
    EXPECT_EQ(prepared->m_iPrepareRefCount, 1);
    EXPECT_EQ(prepared->NumLoadedItems(), 1u);

    // Unprepared: the slot goes (no audio frame needed).
    ASSERT_EQ(Queue(QueueItemUnprepareBank, nullptr, 200), SE_Success);
    mDone.WaitFor(std::size(steps) + 1);
    EXPECT_EQ(Banks().BankList().Get(200), nullptr);
}

// The preparation reads bank 200 from its file, with a state object, while the load takes an
// in-memory bank of the same id with one media. This makes it visible which content belongs to
// which reference.
TEST_F(CSeBankQueueTest, PreparedBankLoadedAndUnloadedStaysPrepared)
{
    const std::vector<uint8_t> bank = BankWithMedia(200, 7);
    AddBankFile(200, SeBankBuilder(200).Hirc({{kState, SeBankBuilder::State(2)}}).Build());
    ASSERT_EQ(Queue(QueueItemPrepareBank, nullptr, 200), SE_Success);
    ASSERT_EQ(Queue(QueueItemLoad, &bank, 200), SE_Success);
    const std::vector<SeBankCompletions::Done> done = mDone.WaitFor(2);
    EXPECT_EQ(done[0].result, SE_Success);
    EXPECT_EQ(done[1].result, SE_Success);
    CSeUsageSlot* slot = Banks().BankList().Get(200);
    ASSERT_NE(slot, nullptr);
    // One slot, holding the load's reference and the preparation's.
    EXPECT_TRUE(slot->m_bWasLoadedAsABank);
    EXPECT_EQ(slot->m_iRefCount, 1);
    EXPECT_EQ(slot->m_iPrepareRefCount, 1);
    EXPECT_EQ(Banks().NumMedia(), 1u);

    ASSERT_EQ(Queue(QueueItemUnload, nullptr, 200), SE_Success);
    Fence();
    // The fence shows that the bank thread has handed the unload over; Perform then releases the
    // load's reference on this thread. The third completion is therefore there without a wait.
    g_pAudioMgr->Perform();
    ASSERT_EQ(mDone.Now().size(), 3u);
    // Back in the list as a prepared-only bank, so that it can be unprepared.
    EXPECT_EQ(Banks().BankList().Get(200), slot);
    EXPECT_FALSE(slot->m_bWasLoadedAsABank);
    EXPECT_FALSE(slot->m_bUsageProhibited);
    EXPECT_EQ(Banks().NumMedia(), 0u);

    ASSERT_EQ(Queue(QueueItemUnprepareBank, nullptr, 200), SE_Success);
    mDone.WaitFor(4);
    EXPECT_EQ(Banks().BankList().Get(200), nullptr);
}

// The bank is refused for its version, and the completion still arrives, with the error. An empty
// list shows that no slot stays behind to block a later load of that id.
TEST_F(CSeBankQueueTest, FailedLoadReleasesItsSlotAndReportsTheError)
{
    const std::vector<uint8_t> wrongVersion = SeBankBuilder(100, 64).Build();
    ASSERT_EQ(Queue(QueueItemLoad, &wrongVersion, 100), SE_Success);
    const std::vector<SeBankCompletions::Done> done = mDone.WaitFor(1);
    EXPECT_EQ(done[0].result, SE_WrongBankVersion);
    EXPECT_EQ(Banks().BankList().Length(), 0u);
}

TEST_F(CSeBankQueueTest, UnloadCompletesFromTheAudioThreadsRelease)
{
    const std::vector<uint8_t> bank = BankWithMedia(100, 7);
    ASSERT_EQ(Queue(QueueItemLoad, &bank, 100), SE_Success);
    ASSERT_EQ(Queue(QueueItemUnload, nullptr, 100), SE_Success);
    Fence();
    // The bank left the list, but its completion waits for the audio frame.
    EXPECT_EQ(mDone.Now().size(), 1u);
    EXPECT_EQ(Banks().BankList().Get(100), nullptr);
    // The media outlives the list entry: it is removed only when the slot is released, so audio
    // still using it in the current frame keeps valid data.
    EXPECT_EQ(Banks().NumMedia(), 1u);

    g_pAudioMgr->Perform();
    const std::vector<SeBankCompletions::Done> done = mDone.Now();
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[1].bankID, 100u);
    EXPECT_EQ(done[1].result, SE_Success);
    EXPECT_EQ(done[1].pool, SE_INVALID_POOL_ID);
    // The callback runs on the thread that releases the slot, here the test's own inside Perform.
    // A callback must therefore not assume it is on the bank thread.
    EXPECT_EQ(done[1].threadID, nn::os::Thread::GetCurrentId());
    EXPECT_EQ(Banks().NumMedia(), 0u);
}

TEST_F(CSeBankQueueTest, UnloadWhileAnInstanceHoldsTheSlotCallsBackOnlyAtItsRelease)
{
    const std::vector<uint8_t> bank = BankWithMedia(100, 7);
    ASSERT_EQ(Queue(QueueItemLoad, &bank, 100), SE_Success);
    Fence();
    // A playing instance locks the bank's media, holding the slot.
    CSeUsageSlot* slot = nullptr;
    // GetMedia returns the data and sets slot to the bank's slot, adding a reference: one from the
    // load plus one from here makes 2. The caller has to give back both the media and the slot.
    const SeMediaInfo media = Banks().GetMedia(7, slot);
    ASSERT_NE(media.pInMemoryData, nullptr);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->m_iRefCount, 2);
    mDone.Clear();

    ASSERT_EQ(Queue(QueueItemUnload, nullptr, 100), SE_Success);
    Fence();
    EXPECT_TRUE(slot->m_bUsageProhibited);
    // A bank being unloaded serves no more media.
    CSeUsageSlot* served = nullptr;
    EXPECT_EQ(Banks().GetMedia(7, served).pInMemoryData, nullptr);
    EXPECT_EQ(served, nullptr);
    // Cleared after the fence, so the trace below holds only what Perform does.
    SeCallTrace::Clear();
    g_pAudioMgr->Perform();
    EXPECT_EQ(TraceStartingWith("stop-pbis"), std::vector<std::string>{"stop-pbis bank=100"});
    EXPECT_TRUE(mDone.Now().empty());
    // The data is still there for the instance.
    EXPECT_EQ(slot->m_iRefCount, 1);
    EXPECT_NE(slot->m_pData, nullptr);
    EXPECT_EQ(media.pInMemoryData[0], 1);

    // The instance ends: its media and slot go, and the unload completes.
    Banks().ReleaseMedia(7);
    // This is the last reference, 1 to 0, so the unload completes inside this call and mDone can
    // be read at once.
    slot->Release(false);
    const std::vector<SeBankCompletions::Done> done = mDone.Now();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].bankID, 100u);
    EXPECT_EQ(done[0].result, SE_Success);
    EXPECT_EQ(Banks().NumMedia(), 0u);
}

TEST_F(CSeBankQueueTest, OnlyRegisteredCookiesAreCalledBack)
{
    const std::vector<uint8_t> bank = SeBankBuilder(100).Hirc({{kState, SeBankBuilder::State(1)}}).Build();
    SeBankCompletions unregistered;
    {
        // Held by the main lock until its cookie is taken back.
        BUScopedLock<CSeLock> main(g_csMain);
        ASSERT_EQ(Queue(QueueItemLoad, &bank, 100, &unregistered), SE_Success);
        // Queuing registered the cookie. Removing it while the load is still blocked takes away
        // the callback but not the command: bank 100 is loaded all the same, as checked below.
        Banks().CallbackMgr().RemoveOneCookie(&unregistered);
    }
    // One cookie on two commands: two calls.
    ASSERT_EQ(Queue(QueueItemUnload, nullptr, 998), SE_Success);
    ASSERT_EQ(Queue(QueueItemUnload, nullptr, 999), SE_Success);
    Fence();
    EXPECT_TRUE(unregistered.Now().empty());
    EXPECT_NE(Banks().BankList().Get(100), nullptr);
    const std::vector<SeBankCompletions::Done> done = mDone.Now();
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[0].bankID, 998u);
    EXPECT_EQ(done[1].bankID, 999u);
    // Each command's registration is used up by its completion, the fence's included, so none is
    // left.
    EXPECT_EQ(Banks().CallbackMgr().NumCookies(), 0u);
}

TEST_F(CSeBankQueueTest, ClearBanksUnloadsLoadedBanksAndKeepsPreparedOnes)
{
    const std::vector<uint8_t> bankA = BankWithMedia(100, 7);
    const std::vector<uint8_t> bankB = BankWithMedia(101, 8);
    AddBankFile(200, SeBankBuilder(200).Hirc({{kState, SeBankBuilder::State(2)}}).Build());
    ASSERT_EQ(Queue(QueueItemLoad, &bankA, 100), SE_Success);
    ASSERT_EQ(Queue(QueueItemLoad, &bankB, 101), SE_Success);
    ASSERT_EQ(Queue(QueueItemPrepareBank, nullptr, 200), SE_Success);
    mDone.WaitFor(3);
    SeCallTrace::Clear();
    {
        // The bank thread waits for each slot's release by the audio thread.
        SeAudioThreadStandIn audio;
        ASSERT_EQ(Queue(QueueItemClearBanks, nullptr, 0), SE_Success);
        mDone.WaitFor(4);
    }
    const std::vector<SeBankCompletions::Done> done = mDone.Now();
    ASSERT_EQ(done.size(), 4u);
    EXPECT_EQ(done[3].bankID, 0u);
    EXPECT_EQ(done[3].result, SE_Success);
    // One stop for each loaded bank, 100 and 101; the prepared bank 200 is not stopped.
    EXPECT_EQ(TraceStartingWith("stop-pbis").size(), 2u);
    EXPECT_EQ(Banks().BankList().Length(), 1u);
    EXPECT_NE(Banks().BankList().Get(200), nullptr);
    EXPECT_EQ(Banks().NumMedia(), 0u);
    EXPECT_EQ(Banks().CallbackMgr().NumCookies(), 0u);
}

// A node of a game-sync group: records what it is asked, refuses one id.
class GameSyncNode : public CSePreparationAware {
public:
    explicit GameSyncNode(SeUniqueID refused) : m_refused(refused) { m_calls.reserve(16); }
    SERESULT ModifyActiveState(SeUniqueID gameSyncID, bool isActive) override
    {
        // Recorded before the answer is decided, so a refused activation also appears in the list.
        // Only activation can be refused; deactivation succeeds, which the undo needs.
        m_calls.push_back((isActive ? "+" : "-") + std::to_string(gameSyncID));
        return isActive && gameSyncID == m_refused ? SE_InsufficientMemory : SE_Success;
    }
    std::vector<std::string> m_calls;

private:
    SeUniqueID m_refused;
};

TEST_F(CSeBankQueueTest, GameSyncSupportPreparesEachIdAndUndoesThemOnAFailure)
{
    constexpr SeUniqueID kGroup = 10;
    PreparationStateItem* group = g_pStateMgr->GetPreparationItem(kGroup, SeGroupType_State);
    ASSERT_NE(group, nullptr);
    GameSyncNode node(13);
    // The list keeps a pointer to this local node, so the node has to be taken out again before
    // the test returns.
    ASSERT_TRUE(group->m_PreparationList.AddLast(&node));
    const auto queueSync = [&](bool supported, std::vector<SeUniqueID> ids) {
        SeBankQueueItem item{};
        item.eType = QueueItemSupportedGameSync;
        item.callbackInfo = {&SeBankCompletions::Record, &mDone};
        item.gameSync.eGroupType = SeGroupType_State;
        item.gameSync.bSupported = supported;
        item.gameSync.uGroupID = kGroup;
        item.gameSync.uNumGameSync = static_cast<uint32_t>(ids.size());
        // A single id travels in the item itself; any other number goes through an array from the
        // default pool, with uNumGameSync telling the two forms apart.
        if (ids.size() == 1) {
            item.gameSync.uGameSyncID = ids[0];
        } else {
            // The bank thread frees the array.
            item.gameSync.pGameSyncID = static_cast<SeUniqueID*>(
                SE::MemoryMgr::Malloc(g_DefaultPoolId, static_cast<uint32_t>(ids.size() * sizeof(SeUniqueID))));
            std::copy(ids.begin(), ids.end(), item.gameSync.pGameSyncID);
        }
        return Banks().QueueBankCommand(item);
    };
    ASSERT_EQ(queueSync(true, {11, 12}), SE_Success);
    ASSERT_EQ(queueSync(false, {11}), SE_Success);
    ASSERT_EQ(queueSync(true, {14, 15, 13}), SE_Success);
    const std::vector<SeBankCompletions::Done> done = mDone.WaitFor(3);
    ASSERT_EQ(done.size(), 3u);
    for (const SERESULT result : {done[0].result, done[1].result})
        EXPECT_EQ(result, SE_Success);
    EXPECT_EQ(done[2].result, SE_InsufficientMemory);
    EXPECT_EQ(done[2].bankID, 0u);
    // The refused id undoes the ones of its command, last first.
    EXPECT_EQ(node.m_calls, (std::vector<std::string>{"+11", "+12", "-11", "+14", "+15", "+13", "-15", "-14"}));
    // Only 12 stays prepared: 11 was withdrawn by the second command, and 14 and 15 were undone
    // when 13 was refused.
    ASSERT_EQ(group->m_PreparedContent.Length(), 1u);
    EXPECT_EQ(group->m_PreparedContent[0], 12u);
    group->m_PreparationList.EraseSwap(0);
}

TEST_F(CSeBankQueueTest, LastBankUnloadedRemovesTheStateGroups)
{
    for (const SeUniqueID group : {1u, 2u})
        ASSERT_EQ(g_pStateMgr->AddStateGroup(group), SE_Success);
    ASSERT_EQ(g_pStateMgr->NumStateGroups(), 2u);
    // Called directly, with no bank loaded or unloaded, so this covers only what the signal does
    // to the state groups.
    CSeBankMgr::SignalLastBankUnloaded();
    EXPECT_EQ(g_pStateMgr->NumStateGroups(), 0u);
}

TEST_F(CSeBankQueueTest, TermWithQueuedCommandsRunsNoneAndFreesEverything)
{
    const std::vector<uint8_t> loaded = BankWithMedia(100, 7);
    ASSERT_EQ(Queue(QueueItemLoad, &loaded, 100), SE_Success);
    mDone.WaitFor(1);
    mDone.Clear();
    // With the thread stopped, the commands queued from here on stay in the queue, so Term is what
    // has to deal with them.
    SeStopBankThread();
    const std::vector<uint8_t> bank = SeBankBuilder(101).Build();
    // Three more than the preallocated nodes, so that some commands need heap nodes. Each also
    // registers mDone as a cookie.
    for (uint32_t n = 0; n < CSeBankMgr::kPreallocatedQueueNodes + 3; ++n)
        ASSERT_EQ(Queue(QueueItemLoad, &bank, 101), SE_Success);
    // Commands owning id arrays: the arrays go with them.
    for (const SeBankQueueItemType type : {QueueItemPrepareEvent, QueueItemSupportedGameSync}) {
        SeBankQueueItem item{};
        item.eType = type;
        auto* ids = static_cast<SeUniqueID*>(SE::MemoryMgr::Malloc(g_DefaultPoolId, 2 * sizeof(SeUniqueID)));
        if (type == QueueItemPrepareEvent) {
            item.prepare.numEvents = 2;
            item.prepare.pEventID = ids;
        } else {
            item.gameSync.uNumGameSync = 2;
            item.gameSync.pGameSyncID = ids;
        }
        ASSERT_EQ(Banks().QueueBankCommand(item), SE_Success);
    }
    // The three extra loads plus the two commands with id arrays make the 5.
    EXPECT_EQ(Banks().NumQueuedCommands(), CSeBankMgr::kPreallocatedQueueNodes + 5);
    Banks().Term();
    EXPECT_TRUE(mDone.Now().empty());
    EXPECT_EQ(Banks().NumQueuedCommands(), 0u);
    EXPECT_EQ(Banks().CallbackMgr().NumCookies(), 0u);
    EXPECT_EQ(Banks().BankList().Length(), 0u);
    // The fixture's allocation check sees the loaded bank, the heap nodes
    // and the cookie records freed; the engine terminates it once more.
    ASSERT_EQ(Banks().Init(), SE_Success);
}

} // namespace

} // namespace CSeBankQueueTest_cpp
