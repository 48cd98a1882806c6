/*
 * Checks the shared file object against card contents that each test mounts itself, from opening
 * and block reads to failures and locking. A test usually keeps the expected bytes in mBytes, gets
 * the file from the stream manager, opens it and compares what comes back. Files noted in mFiles
 * are unregistered at teardown, so a test that goes round the list must unregister its own. Read
 * and open failures come from faults armed by name, and where a fault is armed decides what a test
 * proves: whatever succeeds after a read fault did not need the card.
 */
#include "Engine/Streaming/STFile.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Engine/3ds/GEEngineMgrImp.h"
#include "Engine/Streaming/STIOBuffer.h"
#include "StreamingTestFixture.h"
#include "host/faults.h"
#include "host/host.h"

namespace STFileTest_cpp {

namespace {

constexpr uint32_t kOpen = STStreamMgrBC::kOpenRead | STStreamMgrBC::kOpenReadAhead;
// With the extra flag a missing file is returned as an error; with kOpen alone the same open ends
// the process.
constexpr uint32_t kOpenMaybe = kOpen | STStreamMgrBC::kOpenMayBeMissing;
constexpr uint32_t kBlock = STFileBC::kBlockSize;

class STFileTest : public StreamingTest {
protected:
    // The files go back before the base fixture's teardown runs. Each entry is one request, so a
    // file must be listed once per RequestFileAccess and not also unregistered by the test.
    void TearDown() override
    {
        for (STFile* file : mFiles)
            Mgr().UnregisterFileAccess(file);
        StreamingTest::TearDown();
    }

    // The shared file of the path, opened.
    STFile* Opened(const char* path, uint32_t flags = kOpen)
    {
        STFile* file = Mgr().RequestFileAccess(path, flags, 0, 0, nullptr, 0, 0);
        // Listed before the open is checked, so a file whose open fails is still unregistered.
        mFiles.push_back(file);
        EXPECT_EQ(file->Open(flags), STIOERROR_NONE);
        return file;
    }

    // Reads the block of offset into a lent block buffer and checks it
    // against the card's bytes; gives the buffer back.
    void ExpectLentBlock(STFile* file, uint64_t offset, uint64_t blockOffset, uint32_t valid)
    {
        // A null pointer asks ReadInternal to lend one of the file's buffers and set the pointer
        // to it; a non-null one has the caller's own buffer filled instead.
        STIOBuffer* lent = nullptr;
        ASSERT_EQ(file->ReadInternal(lent, offset, 0), STIOERROR_NONE);
        ASSERT_NE(lent, nullptr);
        EXPECT_EQ(lent->GetOffset(), blockOffset);
        EXPECT_EQ(lent->GetValidSize(), valid);
        EXPECT_EQ(std::memcmp(lent->GetMemory(), mBytes.data() + blockOffset, valid), 0);
        // Given back only after the last look at the buffer's memory. An ASSERT above that fails
        // returns early and skips this.
        lent->Signal();
        lent->Release();
    }

