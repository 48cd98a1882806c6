#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SeBankBuilder.h"
#include "SeBankCompletions.h"
#include "SeEngineFixture.h"
#include "SeInMemoryStreamMgrStandIn.h"
#include "SoundEngine/SeAudiolib/CSeAudioLibIndex.h"
#include "SoundEngine/SeAudiolib/CSeBankMgr.h"
#include "SoundEngine/SeAudiolib/Common/SeMemoryMgr.h"

namespace CSeBankEventPrepareTest_cpp {

namespace {

constexpr uint8_t kHircSound = 2;
constexpr uint8_t kHircAction = 3;
constexpr uint8_t kHircEvent = 4;
constexpr uint16_t kStopType = 0x0102;
constexpr uint32_t kStreamBlock = 16;

// Banks and files: the events' bank is loaded from memory; their targets'
// bank is opened by id and its sounds' media read from the media file.
constexpr SeUniqueID kEventBank = 100;
constexpr SeUniqueID kSoundBank = 300;
constexpr uint32_t kMediaFile = 400;
constexpr uint32_t kMissingFile = 401;

// Events: 1 plays sounds 31 and 32 (a stop between), 2 plays 32, 3 plays
// a node no bank has, 4 plays a sound whose media file is missing.
constexpr SeUniqueID kTwoSounds = 1;
constexpr SeUniqueID kOneSound = 2;
constexpr SeUniqueID kNoTarget = 3;
constexpr SeUniqueID kNoMedia = 4;
constexpr SeUniqueID kUnknown = 999;

// Event preparation through the bank thread: banks of the play actions'
// targets and their media, counted per event.
class CSeBankEventPrepareTest : public SeEngineTest {
protected:
    void SetUp() override
    {
        SeEngineTest::SetUp();
        if (HasFatalFailure())
            return;
        mDone.Reserve(32);
        mStreams = std::make_unique<SeInMemoryStreamMgrStandIn>(kStreamBlock);
        mStreams->m_opens.reserve(32);
        std::vector<uint8_t> media;
        for (uint32_t i = 0; i < 32; ++i)
            media.push_back(static_cast<uint8_t>(i));
        mStreams->AddFile(kMediaFile, false, media);
        mStreams->AddFile(kSoundBank, true,
                          SeBankBuilder(kSoundBank)
                              .Hirc({{kHircSound, SeBankBuilder::Sound(31, 71, kMediaFile, 16, 8)},
                                     {kHircSound, SeBankBuilder::Sound(32, 72, kMediaFile, 0, 4)},
                                     {kHircSound, SeBankBuilder::Sound(33, 73, kMissingFile, 0, 4)}})
                              .Build());
        mEvents = SeBankBuilder(kEventBank)
                      .Hirc({{kHircAction, SeBankBuilder::PlayActionIn(11, 31, kSoundBank)},
                             {kHircAction, SeBankBuilder::PlayActionIn(12, 32, kSoundBank)},
                             {kHircAction, SeBankBuilder::Action(13, kStopType, 31)},
                             {kHircAction, SeBankBuilder::PlayActionIn(14, 32, kSoundBank)},
                             {kHircAction, SeBankBuilder::PlayActionIn(15, 99, kSoundBank)},
                             {kHircAction, SeBankBuilder::PlayActionIn(16, 33, kSoundBank)},
                             {kHircEvent, SeBankBuilder::Event(kTwoSounds, {11, 13, 12})},
                             {kHircEvent, SeBankBuilder::Event(kOneSound, {14})},
                             {kHircEvent, SeBankBuilder::Event(kNoTarget, {15})},
                             {kHircEvent, SeBankBuilder::Event(kNoMedia, {16})}})
                      .Build();
        SeBankQueueItem load{};
        load.eType = QueueItemLoad;
        load.bankLoadFlag = SeBankLoadFlag_InMemory;
        load.load.BankID = kEventBank;
        load.load.pInMemoryBank = mEvents.data();
        load.load.ui32InMemoryBankSize = static_cast<uint32_t>(mEvents.size());
        load.load.memPoolId = SE_INVALID_POOL_ID;
        ASSERT_EQ(Run(load), SE_Success);
        // The reader keeps its block buffer from its first file on.
        ASSERT_EQ(Prepare(QueueItemPrepareEvent, {kOneSound}), SE_Success);
        ASSERT_EQ(Prepare(QueueItemUnprepareEvent, {kOneSound}), SE_Success);
    }
    void TearDown() override
    {
        SeStopBankThread();
        mDone.Free();
        mStreams.reset();
        std::vector<uint8_t>().swap(mEvents);
        SeEngineTest::TearDown();
    }

