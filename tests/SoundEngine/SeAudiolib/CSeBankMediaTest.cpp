#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BaseUtils/Multithread/BUScopedLock.h"
#include "SeBankBuilder.h"
#include "SeBankCompletions.h"
#include "SeEngineFixture.h"
#include "SeInMemoryStreamMgrStandIn.h"
#include "SeTestBytes.h"
#include "SoundEngine/SeAudiolib/CSeAudioMgr.h"
#include "SoundEngine/SeAudiolib/CSeBankMgr.h"
#include "SoundEngine/SeAudiolib/CSeBus.h"
#include "SoundEngine/SeAudiolib/CSeBusCtx.h"
#include "SoundEngine/SeAudiolib/CSeEffectsMgr.h"
#include "SoundEngine/SeAudiolib/CSeFxCustom.h"
#include "SoundEngine/SeAudiolib/CSeFxShareSet.h"
#include "SoundEngine/SeAudiolib/CSeLEngine.h"
#include "SoundEngine/SeAudiolib/CSeUsageSlot.h"

namespace CSeBankMediaTest_cpp {

namespace {

// Smaller than the 24, 40 and 48 byte files below, so reading those takes more than one block.
constexpr uint32_t kStreamBlock = 16;
constexpr SeUniqueID kPrepared = 300;
// Both the media id and the file id of the load that SetUp makes before a test measures the heaps.
constexpr SeUniqueID kWarmUp = 0xFFFF;

std::vector<uint8_t> Bytes(uint32_t size, uint8_t value) { return std::vector<uint8_t>(size, value); }

// Copies the bytes, so the result stays valid after the media is released. A failed lookup gives
// an empty vector.
std::vector<uint8_t> Contents(const SeMediaInfo& media)
{
    if (!media.pInMemoryData)
        return {};
    return std::vector<uint8_t>(media.pInMemoryData, media.pInMemoryData + media.uInMemoryDataSize);
}

// A source's media in a file, by id and offset.
SeSrcTypeInfo Source(SeUniqueID mediaID, uint32_t fileID, uint32_t offset, uint32_t size)
{
    // Value-initialised, so pInMemoryData is null and the media has to be read from the file.
    SeSrcTypeInfo info{};
    info.mediaInfo.sourceID = mediaID;
    info.mediaInfo.uFileID = fileID;
    info.mediaInfo.uFileOffset = offset;
    info.mediaInfo.uInMemoryMediaSize = size;
    // Goes with the files added with true as their second argument; their opens are logged as
    // "lang".
    info.mediaInfo.bIsLanguageSpecific = true;
    return info;
}

// The media index of the engine's bank manager: banks loaded and prepared
// through its bank thread, lookups and single media on the test's thread.
class CSeBankMediaTest : public SeEngineTest {
protected:
    void SetUp() override
    {
        SeEngineTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the code below would use an engine that is not up.
        if (HasFatalFailure())
            return;
        // Space for completions and logged opens is taken now, so that adding entries during a
        // test does not show up as heap use.
        mDone.Reserve(16);
        mStreams = std::make_unique<SeInMemoryStreamMgrStandIn>(kStreamBlock);
        mStreams->m_opens.reserve(16);
        // The reader keeps its block buffer from its first file on.
        mStreams->AddFile(kWarmUp, true, Bytes(4, 0));
        ASSERT_EQ(Banks().LoadSingleMedia(Source(kWarmUp, kWarmUp, 0, 4)), SE_Success);
        Banks().ReleaseSingleMedia(kWarmUp);
        mStreams->m_opens.clear();
        // So do the cookie records from their first cookie on.
        ASSERT_EQ(Banks().CallbackMgr().AddCookie(&mDone), SE_Success);
        Banks().CallbackMgr().RemoveOneCookie(&mDone);
    }
    void TearDown() override
    {
        // The bank thread uses both the recorder and the streams, so it stops before either is
        // freed; both are freed before the base fixture takes the engine down.
        SeStopBankThread();
        mDone.Free();
        mStreams.reset();
        SeEngineTest::TearDown();
    }

    static CSeBankMgr& Banks() { return *g_pBankManager; }

    // The engine heaps' use once the test's files are in place (trace lines
    // of the audio frames live there too).
    void Mark()
    {
        SeCallTrace::Clear();
        mBefore = Used();
    }
    void ExpectNothingLeft()
    {
        SeCallTrace::Clear();
        // The names logged since Mark() are in the measured heaps too. Clearing keeps the reserved
        // capacity, which was already counted.
        mStreams->m_opens.clear();
        EXPECT_EQ(Used(), mBefore);
    }

