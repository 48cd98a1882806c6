/*
 * Exercises the debug API table through four fixtures, each supplying only the surroundings its
 * slots need: a fake engine for variables, versions and messages, a memory manager for heap
 * figures, loaded textures for size queries, and a mounted ROM for binary files. Each one
 * initialises a GLAPIDebug and then calls through the table from GetAPI. The halt message, the
 * assert switches and the open-file slots are static or global state that outlives a single
 * object, so the order of calls and the clean-up matter. Much of the checking is about refusals:
 * bad indices, handles and paths must answer a fixed value and leave other state alone.
 */
#include <gtest/gtest.h>

#include <nn/fs.h>

#include <cstring>
#include <ios>
#include <memory>
#include <string>

#include "BaseUtils/Math/BUVector3.h"
#include "BaseUtils/Stream/BUFileStream.h"
#include "Engine/GameLogic/GLAPIDebug.h"
#include "Engine/Memory/MMHeap.h"
#include "Engine/Memory/MMNode.h"
#include "Engine/Memory/MemoryTestFixture.h"
#include "Engine/Movie/MVMovie.h"
#include "Engine/Resources/DeviceMemoryTestFixture.h"
#include "Engine/Resources/RZModelTestFixture.h"
#include "Engine/Resources/RZTexture.h"
#include "GLFakeEngine.h"
#include "support/HostTest.h"
#include "support/writer/PackageWriter.h"

namespace GLAPIDebugTest_cpp {

namespace {

class GLAPIDebugTest : public GLFakeEngine {
protected:
    void SetUp() override
    {
        GLFakeEngine::SetUp();
        mpDebug = std::make_unique<GLAPIDebug>();
        mpDebug->Init();
        mpAPI = mpDebug->GetAPI();
    }

