/*
 * Checks the stream manager itself: device ids and settings, the I/O memory a device sets up, the
 * arguments and errors of stream creation, and the manager's own life. Most tests use the
 * fixture's hook, while the blocking ones bring an in-memory file that is both resolver and hook.
 * Such a file belongs to the test function, so the manager has to be destroyed before the function
 * returns, while the file still exists. A gated variant holds a read open so that another call can
 * be made in the middle of it.
 */
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <memory>

#include "SeStreamMgrFixture.h"
#include "StreamManager/CSeDeviceBase.h"

namespace CSeStreamMgrTest_cpp {

namespace {

constexpr uint32_t kFile = 7;

class CSeStreamMgrTest : public SeStreamMgrTest {};

// Ids are slots: after device 0 is destroyed the next device gets 0 again and not 2. Id 5 was
// never given out, and id 1 is refused the second time because its slot is already empty.
TEST_F(CSeStreamMgrTest, DestroyedSlotIsReusedAndUnknownIdsAreRefused)
{
    EXPECT_EQ(MakeDevice(DeviceSettings()), 0);
    EXPECT_EQ(MakeDevice(DeviceSettings()), 1);
    EXPECT_EQ(SE::StreamMgr::DestroyDevice(0), SE_Success);
    EXPECT_EQ(MakeDevice(DeviceSettings()), 0);
    EXPECT_EQ(SE::StreamMgr::DestroyDevice(5), SE_InvalidParameter);
    EXPECT_EQ(SE::StreamMgr::DestroyDevice(1), SE_Success);
    EXPECT_EQ(SE::StreamMgr::DestroyDevice(1), SE_InvalidParameter);
}

TEST_F(CSeStreamMgrTest, DeviceSettingsAreChecked)
{
    struct Case {
        const char* what;
        uint32_t ioMemory;
        uint32_t granularity;
        uint32_t maxConcurrentIO;
        uint32_t flags;
        bool made;
    };
    // Each refused row changes one value of the accepted first row. I/O memory of 0 is allowed,
    // while 20 KiB is refused because it is neither none nor enough for a block.
    const Case cases[] = {
        {"program settings", 12 * kGranularity, kGranularity, 8, SE_SCHEDULER_DEFERRED_LINED_UP, true},
        {"no I/O memory", 0, kGranularity, 8, SE_SCHEDULER_DEFERRED_LINED_UP, true},
        {"I/O memory below one block", 20 * 1024, kGranularity, 8, SE_SCHEDULER_DEFERRED_LINED_UP, false},
        {"granularity 0", 12 * kGranularity, 0, 8, SE_SCHEDULER_DEFERRED_LINED_UP, false},
        {"no transfer allowed", 12 * kGranularity, kGranularity, 0, SE_SCHEDULER_DEFERRED_LINED_UP, false},
        {"too many transfers", 12 * kGranularity, kGranularity, 1025, SE_SCHEDULER_DEFERRED_LINED_UP, false},
        {"no scheduler", 12 * kGranularity, kGranularity, 8, 0, false},
        {"blocking", 12 * kGranularity, kGranularity, 8, SE_SCHEDULER_BLOCKING, true},
    };
    for (const Case& c : cases) {
        SeDeviceSettings settings = DeviceSettings(c.ioMemory, c.maxConcurrentIO);
        settings.uGranularity = c.granularity;
        settings.uSchedulerTypeFlags = c.flags;
        const int32_t id = MakeDevice(settings);
        EXPECT_EQ(id != SE_INVALID_DEVICE_ID, c.made) << c.what;
        // The slot is freed before the next row. No stream is made on these devices, so the rows
        // test creation alone.
        if (id != SE_INVALID_DEVICE_ID)
            SE::StreamMgr::DestroyDevice(uint32_t(id));
    }
}

TEST_F(CSeStreamMgrTest, ProgramDeviceHasTwelveBlocksAndViews)
{
    ASSERT_EQ(MakeDevice(DeviceSettings()), 0);
    CSeIOMemMgr& memory = CSeStreamMgr::GetDevice(0)->IOMem();
    EXPECT_EQ(memory.NumBlocks(), 12u);
    EXPECT_EQ(memory.NumViewsAvail(), 12u);
    EXPECT_FALSE(memory.UseCache());
}

// Twelve blocks at a ratio of 1.5 give 12 * 1.5 = 18 views. More views than blocks let several
// streams refer to the same cached block.
TEST_F(CSeStreamMgrTest, CacheRatioGivesMoreViews)
{
    SeDeviceSettings settings = DeviceSettings();
    settings.fMaxCacheRatio = 1.5f;
    ASSERT_EQ(MakeDevice(settings), 0);
    CSeIOMemMgr& memory = CSeStreamMgr::GetDevice(0)->IOMem();
    EXPECT_EQ(memory.NumViewsAvail(), 18u);
    EXPECT_TRUE(memory.UseCache());
}

TEST_F(CSeStreamMgrTest, AutomaticStreamArgumentsAreCheckedBeforeTheResolver)
{
    ASSERT_EQ(MakeDevice(DeviceSettings()), 0);
    // The file exists, so a refusal can't come from a failed lookup. The empty list of opens at
    // the end shows that the arguments were turned down before the resolver was asked.
    Hook().AddFile(kFile, 1000);
    struct Case {
        float throughput;
        SePriority priority;
    };
    for (const Case& c : {Case{1.0f, 101}, Case{1.0f, -1}, Case{-1.0f, 50}}) {
        SeAutoStmHeuristics heuristics;
        heuristics.fThroughput = c.throughput;
        heuristics.priority = c.priority;
        SE::ISeAutoStream* stream = nullptr;
        EXPECT_EQ(Mgr().CreateAuto(kFile, nullptr, heuristics, nullptr, stream, true), SE_InvalidParameter);
    }
    EXPECT_TRUE(Hook().Opens().empty());
}

TEST_F(CSeStreamMgrTest, ResolverErrorsPassThrough)
{
    ASSERT_EQ(MakeDevice(DeviceSettings()), 0);
    SE::ISeStdStream* stream = nullptr;
    EXPECT_EQ(Mgr().CreateStd(99u, nullptr, SE_OpenModeRead, stream, true), SE_FileNotFound);
    EXPECT_EQ(Mgr().CreateStd("missing", nullptr, SE_OpenModeRead, stream, true), SE_FileNotFound);
    // The cast selects the overload that takes a name. A null name is an invalid parameter, not a
    // file that wasn't found.
    EXPECT_EQ(Mgr().CreateStd(static_cast<const char*>(nullptr), nullptr, SE_OpenModeRead, stream, true),
              SE_InvalidParameter);
}

TEST_F(CSeStreamMgrTest, BadHookBlockSizeRefusesEveryStreamAndClosesTheFile)
{
    ASSERT_EQ(MakeDevice(DeviceSettings()), 0);
    Hook().AddFile(kFile, 1000);
    Hook().m_uBlockSize = 3000;
    // Memory use is noted before the two attempts and compared after them, so whatever a refused
    // stream allocated must have been given back.
    const uint32_t used = Used();
    SE::ISeStdStream* stdStream = nullptr;
    EXPECT_EQ(Mgr().CreateStd(kFile, nullptr, SE_OpenModeRead, stdStream, true), SE_Fail);
    SeAutoStmHeuristics heuristics;
    heuristics.priority = 50;
    SE::ISeAutoStream* autoStream = nullptr;
    EXPECT_EQ(Mgr().CreateAuto(kFile, nullptr, heuristics, nullptr, autoStream, true), SE_Fail);
    // The block size is asked of a file that is already open, so each of the two refused creations
    // has to close it again.
    EXPECT_EQ(Hook().Closes(), 2u);
    EXPECT_EQ(Used(), used);
}

// An automatic stream reads into the device's I/O memory and can't exist without it. A standard
// stream reads into the client's buffer, so the same device still accepts it.
TEST_F(CSeStreamMgrTest, DeviceWithoutIOMemoryRefusesAutomaticStreams)
{
    ASSERT_EQ(MakeDevice(DeviceSettings(0)), 0);
    Hook().AddFile(kFile, 1000);
    SeAutoStmHeuristics heuristics;
    heuristics.priority = 50;
    SE::ISeAutoStream* autoStream = nullptr;
    EXPECT_EQ(Mgr().CreateAuto(kFile, nullptr, heuristics, nullptr, autoStream, true), SE_Fail);
    SE::ISeStdStream* stdStream = nullptr;
    ASSERT_EQ(Mgr().CreateStd(kFile, nullptr, SE_OpenModeRead, stdStream, true), SE_Success);
    stdStream->Destroy();
}

// A blocking hook over one in-memory file (id kFile): reads are done when
// Read returns.
class SeBlockingFile : public ISeFileLocationResolver, public ISeIOHookBlocking {
public:
    explicit SeBlockingFile(uint32_t size) : m_file(size)
    {
        // Each byte follows from its index, for example byte 20 is 260 mod 256 = 4, so that data
        // can be compared with what was expected at an offset.
        for (uint32_t i = 0; i < size; ++i)
            m_file[i] = uint8_t(i * 13);
    }
    // Opening by name is refused. The overload below ignores the id it gets, so any id opens this
    // one file.
    SERESULT Open(const char*, SeOpenMode, SeFileSystemFlags*, bool&, SeFileDesc&) override { return SE_Fail; }
    SERESULT Open(uint32_t, SeOpenMode, SeFileSystemFlags*, bool& syncOpen, SeFileDesc& out) override
    {
        out.iFileSize = int64_t(m_file.size());
        // Tells the manager that the file is open now and that no second, deferred open is needed.
        syncOpen = true;
        return SE_Success;
    }
    SERESULT Close(SeFileDesc&) override { return SE_Success; }
    uint32_t GetBlockSize(SeFileDesc&) override { return 512; }
    SERESULT Read(SeFileDesc&, const SeIoHeuristics&, void* buffer, SeIOTransferInfo& info) override
    {
        // Position and size are taken as given, so a request has to lie inside m_file. The manager
        // sees to that by cutting reads to the size reported in Open.
        std::memcpy(buffer, m_file.data() + info.uFilePosition, info.uRequestedSize);
        return SE_Success;
    }
    SERESULT Write(SeFileDesc&, const SeIoHeuristics&, void*, SeIOTransferInfo&) override { return SE_Fail; }

