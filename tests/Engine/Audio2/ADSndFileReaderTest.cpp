// The sound engine's file reader, driven through the stream manager's
// stand-in as the sound engine's I/O thread drives it: opens by id and
// codec, byte-exact reads of a bank kept in a loaded package and of
// streamed files of "L:/Streams2.dat" (the first read loads the extra
// header), indirect streams, ordering of a package file's reads, at most
// 16 completions a step, cancel and close with reads still queued, and
// reads that must be refused or must fail.
#include <atomic>
#include <sched.h>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../Package/PKPackageTestFixture.h"
#include "BaseUtils/BUCRC.h"
#include "Engine/Audio2/ADAudioBankMgr.h"
#include "Engine/Audio2/ADIndirectStreamInfos.h"
#include "Engine/Audio2/ADSndFileReader.h"
#include "Engine/Audio2/ADSndFileTask.h"
#include "Engine/GELanguages.h"
#include "Engine/Graphics/GRFrameCounterStandIn.h"
#include "Engine/Resources/RZAudioBankBase.h"
#include "support/ThreadWait.h"
#include "support/audio/SoundEngineRecorder.h"
#include "support/audio/StreamMgrRecorder.h"
#include "support/writer/AudioBankWriter.h"
#include "support/writer/ResourceLibraryWriter.h"
#include "support/writer/StreamsWriter.h"

namespace ADSndFileReaderTest_cpp {

namespace {

namespace SM = StreamMgrRecorder;
using romwriter::Bytes;

constexpr uint32_t kStreamsPackage = 7;
constexpr uint32_t kWithExtra = 0xF001;
constexpr uint32_t kPlain = 0xF002;
constexpr uint32_t kExtraHeaderId = 0xE001;
constexpr uint32_t kIndirect = 0xC0FFEE;
constexpr uint32_t kIndirectSize = 3000;
constexpr uint32_t kBank = 0xBA11;
constexpr uint32_t kBankBody = 0x18000 - 16;
constexpr uint32_t kBankImageSize = 0x18000;
// The bank's data lies this far into its data record's payload (record
// header and two sub-chunk headers come first).
constexpr uint32_t kBankDataInPayload = RZAudioBankBase::kDataOffsetBias - 36;
constexpr uint32_t kBlock = ADSndFileReader::kBlockSize;
constexpr uint32_t kCodecStreamed = 1;
constexpr int kCloserYields = 100000;

uint8_t BankByte(size_t i)
{
    return uint8_t((i * 7 + i / 251) & 0xFF);
}

SeDeviceSettings Deferred()
{
    SeDeviceSettings settings;
    SM::GetDefaultDeviceSettings(settings);
    settings.uSchedulerTypeFlags = SE_SCHEDULER_DEFERRED_LINED_UP;
    return settings;
}

// The owner of an indirect stream: a pattern, ready once the test says so.
struct IndirectOwner {
    std::atomic<bool> ready{true};
    std::atomic<unsigned> reads{0};

    static bool DataReady(void* owner, uint32_t, uint32_t, uint32_t)
    {
        return static_cast<IndirectOwner*>(owner)->ready.load();
    }
    static uint32_t Read(void* owner, unsigned char* destination, uint32_t, uint32_t offset, uint32_t length)
    {
        static_cast<IndirectOwner*>(owner)->reads.fetch_add(1);
        for (uint32_t i = 0; i < length; ++i)
            destination[i] = uint8_t(offset + i);
        return length;
    }
};

class ADSndFileReaderTest : public PKPackageTest {
protected:
    void SetUp() override
    {
        PKPackageTest::SetUp();
        if (gpuiCrc32_table == nullptr)
            BUCrcInitTable();
        GRFrameCounterStandIn::Reset();
        SoundEngineRecorder::Reset();
        SM::Reset();
        mTasksAtStart = ADSndFileTask::siTasksCount.load();
        mReader = std::make_unique<ADSndFileReader>();
        ASSERT_EQ(mReader->Init(Deferred(), false), SE_Success);
    }