    // Must hold the mounted file's contents before ExpectLentBlock is called, which compares
    // against it.
    romwriter::Bytes mBytes;
    std::string mError;
    std::vector<STFile*> mFiles;
};

TEST_F(STFileTest, OpenTakesTheSizeFromTheCard)
{
    mBytes = Pattern(1000);
    Mount({{"Data/Main.pak", mBytes}});
    STFile* file = Opened("L:/Main.pak");
    EXPECT_EQ(file->GetSize(), 1000u);
    EXPECT_EQ(file->GetError(), STIOERROR_NONE);
    EXPECT_EQ(file->GetPlatformPosition(), 0u);
}

TEST_F(STFileTest, AFileReadsInBlocksOf128KiB)
{
    // One and a half blocks: 0x20000 bytes, then a last block of 0x10000.
    mBytes = Pattern(0x30000);
    Mount({{"Data/Main.pak", mBytes}});
    STFile* file = Opened("L:/Main.pak");
    ExpectLentBlock(file, 0, 0, kBlock);
    // The offset is rounded down to its block: 0x2FFF0 lies in the block at 0x20000, which has
    // 0x30000 - 0x20000 = 0x10000 valid bytes.
    ExpectLentBlock(file, 0x2FFF0, 0x20000, 0x10000);
    EXPECT_TRUE(file->IsOffsetAvailable(0x1FFFF));
    EXPECT_TRUE(file->IsOffsetAvailable(0x2FFFF));
    EXPECT_FALSE(file->IsOffsetAvailable(0x30000));

    // The size counts from the offset itself, not from its block's start, and is capped at one
    // block. From 0x10 there are 0x2FFF0 bytes left, so the cap applies; from 0x2FFF0 only 0x10
    // remain. At or past the end it is 0 and does not wrap.
    const struct {
        uint64_t offset;
        uint64_t size;
    } cases[] = {{0, kBlock}, {0x10, kBlock}, {0x20000, 0x10000}, {0x2FFF0, 0x10}, {0x30000, 0}, {0x40000, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(file->GetDataReadSize(c.offset), c.size) << std::hex << c.offset;
}

// A block that a buffer holds is copied from it: the platform read, made
// to fail, is not reached again.
TEST_F(STFileTest, ABlockHeldIsNotReadTwice)
{
    mBytes = Pattern(0x30000);
    Mount({{"Data/Main.pak", mBytes}});
    STFile* file = Opened("L:/Main.pak");
    ExpectLentBlock(file, 0x20000, 0x20000, 0x10000);
    // Armed only after the second block has been read, so the successful reads below can only be
    // served from memory.
    ASSERT_TRUE(host::Faults().Add("fs:rom:read", mError));

    STIOBuffer own(kBlock);
    ASSERT_TRUE(own.AllocMemory());
    STIOBuffer* target = &own;
    // The caller's buffer receives the whole block from 0x20000, not the bytes from 0x20010 on.
    ASSERT_EQ(file->ReadInternal(target, 0x20010, 0), STIOERROR_NONE);
    EXPECT_EQ(own.GetOffset(), 0x20000u);
    EXPECT_EQ(own.GetValidSize(), 0x10000u);
    EXPECT_EQ(std::memcmp(own.GetMemory(), mBytes.data() + 0x20000, 0x10000), 0);
    ExpectLentBlock(file, 0x2FFFF, 0x20000, 0x10000);

    // Block 0 is not held: it needs the card, which now fails.
    EXPECT_EQ(file->ReadInternal(target, 0x100, 0), STIOERROR_READ_FAILED);
    // The failed read drops the valid size from 0x10000 to 0, so the earlier block's bytes no
    // longer count as valid.
    EXPECT_EQ(own.GetValidSize(), 0u);
    EXPECT_EQ(file->GetError(), STIOERROR_READ_FAILED);
}

// The last block of a file may land in a caller's memory that is shorter
// than a block: only its valid bytes are copied.
TEST_F(STFileTest, ACopyFromABlockBufferStopsAtItsValidBytes)
{
    mBytes = Pattern(0x20040);
    Mount({{"Data/Main.pak", mBytes}});
    STFile* file = Opened("L:/Main.pak");
    ExpectLentBlock(file, 0x20000, 0x20000, 0x40);

    // Exactly as large as the last block's 0x40 valid bytes; copying a full block would run past
    // its end.
    STIOBuffer small(0x40);
    ASSERT_TRUE(small.AllocMemory());
    STIOBuffer* target = &small;
    ASSERT_EQ(file->ReadInternal(target, 0x20000, 0), STIOERROR_NONE);
    EXPECT_EQ(small.GetValidSize(), 0x40u);
    EXPECT_EQ(std::memcmp(small.GetMemory(), mBytes.data() + 0x20000, 0x40), 0);
}

TEST_F(STFileTest, AReadAtTheEndSucceedsWithNoBytes)
{
    mBytes = Pattern(kBlock);
    Mount({{"Data/Main.pak", mBytes}});
    STFile* file = Opened("L:/Main.pak");
    ExpectLentBlock(file, kBlock, kBlock, 0);

    unsigned char byte = 0;
    uint32_t size = 1;
    EXPECT_EQ(file->Read(&byte, kBlock, size), STIOERROR_NONE);
    // At the very end the requested size comes back unchanged, whereas the read below, which
    // starts before the end, has its 16 cut to the 4 bytes left.
    EXPECT_EQ(size, 1u);
    size = 16;
    unsigned char bytes[16];
    EXPECT_EQ(file->Read(bytes, kBlock - 4, size), STIOERROR_NONE);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(std::memcmp(bytes, mBytes.data() + kBlock - 4, 4), 0);
    EXPECT_EQ(file->GetPlatformPosition(), kBlock);
}

TEST_F(STFileTest, TheHeaderStepReadsBlockZeroOfAFileThatIsNotEmpty)
{
    mBytes = Pattern(100);
    Mount({{"Data/Main.pak", mBytes}, {"Data/Empty.pak", {}}});
    STFile* file = Opened("L:/Main.pak");
    EXPECT_EQ(file->ReadFileHeader(), STIOERROR_NONE);
    EXPECT_EQ(file->GetBlockSize(), kBlock);
    EXPECT_FALSE(file->IsCompressed());
    // Offset 99 is the last byte of the file, available because the header step keeps block 0 in a
    // buffer.
    EXPECT_TRUE(file->IsOffsetAvailable(99));

    STFile* empty = Opened("L:/Empty.pak");
    EXPECT_EQ(empty->GetSize(), 0u);
    EXPECT_EQ(empty->ReadFileHeader(), STIOERROR_NONE);
    // With no block to read, the header step succeeds but leaves the block size at 0 until
    // InitUncompressedFile sets it.
    EXPECT_EQ(empty->GetBlockSize(), 0u);
    empty->InitUncompressedFile();
    EXPECT_EQ(empty->GetBlockSize(), kBlock);
}

TEST_F(STFileTest, AFailedHeaderReadIsReturned)
{
    Mount({{"Data/Main.pak", Pattern(100)}});
    STFile* file = Opened("L:/Main.pak");
    ASSERT_TRUE(host::Faults().Add("fs:rom:read", mError));
    EXPECT_EQ(file->ReadFileHeader(), STIOERROR_READ_FAILED);
    // A failed header step leaves the file as if it had not run: no block size and no block held.
    EXPECT_EQ(file->GetBlockSize(), 0u);
    EXPECT_FALSE(file->IsOffsetAvailable(0));
}

TEST_F(STFileTest, AMissingFileMayBeMissingOnlyWhenAllowed)
{
    Mount({});
    STFile* file = Mgr().RequestFileAccess("L:/Gone.pak", kOpenMaybe, 0, 0, nullptr, 0, 0);
    mFiles.push_back(file);
    EXPECT_EQ(file->Open(kOpenMaybe), STIOERROR_MISSING_FILE);
    EXPECT_EQ(file->GetError(), STIOERROR_MISSING_FILE);

    // A translated path too long for the card fails the same way.
    STFile* longPath = Mgr().RequestFileAccess(("L:" + std::string(250, 'a')).c_str(), kOpenMaybe, 0, 0, nullptr, 0, 0);
    // Checked before the push, since TearDown hands every listed pointer to the manager.
    ASSERT_NE(longPath, nullptr);
    mFiles.push_back(longPath);
    EXPECT_EQ(longPath->Open(kOpenMaybe), STIOERROR_MISSING_FILE);
}

TEST_F(STFileTest, AMissingFileNotAllowedToBeMissingStopsTheProgram)
{
    // In this style the child process runs the test again from its start, so the mount and the
    // handler are set up there too.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Mount({});
    STFile* file = Mgr().RequestFileAccess("L:/Gone.pak", kOpen, 0, 0, nullptr, 0, 0);
    mFiles.push_back(file);
    // Prints the description to stderr, where EXPECT_EXIT looks for its text; the exit code must
    // match as well.
    host::SetFatalHandler(
        [](nn::Result result, int) { std::fprintf(stderr, "fatal description %u\n", result.GetDescription()); });
    EXPECT_EXIT(file->Open(kOpen), ::testing::ExitedWithCode(70), "fatal description 120");
    host::SetFatalHandler(nullptr);
}

TEST_F(STFileTest, TheCardIsReadOnly)
{
    Mount({{"Data/Main.pak", Pattern(100)}});
    STFile* file = Opened("L:/Main.pak");
    unsigned char bytes[4] = {};
    uint32_t size = sizeof bytes;
    EXPECT_EQ(file->Write(bytes, 0, size), STIOERROR_NOT_SUPPORTED);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(file->GetError(), STIOERROR_NOT_SUPPORTED);
    EXPECT_EQ(file->Flush(), STIOERROR_NONE);
    // A successful Flush replaces the error that the refused Write left behind.
    EXPECT_EQ(file->GetError(), STIOERROR_NONE);
}

TEST_F(STFileTest, DecompressingAnUncompressedFileCopies)
{
    mBytes = Pattern(0x30);
    Mount({{"Data/Main.pak", mBytes}});
    STFile* file = Opened("L:/Main.pak");
    STIOBuffer* lent = nullptr;
    ASSERT_EQ(file->ReadInternal(lent, 0, 0), STIOERROR_NONE);
    char out[0x40] = {};
    // Capacity on the way in, bytes copied on the way out: 0x40 becomes 0x30, the block's valid
    // size, while 8 stays 8 because the output is the shorter.
    uint32_t length = sizeof out;
    EXPECT_EQ(file->DecompressBuffer(lent, out, length), STIOERROR_NONE);
    EXPECT_EQ(length, 0x30u);
    EXPECT_EQ(std::memcmp(out, mBytes.data(), 0x30), 0);
    length = 8;
    EXPECT_EQ(file->DecompressBuffer(lent, out, length), STIOERROR_NONE);
    EXPECT_EQ(length, 8u);
    lent->Signal();
    lent->Release();
}

// The test holds the file-system lock while a second thread opens or reads,
// and arms a fault on that platform call before letting go: a call made
// under the lock cannot have run before the fault was armed.
TEST_F(STFileTest, PlatformCallsRunUnderTheFileSystemLock)
{
    mBytes = Pattern(0x100);
    Mount({{"Data/Main.pak", mBytes}});
    const struct {
        const char* point;
        uint32_t expected;
        bool read;
    } cases[] = {{"fs:rom:open", STIOERROR_MISSING_FILE, false}, {"fs:rom:read", STIOERROR_READ_FAILED, true}};
    for (const auto& c : cases) {
        STFile* file = Mgr().RequestFileAccess("L:/Main.pak", kOpenMaybe, 0, 0, nullptr, 0, 0);
        // The read case opens its file before the lock is taken and the fault armed, so only the
        // read can fail.
        if (c.read) {
            ASSERT_EQ(file->Open(kOpenMaybe), STIOERROR_NONE);
        }
        std::atomic<bool> started{false};
        uint32_t result = 0;
        GEEngineMgrImp::smFileSystemCS.Enter();
        std::thread caller([&] {
            started.store(true);
            unsigned char bytes[16];
            uint32_t size = sizeof bytes;
            result = c.read ? file->Read(bytes, 0, size) : file->Open(kOpenMaybe);
        });
        while (!started.load())
            std::this_thread::yield();
        // Gives the caller time to reach its platform call. A call that ignored the lock would
        // most likely finish here without the fault, and its result would not match the expected
        // error.
        for (int i = 0; i < 1000; ++i)
            std::this_thread::yield();
        ASSERT_TRUE(host::Faults().Add(c.point, mError));
        GEEngineMgrImp::smFileSystemCS.Leave();
        caller.join();
        // The plain result variable can be read here because join has ended the thread that writes
        // it.
        EXPECT_EQ(result, c.expected) << c.point;
        // An open fault left armed could fail the next case's own Open.
        host::Faults().Clear();
        Mgr().UnregisterFileAccess(file);
    }
}

} // namespace

} // namespace STFileTest_cpp