    std::vector<uint8_t> m_file;
};

TEST_F(CSeStreamMgrTest, BlockingBitWinsAndTheBlockingDeviceServesBothStreamKinds)
{
    constexpr uint32_t kSize = 70 * 1024;
    auto file = std::make_unique<SeBlockingFile>(kSize);
    // The file acts as resolver and as hook, so it is passed twice: here and to CreateDevice
    // below, which is called directly to hand over this hook.
    SE::StreamMgr::SetFileLocationResolver(file.get());
    SeDeviceSettings settings = DeviceSettings();
    // With both bits set the blocking scheduler must be chosen, because the hook passed in only
    // offers reads that are finished when they return.
    settings.uSchedulerTypeFlags = SE_SCHEDULER_BLOCKING | SE_SCHEDULER_DEFERRED_LINED_UP;
    ASSERT_EQ(SE::StreamMgr::CreateDevice(settings, file.get()), 0);

    SE::ISeStdStream* standard = nullptr;
    ASSERT_EQ(Mgr().CreateStd(kFile, nullptr, SE_OpenModeRead, standard, true), SE_Success);
    std::vector<uint8_t> buffer(100 * 1024);
    uint32_t size = 0;
    {
        SeDeadline deadline("a waited read on the blocking device");
        // The waited read can run on the test's thread, since this hook needs nobody to complete
        // its transfers. 100 KiB are asked for and 70 KiB reported.
        EXPECT_EQ(standard->Read(buffer.data(), uint32_t(buffer.size()), true, 50, 0.0f, size), SE_Success);
    }
    EXPECT_EQ(size, kSize);
    EXPECT_EQ(std::memcmp(buffer.data(), file->m_file.data(), kSize), 0);
    EXPECT_EQ(standard->GetStatus(), SE_StmStatusCompleted);
    standard->Destroy();

    SeAutoStmHeuristics heuristics;
    heuristics.fThroughput = 1000.0f;
    heuristics.priority = 50;
    SE::ISeAutoStream* automatic = nullptr;
    ASSERT_EQ(Mgr().CreateAuto(kFile, nullptr, heuristics, nullptr, automatic, true), SE_Success);
    ASSERT_EQ(automatic->Start(), SE_Success);
    uint32_t at = 0;
    // Takes and releases buffers until the stream has no more data. `at` is the sum of the sizes
    // so far, so each buffer is compared at the offset where the last one ended, and the final sum
    // must be the file's size. The deadline is renewed for each buffer.
    for (;;) {
        void* data = nullptr;
        SERESULT result = SE_Fail;
        {
            SeDeadline deadline("a waited buffer on the blocking device");
            result = automatic->GetBuffer(data, size, true);
        }
        if (result != SE_DataReady) {
            EXPECT_EQ(result, SE_NoMoreData);
            break;
        }
        EXPECT_EQ(std::memcmp(data, file->m_file.data() + at, size), 0);
        at += size;
        EXPECT_EQ(automatic->ReleaseBuffer(), SE_Success);
    }
    EXPECT_EQ(at, kSize);
    automatic->Destroy();
    // The device still refers to `file`, which is freed when this function returns, before the
    // fixture is torn down. The manager therefore has to go first.
    DestroyManager();
}

// A file whose reads wait at a gate: the test knows when the hook is
// reading and says when it may finish.
class SeGatedFile : public SeBlockingFile {
public:
    using SeBlockingFile::SeBlockingFile;
    // Announces the read, then waits for the gate. The wait gives up the mutex, which lets
    // WaitUntilReading and Open get in while the hook is held here.
    SERESULT Read(SeFileDesc& desc, const SeIoHeuristics& heuristics, void* buffer, SeIOTransferInfo& info) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_bReading = true;
        m_changed.notify_all();
        SeWaitFor(m_changed, lock, "the gate to open", [this] { return m_bOpen; });
        return SeBlockingFile::Read(desc, heuristics, buffer, info);
    }
    void WaitUntilReading()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        SeWaitFor(m_changed, lock, "the hook to read", [this] { return m_bReading; });
    }
    // Opens the gate for good, as nothing sets m_bOpen back. The name hides the inherited Open
    // overloads for direct calls on this class, but the manager still reaches them through the
    // resolver interface.
    void Open()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bOpen = true;
        }
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    // Serves both flags, so changes are announced with notify_all: the reader and the test wait on
    // it for different conditions.
    std::condition_variable m_changed;
    bool m_bReading = false;
    bool m_bOpen = false;
};