    // Queues a command and waits for its completion.
    SERESULT Run(SeBankQueueItemType type, SeUniqueID bankID, const std::vector<uint8_t>* bank = nullptr,
                 uint32_t flags = SeBankContent_All)
    {
        SeBankQueueItem item{};
        item.eType = type;
        item.callbackInfo.pfnBankCallback = &SeBankCompletions::Record;
        item.callbackInfo.pCookie = &mDone;
        // The content flags matter to prepare commands only; for a load or unload they are
        // ignored.
        if (type == QueueItemPrepareBank || type == QueueItemUnprepareBank) {
            item.bankPreparation.BankID = bankID;
            item.bankPreparation.uFlags = static_cast<SeBankContent>(flags);
        } else {
            // Without an image the command names its bank by id alone. Unloads do so even for a
            // bank that was loaded from memory.
            item.bankLoadFlag = bank ? SeBankLoadFlag_InMemory : SeBankLoadFlag_None;
            item.load.BankID = bankID;
            item.load.pInMemoryBank = bank ? bank->data() : nullptr;
            item.load.ui32InMemoryBankSize = bank ? static_cast<uint32_t>(bank->size()) : 0;
            item.load.memPoolId = SE_INVALID_POOL_ID;
        }
        // Read before queueing, because the bank thread may complete the command before
        // QueueBankCommand returns. Waiting for before + 1 then ends at once instead of missing
        // it.
        const size_t before = mDone.Now().size();
        const SERESULT queued = Banks().QueueBankCommand(item);
        // A command that was not queued is reported directly, without waiting for a completion.
        if (queued != SE_Success)
            return queued;
        if (type == QueueItemUnload) {
            // Completed by the audio thread's release.
            SeAudioThreadStandIn audio;
            return mDone.WaitFor(before + 1).back().result;
        }
        return mDone.WaitFor(before + 1).back().result;
    }

    // A media-file command, its file name from the default pool as the
    // bank manager frees it.
    SeBankQueueItem MediaFileItem(SeBankQueueItemType type, SeUniqueID mediaID, const char* fileName)
    {
        SeBankQueueItem item{};
        item.eType = type;
        item.mediaFile.MediaID = mediaID;
        item.callbackInfo.pfnBankCallback = &SeBankCompletions::Record;
        item.callbackInfo.pCookie = &mDone;
        // Unload commands pass no name and keep the null pointer from the initialisation.
        if (fileName) {
            // Counts the terminator, so that the copy is a complete string.
            const size_t length = std::strlen(fileName) + 1;
            item.mediaFile.pszAllocatedFileName =
                static_cast<char*>(SE::MemoryMgr::Malloc(g_DefaultPoolId, static_cast<uint32_t>(length)));
            std::memcpy(item.mediaFile.pszAllocatedFileName, fileName, length);
        }
        return item;
    }
    SERESULT RunFile(SeBankQueueItemType type, SeUniqueID mediaID, const char* fileName = nullptr)
    {
        // Taken before queueing for the same reason as in Run().
        const size_t before = mDone.Now().size();
        const SERESULT queued = Banks().QueueBankCommand(MediaFileItem(type, mediaID, fileName));
        if (queued != SE_Success)
            return queued;
        return mDone.WaitFor(before + 1).back().result;
    }

    // Looks a media up and gives the lookup back at once.
    std::vector<uint8_t> Lookup(SeUniqueID mediaID, CSeUsageSlot** servedBy = nullptr)
    {
        CSeUsageSlot* slot = nullptr;
        const SeMediaInfo media = Banks().GetMedia(mediaID, slot);
        // Copied before the references go back, since the release may free the data.
        std::vector<uint8_t> bytes = Contents(media);
        // Only a lookup that found data took a reference on the media.
        if (media.pInMemoryData)
            Banks().ReleaseMedia(mediaID);
        // When a bank's own data serves the lookup, its slot comes back with a reference of its
        // own. Copies that belong to the index leave the slot null.
        if (slot)
            slot->Release(true);
        // Good only for comparing addresses: the slot's reference has already been given back.
        if (servedBy)
            *servedBy = slot;
        return bytes;
    }