    std::unique_ptr<GLAPIDebug> mpDebug;
    APIDebug* mpAPI = nullptr;
};

TEST_F(GLAPIDebugTest, EngineVariablesStartClearedAndIgnoreIndicesPastTheTable)
{
    for (uint32_t i = 0; i < GLAPIDebug::kEngineVarCount; ++i)
        EXPECT_EQ(mpAPI->GetDebugVar(i), 0u) << i;
    // Index 82 is the last one stored and 83 the first one ignored. 0xFFFFFFFF would be -1 if the
    // index were ever treated as signed, and so would slip under an upper limit check.
    mpAPI->SetDebugVar(82, 7);
    mpAPI->SetDebugVar(83, 9);
    mpAPI->SetDebugVar(0xFFFFFFFFu, 9);
    EXPECT_EQ(mpAPI->GetDebugVar(82), 7u);
    EXPECT_EQ(mpAPI->GetDebugVar(83), 0u);
    EXPECT_EQ(mpAPI->GetDebugVar(0xFFFFFFFFu), 0u);
}

// The API version and the full engine version are separate pairs: the same two variables read 10
// and 9 after the first call and 6 and 64 after the second.
TEST_F(GLAPIDebugTest, VersionsAndBuild)
{
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t year = 0;
    mpAPI->EngineGetAPIVersion(&major, &minor);
    EXPECT_EQ(major, 10u);
    EXPECT_EQ(minor, 9u);
    mpAPI->EngineGetFullVersion(&major, &minor, &year);
    EXPECT_EQ(major, 6u);
    EXPECT_EQ(minor, 64u);
    EXPECT_EQ(year, 2024u);
    EXPECT_EQ(mpAPI->EngineGetBuild(), 3u);
}

TEST_F(GLAPIDebugTest, HaltMessageIsCutToItsBuffer)
{
    // 4096 characters must stay at least as long as the halt buffer, or nothing would be cut. The
    // result is one character short of the buffer size, which leaves room for the terminator.
    const std::string longText(4096, 'x');
    mpAPI->HaltExecution(true, "%s", longText.c_str());
    EXPECT_EQ(std::strlen(GLAPIDebug::mszHaltMessage), GLAPIDebug::kHaltMessageSize - 1);
    mpAPI->HaltExecution(true, "stop %d", 12);
    EXPECT_STREQ(GLAPIDebug::mszHaltMessage, "stop 12");
    // With a false condition the earlier text must survive, so the buffer always shows the last
    // message that really halted.
    mpAPI->HaltExecution(false, "ignored");
    EXPECT_STREQ(GLAPIDebug::mszHaltMessage, "stop 12");
}

TEST_F(GLAPIDebugTest, AssertSwitchesAndConstantSlots)
{
    mpAPI->AutoSkipAllAsserts(true);
    mpAPI->AutoIgnoreAllAsserts(true);
    EXPECT_TRUE(gbSkipAllAsserts);
    EXPECT_TRUE(gbIgnoreAllAsserts);
    // Switching both off again is part of the check and also leaves these global flags off for
    // whatever test runs next in the process.
    mpAPI->AutoSkipAllAsserts(false);
    mpAPI->AutoIgnoreAllAsserts(false);
    EXPECT_FALSE(gbSkipAllAsserts);
    EXPECT_FALSE(gbIgnoreAllAsserts);

    // The answer is an empty string and not null, so a caller may use the result as text straight
    // away; the formatted "3" is not returned.
    EXPECT_STREQ(mpAPI->GLPrint("%d", 3), "");
    EXPECT_EQ(mpAPI->DrawLine(BUVector3(0, 0, 0), BUVector3(1, 1, 1), 0xFF, false), -1);
    EXPECT_EQ(mpAPI->DrawNavMeshTri(1, 2, true), -1);
    EXPECT_FALSE(mpAPI->VideoCaptureStart());
}

TEST_F(GLAPIDebugTest, FileExistsRefusesMissingAndUnusablePaths)
{
    EXPECT_FALSE(mpAPI->FileExists(nullptr));
    EXPECT_FALSE(mpAPI->FileExists("ROM:/no/such/file.bin"));
    // Eight characters beyond the path limit: the name has to be refused, not cut to fit and
    // looked up under another name.
    const std::string tooLong(BUFileStream::kMaxPath + 8, 'a');
    EXPECT_FALSE(mpAPI->FileExists(tooLong.c_str()));
}

} // namespace

namespace {

// The slots that read the memory manager's heaps and the ROM's files.
class GLAPIDebugHeapsTest : public MemoryTest {
protected:
    void SetUp() override
    {
        MemoryTest::SetUp();
        // The base SetUp has to run first because it provides mpMgr; the debug slots then find
        // their heaps through this engine-wide pointer.
        SetEngineMemoryMgr(mpMgr);
        mDebug.Init();
        mpAPI = mDebug.GetAPI();
    }

    void TearDown() override
    {
        // The engine-wide pointer is cleared before the base tears down its memory, so it does not
        // outlast the manager.
        SetEngineMemoryMgr(nullptr);
        MemoryTest::TearDown();
    }

