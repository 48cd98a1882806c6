#include "Engine/Streaming/STCachedFile.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Engine/Streaming/STCacheMgrThread.h"
#include "Engine/Streaming/STIOBuffer.h"
#include "Engine/Streaming/STIOStream.h"
#include "Engine/Streaming/STStreamedCachedFile.h"
#include "STIOTestFixture.h"

namespace STCachedFileTest_cpp {

namespace {

constexpr uint32_t kBlock = STCachedFile::kChunkSize;
constexpr uint32_t kCachedOpen = STStreamMgrBC::kOpenRead | STStreamMgrBC::kOpenCached;
constexpr uint32_t kRangeOpen = STStreamMgrBC::kOpenRead | STStreamMgrBC::kOpenCached |
                                STStreamMgrBC::kOpenStreamedCached | STStreamMgrBC::kOpenUncompressed;
constexpr uint32_t kPriority = 100;
constexpr int kSmallFiles = 12;
constexpr int32_t kMaxOpenFiles = 16;

std::string SmallFile(int i)
{
    return "Data/File" + std::to_string(i) + ".pak";
}

// The stepped streaming rig with the cache layer switched on, the cache
// drive mapped to /Cache/ on the card, and a main package whose cache file
// already lies there with other bytes.
class STCachedFileTest : public STIOTest {
protected:
    void SetUp() override
    {
        STIOTest::SetUp();
        STCachedFile::StaticInit();
        STStreamedCachedFile::StaticInit();
        Mgr().MapDeviceDrive('Z', "/Cache/");
        Mgr().SetCachingEnabled(true);
        mSource = Pattern(3 * kBlock);
        mCache = Pattern(3 * kBlock);
        for (unsigned char& byte : mCache)
            byte = static_cast<unsigned char>(~byte);
        mStreams = Pattern(8 * kBlock);
        std::vector<std::pair<std::string, romwriter::Bytes>> files = {
            {"Data/Main.pak", mSource}, {"Cache/Main.pak", mCache}, {"Data/Streams2.dat", mStreams}};
        for (int i = 0; i < kSmallFiles; ++i)
            files.push_back({SmallFile(i), Pattern(kBlock / 2)});
        Mount(files, kMaxOpenFiles);
    }

    STCachedFile* Cached(STIOStream& stream) { return static_cast<STCachedFile*>(stream.GetFile()); }

    // One block read by a read task of the file, as the worker runs it.
    std::vector<unsigned char> ReadBlock(STFile* file, uint64_t offset)
    {
        STIOBuffer* buffer = new STIOBuffer(kBlock);
        buffer->ClearEvent();
        Mgr().RequestFileOperation(new STIOTask(file, STIOStream::PRIORITY_40, STIOTask::TYPE_READ, buffer, offset));
        Drain();
        EXPECT_TRUE(buffer->IsReady());
        std::vector<unsigned char> bytes(buffer->GetMemory(), buffer->GetMemory() + buffer->GetValidSize());
        buffer->Release();
        return bytes;
    }

    // Whether the bytes are those of the data from offset on.
    static bool Holds(const std::vector<unsigned char>& bytes, const romwriter::Bytes& data, uint64_t offset)
    {
        return !bytes.empty() && offset + bytes.size() <= data.size() &&
               std::memcmp(bytes.data(), data.data() + offset, bytes.size()) == 0;
    }