    void TearDown() override
    {
        mReader->Term();
        EXPECT_EQ(mReader->GetOpenHandleCount(), 0u);
        mReader.reset();
        EXPECT_EQ(ADSndFileTask::siTasksCount.load(), mTasksAtStart);
        SM::Reset();
        PKPackageTest::TearDown();
        SoundEngineRecorder::Reset();
        GRFrameCounterStandIn::Reset();
    }

    // "Streams2.dat" with a file holding an extra header and a plain one,
    // registered for the package.
    void StreamsCard()
    {
        romwriter::StreamedFile withExtra{kWithExtra, true, romwriter::ExtraHeader{kExtraHeaderId, {{{{0.5f, 1.0f}}}}},
                                          8, romwriter::PcmWave(32728, 3000)};
        romwriter::StreamedFile plain{kPlain, false, {}, 4, romwriter::PcmWave(32728, 400)};
        romwriter::StreamsFile file;
        file.languages = {LANGUAGE_ENGLISH};
        file.headers = {{1, {{kStreamsPackage, {withExtra, plain}}}}};
        mStreams = romwriter::BuildStreamsFile(file, &mPlaces);
        Write("Streams2.dat", mStreams);
        Mount();
        ASSERT_TRUE(gpAudioBankMgrPtr->ParseStreamingSamples(ADAudioBankMgr::kStreamsPath));
        gpAudioBankMgrPtr->LoadStreamedFilesHeader(ADAudioBankMgr::kStreamsPath, kStreamsPackage);
    }

    // The streamed file's audio bytes from position.
    Bytes StreamedBytes(uint32_t id, uint64_t position, uint32_t size) const
    {
        for (const romwriter::StreamedFilePlace& place : mPlaces) {
            if (place.id == id)
                return Bytes(mStreams.begin() + long(place.dataOffset + position),
                             mStreams.begin() + long(place.dataOffset + position + size));
        }
        return {};
    }

    // Package 2 holds bank kBank; its data record carries kBankImageSize
    // bytes (of which only the first `present` are in the file).
    void BankCard(uint32_t present = kBankImageSize)
    {
        romwriter::AudioBank bank;
        bank.bankId = kBank;
        bank.imageBody = kBankBody;
        romwriter::ResourceRecord record;
        record.header.nameCRC = kBank;
        record.header.type = CM_RESOURCE_AUDIO_BANK;
        record.classData = romwriter::AudioBankClassData(bank);
        record.dataRecord = 0;
        romwriter::ResourceLibrary library;
        library.chunkType = romwriter::kChunkAudioBankLibrary;
        library.records = {record};
        Bytes payload(kBankDataInPayload + present);
        for (uint32_t i = 0; i < present; ++i)
            payload[kBankDataInPayload + i] = BankByte(i);
        romwriter::DiscardablePackage level;
        level.chunks = {romwriter::LanguageMapChunk({1})};
        level.libraries = {library};
        level.dataRecords = {romwriter::DiscardableDataChunk(payload)};
        romwriter::PackageInfoRecord info;
        info.index = 2;
        info.baseName = "Bank";
        Write("Bank.pak", romwriter::BuildDiscardablePackage(level));
        Write("Main.pak", romwriter::MinimalPackage({info}));
        Mount();
        for (unsigned index : {1u, 2u}) {
            Mgr().LoadPackage(index, GOGameObj::kNoHandle, 0, LOADING_PRIORITY_NORMAL);
            RunLoads();
            Mgr().Update(0.0f, false);
        }
        mbBankLoaded = true;
        RZAudioBankBase* loaded = gpAudioBankMgrPtr->FindAudioBank(kBank);
        ASSERT_NE(loaded, nullptr);
        ASSERT_EQ(loaded->GetImageSize(), kBankImageSize);
    }