    GLAPIDebug mDebug;
    APIDebug* mpAPI = nullptr;
};

TEST_F(GLAPIDebugHeapsTest, AllHeapsAreTheSumOfEachAndPeaksReset)
{
    void* block = mpMgr->Alloc(4096, 16, MEMHEAP_MAIN);
    ASSERT_NE(block, nullptr);
    uint32_t used = 0, total = 0, peak = 0;
    // The sums are built heap by heap with nothing allocated in between, so they can be compared
    // exactly with what kAllHeaps answers.
    for (int32_t heap = 0; heap < MEMHEAP_COUNT; ++heap) {
        used += mpAPI->GetUsedMem(static_cast<MemoryHeaps_e>(heap));
        total += mpAPI->GetTotalMem(static_cast<MemoryHeaps_e>(heap));
        peak += mpAPI->GetUsedMemPeak(static_cast<MemoryHeaps_e>(heap));
    }
    EXPECT_EQ(mpAPI->GetUsedMem(GLAPIDebug::kAllHeaps), used);
    EXPECT_EQ(mpAPI->GetTotalMem(GLAPIDebug::kAllHeaps), total);
    EXPECT_EQ(mpAPI->GetUsedMemPeak(GLAPIDebug::kAllHeaps), peak);
    EXPECT_GE(mpAPI->GetUsedMem(MEMHEAP_MAIN), 4096u);
    // Values that name no real heap, MEMHEAP_NONE and the count itself, answer 0.
    EXPECT_EQ(mpAPI->GetUsedMem(MEMHEAP_NONE), 0u);
    EXPECT_EQ(mpAPI->GetTotalMem(static_cast<MemoryHeaps_e>(MEMHEAP_COUNT)), 0u);

    // This sample is the highest use so far, so after the block is freed the peak must still equal
    // it. Resetting then lowers the peak to the current use, not to 0.
    const uint32_t withBlock = mpAPI->GetUsedMem(MEMHEAP_MAIN);
    MMHeap<MMNode>::Free(block);
    EXPECT_EQ(mpAPI->GetUsedMemPeak(MEMHEAP_MAIN), withBlock);
    mpAPI->ResetUsedMemPeak(GLAPIDebug::kAllHeaps);
    EXPECT_EQ(mpAPI->GetUsedMemPeak(MEMHEAP_MAIN), mpAPI->GetUsedMem(MEMHEAP_MAIN));
}

TEST_F(GLAPIDebugHeapsTest, MovieNamesGetTheirExtensionOnceAndStayInTheBuffer)
{
    struct Case {
        const char* name;
        const char* expected;
    };
    // The extension is added only when missing, and the comparison ignores case: "OUTRO.MOFLEX"
    // comes back as it was, without a second ending.
    const Case cases[] = {
        {"movies/intro", "movies/intro.moflex"},
        {"movies/intro.moflex", "movies/intro.moflex"},
        {"OUTRO.MOFLEX", "OUTRO.MOFLEX"},
    };
    for (const Case& c : cases) {
        char out[GLAPIDebug::kMovieNameSize];
        MVMovie::AppendExtension(out, sizeof out, c.name);
        EXPECT_STREQ(out, c.expected);
    }
    // A name four characters longer than the buffer is cut to the buffer size less one, so the
    // output is still terminated.
    const std::string tooLong(GLAPIDebug::kMovieNameSize + 4, 'm');
    char out[GLAPIDebug::kMovieNameSize];
    MVMovie::AppendExtension(out, sizeof out, tooLong.c_str());
    EXPECT_EQ(std::strlen(out), GLAPIDebug::kMovieNameSize - 1);
    EXPECT_FALSE(mpAPI->MovieExists("movies/none"));
    EXPECT_FALSE(mpAPI->MovieExists(nullptr));
}

} // namespace

namespace {

using namespace romwriter;

constexpr uint32_t kWall = 0x7E0101;
constexpr uint32_t kBroken = 0x7E0102;

// The texture slot over textures loaded the way a package loads them.
class GLAPIDebugTextureTest : public RZModelTestT<DeviceMemoryTest> {
protected:
    void SetUp() override
    {
        RZModelTestT<DeviceMemoryTest>::SetUp();
        mDebug.Init();
        mpAPI = mDebug.GetAPI();
    }

    // Makes a one-texture library whose class data is replaced by the caller's. The 1 by 1 header
    // only fills in the rest of the record; the size that counts is the one inside classData.
    RZTexture* Load(uint32_t nameCRC, const ChunkWriter& classData)
    {
        ResourceRecord record = TextureRecord(nameCRC, {1, 1, 1, 0}, false, -1);
        record.classData = classData;
        EXPECT_TRUE(LoadLibrary(kChunkTextureLibrary, {record}));
        return Find<RZTexture>(CM_RESOURCE_TEXTURE, nameCRC);
    }

