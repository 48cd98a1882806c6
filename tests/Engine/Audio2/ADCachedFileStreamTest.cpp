// Cached file streams of the sound engine's file reader, with the engine
// stream manager's file cache switched on: the window of a streamed file,
// one stream per file id shared by its open handles and destroyed a frame
// after the last release, reads through the cache, and the prefetch
// timeline of the streaming thread (quiet time, the start and keep-ahead
// distances, block after block to the window's end). The reader is not
// started: the test performs the streaming thread's work itself.
#include <sched.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "../Package/PKPackageTestFixture.h"
#include "BaseUtils/BUCRC.h"
#include "Engine/Audio2/ADAudioBankMgr.h"
#include "Engine/Audio2/ADCachedFileStream.h"
#include "Engine/Audio2/ADSndFileHandle.h"
#include "Engine/Audio2/ADSndFileReader.h"
#include "Engine/GELanguages.h"
#include "Engine/Streaming/STCachedFile.h"
#include "Engine/Streaming/STIOStream.h"
#include "Engine/Streaming/STIOTask.h"
#include "Engine/Streaming/STStreamMgr.h"
#include "Engine/Streaming/STWorkerThread.h"
#include "host/host.h"
#include "support/ThreadWait.h"
#include "support/writer/StreamsWriter.h"

namespace ADCachedFileStreamTest_cpp {

namespace {

using romwriter::Bytes;

constexpr uint32_t kStreamsPackage = 7;
constexpr uint32_t kNear = 0xF001;
constexpr uint32_t kFar = 0xF002;
constexpr uint32_t kCodecStreamed = 1;
constexpr uint32_t kRate = 32728;
// About 1.2 MB of audio: the second file starts more than 1 MiB in.
constexpr uint32_t kNearSamples = 600000;
constexpr uint32_t kFarSamples = 200000;
constexpr uint64_t kWindowBlock = ADCachedFileStream::kWindowAlign;
constexpr size_t kMaxOpen = 8;
constexpr int64_t kNsPerMs = 1000000;
constexpr int64_t kQuietNs = 250 * kNsPerMs;

struct Completion {
    SERESULT result = SE_Fail;
    bool called = false;
};

void OnTransfer(SeAsyncIOTransferInfo* info, SERESULT result)
{
    auto* completion = static_cast<Completion*>(info->pUserData);
    completion->result = result;
    completion->called = true;
}

// Holds the engine's worker just before it runs a task, until let go.
std::atomic<bool> gbHoldWorker{false};
std::atomic<int> giTasksHeld{0};

void HoldWorker(bool executed)
{
    if (executed)
        return;
    giTasksHeld.fetch_add(1);
    while (gbHoldWorker.load())
        sched_yield();
}

// The worker held inside one task with another queued behind it: the
// engine stream manager is busy until the scope lets it go.
class BusyWorker {
public:
    BusyWorker()
    {
        gbHoldWorker.store(true);
        giTasksHeld.store(0);
        STWorkerThread::SetTaskHook(HoldWorker);
        for (int i = 0; i < 2; ++i)
            gpStreamMgrPtr->RequestFileOperation(
                new STIOTask(nullptr, STIOStream::PRIORITY_20, STIOTask::TYPE_CACHE_FLUSH, nullptr, 0));
        EXPECT_TRUE(YieldUntil([] { return giTasksHeld.load() >= 1; }));
    }
    ~BusyWorker() { LetGo(); }
    BusyWorker(const BusyWorker&) = delete;
    BusyWorker& operator=(const BusyWorker&) = delete;