    // Completion steps until n transfers have completed (the streaming
    // thread performs streamed reads meanwhile); what they reported.
    std::vector<SM::Completion> Complete(size_t n)
    {
        std::vector<SM::Completion> all;
        EXPECT_TRUE(YieldUntil([&] {
            mReader->UpdatePendingFileTasks();
            for (const SM::Completion& c : SM::TakeCompletions())
                all.push_back(c);
            return all.size() >= n;
        })) << "only "
            << all.size() << " of " << n << " transfers completed";
        return all;
    }

    // Package reads run when the discardable-data loader offers the time.
    void RunPackageReads() { mReader->ProcessPriority(RZ_DISCARDABLE_PRIORITY_LOW, false); }

    std::unique_ptr<ADSndFileReader> mReader;
    Bytes mStreams;
    std::vector<romwriter::StreamedFilePlace> mPlaces;
    int32_t mTasksAtStart = 0;
    bool mbBankLoaded = false;
};

TEST_F(ADSndFileReaderTest, InitRefusesABlockingDeviceAndRegistersTheReaderOtherwise)
{
    EXPECT_EQ(SM::GetFileLocationResolver(), mReader.get());
    EXPECT_NE(SM::GetDeviceHook(mReader->GetDeviceID()), nullptr);
    EXPECT_EQ(SM::GetDeviceSettings().uSchedulerTypeFlags, SE_SCHEDULER_DEFERRED_LINED_UP);
    mReader->Term();
    EXPECT_EQ(SM::GetFileLocationResolver(), nullptr);
    EXPECT_EQ(SM::GetDeviceHook(0), nullptr);

    for (uint32_t flags : {1u, 3u, 0u}) {
        SeDeviceSettings settings = Deferred();
        settings.uSchedulerTypeFlags = flags;
        ADSndFileReader other;
        EXPECT_EQ(other.Init(settings, false), SE_Fail) << "flags " << flags;
        EXPECT_EQ(SM::GetDeviceHook(0), nullptr);
        EXPECT_EQ(SM::GetFileLocationResolver(), nullptr);
    }
    ASSERT_EQ(mReader->Init(Deferred(), false), SE_Success);
}

TEST_F(ADSndFileReaderTest, OpensServeStreamedAndIndirectFilesByIdAndNothingElse)
{
    StreamsCard();
    IndirectOwner owner;
    ADIndirectStreamInfos infos;
    infos.muiFileId = kIndirect;
    infos.muiSize = kIndirectSize;
    infos.mpOwner = &owner;
    infos.mpRead = &IndirectOwner::Read;
    infos.mpDataReady = &IndirectOwner::DataReady;
    ASSERT_TRUE(gpAudioBankMgrPtr->RegisterIndirectStream(infos));
    struct Case {
        uint32_t id;
        uint32_t codec;
        SERESULT result;
        int64_t size;
    };
    const Case cases[] = {
        {kWithExtra, 1, SE_Success, int64_t(romwriter::PcmWave(32728, 3000).size())},
        {kPlain, 5, SE_Success, 0},
        {kIndirect, 2, SE_Success, kIndirectSize},
        {0x1234, 1, SE_Fail, 0},
        {0x1234, 7, SE_Fail, 0},
        {kWithExtra, 6, SE_Fail, 0},
        {kBank, 0, SE_Fail, 0},
    };
    for (const Case& c : cases) {
        SeFileDesc desc;
        EXPECT_EQ(SM::Open(c.id, c.codec, desc), c.result) << std::hex << c.id << " codec " << c.codec;
        if (c.result != SE_Success) {
            EXPECT_EQ(desc.hFile, nullptr);
            EXPECT_EQ(mReader->GetOpenHandleCount(), 0u);
            continue;
        }
        EXPECT_EQ(mReader->GetOpenHandleCount(), 1u);
        EXPECT_EQ(desc.deviceID, uint32_t(mReader->GetDeviceID()));
        EXPECT_EQ(desc.uSector, 0u);
        EXPECT_EQ(mReader->GetBlockSize(desc), kBlock);
        if (c.size != 0) {
            EXPECT_EQ(desc.iFileSize, c.size);
        }
        EXPECT_EQ(SM::Close(desc), SE_Success);
        EXPECT_EQ(mReader->GetOpenHandleCount(), 0u);
    }
    // Files by name are not served; neither are opens without flags.
    SeFileDesc desc;
    bool sync = false;
    EXPECT_EQ(mReader->Open("L:/Streams2.dat", SE_OpenModeRead, nullptr, sync, desc), SE_Fail);
    EXPECT_TRUE(sync);
    EXPECT_EQ(mReader->Open(kWithExtra, SE_OpenModeRead, nullptr, sync, desc), SE_Fail);
    EXPECT_EQ(mReader->Close(desc), SE_Fail);
    gpAudioBankMgrPtr->UnregisterIndirectStream(0xFFFFFFFFu, kIndirect);
    gpAudioBankMgrPtr->UnloadStreamedFilesHeader(kStreamsPackage);
}

// The first read of a streamed file loads its extra header once; every
// read delivers the audio bytes of its position.
TEST_F(ADSndFileReaderTest, StreamedReadsDeliverTheAudioDataAndTheFirstLoadsTheExtraHeader)
{
    StreamsCard();
    SeFileDesc desc;
    ASSERT_EQ(SM::Open(kWithExtra, kCodecStreamed, desc), SE_Success);
    EXPECT_EQ(gpAudioBankMgrPtr->FindExtraHeaderInfos(kExtraHeaderId), nullptr) << "not before the first read";
    const uint64_t size = uint64_t(desc.iFileSize);
    const uint64_t lastBlock = (size - 1) / kBlock * kBlock;
    struct Read {
        uint64_t position;
        uint32_t size;
    };
    const Read reads[] = {{0, 2048}, {2048, 1024}, {0, 512}, {lastBlock, 4096}};
    std::vector<std::vector<uint8_t>> buffers;
    for (const Read& read : reads) {
        buffers.emplace_back(read.size, 0xEE);
        ASSERT_NE(SM::Read(desc, read.position, read.size, buffers.back().data()), 0u);
        const std::vector<SM::Completion> done = Complete(1);
        ASSERT_EQ(done.size(), 1u);
        EXPECT_EQ(done[0].result, SE_Success);
        const uint32_t expected = uint32_t(std::min<uint64_t>(read.size, size - read.position));
        EXPECT_EQ(done[0].requested, expected) << "clamped at the end of the file";
        buffers.back().resize(expected);
        EXPECT_EQ(buffers.back(), StreamedBytes(kWithExtra, read.position, expected)) << read.position;
        if (&read == &reads[0]) {
            const ADExtraHeaderInfos* extra = gpAudioBankMgrPtr->FindExtraHeaderInfos(kExtraHeaderId);
            EXPECT_NE(extra, nullptr);
        }
    }
    // Refused without queuing: at or past the end, more than the reader's buffer.
    std::vector<uint8_t> big(ADSndFileReader::kReadBufferSize + kBlock);
    EXPECT_EQ(SM::Read(desc, (size + kBlock - 1) / kBlock * kBlock, kBlock, big.data()), 0u);
    EXPECT_EQ(SM::Read(desc, 0, ADSndFileReader::kReadBufferSize + kBlock, big.data()), 0u);
    EXPECT_EQ(mReader->GetNbUrgentTasks(), 0u);
    EXPECT_EQ(SM::PendingTransfers(), 0u);

    EXPECT_EQ(SM::Close(desc), SE_Success);
    EXPECT_EQ(gpAudioBankMgrPtr->FindExtraHeaderInfos(kExtraHeaderId), nullptr) << "unloaded with the file";
    gpAudioBankMgrPtr->UnloadStreamedFilesHeader(kStreamsPackage);
}

// Indirect streams: the owner is asked whether the bytes are there; a
// stream unregistered while a read waits cancels it, and the file reads no more.
TEST_F(ADSndFileReaderTest, IndirectStreamsReadThroughTheirOwnerAndCancelByTheirId)
{
    IndirectOwner owner;
    ADIndirectStreamInfos infos;
    infos.muiFileId = kIndirect;
    infos.muiSize = kIndirectSize;
    infos.mpOwner = &owner;
    infos.mpRead = &IndirectOwner::Read;
    infos.mpDataReady = &IndirectOwner::DataReady;
    ASSERT_TRUE(gpAudioBankMgrPtr->RegisterIndirectStream(infos));
    SeFileDesc desc;
    ASSERT_EQ(SM::Open(kIndirect, 3, desc), SE_Success);
    std::vector<uint8_t> buffer(1024);
    ASSERT_NE(SM::Read(desc, 2048, 1024, buffer.data()), 0u);
    std::vector<SM::Completion> done = Complete(1);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].result, SE_Success);
    EXPECT_EQ(done[0].requested, kIndirectSize - 2048);
    EXPECT_EQ(buffer[0], uint8_t(2048));
    EXPECT_EQ(buffer[kIndirectSize - 2048 - 1], uint8_t(kIndirectSize - 1));