    GLAPIDebug mDebug;
    APIDebug* mpAPI = nullptr;
};

TEST_F(GLAPIDebugTextureTest, SizeComesFromTheTextureAndNothingIsWrittenOtherwise)
{
    RZTexture* wall = Load(kWall, TextureClassData({64, 32, 1, 0}, false));
    RZTexture* broken = Load(kBroken, TextureClassData({8, 12, 1, 0}, false));
    ASSERT_NE(wall, nullptr);
    ASSERT_NE(broken, nullptr);
    // The 8 by 12 texture can be found as a resource but has no texture object. The last table row
    // depends on that, so it is asserted before the slot is called.
    ASSERT_EQ(broken->GetTextureObject(), nullptr);
    // A marker that differs from both real sizes, so a row expecting it proves that the call wrote
    // nothing.
    constexpr uint32_t kUntouched = 0xDEADu;
    struct Case {
        const char* name;
        ResourceHandle handle;
        uint32_t width;
        uint32_t height;
    };
    const Case cases[] = {
        {"texture", wall->GetHandle(), 64, 32},
        {"no handle", kNoResourceHandle, kUntouched, kUntouched},
        {"handle naming nothing", 0x00ABCDEFu, kUntouched, kUntouched},
        {"texture without a header", broken->GetHandle(), kUntouched, kUntouched},
    };
    for (const Case& c : cases) {
        const int32_t references = wall->GetRefCount();
        uint32_t width = kUntouched;
        uint32_t height = kUntouched;
        mpAPI->TextureGetSize(c.handle, &width, &height);
        EXPECT_EQ(width, c.width) << c.name;
        EXPECT_EQ(height, c.height) << c.name;
        EXPECT_EQ(wall->GetRefCount(), references) << c.name << ": the call's reference is given back";
    }
}

} // namespace

namespace {

// The bin-file slots over files of a mounted game card.
class GLAPIDebugBinFileTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        // The drive table is static, so it is cleared here and again in TearDown to keep mappings
        // from passing between tests.
        std::memset(BUFileStream::szDriveMappingPaths, 0, sizeof BUFileStream::szDriveMappingPaths);
        BUFileStream::SetPath('D', "/");
        romwriter::Bytes five = {'a', 'b', 'c', 'd', 'e'};
        // A failed assertion in SetUp skips the test body but TearDown still runs, so TearDown has
        // to cope with an mpDebug that was never made.
        ASSERT_TRUE(romwriter::WriteRomFile(Root() + "/rom", "bin/five.bin", five));
        // The mount works in mRomWork, which is a member so that it lives until the Unmount in
        // TearDown.
        ASSERT_TRUE(nn::fs::MountRom(4, 4, mRomWork, sizeof mRomWork).IsSuccess());
        mpDebug = std::make_unique<GLAPIDebug>();
        mpDebug->Init();
        mpAPI = mpDebug->GetAPI();
    }

    void TearDown() override
    {
        // Destroying the family closes any files still open, which has to happen before the ROM
        // they belong to is unmounted.
        mpDebug.reset();
        BUStream::FailCallback = nullptr;
        nn::fs::Unmount("ROM:");
        std::memset(BUFileStream::szDriveMappingPaths, 0, sizeof BUFileStream::szDriveMappingPaths);
        HostTest::TearDown();
    }

    std::unique_ptr<GLAPIDebug> mpDebug;
    APIDebug* mpAPI = nullptr;
    alignas(8) unsigned char mRomWork[4096] = {};
};

// The failure hook is a plain function without arguments, so its count has to live in a global;
// the test sets it to 0 before use.
int giFailCalls = 0;

void CountFail()
{
    ++giFailCalls;
}

TEST_F(GLAPIDebugBinFileTest, FileIsReadWholeAndAShortReadCallsTheFailureHook)
{
    uint32_t size = 99;
    const uint32_t handle = mpAPI->OpenBinFile("D:/bin/five.bin", GLBINFILE_READ, &size);
    // The first free slot is 0, so the handle is the bare tag with no index bits added.
    EXPECT_EQ(handle, GLAPIDebug::kBinFileTag);
    EXPECT_EQ(size, 5u);
    giFailCalls = 0;
    BUStream::FailCallback = &CountFail;
    char text[8] = {};
    mpAPI->ReadBinFile(handle, text, 3);
    EXPECT_STREQ(text, "abc");
    EXPECT_EQ(giFailCalls, 0);
    // Only "de" is left of the five bytes, so a request for four is short. The two bytes land over
    // "ab" while the old "c" stays, giving "dec", and the hook is called once.
    mpAPI->ReadBinFile(handle, text, 4);
    EXPECT_STREQ(text, "dec");
    EXPECT_EQ(giFailCalls, 1);
    mpAPI->CloseBinFile(handle);
    EXPECT_FALSE(GLAPIDebug::mBinFiles[0].IsOpen());

    // Cleared so that the read through the closed handle can be seen to write nothing.
    std::memset(text, 0, sizeof text);
    mpAPI->ReadBinFile(handle, text, 3);
    EXPECT_STREQ(text, "");
}