    romwriter::Bytes mSource;
    romwriter::Bytes mCache;
    romwriter::Bytes mStreams;
};

TEST_F(STCachedFileTest, CachePathsAreOnTheCacheDrive)
{
    struct Case {
        const char* path;
        bool made;
        const char* cachePath;
    };
    const Case cases[] = {
        {"/Data/Main.pak", true, "Z:/Main.pak"},
        {"/Data/Sub/A.pak", true, "Z:/A.pak"},
        {"/Main.pak", true, "Z\\:/Main.pak"},
        {"Main.pak", false, ""},
    };
    for (const Case& c : cases) {
        STCachedFile* file = new STCachedFile(c.path, 0, kPriority);
        char out[STFileBC::kMaxPath];
        EXPECT_EQ(file->GetCachePath(out), c.made) << c.path;
        EXPECT_STREQ(out, c.cachePath) << c.path;
        delete file;
    }
}

TEST_F(STCachedFileTest, TheCachedFlagMakesACachedFileOnlyWhenCachingIsOn)
{
    Mgr().SetCachingEnabled(false);
    STFile* plain = Mgr().RequestFileAccess("L:/Main.pak", kCachedOpen, 0, kPriority, nullptr, 0, 0);
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->IsCacheFile());
    Mgr().UnregisterFileAccess(plain);