    static CSeBankMgr& Banks() { return *g_pBankManager; }

    SERESULT Run(SeBankQueueItem item)
    {
        item.callbackInfo.pfnBankCallback = &SeBankCompletions::Record;
        item.callbackInfo.pCookie = &mDone;
        const size_t before = mDone.Now().size();
        const SERESULT queued = Banks().QueueBankCommand(item);
        if (queued != SE_Success)
            return queued;
        return mDone.WaitFor(before + 1).back().result;
    }
    // Prepares or unprepares events; several ids travel in an array the
    // bank thread frees.
    SERESULT Prepare(SeBankQueueItemType type, const std::vector<SeUniqueID>& ids)
    {
        SeBankQueueItem item{};
        item.eType = type;
        item.prepare.numEvents = static_cast<uint32_t>(ids.size());
        if (ids.size() == 1) {
            item.prepare.eventID = ids[0];
        } else {
            const auto bytes = static_cast<uint32_t>(ids.size() * sizeof(SeUniqueID));
            item.prepare.pEventID = static_cast<SeUniqueID*>(SE::MemoryMgr::Malloc(g_DefaultPoolId, bytes));
            std::memcpy(item.prepare.pEventID, ids.data(), bytes);
        }
        return Run(item);
    }

    static uint32_t Count(SeUniqueID eventID)
    {
        CSeEvent* event = g_pIndex->m_idxEvents.GetPtrAndAddRef(eventID);
        if (!event)
            return UINT32_MAX;
        const uint32_t count = event->m_iPreparationCount;
        event->Release();
        return count;
    }
    static std::vector<uint8_t> Lookup(SeUniqueID mediaID)
    {
        CSeUsageSlot* slot = nullptr;
        const SeMediaInfo media = Banks().GetMedia(mediaID, slot);
        if (!media.pInMemoryData)
            return {};
        std::vector<uint8_t> bytes(media.pInMemoryData, media.pInMemoryData + media.uInMemoryDataSize);
        Banks().ReleaseMedia(mediaID);
        EXPECT_EQ(slot, nullptr);
        return bytes;
    }
    static int32_t PrepareRefs(SeUniqueID bankID)
    {
        CSeUsageSlot* slot = Banks().BankList().Get(bankID);
        return slot ? slot->m_iPrepareRefCount : -1;
    }
    // The engine heaps' use before the test's commands.
    void Mark()
    {
        mStreams->m_opens.clear();
        SeCallTrace::Clear();
        mBefore = Used();
    }
    void ExpectNothingLeft()
    {
        SeCallTrace::Clear();
        mStreams->m_opens.clear();
        EXPECT_EQ(Banks().NumMedia(), 0u);
        EXPECT_EQ(Banks().BankList().Get(kSoundBank), nullptr);
        EXPECT_EQ(Used(), mBefore);
    }