    void LetGo()
    {
        gbHoldWorker.store(false);
        EXPECT_TRUE(YieldUntil([] { return gpStreamMgrPtr->IsIdle() && giTasksHeld.load() >= 2; }));
        STWorkerThread::SetTaskHook(nullptr);
    }
};

class ADCachedFileStreamTest : public PKPackageTest {
protected:
    // Time moves only by the reader's sleeps and the test's own steps (the
    // host test's manual clock).
    void SetUp() override
    {
        PKPackageTest::SetUp();
        if (gpuiCrc32_table == nullptr)
            BUCrcInitTable();
        gpStreamMgrPtr->SetCachingEnabled(true);
        romwriter::StreamedFile nearFile{kNear, false, {}, 4, romwriter::PcmWave(kRate, kNearSamples)};
        romwriter::StreamedFile farFile{kFar, false, {}, 4, romwriter::PcmWave(kRate, kFarSamples)};
        romwriter::StreamsFile file;
        file.languages = {LANGUAGE_ENGLISH};
        file.headers = {{1, {{kStreamsPackage, {nearFile, farFile}}}}};
        mStreams = romwriter::BuildStreamsFile(file, &mPlaces);
        Write("Streams2.dat", mStreams);
        Mount();
        ASSERT_TRUE(gpAudioBankMgrPtr->ParseStreamingSamples(ADAudioBankMgr::kStreamsPath));
        gpAudioBankMgrPtr->LoadStreamedFilesHeader(ADAudioBankMgr::kStreamsPath, kStreamsPackage);
        mReader = std::make_unique<ADSndFileReader>();
        // Open hands out references into it.
        mOpen.reserve(kMaxOpen);
    }

    void TearDown() override
    {
        for (SeFileDesc& desc : mOpen) {
            if (desc.hFile != nullptr)
                mReader->Close(desc);
        }
        Frames(2);
        EXPECT_EQ(mReader->GetCachedStreamCount(), 0u);
        mReader.reset();
        gpAudioBankMgrPtr->UnloadStreamedFilesHeader(kStreamsPackage);
        PKPackageTest::TearDown();
    }

    SeFileDesc& Open(uint32_t id)
    {
        EXPECT_LT(mOpen.size(), kMaxOpen);
        mOpen.emplace_back();
        SeFileSystemFlags flags;
        flags.uCodecID = kCodecStreamed;
        bool sync = false;
        EXPECT_EQ(mReader->Open(id, SE_OpenModeRead, &flags, sync, mOpen.back()), SE_Success);
        return mOpen.back();
    }

    void Close(SeFileDesc& desc) { EXPECT_EQ(mReader->Close(desc), SE_Success); }

    // Completion steps, each a frame of its own without an engine.
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            mReader->UpdatePendingFileTasks();
    }

    const romwriter::StreamedFilePlace& Place(uint32_t id) const
    {
        for (const romwriter::StreamedFilePlace& place : mPlaces) {
            if (place.id == id)
                return place;
        }
        return mPlaces.front();
    }

    // Reads as the streaming thread does; the bytes delivered.
    std::vector<uint8_t> ReadAt(SeFileDesc& desc, uint64_t position, uint32_t size)
    {
        std::vector<uint8_t> bytes(size, 0xEE);
        Completion completion;
        SeAsyncIOTransferInfo info;
        info.uFilePosition = position;
        info.uBufferSize = size;
        info.uRequestedSize = size;
        info.pBuffer = bytes.data();
        info.pCallback = OnTransfer;
        info.pUserData = &completion;
        SeIoHeuristics heuristics{};
        EXPECT_EQ(mReader->Read(desc, heuristics, info), SE_Success);
        mReader->ProcessPendingTasks(RZ_DISCARDABLE_PRIORITY_HIGHEST, true);
        Frames(1);
        EXPECT_TRUE(completion.called);
        EXPECT_EQ(completion.result, SE_Success);
        return bytes;
    }