    Mgr().SetCachingEnabled(true);
    STFile* cached = Mgr().RequestFileAccess("L:/Main.pak", kCachedOpen, 0, kPriority, nullptr, 0, 0);
    ASSERT_NE(cached, nullptr);
    EXPECT_TRUE(cached->IsCacheFile());
    // A plain request of the same path shares the cached file.
    STFile* again = Mgr().RequestFileAccess("L:/Main.pak", STStreamMgrBC::kOpenRead, 0, 0, nullptr, 0, 0);
    EXPECT_EQ(again, cached);
    Mgr().UnregisterFileAccess(again);
    Mgr().UnregisterFileAccess(cached);
}

TEST_F(STCachedFileTest, ACachedRangeIsFoundByItsCachePathAndIsNotItsSource)
{
    STFile* range =
        Mgr().RequestFileAccess("Z:\\0000abcd.stm", kRangeOpen, 0, kPriority, "L:/Streams2.dat", kBlock, 2 * kBlock);
    ASSERT_NE(range, nullptr);
    ASSERT_TRUE(range->IsCacheFile());
    EXPECT_STREQ(range->GetPath(), "/Data/Streams2.dat");
    EXPECT_EQ(static_cast<STCachedFile*>(range)->GetCacheFileOffset(), kBlock);

    STFile* same =
        Mgr().RequestFileAccess("Z:\\0000abcd.stm", kRangeOpen, 0, kPriority, "L:/Streams2.dat", kBlock, 2 * kBlock);
    STFile* other =
        Mgr().RequestFileAccess("Z:\\00001234.stm", kRangeOpen, 0, kPriority, "L:/Streams2.dat", 4 * kBlock, kBlock);
    STFile* whole = Mgr().RequestFileAccess("L:/Streams2.dat", STStreamMgrBC::kOpenRead, 0, 0, nullptr, 0, 0);
    EXPECT_EQ(same, range);
    EXPECT_NE(other, range);
    EXPECT_NE(whole, range);
    EXPECT_FALSE(whole->IsCacheFile());
    for (STFile* file : {range, same, other, whole})
        Mgr().UnregisterFileAccess(file);
}

TEST_F(STCachedFileTest, AReadRequestsItsChunkButOnlyAWrittenChunkIsCached)
{
    STIOStream stream(STIOStream::PRIORITY_40, 2);
    ASSERT_TRUE(stream.OpenStream("L:/Main.pak", kCachedOpen, false, 0, kPriority, nullptr, 0, 0));
    Drain();
    STCachedFile* file = Cached(stream);
    ASSERT_EQ(file->GetChunkCount(), 3u);
    ASSERT_NE(file->GetCacheFile(), nullptr);
    EXPECT_TRUE(file->GetCacheFile()->IsOpened());
    EXPECT_FALSE(file->IsChunkOffsetCached(kBlock));

    EXPECT_TRUE(Holds(ReadBlock(file, kBlock + 8), mSource, kBlock));
    // Requested at once; the card refuses the write, so nothing is confirmed.
    EXPECT_TRUE(file->IsChunkOffsetCached(kBlock + 100));
    EXPECT_TRUE(file->IsChunkOffsetCached(0)) << "read by the header step";
    EXPECT_FALSE(file->IsChunkOffsetCached(2 * kBlock));
    EXPECT_FALSE(file->IsChunkCached(kBlock));
    EXPECT_FALSE(file->IsChunkDirty());
    EXPECT_EQ(file->GetNextWriteOffset(), 2ull * kBlock);
    EXPECT_FALSE(file->IsComplete());
    // A read of a requested but unconfirmed chunk still comes from the source.
    EXPECT_TRUE(Holds(ReadBlock(file, kBlock), mSource, kBlock));
    stream.Close();
    Drain();
}

// A chunk confirmed in an earlier use comes back from the index, and its
// reads are served from the cache file; the other chunks from the source.
TEST_F(STCachedFileTest, ConfirmedChunksAreKeptInTheIndexAndServedFromTheCacheFile)
{
    {
        STIOStream stream(STIOStream::PRIORITY_40, 2);
        ASSERT_TRUE(stream.OpenStream("L:/Main.pak", kCachedOpen, false, 0, kPriority, nullptr, 0, 0));
        Drain();
        Cached(stream)->ConfirmChunkOffsetCached(0);
        EXPECT_TRUE(Cached(stream)->IsChunkDirty());
        stream.Close();
        Drain();
    }
    // Dirty and unreferenced: listed, waiting for the write-back.
    Mgr().Update();
    EXPECT_TRUE(Mgr().HasFiles());
    Mgr().WriteDirtyCachedFiles();
    EXPECT_TRUE(Mgr().IsCacheIndexDirty());
    uint32_t size = 0;
    uint32_t priority = 0;
    uint32_t map = 0;
    ASSERT_TRUE(Mgr().GetCacheRecord("Z:/Main.pak", size, priority, &map, 1));
    EXPECT_EQ(size, 3u * kBlock);
    EXPECT_EQ(priority, kPriority);
    EXPECT_EQ(map, 1u);
    Mgr().Update();
    Drain();
    EXPECT_FALSE(Mgr().HasFiles());

    STIOStream stream(STIOStream::PRIORITY_40, 2);
    ASSERT_TRUE(stream.OpenStream("L:/Main.pak", kCachedOpen, false, 0, kPriority, nullptr, 0, 0));
    Drain();
    STCachedFile* file = Cached(stream);
    EXPECT_TRUE(file->IsChunkCached(16));
    EXPECT_FALSE(file->IsChunkCached(kBlock));
    EXPECT_TRUE(Holds(ReadBlock(file, 16), mCache, 0));
    EXPECT_EQ(Worker().GetLastFile(), file->GetCacheFile());
    EXPECT_TRUE(Holds(ReadBlock(file, kBlock + 16), mSource, kBlock));
    stream.Close();
    Drain();
}

// The record of a range now cached at another size is cleared and sized
// anew; it takes the file's priority.
TEST_F(STCachedFileTest, AnIndexRecordOfAnotherSizeIsResetAndTakesTheFilesPriority)
{
    STFile* longer =
        Mgr().RequestFileAccess("Z:/0000abcd.stm", kRangeOpen, 0, kPriority, "L:/Streams2.dat", 0, 3 * kBlock);
    auto* cached = static_cast<STCachedFile*>(longer);
    ASSERT_EQ(cached->Open(kRangeOpen), STIOERROR_NONE);
    cached->ConfirmChunkOffsetCached(0);
    Mgr().WriteDirtyCachedFiles();
    Mgr().UnregisterFileAccess(longer);
    uint32_t size = 0;
    uint32_t priority = 0;
    uint32_t map = 0;
    ASSERT_TRUE(Mgr().GetCacheRecord("/Cache/0000abcd.stm", size, priority, &map, 1));
    EXPECT_EQ(size, 3u * kBlock);
    EXPECT_EQ(map, 1u);

    STStreamedCachedFile* shorter =
        new STStreamedCachedFile("/Cache/0000abcd.stm", "/Data/Streams2.dat", 0, 7, 0, 2 * kBlock);
    ASSERT_EQ(shorter->Open(kRangeOpen), STIOERROR_NONE);
    EXPECT_FALSE(Mgr().IsAlreadyInCache(shorter));
    Mgr().ReadMissingChunkFromCache(shorter);
    ASSERT_TRUE(Mgr().GetCacheRecord("/Cache/0000abcd.stm", size, priority, &map, 1));
    EXPECT_EQ(size, 2u * kBlock);
    EXPECT_EQ(priority, 7u);
    EXPECT_EQ(map, 0u);
    EXPECT_FALSE(shorter->IsChunkOffsetCached(0));
    EXPECT_TRUE(Mgr().IsAlreadyInCache(shorter));
    delete shorter;
}

TEST_F(STCachedFileTest, UpdateMissingChunkSetsTheLeadingRunAndCompletion)
{
    struct Case {
        uint32_t map;
        bool chunk1;
        bool complete;
    };
    const Case cases[] = {
        {0x0u, false, false},
        {0x2u, true, false},
        {0x3u, true, false},
        {0x7u, true, true},
        // Bits past the last chunk mean nothing.
        {0xFFFFFFF8u, false, false},
    };
    for (const Case& c : cases) {
        STCachedFile* file = new STCachedFile("/Data/Main.pak", 0, kPriority);
        ASSERT_EQ(file->Open(kCachedOpen), STIOERROR_NONE);
        file->UpdateMissingChunk(3, &c.map);
        EXPECT_EQ(file->IsChunkOffsetCached(kBlock), c.chunk1) << c.map;
        EXPECT_EQ(file->IsComplete(), c.complete) << c.map;
        delete file;
    }
}

TEST_F(STCachedFileTest, ACachedRangeReadsTheSourceWithinItsWindowOnly)
{
    STIOStream stream(STIOStream::PRIORITY_40, 2);
    ASSERT_TRUE(stream.OpenStream("Z:\\0000abcd.stm", kRangeOpen, false, 0, kPriority, "L:/Streams2.dat", 2 * kBlock,
                                  3 * kBlock));
    Drain();
    STCachedFile* range = Cached(stream);
    ASSERT_TRUE(range->IsOpened());
    EXPECT_EQ(range->GetChunkCount(), 3u);
    EXPECT_EQ(range->GetDataReadSize(4 * kBlock), kBlock);
    EXPECT_EQ(range->GetDataReadSize(5 * kBlock), 0u);

    EXPECT_TRUE(Holds(ReadBlock(range, 3 * kBlock + 4), mStreams, 3 * kBlock));
    EXPECT_TRUE(range->IsChunkOffsetCached(3 * kBlock));
    EXPECT_FALSE(range->IsChunkOffsetCached(2 * kBlock));
    EXPECT_FALSE(range->IsChunkOffsetCached(kBlock));
    EXPECT_FALSE(range->IsChunkOffsetCached(5 * kBlock));

    // A background read of the whole window requests every chunk.
    stream.StartCache(2 * kBlock, 3 * kBlock);
    Drain();
    EXPECT_TRUE(stream.IsOperationCompleted());
    EXPECT_TRUE(range->IsComplete());
    stream.Close();
    Drain();
}

// The stream on the range, closed by the hook once its open has run on the
// worker and before the worker lets go of the open task.
STIOStream* gpClosedAfterItsOpen = nullptr;

void CloseOnceTheOpenHasRun(bool executed)
{
    if (!executed || gpClosedAfterItsOpen == nullptr)
        return;
    STIOStream* stream = gpClosedAfterItsOpen;
    gpClosedAfterItsOpen = nullptr;
    stream->Close();
}

// The open of a range queues its cache file's open behind it on the same
// worker. Closed as soon as its own open has run, the range's last
// reference is the open task's, dropped by the worker: the range's cache
// stream has its queued open run there and then rather than waiting for
// this very worker.
TEST_F(STCachedFileTest, ARangeWhoseLastReferenceTheWorkerDropsRunsItsCacheOpenAtOnce)
{
    STIOStream stream(STIOStream::PRIORITY_40, 2);
    ASSERT_TRUE(stream.OpenStream("Z:\\0000abcd.stm", kRangeOpen, false, 0, kPriority, "L:/Streams2.dat", 2 * kBlock,
                                  3 * kBlock));
    gpClosedAfterItsOpen = &stream;
    STWorkerThread::SetTaskHook(CloseOnceTheOpenHasRun);
    const int runs = Drain();
    STWorkerThread::SetTaskHook(nullptr);
    EXPECT_EQ(gpClosedAfterItsOpen, nullptr) << "the hook closed the stream";
    EXPECT_EQ(runs, 1) << "the cache file's open ran inside the range's open task";
    EXPECT_TRUE(Worker().IsIdle());
    STFile* again =
        Mgr().RequestFileAccess("Z:\\0000abcd.stm", kRangeOpen, 0, kPriority, "L:/Streams2.dat", 2 * kBlock, 3 * kBlock);
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->IsOpened()) << "the range went with its last reference";
    Mgr().UnregisterFileAccess(again);
}