    SeBankCompletions mDone;
    std::unique_ptr<SeInMemoryStreamMgrStandIn> mStreams;
    std::vector<uint8_t> mEvents;
    uint32_t mBefore = 0;
};

TEST_F(CSeBankEventPrepareTest, PreparedTwiceLoadsOnceAndUnpreparedTwiceFrees)
{
    Mark();
    ASSERT_EQ(Prepare(QueueItemPrepareEvent, {kTwoSounds}), SE_Success);
    EXPECT_EQ(mDone.Now().back().bankID, kTwoSounds);
    // The bank once, then the media in file-offset order (one at an offset
    // is opened as a bank file: by language, then shared).
    EXPECT_EQ(mStreams->m_opens, (std::vector<std::string>{"300 lang codec 0", "400 shared codec 1", "400 lang codec 0",
                                                           "400 shared codec 0"}));
    EXPECT_EQ(Count(kTwoSounds), 1u);
    EXPECT_EQ(PrepareRefs(kSoundBank), 2);
    EXPECT_FALSE(Banks().BankList().Get(kSoundBank)->m_bWasLoadedAsABank);
    EXPECT_EQ(Lookup(71), (std::vector<uint8_t>{16, 17, 18, 19, 20, 21, 22, 23}));
    EXPECT_EQ(Lookup(72), (std::vector<uint8_t>{0, 1, 2, 3}));

    mStreams->m_opens.clear();
    ASSERT_EQ(Prepare(QueueItemPrepareEvent, {kTwoSounds}), SE_Success);
    EXPECT_TRUE(mStreams->m_opens.empty());
    EXPECT_EQ(Count(kTwoSounds), 2u);
    EXPECT_EQ(PrepareRefs(kSoundBank), 2);
    EXPECT_EQ(Banks().NumMedia(), 2u);

    ASSERT_EQ(Prepare(QueueItemUnprepareEvent, {kTwoSounds}), SE_Success);
    EXPECT_EQ(Count(kTwoSounds), 1u);
    EXPECT_EQ(Banks().NumMedia(), 2u);
    ASSERT_EQ(Prepare(QueueItemUnprepareEvent, {kTwoSounds}), SE_Success);
    EXPECT_EQ(Count(kTwoSounds), 0u);
    // Once more: nothing left to give back.
    ASSERT_EQ(Prepare(QueueItemUnprepareEvent, {kTwoSounds}), SE_Success);
    ExpectNothingLeft();
}

TEST_F(CSeBankEventPrepareTest, FailuresUndoWhatTheCommandPrepared)
{
    struct Case {
        std::vector<SeUniqueID> ids;
        SERESULT result;
    };
    const Case cases[] = {
        {{kUnknown}, SE_IDNotFound},
        // The play before the failing one is undone.
        {{kOneSound, kNoTarget}, SE_Fail},
        // Events before the unknown one are undone.
        {{kTwoSounds, kOneSound, kUnknown}, SE_IDNotFound},
        // Media loaded before the missing file are given back once.
        {{kTwoSounds, kNoMedia}, SE_FileNotFound},
    };
    // The table's own memory is in the engine heaps too.
    Mark();
    for (const Case& c : cases) {
        EXPECT_EQ(Prepare(QueueItemPrepareEvent, c.ids), c.result) << c.ids.size();
        for (SeUniqueID id : {kTwoSounds, kOneSound, kNoTarget, kNoMedia})
            EXPECT_EQ(Count(id), 0u) << id;
        ExpectNothingLeft();
    }
    EXPECT_EQ(Prepare(QueueItemUnprepareEvent, {kUnknown}), SE_IDNotFound);
    // A failure in an already prepared event's company leaves it prepared.
    ASSERT_EQ(Prepare(QueueItemPrepareEvent, {kOneSound}), SE_Success);
    EXPECT_EQ(Prepare(QueueItemPrepareEvent, {kOneSound, kNoTarget}), SE_Fail);
    EXPECT_EQ(Count(kOneSound), 1u);
    EXPECT_EQ(Lookup(72), (std::vector<uint8_t>{0, 1, 2, 3}));
    ASSERT_EQ(Prepare(QueueItemUnprepareEvent, {kOneSound}), SE_Success);
    ExpectNothingLeft();
}

TEST_F(CSeBankEventPrepareTest, UnprepareAllClearsEveryPreparedEvent)
{
    Mark();
    ASSERT_EQ(Prepare(QueueItemPrepareEvent, {kTwoSounds, kOneSound}), SE_Success);
    ASSERT_EQ(Prepare(QueueItemPrepareEvent, {kTwoSounds}), SE_Success);
    EXPECT_EQ(PrepareRefs(kSoundBank), 3);
    EXPECT_EQ(Banks().NumMedia(), 2u);
    SeBankQueueItem all{};
    all.eType = QueueItemUnprepareAllEvents;
    ASSERT_EQ(Run(all), SE_Success);
    EXPECT_EQ(Count(kTwoSounds), 0u);
    EXPECT_EQ(Count(kOneSound), 0u);
    ExpectNothingLeft();
}

TEST_F(CSeBankEventPrepareTest, TermClearsPreparedEvents)
{
    // The fixture's end finds every byte given back.
    ASSERT_EQ(Prepare(QueueItemPrepareEvent, {kTwoSounds, kOneSound}), SE_Success);
    EXPECT_EQ(Banks().NumMedia(), 2u);
}

} // namespace

} // namespace CSeBankEventPrepareTest_cpp