    // The engine's worker done with what it was given, then more than the
    // quiet time that prefetching wants after activity.
    //
    // The streams' reads are looked at before the worker's queue: a read
    // queues its cache write before it completes, and the queue empties as
    // the worker takes its last task, so idle seen first can be followed by
    // a write.
    void Quiet()
    {
        ADCachedFileStream* streams[] = {mReader->FindCachedStream(kNear), mReader->FindCachedStream(kFar)};
        EXPECT_TRUE(YieldUntil([&streams] {
            for (ADCachedFileStream* stream : streams) {
                if (stream != nullptr && !stream->mpStream->IsOperationCompleted())
                    return false;
            }
            return gpStreamMgrPtr->IsIdle();
        }));
        Clock().AdvanceNs(kQuietNs);
        Clock().ClearSleeps();
    }

    // The window's blocks not yet requested.
    static std::vector<uint64_t> Missing(ADCachedFileStream& stream)
    {
        std::vector<uint64_t> blocks;
        for (uint64_t at = stream.GetWindowStart(); at < stream.GetWindowEnd(); at += kWindowBlock) {
            if (!stream.GetCachedFile()->IsChunkOffsetCached(at))
                blocks.push_back(at);
        }
        return blocks;
    }

    // Runs prefetch steps until the current stream is let go; the block
    // positions requested, in order.
    std::vector<uint64_t> PrefetchUntilDone()
    {
        std::vector<uint64_t> requested;
        for (long step = 0; step < kMaxYields; ++step) {
            const bool worked = mReader->ProcessCaching();
            ADCachedFileStream* current = mReader->GetPrefetching();
            if (current == nullptr)
                return requested;
            if (requested.empty() || requested.back() != current->muiPrefetchPosition)
                requested.push_back(current->muiPrefetchPosition);
            EXPECT_TRUE(worked);
            sched_yield();
        }
        ADD_FAILURE() << "prefetching never ended";
        return requested;
    }

    std::unique_ptr<ADSndFileReader> mReader;
    Bytes mStreams;
    std::vector<romwriter::StreamedFilePlace> mPlaces;
    std::vector<SeFileDesc> mOpen;
};

TEST_F(ADCachedFileStreamTest, TheWindowCoversTheRecordInWholeBlocksUpToTheEndOfTheFile)
{
    struct Case {
        uint32_t fileID;
        uint64_t offset;
        uint32_t size;
        uint64_t streamsSize;
        uint64_t start;
        uint32_t window;
        const char* cachePath;
    };
    // Each case its own file id: a stream deleted at once may leave its
    // cached file to the worker a moment longer, and a stream of the same
    // id would share it, window and all.
    const Case cases[] = {
        {0xABC0, 0x30010, 0x100, 0x100000, 0x20000, 0x20000, "Z:/0000abc0.stm"},
        {0xABC1, 0x3FF00, 0x200, 0x100000, 0x20000, 0x40000, "Z:/0000abc1.stm"},
        {0xABC2, 0x40000, 0x20000, 0x100000, 0x40000, 0x20000, "Z:/0000abc2.stm"},
        {0xABC3, 0xE1000, 0x30000, 0x100000, 0xE0000, 0x20000, "Z:/0000abc3.stm"},
        {0xABC4, 0xE1000, 0x30000, ADAudioBankMgr::kNoStreamSize, 0xE0000, 0x40000, "Z:/0000abc4.stm"},
    };
    for (const Case& c : cases) {
        ADCachedFileStream* stream = new ADCachedFileStream(c.fileID, c.offset, c.size, c.streamsSize);
        EXPECT_EQ(stream->GetWindowStart(), c.start) << c.offset;
        EXPECT_EQ(stream->muiWindowSize, c.window) << c.offset;
        EXPECT_EQ(stream->muiPrefetchPosition, c.start) << c.offset;
        STCachedFile* file = stream->GetCachedFile();
        ASSERT_NE(file, nullptr);
        char cachePath[STFileBC::kMaxPath];
        ASSERT_TRUE(file->GetCachePath(cachePath));
        EXPECT_STREQ(cachePath, c.cachePath);
        EXPECT_EQ(file->GetCacheFileOffset(), c.start);
        EXPECT_EQ(file->GetCachedFileSize(), c.window);
        // Deleted at once, whether or not its open has run yet.
        delete stream;
    }
}

TEST_F(ADCachedFileStreamTest, OpenHandlesShareOneStreamThatOutlivesItsLastReleaseByAFrame)
{
    SeFileDesc& first = Open(kNear);
    SeFileDesc& second = Open(kNear);
    EXPECT_EQ(mReader->GetCachedStreamCount(), 1u);
    ADCachedFileStream* stream = mReader->FindCachedStream(kNear);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->GetRefCount(), 2);
    EXPECT_NE(static_cast<ADSndFileHandle*>(first.hFile)->muiFlags.load() & ADSndFileHandle::kFlagCachedStream, 0u);