// A clean cache file goes with its last reference; a dirty one gives its
// block memory back and stays for the write-back, after which the update
// takes at most ten a frame.
TEST_F(STCachedFileTest, CacheFilesWaitingForWriteBackAreTidiedTenPerUpdate)
{
    STFile* clean = Mgr().RequestFileAccess("L:/Main.pak", kCachedOpen, 0, kPriority, nullptr, 0, 0);
    ASSERT_TRUE(clean->IsCacheFile());
    Mgr().UnregisterFileAccess(clean);
    EXPECT_EQ(Mgr().CountFiles(), 0);

    for (int i = 0; i < kSmallFiles; ++i) {
        const std::string path = "L:/File" + std::to_string(i) + ".pak";
        auto* file =
            static_cast<STCachedFile*>(Mgr().RequestFileAccess(path.c_str(), kCachedOpen, 0, kPriority, nullptr, 0, 0));
        ASSERT_TRUE(file->IsCacheFile());
        ASSERT_EQ(file->Open(kCachedOpen), STIOERROR_NONE);
        file->ConfirmChunkOffsetCached(0);
        Mgr().UnregisterFileAccess(file);
        EXPECT_FALSE(file->HasBlockMemory());
    }
    EXPECT_EQ(Mgr().CountFiles(), kSmallFiles);
    Mgr().Update();
    EXPECT_EQ(Mgr().CountFiles(), kSmallFiles) << "dirty files wait";
    Mgr().WriteDirtyCachedFiles();
    Mgr().Update();
    EXPECT_EQ(Mgr().CountFiles(), kSmallFiles - static_cast<int>(STStreamMgr::kMaxTidiedPerUpdate));
    Mgr().Update();
    EXPECT_EQ(Mgr().CountFiles(), 0);
    uint32_t size = 0;
    uint32_t priority = 0;
    uint32_t map = 0;
    ASSERT_TRUE(Mgr().GetCacheRecord("Z:/File11.pak", size, priority, &map, 1));
    EXPECT_EQ(size, kBlock / 2);
    EXPECT_EQ(map, 1u);
}