    owner.ready = false;
    ASSERT_NE(SM::Read(desc, 0, 512, buffer.data()), 0u);
    gpAudioBankMgrPtr->UnregisterIndirectStream(0xFFFFFFFFu, kIndirect);
    mReader->CancelIndirectStreamCRC(kIndirect);
    done = Complete(1);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].result, SE_Cancelled);
    EXPECT_EQ(SM::Read(desc, 0, 512, buffer.data()), 0u) << "a closing file reads no more";
    EXPECT_EQ(SM::Close(desc), SE_Success);
}

// The owner cancels its stream while the streaming thread waits in its
// data-ready callback: the cancel does not wait for that thread.
TEST_F(ADSndFileReaderTest, AnOwnerCancelsItsStreamWhileTheReaderWaitsOnIt)
{
    struct BlockingOwner {
        Gate entered;
        Gate release;
        static bool DataReady(void* owner, uint32_t, uint32_t, uint32_t)
        {
            auto* self = static_cast<BlockingOwner*>(owner);
            self->entered.Open();
            self->release.Wait();
            return true;
        }
    } owner;
    ADIndirectStreamInfos infos;
    infos.muiFileId = kIndirect;
    infos.muiSize = kIndirectSize;
    infos.mpOwner = &owner;
    infos.mpRead = &IndirectOwner::Read;
    infos.mpDataReady = &BlockingOwner::DataReady;
    ASSERT_TRUE(gpAudioBankMgrPtr->RegisterIndirectStream(infos));
    SeFileDesc desc;
    ASSERT_EQ(SM::Open(kIndirect, 4, desc), SE_Success);
    std::vector<uint8_t> buffer(kBlock);
    ASSERT_NE(SM::Read(desc, 0, kBlock, buffer.data()), 0u);
    owner.entered.Wait();
    mReader->CancelIndirectStreamCRC(kIndirect);
    owner.release.Open();
    const std::vector<SM::Completion> done = Complete(1);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].result, SE_Cancelled);
    EXPECT_EQ(SM::Close(desc), SE_Success);
    gpAudioBankMgrPtr->UnregisterIndirectStream(0xFFFFFFFFu, kIndirect);
}