TEST_F(GLAPIDebugBinFileTest, RefusedOpensAnswerZeroWithSizeZero)
{
    struct Case {
        const char* path;
        GLBinFileOpenModes_e mode;
    };
    // The card cannot be written: a write open is refused, not answered with
    // a handle whose writes would be lost.
    const Case cases[] = {
        {nullptr, GLBINFILE_READ},
        {"D:/bin/none.bin", GLBINFILE_READ},
        {"D:/bin/five.bin", GLBINFILE_WRITE},
    };
    for (const Case& c : cases) {
        // The size starts at 99 because a refused open must still write 0 and not leave the
        // caller's old value.
        uint32_t size = 99;
        EXPECT_EQ(mpAPI->OpenBinFile(c.path, c.mode, &size), 0u) << (c.path ? c.path : "null");
        EXPECT_EQ(size, 0u);
    }
    for (const BUFileStream& file : GLAPIDebug::mBinFiles)
        EXPECT_FALSE(file.IsOpen());
}

TEST_F(GLAPIDebugBinFileTest, TenSlotsAreHandedOutAndBadHandlesDoNothing)
{
    uint32_t handles[GLAPIDebug::kBinFileCount];
    for (uint32_t i = 0; i < GLAPIDebug::kBinFileCount; ++i) {
        handles[i] = mpAPI->OpenBinFile_Deprecated("D:/bin/five.bin", GLBINFILE_READ);
        // Each handle is the tag combined with its slot index, so the order of opening decides the
        // numbers. One more open than there are slots answers 0.
        EXPECT_EQ(handles[i], GLAPIDebug::kBinFileTag | i);
    }
    EXPECT_EQ(mpAPI->OpenBinFile("D:/bin/five.bin", GLBINFILE_READ, nullptr), 0u);

    mpAPI->CloseBinFile(handles[9]);
    char text[4] = {};
    // In turn: a wrong tag whose low half would name slot 0, the right tag with an index one past
    // the end, a handle already closed, and the 0 that a refused open returns.
    const uint32_t badHandles[] = {0x12340000u, GLAPIDebug::kBinFileTag | GLAPIDebug::kBinFileCount, handles[9],
                                   0};
    for (uint32_t bad : badHandles) {
        mpAPI->ReadBinFile(bad, text, 3);
        mpAPI->CloseBinFile(bad);
        EXPECT_STREQ(text, "") << std::hex << bad;
    }
    // Slot 9 was closed on purpose and is left out; the others must still be open, which shows
    // that no bad handle closed somebody else's file.
    for (uint32_t i = 0; i + 1 < GLAPIDebug::kBinFileCount; ++i)
        EXPECT_TRUE(GLAPIDebug::mBinFiles[i].IsOpen()) << i;

    mpAPI->CloseBinFile(handles[3]);
    // Slots 3 and 9 are both free here, and the lower one is given out again with the same handle
    // value as before. An old copy of a closed handle can therefore come to name a new file.
    EXPECT_EQ(mpAPI->OpenBinFile("D:/bin/five.bin", GLBINFILE_READ, nullptr), handles[3]);

    // Files left open are closed with the family.
    mpDebug.reset();
    // The slots are static members, so they can still be inspected after the object is gone.
    for (const BUFileStream& file : GLAPIDebug::mBinFiles)
        EXPECT_FALSE(file.IsOpen());
}

} // namespace

} // namespace GLAPIDebugTest_cpp