// Room for a cached range of the streamed-audio file within its 100 MiB
// budget: records of files not open whose priority is at least the new
// file's are evicted, the file's own record first, else the highest
// priority; nothing is evicted when the candidates cannot free enough.
TEST_F(STCachedFileTest, MakeSpaceForFileKeepsTheStreamedAudioBudget)
{
    constexpr uint32_t kMiB = 0x100000;
    struct Record {
        const char* path;
        uint32_t mib;
        uint32_t priority;
    };
    struct Case {
        const char* name;
        std::vector<Record> records;
        uint32_t newMib;
        bool made;
        std::vector<const char*> evicted;
    };
    const std::vector<Case> cases = {
        {"fits", {{"Z:/a.stm", 60, 100}}, 20, true, {}},
        {"over 100 MiB alone", {}, 101, false, {}},
        {"evicts the highest priority", {{"Z:/a.stm", 60, 100}, {"Z:/b.stm", 30, 150}}, 20, true, {"Z:/b.stm"}},
        {"lower priorities stay", {{"Z:/a.stm", 60, 50}, {"Z:/b.stm", 30, 100}}, 20, true, {"Z:/b.stm"}},
        {"not enough to free", {{"Z:/a.stm", 95, 50}, {"Z:/b.stm", 4, 100}}, 20, false, {}},
        {"own record first", {{"Z:/new.stm", 50, 100}, {"Z:/c.stm", 40, 200}}, 20, true, {"Z:/new.stm"}},
        {"other files do not count", {{"Z:/Main.pak", 99, 100}}, 20, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        STIOTestMgr mgr;
        for (const Record& r : c.records)
            mgr.AddRecord(r.path, r.mib * kMiB, r.priority);
        STStreamedCachedFile* file =
            new STStreamedCachedFile("Z:/new.stm", "/Data/Streams2.dat", 0, kPriority, 0, uint64_t{c.newMib} * kMiB);
        mgr.SetCachingEnabled(true);
        EXPECT_EQ(mgr.MakeSpaceForFile(file), c.made);
        for (const Record& r : c.records) {
            const bool gone = std::find_if(c.evicted.begin(), c.evicted.end(), [&r](const char* path) {
                                  return std::strcmp(path, r.path) == 0;
                              }) != c.evicted.end();
            EXPECT_EQ(mgr.HasRecord(r.path), !gone) << r.path;
        }
        delete file;
    }
}

// A full index makes room by evicting a record whose priority is at least
// the file's; a record of an open file is kept.
TEST_F(STCachedFileTest, MakeSpaceForFileFreesAnIndexRecord)
{
    STFile* open = Mgr().RequestFileAccess("L:/File0.pak", kCachedOpen, 0, kPriority, nullptr, 0, 0);
    Mgr().AddRecord("Z:/File0.pak", kBlock, kPriority + 1);
    for (uint32_t i = 1; i < STStreamMgrBC::kCacheIndexCapacity; ++i)
        Mgr().AddRecord(("Z:/Old" + std::to_string(i) + ".pak").c_str(), kBlock, i == 7 ? kPriority : kPriority - 1);
    STCachedFile* file = new STCachedFile("/Data/Main.pak", 0, kPriority);
    EXPECT_TRUE(Mgr().MakeSpaceForFile(file));
    EXPECT_TRUE(Mgr().HasRecord("Z:/File0.pak"));
    EXPECT_FALSE(Mgr().HasRecord("Z:/Old7.pak"));
    Mgr().AddRecord("Z:/Old7.pak", kBlock, kPriority - 1);
    EXPECT_FALSE(Mgr().MakeSpaceForFile(file));
    delete file;
    Mgr().UnregisterFileAccess(open);
}

TEST_F(STCachedFileTest, ACacheFlushTaskWritesTheDirtyMapsIntoTheIndex)
{
    STIOStream stream(STIOStream::PRIORITY_40, 2);
    ASSERT_TRUE(stream.OpenStream("L:/Main.pak", kCachedOpen, false, 0, kPriority, nullptr, 0, 0));
    Drain();
    Cached(stream)->ConfirmChunkOffsetCached(2 * kBlock);
    Mgr().RequestFileOperation(new STIOTask(nullptr, STIOStream::PRIORITY_20, STIOTask::TYPE_CACHE_FLUSH, nullptr, 0));
    EXPECT_EQ(Drain(), 1);
    EXPECT_FALSE(Cached(stream)->IsChunkDirty());
    uint32_t size = 0;
    uint32_t priority = 0;
    uint32_t map = 0;
    ASSERT_TRUE(Mgr().GetCacheRecord("Z:/Main.pak", size, priority, &map, 1));
    EXPECT_EQ(map, 4u);
    stream.Close();
    Drain();
}

// The cache manager's thread asks for a flush each time 20 s have passed
// since its last request (or since its count started), and never more
// often; the flush writes the dirty map into the index.
TEST_F(STCachedFileTest, TheCacheManagerThreadAsksForAFlushEveryTwentySeconds)
{
    constexpr int64_t kSecondNs = 1000000000;
    STIOStream stream(STIOStream::PRIORITY_40, 2);
    ASSERT_TRUE(stream.OpenStream("L:/Main.pak", kCachedOpen, false, 0, kPriority, nullptr, 0, 0));
    Drain();
    STCacheMgrThread thread(Mgr());
    EXPECT_FALSE(thread.IsRunning()) << "made, not started";

    struct Step {
        int64_t advanceNs;
        int flushes;
    };
    const Step steps[] = {
        {19 * kSecondNs, 0}, {kSecondNs - 1, 0},  {1, 1}, {0, 0}, {19 * kSecondNs, 0},
        {kSecondNs, 1},      {45 * kSecondNs, 1},
    };
    int step = 0;
    for (const Step& s : steps) {
        Cached(stream)->ConfirmChunkOffsetCached(step % 3 * kBlock);
        Clock().AdvanceNs(s.advanceNs);
        thread.Poll();
        EXPECT_EQ(Drain(), s.flushes) << "step " << step;
        EXPECT_EQ(Cached(stream)->IsChunkDirty(), s.flushes == 0) << "step " << step;
        ++step;
    }
    uint32_t size = 0;
    uint32_t priority = 0;
    uint32_t map = 0;
    ASSERT_TRUE(Mgr().GetCacheRecord("Z:/Main.pak", size, priority, &map, 1));
    EXPECT_EQ(map, 7u);

    // Asked to stop before it runs, the entry function returns at once and
    // asks for nothing.
    thread.RequestStop();
    Clock().ClearSleeps();
    EXPECT_EQ(thread.MainThreadEntryFn(), 0);
    EXPECT_TRUE(Clock().Sleeps().empty());
    EXPECT_EQ(Drain(), 0);
    EXPECT_FALSE(Mgr().GetCacheMgrThread().IsRunning()) << "the manager's own is never started";
    stream.Close();
    Drain();
}

TEST_F(STCachedFileTest, OfflineCachingRunsOnlyWithCachingOnAndStopsForARealRequest)
{
    Mgr().SetCachingEnabled(false);
    Mgr().CacheFileOffline("L:/Main.pak");
    EXPECT_EQ(Mgr().GetOfflineCacheCount(), 0u);

    Mgr().SetCachingEnabled(true);
    Mgr().CacheFileOffline("L:/Main.pak");
    ASSERT_EQ(Mgr().GetOfflineCacheCount(), 1u);
    Drain();
    Mgr().Update();
    Drain();
    STFile* file = nullptr;
    {
        STIOStream probe(STIOStream::PRIORITY_40, 2);
        ASSERT_TRUE(probe.OpenStream("L:/Main.pak", kCachedOpen, false, 0, kPriority, nullptr, 0, 0));
        file = probe.GetFile();
        // Every chunk was read for the cache; the real request ends the
        // background stream.
        EXPECT_TRUE(static_cast<STCachedFile*>(file)->IsComplete());
        EXPECT_EQ(Mgr().GetOfflineCacheCount(), 0u);
        probe.Close();
        Drain();
    }

    Mgr().CacheFileOffline("L:/Streams2.dat");
    ASSERT_EQ(Mgr().GetOfflineCacheCount(), 1u);
    Drain();
    Mgr().Update();
    Drain();
    Mgr().Update();
    EXPECT_EQ(Mgr().GetOfflineCacheCount(), 0u);
}

} // namespace

} // namespace STCachedFileTest_cpp