// Closing a file while the streaming thread is inside one of its reads
// waits for the thread to leave it before the handle goes (ASan).
TEST_F(ADSndFileReaderTest, CloseWaitsForAReadInProgressBeforeTheHandleGoes)
{
    struct BlockingOwner {
        Gate entered;
        Gate release;
        static bool DataReady(void* owner, uint32_t, uint32_t, uint32_t)
        {
            auto* self = static_cast<BlockingOwner*>(owner);
            self->entered.Open();
            self->release.Wait();
            return true;
        }
    } owner;
    ADIndirectStreamInfos infos;
    infos.muiFileId = kIndirect;
    infos.muiSize = kIndirectSize;
    infos.mpOwner = &owner;
    infos.mpRead = &IndirectOwner::Read;
    infos.mpDataReady = &BlockingOwner::DataReady;
    ASSERT_TRUE(gpAudioBankMgrPtr->RegisterIndirectStream(infos));
    SeFileDesc desc;
    ASSERT_EQ(SM::Open(kIndirect, 1, desc), SE_Success);
    std::vector<uint8_t> buffer(kBlock);
    ASSERT_NE(SM::Read(desc, 0, kBlock, buffer.data()), 0u);
    owner.entered.Wait();
    std::atomic<bool> closed{false};
    std::thread closer([&] {
        EXPECT_EQ(SM::Close(desc), SE_Success);
        closed = true;
    });
    // The closer gets every chance to run on: it must not end while the
    // read is in progress, however long it is given.
    for (int i = 0; i < kCloserYields && !closed.load(); ++i)
        sched_yield();
    EXPECT_FALSE(closed.load()) << "the handle stays while the read is in progress";
    owner.release.Open();
    closer.join();
    EXPECT_EQ(mReader->GetOpenHandleCount(), 0u);
    const std::vector<SM::Completion> done = Complete(1);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].result, SE_Cancelled);
    gpAudioBankMgrPtr->UnregisterIndirectStream(0xFFFFFFFFu, kIndirect);
}