    SeBankCompletions mDone;
    std::unique_ptr<SeInMemoryStreamMgrStandIn> mStreams;
    uint32_t mBefore = 0;
};

TEST_F(CSeBankMediaTest, TwoBanksHoldingOneMediaServeItUntilBothAreGone)
{
    const std::vector<uint8_t> bankA = SeBankBuilder(100).Media({{7, Bytes(8, 0xA)}}).Build();
    const std::vector<uint8_t> bankB = SeBankBuilder(101).Media({{7, Bytes(8, 0xB)}}).Build();
    Mark();
    ASSERT_EQ(Run(QueueItemLoad, 100, &bankA), SE_Success);
    ASSERT_EQ(Run(QueueItemLoad, 101, &bankB), SE_Success);
    // Both banks add to the same entry for id 7, so the index counts one media.
    EXPECT_EQ(Banks().NumMedia(), 1u);
    CSeUsageSlot* servedBy = nullptr;
    // The different fill bytes tell the copies apart: 0xA belongs to bank 100, which was loaded
    // first.
    EXPECT_EQ(Lookup(7, &servedBy), Bytes(8, 0xA));
    EXPECT_EQ(servedBy, Banks().BankList().Get(100));

    // Unloading bank 100 takes away only its copy. The entry stays and falls back to the 0xB bytes
    // of bank 101.
    ASSERT_EQ(Run(QueueItemUnload, 100), SE_Success);
    EXPECT_EQ(Lookup(7, &servedBy), Bytes(8, 0xB));
    EXPECT_EQ(servedBy, Banks().BankList().Get(101));

    ASSERT_EQ(Run(QueueItemUnload, 101), SE_Success);
    EXPECT_TRUE(Lookup(7).empty());
    EXPECT_EQ(Banks().NumMedia(), 0u);
    ExpectNothingLeft();
}

TEST_F(CSeBankMediaTest, PreparedBankReadsItsMediaForwardAndLeavesOutWhatItCannotPlace)
{
    // Media 8 is the engine's already: its bytes are skipped, with the gap
    // after it. Media 10 lies past the data: left out.
    SeTestBytes index;
    // Entries are id, offset and size. The data is 24 bytes: media 7 at 0 to 8, media 8 at 8 to
    // 12, a gap to 16, media 9 at 16 to 24. Media 10 would run from 20 to 120.
    index.U32(7).U32(0).U32(8).U32(8).U32(8).U32(4).U32(9).U32(16).U32(8).U32(10).U32(20).U32(100);
    std::vector<uint8_t> data = Bytes(8, 0x17);
    for (uint8_t b : Bytes(4, 0x18))
        data.push_back(b);
    // Filler for the gap. If the reader failed to skip it, media 9 would start with 0xEE.
    for (uint8_t b : Bytes(4, 0xEE))
        data.push_back(b);
    for (uint8_t b : Bytes(8, 0x19))
        data.push_back(b);
    mStreams->AddFile(kPrepared, true, SeBankBuilder(kPrepared).Chunk("DIDX", index.Take()).Chunk("DATA", data).Build());
    Mark();
    // The index takes this block over: the test never frees it, and ReleaseSingleMedia(8) balances
    // the heap check at the end.
    auto* image = static_cast<uint8_t*>(SE::AllocHook(4));
    ASSERT_NE(image, nullptr);
    // Differs from the 0x18 that the file holds for media 8, so the lookup shows which copy is
    // served.
    std::memset(image, 0x88, 4);
    SeSrcTypeInfo engine = Source(8, 0, 0, 4);
    engine.pInMemoryData = image;
    ASSERT_EQ(Banks().GELoadSingleMedia(engine), SE_Success);

    ASSERT_EQ(Run(QueueItemPrepareBank, kPrepared), SE_Success);
    // Media 7, 8 and 9; media 10 makes no entry, yet the preparation as a whole succeeds.
    EXPECT_EQ(Banks().NumMedia(), 3u);
    CSeUsageSlot* servedBy = nullptr;
    EXPECT_EQ(Lookup(7, &servedBy), Bytes(8, 0x17));
    // A prepared media is a copy held by the index, so no bank slot has to be kept alive for it.
    EXPECT_EQ(servedBy, nullptr);
    EXPECT_EQ(Lookup(8), Bytes(4, 0x88));
    EXPECT_EQ(Lookup(9), Bytes(8, 0x19));
    EXPECT_TRUE(Lookup(10).empty());
    EXPECT_EQ(mStreams->m_iLiveStreams, 0);

    // Prepared twice, unprepared twice: the copies go with the second.
    ASSERT_EQ(Run(QueueItemPrepareBank, kPrepared), SE_Success);
    ASSERT_EQ(Run(QueueItemUnprepareBank, kPrepared), SE_Success);
    EXPECT_EQ(Lookup(7), Bytes(8, 0x17));
    ASSERT_EQ(Run(QueueItemUnprepareBank, kPrepared), SE_Success);
    EXPECT_EQ(Banks().BankList().Get(kPrepared), nullptr);
    // Media 8 stays: the engine's own reference does not belong to the bank and outlives it.
    EXPECT_EQ(Banks().NumMedia(), 1u);
    Banks().ReleaseSingleMedia(8);
    EXPECT_EQ(Banks().NumMedia(), 0u);
    ExpectNothingLeft();
}

// A load that fails after its DATA chunk into a bank only prepared so far
// gives back what it added (its data with the media in it, the objects it
// made) and leaves the prepared part; once unprepared, nothing of either is
// found.
TEST_F(CSeBankMediaTest, FailedLoadIntoAPreparedBankLeavesNoMediaBehind)
{
    constexpr uint8_t kHircState = 1;
    mStreams->AddFile(kPrepared, true, SeBankBuilder(kPrepared).Hirc({{kHircState, SeBankBuilder::State(5)}}).Build());
    // An empty environment chunk fails the load after its media and objects.
    const std::vector<uint8_t> failing =
        SeBankBuilder(kPrepared)
            .Media({{7, Bytes(8, 0x7)}})
            .Hirc({{kHircState, SeBankBuilder::State(5)}, {kHircState, SeBankBuilder::State(6)}})
            .Chunk("ENVS", {})
            .Build();
    Mark();
    // Structure only: this makes state 5 and gives the bank a slot that the failing load then
    // joins.
    ASSERT_EQ(Run(QueueItemPrepareBank, kPrepared, nullptr, SeBankContent_StructureOnly), SE_Success);
    // The image repeats state 5 and adds state 6. Undoing the load must remove 6 and leave 5,
    // which the preparation still holds.
    EXPECT_EQ(Run(QueueItemLoad, kPrepared, &failing), SE_Fail);
    // No entry is left for a source to find.
    EXPECT_EQ(Banks().NumMedia(), 0u);
    const CSeUsageSlot* slot = Banks().BankList().Get(kPrepared);
    // The slot outlives the failure because the preparation still counts on it.
    ASSERT_NE(slot, nullptr);
    EXPECT_FALSE(slot->m_bWasLoadedAsABank);
    // The load's data is gone, so a media entry left behind would point into freed memory.
    EXPECT_EQ(slot->m_pData, nullptr);
    EXPECT_EQ(slot->NumLoadedItems(), 1u);
    EXPECT_EQ(g_pIndex->m_idxCustomStates.Count(), 1u);

    ASSERT_EQ(Run(QueueItemUnprepareBank, kPrepared), SE_Success);
    EXPECT_EQ(Banks().BankList().Get(kPrepared), nullptr);
    EXPECT_TRUE(Lookup(7).empty());
    EXPECT_EQ(g_pIndex->m_idxCustomStates.Count(), 0u);
    ExpectNothingLeft();
}

TEST_F(CSeBankMediaTest, PreparedCopyIsServedBeforeTheBankCopy)
{
    // Fill 0xA marks the loaded bank's bytes and 0xC those in the prepared bank's file, so a
    // lookup shows where the copy came from.
    const std::vector<uint8_t> bank = SeBankBuilder(100).Media({{7, Bytes(8, 0xA)}}).Build();
    // The file's media is never read: it is copied from the loaded bank.
    mStreams->AddFile(kPrepared, true, SeBankBuilder(kPrepared).Media({{7, Bytes(8, 0xC)}}).Build());
    Mark();
    ASSERT_EQ(Run(QueueItemLoad, 100, &bank), SE_Success);
    ASSERT_EQ(Run(QueueItemPrepareBank, kPrepared), SE_Success);

    CSeUsageSlot* servedBy = nullptr;
    const SeMediaInfo media = Banks().GetMedia(7, servedBy);
    EXPECT_EQ(servedBy, nullptr);
    // The prepared copy has memory of its own and does not point at the bank's data.
    EXPECT_NE(media.pInMemoryData, Banks().BankList().Get(100)->m_pData);
    EXPECT_EQ(Contents(media), Bytes(8, 0xA));
    Banks().ReleaseMedia(7);

    // With bank 100 gone the same bytes are still served, which works only because they were
    // copied.
    ASSERT_EQ(Run(QueueItemUnload, 100), SE_Success);
    EXPECT_EQ(Lookup(7), Bytes(8, 0xA));
    ASSERT_EQ(Run(QueueItemUnprepareBank, kPrepared), SE_Success);
    EXPECT_EQ(Banks().NumMedia(), 0u);
    ExpectNothingLeft();
}

TEST_F(CSeBankMediaTest, AccumulatedMediaLoadInFileThenOffsetOrder)
{
    std::vector<uint8_t> file1;
    for (uint32_t i = 0; i < 48; ++i)
        file1.push_back(static_cast<uint8_t>(i));
    mStreams->AddFile(1, true, file1);
    mStreams->AddFile(2, true, Bytes(16, 0x22));
    Mark();
    // Added out of order on purpose. By file and offset, media 11 (file 1, offset 0) comes first
    // and 21 (file 2) last. Media 12 and 13 share file 1, offset 32, and the later, smaller 13
    // goes ahead of 12.
    const SeSrcTypeInfo sources[] = {Source(21, 2, 0, 4), Source(12, 1, 32, 4), Source(11, 1, 0, 4),
                                     Source(13, 1, 32, 2)};
    // While this is set, PrepareSingleMedia only notes the source in a sorted list. Nothing is
    // read, so NumMedia() stays 0 until ProcessAccumulated().
    Banks().m_bAccumulating = true;
    for (const SeSrcTypeInfo& source : sources)
        ASSERT_EQ(Banks().PrepareSingleMedia(source), SE_Success);
    EXPECT_EQ(Banks().NumMedia(), 0u);
    const SeUniqueID order[] = {11, 13, 12, 21};
    ASSERT_EQ(Banks().NumAccumulated(), std::size(order));
    for (uint32_t i = 0; i < std::size(order); ++i)
        EXPECT_EQ(Banks().Accumulated(i).mediaInfo.sourceID, order[i]) << i;

    ASSERT_EQ(Banks().ProcessAccumulated(), SE_Success);
    // Processing leaves the list in place, so the caller clears it after success and after failure
    // alike.
    Banks().ClearAccumulator();
    Banks().m_bAccumulating = false;
    // One open for each media: 12 and 13 are read separately although they start at the same
    // offset.
    EXPECT_EQ(mStreams->m_opens, (std::vector<std::string>{"1 lang codec 0", "1 lang codec 0", "1 lang codec 0",
                                                           "2 lang codec 0"}));
    EXPECT_EQ(Lookup(11), (std::vector<uint8_t>{0, 1, 2, 3}));
    EXPECT_EQ(Lookup(12), (std::vector<uint8_t>{32, 33, 34, 35}));
    EXPECT_EQ(Lookup(13), (std::vector<uint8_t>{32, 33}));
    EXPECT_EQ(Lookup(21), Bytes(4, 0x22));
    // Each media was prepared once, so one unprepare each frees the copies.
    for (SeUniqueID id : order)
        Banks().UnprepareSingleMedia(id);
    EXPECT_EQ(Banks().NumMedia(), 0u);
    EXPECT_EQ(mStreams->m_iLiveStreams, 0);
    ExpectNothingLeft();
}

TEST_F(CSeBankMediaTest, SingleMediaTableOfSizesAndFiles)
{
    mStreams->AddFile(1, true, Bytes(16, 0x31));
    Mark();
    struct Case {
        SeSrcTypeInfo source;
        SERESULT result;
        uint32_t media;
    };
    // The file has 16 bytes. A size of 0 succeeds without an entry, 8 fits, 32 is more than the
    // file can give, and file 9 does not exist.
    const Case cases[] = {
        // Nothing to load.
        {Source(50, 1, 0, 0), SE_Success, 0},
        {Source(51, 1, 0, 8), SE_Success, 1},
        // Shorter file than the media.
        {Source(52, 1, 0, 32), SE_Fail, 0},
        {Source(53, 9, 0, 8), SE_FileNotFound, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Banks().LoadSingleMedia(c.source), c.result) << c.source.mediaInfo.sourceID;
        EXPECT_EQ(Banks().NumMedia(), c.media) << c.source.mediaInfo.sourceID;
        // Also called for the cases that left no entry, where the release has to do nothing.
        Banks().ReleaseSingleMedia(c.source.mediaInfo.sourceID);
        EXPECT_EQ(Banks().NumMedia(), 0u);
    }
    EXPECT_EQ(mStreams->m_iLiveStreams, 0);
    ExpectNothingLeft();
}

TEST_F(CSeBankMediaTest, FailedAccumulationGivesBackWhatItLoaded)
{
    mStreams->AddFile(1, true, Bytes(16, 0x31));
    Mark();
    Banks().m_bAccumulating = true;
    // Sorts ahead of media 62 because of its lower file id, so it is loaded by the time file 9
    // turns out to be missing.
    ASSERT_EQ(Banks().PrepareSingleMedia(Source(61, 1, 0, 4)), SE_Success);
    ASSERT_EQ(Banks().PrepareSingleMedia(Source(62, 9, 0, 4)), SE_Success);
    // The list survives lowering the flag, so processing still sees both sources.
    Banks().m_bAccumulating = false;
    EXPECT_NE(Banks().ProcessAccumulated(), SE_Success);
    Banks().ClearAccumulator();
    // Media 61 was loaded successfully, but the failure takes it back as well.
    EXPECT_EQ(Banks().NumMedia(), 0u);
    ExpectNothingLeft();
}

TEST_F(CSeBankMediaTest, MediaFilesLoadSwapAndUnloadWhileSourcesUseThem)
{
    mStreams->AddFile("V1.wem", false, Bytes(40, 0x41));
    mStreams->AddFile("V2.wem", false, Bytes(24, 0x42));
    // An existing file without data is an invalid file, unlike M.wem, which is never added and is
    // not found.
    mStreams->AddFile("E.wem", false, {});
    Mark();
    struct Case {
        SeUniqueID media;
        const char* file;
        SERESULT result;
    };
    // The last case loads media 70 again under another name. That only adds a reference: the
    // lookup below still gives the 40 bytes of V1.wem.
    for (const Case& c : {Case{70, "V1.wem", SE_Success}, Case{71, "E.wem", SE_InvalidFile},
                          Case{72, "M.wem", SE_FileNotFound}, Case{70, "V2.wem", SE_Success}})
        EXPECT_EQ(RunFile(QueueItemLoadMediaFile, c.media, c.file), c.result) << c.file;
    EXPECT_EQ(Banks().NumMedia(), 1u);
    CSeUsageSlot* slot = nullptr;
    // Stands for a playing source. With the two loads, media 70 now has three references.
    const SeMediaInfo held = Banks().GetMedia(70, slot);
    EXPECT_EQ(Contents(held), Bytes(40, 0x41));
    // Media file data starts on a 32-byte boundary.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(held.pInMemoryData) % 32, 0u);

    // A source still uses it: the data is replaced under it.
    SeCallTrace::Clear();
    // After this the pointer in held is out of date and is not read again; the source gives its
    // reference back by id.
    EXPECT_EQ(RunFile(QueueItemLoadMediaFileSwap, 70, "V2.wem"), SE_Success);
    EXPECT_EQ(Lookup(70), Bytes(24, 0x42));
    // Replacing data in use reports one effect reset, so that effects can move to the new copy.
    EXPECT_EQ(SeCallTrace::Lines(), std::vector<std::string>{"@0 reset-effects data=1"});
    // Unloads drop the two loads' references; the source's keeps it.
    EXPECT_EQ(RunFile(QueueItemUnloadMediaFile, 70), SE_Fail);
    EXPECT_EQ(RunFile(QueueItemUnloadMediaFile, 70), SE_Fail);
    EXPECT_EQ(Banks().NumMedia(), 1u);
    // The source's reference is the last, and dropping it frees the entry.
    Banks().ReleaseMedia(70);
    EXPECT_EQ(Banks().NumMedia(), 0u);
    // Unloading a media that is no longer there counts as success.
    EXPECT_EQ(RunFile(QueueItemUnloadMediaFile, 70), SE_Success);

    // Nobody else uses it: a swap is a plain load.
    EXPECT_EQ(RunFile(QueueItemLoadMediaFileSwap, 73, "V1.wem"), SE_Success);
    // The first load holds the only reference. The swap replaces the data and adds none, so a
    // single unload is enough to free it.
    EXPECT_EQ(RunFile(QueueItemLoadMediaFileSwap, 73, "V2.wem"), SE_Success);
    EXPECT_EQ(Lookup(73), Bytes(24, 0x42));
    EXPECT_EQ(RunFile(QueueItemUnloadMediaFile, 73), SE_Success);
    EXPECT_EQ(Banks().NumMedia(), 0u);
    ExpectNothingLeft();
}

// A bus effect that counts its resets and keeps the context it was given.
struct MediaEffectCalls {
    uint32_t resets = 0;
    // Points at a context the engine owns, so it is valid only while the effect's bus exists.
    const CSeEffectContextBase* context = nullptr;
};
// Global because the engine creates the effect through a plain function, which leaves the test no
// object to reach its counters by.
MediaEffectCalls gMediaEffect;

class MediaEffect : public SE::ISeInPlaceEffectPlugin {
public:
    SERESULT Term(SE::ISePluginMemAlloc* allocator) override
    {
        // The object sits in memory from the plug-in allocator, so it is destroyed by hand and
        // then freed there. No member may be used after this line.
        this->~MediaEffect();
        allocator->Free(this);
        return SE_Success;
    }
    SERESULT Reset() override
    {
        ++gMediaEffect.resets;
        return SE_Success;
    }
    SERESULT GetPluginInfo(SePluginInfo& info) override
    {
        info = {SePluginTypeEffect, true, false};
        return SE_Success;
    }
    SERESULT Init(SE::ISePluginMemAlloc*, SE::ISeEffectPluginContext* context, SE::ISePluginParam*,
                  SeAudioFormat&) override
    {
        // Relies on the engine passing a CSeEffectContextBase behind the interface; the tests read
        // its media array through this pointer.
        gMediaEffect.context = static_cast<const CSeEffectContextBase*>(context);
        return SE_Success;
    }
    uint32_t GetTailTime() const override { return 0; }
};

// Builds the effect in the allocator's memory, matching what Term() undoes. Returns null when
// there is no memory.
SE::ISePlugin* CreateMediaEffect(SE::ISePluginMemAlloc* allocator)
{
    void* memory = allocator->Malloc(sizeof(MediaEffect));
    return memory ? new (memory) MediaEffect : nullptr;
}

// An effect context holds each media its definition names: from a bank (the
// bank's slot held too), from a media file (no slot), or nothing for a media
// found nowhere; it gives them all back when it goes, so the bank and the
// file unload.
TEST_F(CSeBankMediaTest, EffectContextHoldsItsDefinitionsMediaUntilItGoes)
{
    mStreams->AddFile("V1.wem", false, Bytes(40, 0x41));
    const std::vector<uint8_t> bank = SeBankBuilder(100).Media({{7, Bytes(8, 0xA)}}).Build();
    Mark();
    ASSERT_EQ(Run(QueueItemLoad, 100, &bank), SE_Success);
    ASSERT_EQ(RunFile(QueueItemLoadMediaFile, 70, "V1.wem"), SE_Success);
    CSeFxCustom* fx = CSeFxCustom::Create(0x500);
    ASSERT_NE(fx, nullptr);
    // One media for each outcome: 7 is in the bank, 99 is nowhere and 70 comes from the media
    // file.
    ASSERT_TRUE(fx->m_media.Set(0, 7));
    ASSERT_TRUE(fx->m_media.Set(1, 99));
    ASSERT_TRUE(fx->m_media.Set(2, 70));
    CSeUsageSlot* bankSlot = Banks().BankList().Get(100);
    // Only the difference matters below: the context should add one reference and take it away
    // again.
    const int32_t bankRefs = bankSlot->m_iRefCount;
    {
        CSeEffectContextBase context(0);
        ASSERT_EQ(context.LoadMedia(*fx), SE_Success);
        // The media that was not found keeps its place, so positions in the array match those in
        // the definition.
        ASSERT_EQ(context.m_dataArray.Length(), 3u);
        const CSeEffectContextBase::MediaRef& fromBank = context.m_dataArray[0];
        EXPECT_EQ(std::vector<uint8_t>(fromBank.pData, fromBank.pData + fromBank.uSize), Bytes(8, 0xA));
        EXPECT_EQ(fromBank.pUsageSlot, bankSlot);
        EXPECT_EQ(bankSlot->m_iRefCount, bankRefs + 1);
        EXPECT_EQ(context.m_dataArray[1].pData, nullptr);
        EXPECT_EQ(context.m_dataArray[1].pUsageSlot, nullptr);
        const CSeEffectContextBase::MediaRef& fromFile = context.m_dataArray[2];
        EXPECT_EQ(std::vector<uint8_t>(fromFile.pData, fromFile.pData + fromFile.uSize), Bytes(40, 0x41));
        EXPECT_EQ(fromFile.pUsageSlot, nullptr);
        EXPECT_TRUE(context.UsesMedia(fromFile.pData));
        // The entry for media 99 holds a null pointer, but a null query must not match it.
        EXPECT_FALSE(context.UsesMedia(nullptr));
        // The file's load reference is dropped; the context's keeps it.
        EXPECT_EQ(RunFile(QueueItemUnloadMediaFile, 70), SE_Fail);
    }
    EXPECT_EQ(bankSlot->m_iRefCount, bankRefs);
    // Media 70 went with the context's last reference; what remains is the bank's media 7.
    EXPECT_EQ(Banks().NumMedia(), 1u);
    fx->Release();
    ASSERT_EQ(Run(QueueItemUnload, 100), SE_Success);
    EXPECT_EQ(Banks().NumMedia(), 0u);
    ExpectNothingLeft();
}

// A media file swapped while an environmental bus's effect uses it: the
// effect's context takes the new copy and the effect starts over; an effect
// on other media is left alone.
TEST_F(CSeBankMediaTest, SwappedMediaResetsTheBusEffectsThatUseIt)
{
    constexpr SeUniqueID kEnvID = 0x600;
    constexpr uint32_t kEffect = 9;
    mStreams->AddFile("V1.wem", false, Bytes(40, 0x41));
    mStreams->AddFile("V2.wem", false, Bytes(24, 0x42));
    mStreams->AddFile("W.wem", false, Bytes(16, 0x43));
    ASSERT_EQ(CSeEffectsMgr::RegisterPlugin(SePluginTypeEffect, 0, kEffect, CreateMediaEffect, nullptr), SE_Success);
    ASSERT_EQ(RunFile(QueueItemLoadMediaFile, 70, "V1.wem"), SE_Success);
    ASSERT_EQ(RunFile(QueueItemLoadMediaFile, 71, "W.wem"), SE_Success);
    CSeFxShareSet* shareSet = CSeFxShareSet::Create(kEnvID);
    ASSERT_NE(shareSet, nullptr);
    shareSet->SetFX(SeMakePluginID(SePluginTypeEffect, 0, kEffect), nullptr);
    // Media 71 goes to position 0 and 70 to position 1; the array checks below rely on this order.
    ASSERT_TRUE(shareSet->m_media.Set(0, 71));
    ASSERT_TRUE(shareSet->m_media.Set(1, 70));
    CSeBus envBus(0xE0);
    envBus.m_bIsEnvironmental = true;
    // The counters are shared by the whole program, so values from an earlier run are dropped.
    gMediaEffect = MediaEffectCalls{};
    int32_t index = -1;
    {
        // The mix buses are shared with the audio thread, so they are changed under the main lock,
        // which is released before commands are queued.
        BUScopedLock<CSeLock> main(g_csMain);
        index = CSeLEngine::CreateEnvMixBus();
        ASSERT_GE(index, 0);
        // The context refers to the local bus, so the mix bus has to be destroyed before this test
        // returns.
        CSeLEngine::EnvBus(index)->m_BusContext = SE::CSeBusCtx(&envBus);
        // Finds the share set by its id and creates the effect, whose Init() stores the context
        // checked below.
        ASSERT_EQ(CSeLEngine::EnvBus(index)->SetInsertFx(kEnvID, index), SE_Success);
    }
    ASSERT_NE(gMediaEffect.context, nullptr);
    ASSERT_EQ(gMediaEffect.context->m_dataArray.Length(), 2u);
    const uint8_t* other = gMediaEffect.context->m_dataArray[0].pData;
    // Setting the effect up may already reset it, so the swaps are counted from here.
    const uint32_t resetsAtStart = gMediaEffect.resets;

    EXPECT_EQ(RunFile(QueueItemLoadMediaFileSwap, 71, "W.wem"), SE_Success);
    EXPECT_EQ(gMediaEffect.resets, resetsAtStart + 1);
    // The same file is swapped in, yet the address changes: the effect still uses the old copy, so
    // the new one gets memory of its own.
    EXPECT_NE(gMediaEffect.context->m_dataArray[0].pData, other);
    EXPECT_EQ(RunFile(QueueItemLoadMediaFileSwap, 70, "V2.wem"), SE_Success);
    // Exactly one more reset, although the effect uses both media and only one was swapped.
    EXPECT_EQ(gMediaEffect.resets, resetsAtStart + 2);
    const CSeEffectContextBase::MediaRef& swapped = gMediaEffect.context->m_dataArray[1];
    EXPECT_EQ(std::vector<uint8_t>(swapped.pData, swapped.pData + swapped.uSize), Bytes(24, 0x42));
    // The context points at the copy the index now serves, not at another copy with equal bytes.
    EXPECT_EQ(swapped.pData, Banks().CurrentMediaCopy(70).pInMemoryData);

    {
        BUScopedLock<CSeLock> main(g_csMain);
        // Ends the effect and its context, which gives back the references on both media.
        CSeLEngine::DestroyEnvMixBus(CSeLEngine::EnvBus(index));
        // The array would otherwise keep the address of a destroyed bus.
        CSeLEngine::m_EnvBusArray[index] = nullptr;
    }
    // Gives back the reference from Create().
    shareSet->Release();
    // The context gave its references back: the load's is the last.
    for (SeUniqueID media : {70u, 71u})
        EXPECT_EQ(RunFile(QueueItemUnloadMediaFile, media), SE_Success) << media;
    EXPECT_EQ(Banks().NumMedia(), 0u);
}

TEST_F(CSeBankMediaTest, TermFreesTheFileNamesOfQueuedMediaFileCommands)
{
    mStreams->AddFile("V1.wem", false, Bytes(40, 0x41));
    // With the thread stopped the commands stay in the queue, each owning its file name. TearDown
    // stops the thread again, so a second stop has to work.
    SeStopBankThread();
    ASSERT_EQ(Banks().QueueBankCommand(MediaFileItem(QueueItemLoadMediaFile, 70, "V1.wem")), SE_Success);
    ASSERT_EQ(Banks().QueueBankCommand(MediaFileItem(QueueItemLoadMediaFileSwap, 70, "V1.wem")), SE_Success);
    // The manager's end drops them; the fixture finds every byte back.
    Banks().Term();
    // Dropped commands are not reported: their callbacks never run.
    EXPECT_TRUE(mDone.Now().empty());
    EXPECT_EQ(Banks().NumQueuedCommands(), 0u);
    // Brings the manager up again, so that the fixture's TearDown finds it in the state it
    // expects.
    ASSERT_EQ(Banks().Init(), SE_Success);
}

} // namespace

} // namespace CSeBankMediaTest_cpp