    Close(first);
    Frames(1);
    Close(second);
    EXPECT_EQ(stream->GetRefCount(), 0);
    Frames(1);
    EXPECT_EQ(mReader->FindCachedStream(kNear), stream) << "released during this frame";
    Frames(1);
    EXPECT_EQ(mReader->FindCachedStream(kNear), nullptr);
    EXPECT_EQ(mReader->GetCachedStreamCount(), 0u);
}

TEST_F(ADCachedFileStreamTest, WithCachingOffNoStreamIsMade)
{
    gpStreamMgrPtr->SetCachingEnabled(false);
    SeFileDesc& desc = Open(kNear);
    EXPECT_EQ(mReader->GetCachedStreamCount(), 0u);
    EXPECT_EQ(static_cast<ADSndFileHandle*>(desc.hFile)->muiFlags.load() & ADSndFileHandle::kFlagCachedStream, 0u);
    EXPECT_FALSE(mReader->ProcessCaching());
}

TEST_F(ADCachedFileStreamTest, ReadsGoThroughTheCachedStreamAndMarkTheLastReadPosition)
{
    SeFileDesc& desc = Open(kFar);
    const romwriter::StreamedFilePlace& place = Place(kFar);
    const std::vector<uint8_t> bytes = ReadAt(desc, 0x1000, 2048);
    EXPECT_EQ(std::memcmp(bytes.data(), mStreams.data() + place.dataOffset + 0x1000, 2048), 0);
    ADCachedFileStream* stream = mReader->FindCachedStream(kFar);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->muiLastReadPosition.load(), place.dataOffset + 0x1000);
    STCachedFile* file = stream->GetCachedFile();
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->IsChunkOffsetCached(place.dataOffset + 0x1000));
}