// A closed file's queued read completes cancelled at the next completion
// step; nothing follows the freed handle (ASan).
TEST_F(ADSndFileReaderTest, ClosingAFileWithAReadQueuedCompletesItCancelled)
{
    BankCard();
    SeFileDesc desc;
    ASSERT_EQ(SM::Open(kBank, 0, desc), SE_Success);
    EXPECT_EQ(desc.iFileSize, int64_t(kBankImageSize));
    std::vector<uint8_t> buffer(kBlock);
    ASSERT_NE(SM::Read(desc, 0, kBlock, buffer.data()), 0u);
    ASSERT_NE(SM::Read(desc, kBlock, kBlock, buffer.data()), 0u);
    EXPECT_EQ(mReader->GetPendingCount(RZ_DISCARDABLE_PRIORITY_LOW), 2u);
    EXPECT_EQ(SM::Close(desc), SE_Success);
    RunPackageReads();
    const std::vector<SM::Completion> done = Complete(2);
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[0].result, SE_Cancelled);
    EXPECT_EQ(done[1].result, SE_Cancelled);
    EXPECT_EQ(buffer, std::vector<uint8_t>(kBlock, 0)) << "nothing was read into a closed file's buffer";
}

// Reads of one package file run in file order; a repeated position with a
// larger size is read again rather than served stale from the buffer.
TEST_F(ADSndFileReaderTest, PackageReadsRunInFileOrderAndDeliverTheBankBytes)
{
    BankCard();
    SeFileDesc desc;
    ASSERT_EQ(SM::Open(kBank, 0, desc), SE_Success);
    struct Read {
        uint64_t position;
        uint32_t size;
    };
    const Read reads[] = {{0x10000, 0x8000}, {0x8000, 0x8000}, {0x17E00, 0x8000}};
    std::vector<std::vector<uint8_t>> buffers;
    std::vector<uint32_t> numbers;
    for (const Read& read : reads) {
        buffers.emplace_back(read.size, 0xEE);
        numbers.push_back(SM::Read(desc, read.position, read.size, buffers.back().data()));
        ASSERT_NE(numbers.back(), 0u);
    }
    RunPackageReads();
    const std::vector<SM::Completion> done = Complete(3);
    ASSERT_EQ(done.size(), 3u);
    EXPECT_EQ(done[0].transfer, numbers[1]) << "32 KiB before 64 KiB";
    EXPECT_EQ(done[1].transfer, numbers[0]);
    EXPECT_EQ(done[2].transfer, numbers[2]);
    EXPECT_EQ(done[2].requested, kBankImageSize - 0x17E00u);
    for (size_t r = 0; r < 3; ++r) {
        EXPECT_EQ(done[r].result, SE_Success);
        const Read& read = reads[r];
        const uint32_t size = uint32_t(std::min<uint64_t>(read.size, kBankImageSize - read.position));
        for (uint32_t i = 0; i < size; ++i) {
            ASSERT_EQ(buffers[r][i], BankByte(read.position + i)) << "read " << r << " byte " << i;
        }
    }

    // The same position twice, shorter then longer: the longer is read
    // anew (the buffer's tail still holds the bytes of an earlier read).
    std::vector<uint8_t> shorter(kBlock);
    std::vector<uint8_t> longer(4 * kBlock, 0xEE);
    ASSERT_NE(SM::Read(desc, 0, 4 * kBlock, longer.data()), 0u);
    RunPackageReads();
    Complete(1);
    ASSERT_NE(SM::Read(desc, 0x8000, kBlock, shorter.data()), 0u);
    RunPackageReads();
    Complete(1);
    ASSERT_NE(SM::Read(desc, 0x8000, 4 * kBlock, longer.data()), 0u);
    RunPackageReads();
    Complete(1);
    for (uint32_t i = 0; i < 4 * kBlock; ++i)
        ASSERT_EQ(longer[i], BankByte(0x8000 + i)) << "byte " << i;
    EXPECT_EQ(SM::Close(desc), SE_Success);
}