// While the hook of a blocking device is in a slow read, a new stream is
// made at once: the device's task list is not held across the transfer.
TEST_F(CSeStreamMgrTest, StreamCreatedDuringASlowBlockingReadDoesNotWaitForIt)
{
    constexpr uint32_t kSize = 4 * 1024;
    auto file = std::make_unique<SeGatedFile>(kSize);
    SE::StreamMgr::SetFileLocationResolver(file.get());
    SeDeviceSettings settings = DeviceSettings();
    settings.uSchedulerTypeFlags = SE_SCHEDULER_BLOCKING;
    ASSERT_EQ(SE::StreamMgr::CreateDevice(settings, file.get()), 0);

    SE::ISeStdStream* reading = nullptr;
    ASSERT_EQ(Mgr().CreateStd(kFile, nullptr, SE_OpenModeRead, reading, true), SE_Success);
    std::vector<uint8_t> buffer(kSize);
    uint32_t size = 0;
    SERESULT read = SE_Fail;
    std::thread reader([&] { read = reading->Read(buffer.data(), kSize, true, 50, 0.0f, size); });
    // The second stream must be created only once the hook is inside its read, otherwise the test
    // could pass without the two overlapping.
    file->WaitUntilReading();
    SE::ISeStdStream* created = nullptr;
    {
        SeDeadline deadline("a stream made during a slow read");
        // The gate is still closed here, so a creation that waited for the transfer could not
        // finish before the deadline.
        EXPECT_EQ(Mgr().CreateStd(kFile, nullptr, SE_OpenModeRead, created, true), SE_Success);
    }
    // The gate has to open before the join, because the reader can't return while the hook waits.
    file->Open();
    reader.join();
    EXPECT_EQ(read, SE_Success);
    EXPECT_EQ(size, kSize);
    EXPECT_EQ(std::memcmp(buffer.data(), file->m_file.data(), kSize), 0);
    reading->Destroy();
    // A failed creation above doesn't stop the test, so the pointer may still be null.
    if (created != nullptr)
        created->Destroy();
    // Must come before `file` goes out of scope, since the device uses it as its hook.
    DestroyManager();
}

// A second Create hands back the manager the fixture made instead of building another. Once it is
// destroyed, both the global pointer and the pool id are back at their empty values.
TEST_F(CSeStreamMgrTest, CreateReturnsTheExistingManager)
{
    SeStreamMgrSettings settings;
    SE::StreamMgr::GetDefaultSettings(settings);
    EXPECT_EQ(SE::StreamMgr::Create(settings), SE::ISeStreamMgr::m_pStreamMgr);
    DestroyManager();
    EXPECT_EQ(SE::ISeStreamMgr::m_pStreamMgr, nullptr);
    EXPECT_EQ(CSeStreamMgr::m_streamMgrPoolId, SE_INVALID_POOL_ID);
}

} // namespace

} // namespace CSeStreamMgrTest_cpp