// No request while streaming was active less than 0.2 s ago; then the near
// file's window block after block to its end; the far file, more than
// 1 MiB past its last read, waits until it is read.
TEST_F(ADCachedFileStreamTest, PrefetchingWaitsForQuietThenFillsEachWindowInOrder)
{
    SeFileDesc& nearDesc = Open(kNear);
    SeFileDesc& farDesc = Open(kFar);
    ADCachedFileStream* nearStream = mReader->FindCachedStream(kNear);
    ADCachedFileStream* farStream = mReader->FindCachedStream(kFar);
    ASSERT_NE(nearStream, nullptr);
    ASSERT_NE(farStream, nullptr);
    ASSERT_GT(farStream->GetWindowStart(), ADSndFileReader::kPrefetchStartAhead);
    EXPECT_TRUE(YieldUntil([] { return gpStreamMgrPtr->IsIdle(); }));

    mReader->StampActivity();
    Clock().ClearSleeps();
    Clock().AdvanceNs(150 * kNsPerMs);
    EXPECT_TRUE(mReader->ProcessCaching());
    EXPECT_EQ(mReader->GetPrefetching(), nullptr) << "too soon after streaming activity";
    EXPECT_EQ(Clock().Sleeps(), std::vector<int64_t>{ADSndFileReader::kPrefetchBusyMs * kNsPerMs});
    EXPECT_FALSE(nearStream->GetCachedFile()->IsChunkOffsetCached(nearStream->GetWindowStart()));

    Quiet();
    const std::vector<uint64_t> nearMissing = Missing(*nearStream);
    EXPECT_EQ(nearMissing.size(), nearStream->muiWindowSize / kWindowBlock);
    const double before = mReader->GetActivityTime();
    const std::vector<uint64_t> nearBlocks = PrefetchUntilDone();
    EXPECT_GT(mReader->GetActivityTime(), before) << "picking a stream is activity";
    EXPECT_EQ(nearBlocks, nearMissing);
    EXPECT_TRUE(nearStream->GetCachedFile()->IsComplete());
    EXPECT_EQ(nearStream->GetRefCount(), 1) << "the prefetcher let go of it";

    Quiet();
    EXPECT_FALSE(mReader->ProcessCaching()) << "the far window is more than 1 MiB past its last read";
    EXPECT_EQ(mReader->GetPrefetching(), nullptr);

    ReadAt(farDesc, 0, 1024);
    Quiet();
    // The blocks the read brought are already requested: they are skipped.
    const std::vector<uint64_t> farMissing = Missing(*farStream);
    ASSERT_LT(farMissing.size(), farStream->muiWindowSize / kWindowBlock);
    const std::vector<uint64_t> farBlocks = PrefetchUntilDone();
    EXPECT_EQ(farBlocks, farMissing);
    EXPECT_TRUE(farStream->GetCachedFile()->IsComplete());
    Quiet();
    EXPECT_FALSE(mReader->ProcessCaching());
    (void)nearDesc;
}

// While the engine stream manager is busy no request is made and the
// activity time keeps moving with each pass, so prefetching starts only
// the quiet time after it became idle, however long it was busy.
TEST_F(ADCachedFileStreamTest, ABusyStreamManagerHoldsPrefetchingUntilQuietAfterIt)
{
    SeFileDesc& nearDesc = Open(kNear);
    ADCachedFileStream* nearStream = mReader->FindCachedStream(kNear);
    ASSERT_NE(nearStream, nullptr);
    Quiet();
    {
        BusyWorker busy;
        ASSERT_FALSE(gpStreamMgrPtr->IsIdle());
        // Each pass stamps the time after its sleep.
        constexpr double kPassSeconds = 0.26;
        double last = mReader->GetActivityTime();
        for (int pass = 0; pass < 3; ++pass) {
            Clock().AdvanceNs(kQuietNs);
            Clock().ClearSleeps();
            EXPECT_TRUE(mReader->ProcessCaching());
            EXPECT_EQ(mReader->GetPrefetching(), nullptr) << "pass " << pass;
            EXPECT_EQ(Clock().Sleeps(), std::vector<int64_t>{ADSndFileReader::kPrefetchBusyMs * kNsPerMs});
            const double stamped = mReader->GetActivityTime();
            if (pass == 0)
                EXPECT_GT(stamped, last);
            else
                EXPECT_NEAR(stamped - last, kPassSeconds, 1e-6) << "pass " << pass;
            last = stamped;
        }
        busy.LetGo();
    }
    EXPECT_EQ(Missing(*nearStream).size(), nearStream->muiWindowSize / kWindowBlock) << "nothing was requested";

    Clock().AdvanceNs(150 * kNsPerMs);
    EXPECT_TRUE(mReader->ProcessCaching());
    EXPECT_EQ(mReader->GetPrefetching(), nullptr) << "idle for less than the quiet time";
    Clock().AdvanceNs(100 * kNsPerMs);
    const std::vector<uint64_t> missing = Missing(*nearStream);
    EXPECT_EQ(PrefetchUntilDone(), missing);
    EXPECT_TRUE(nearStream->GetCachedFile()->IsComplete());
    (void)nearDesc;
}

} // namespace

} // namespace ADCachedFileStreamTest_cpp