// At most 16 completions a step; the rest wait for the next frame.
TEST_F(ADSndFileReaderTest, TwentyFinishedReadsCompleteSixteenThenFour)
{
    BankCard();
    SeFileDesc desc;
    ASSERT_EQ(SM::Open(kBank, 0, desc), SE_Success);
    std::vector<std::vector<uint8_t>> buffers(20, std::vector<uint8_t>(kBlock));
    for (uint32_t i = 0; i < 20; ++i)
        ASSERT_NE(SM::Read(desc, uint64_t(i) * kBlock, kBlock, buffers[i].data()), 0u);
    RunPackageReads();
    mReader->UpdatePendingFileTasks();
    EXPECT_EQ(SM::TakeCompletions().size(), 16u);
    mReader->UpdatePendingFileTasks();
    EXPECT_EQ(SM::TakeCompletions().size(), 4u);
    EXPECT_EQ(buffers[19][0], BankByte(19 * kBlock));
    EXPECT_EQ(SM::Close(desc), SE_Success);
}

// A file shorter than its bank claims: the read that runs short fails.
TEST_F(ADSndFileReaderTest, AShortEngineReadFailsTheRead)
{
    BankCard(kBankImageSize - 1000);
    SeFileDesc desc;
    ASSERT_EQ(SM::Open(kBank, 0, desc), SE_Success);
    std::vector<uint8_t> whole(kBlock);
    std::vector<uint8_t> cut(4 * kBlock);
    ASSERT_NE(SM::Read(desc, 0, kBlock, whole.data()), 0u);
    ASSERT_NE(SM::Read(desc, kBankImageSize - 4 * kBlock, 4 * kBlock, cut.data()), 0u);
    RunPackageReads();
    const std::vector<SM::Completion> done = Complete(2);
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[0].result, SE_Success);
    EXPECT_EQ(done[1].result, SE_Fail);
    EXPECT_EQ(SM::Close(desc), SE_Success);
}

} // namespace

} // namespace ADSndFileReaderTest_cpp
