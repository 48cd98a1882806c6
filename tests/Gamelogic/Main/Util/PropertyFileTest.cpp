/*
 * Checks the reader of "name=value" text files, which stores each value as text, integer and float
 * under the CRC of its name. The first fixture replaces the bin-file functions of the global debug
 * API with fakes that serve gFile, so a test can choose the bytes, the reported size and a short
 * read. The second fixture mounts a real ROM file and goes through the actual bin-file slots. Both
 * set up the CRC generator and the thread's scratch buffer before loading, and put the global
 * state back afterwards.
 */
#include "Gamelogic/Main/Util/PropertyFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <nn/fs.h>

#include "BaseUtils/Stream/BUFileStream.h"
#include "Engine/GameLogic/GLAPIDebug.h"
#include "Engine/Multithread/MTThreadMgr.h"
#include "Gamelogic/Main/Util/CRC32Generator.h"
#include "support/HostTest.h"
#include "support/writer/PackageWriter.h"

namespace PropertyFileTest_cpp {

namespace {

constexpr unsigned int kuiScratchSize = 8192;

// The file the fake bin-file slots of the Debug table serve: its bytes, the
// size the open reports and how many bytes a read hands back at most.
struct FakeFile {
    bool mbExists = true;
    std::string mText;
    // Kept apart from the text so that a test can report a size the text does not have.
    unsigned int muiReportedSize = 0;
    unsigned int muiReadLimit = 0xFFFFFFFFu;
    // Opens and closes are counted so that TearDown can find a handle left open.
    int miOpen = 0;
    int miClosed = 0;
    bool mbRead = false;
};
FakeFile gFile;

// The fake read and close expect exactly this value back, so a handle altered on the way fails the
// test.
constexpr uint32_t kFakeHandle = GLAPIDebug::kBinFileTag | 3;

// A missing file gives handle 0 and size 0 and does not count as opened, so no close is expected
// for it.
uint32_t FakeOpen(const char*, GLBinFileOpenModes_e, uint32_t* size)
{
    *size = 0;
    if (!gFile.mbExists)
        return 0;
    ++gFile.miOpen;
    *size = gFile.muiReportedSize;
    return kFakeHandle;
}

void FakeRead(uint32_t handle, void* buffer, uint32_t size)
{
    EXPECT_EQ(handle, kFakeHandle);
    gFile.mbRead = true;
    // Copies the smallest of the requested size, the text length and the read limit; the rest of
    // the buffer stays as it was.
    unsigned int count = size < gFile.mText.size() ? size : static_cast<unsigned int>(gFile.mText.size());
    if (count > gFile.muiReadLimit)
        count = gFile.muiReadLimit;
    std::memcpy(buffer, gFile.mText.data(), count);
}

void FakeClose(uint32_t handle)
{
    EXPECT_EQ(handle, kFakeHandle);
    ++gFile.miClosed;
}

class PropertyFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CRC32Generator::Initialize();
        MMWorkBuffer& scratch = MTThreadMgr::GetThreadData()->mWorkBuffer;
        // The work buffer belongs to the thread and may already be in use elsewhere. Only a buffer
        // of size zero is set up here, and only then does TearDown release it.
        mbOwnScratch = scratch.GetSize() == 0;
        if (mbOwnScratch)
            scratch.Init(kuiScratchSize);
        // Taken after a possible Init, so that TearDown can compare usage before and after the
        // test.
        muiScratchUsed = scratch.GetUsed();
        gFile = FakeFile();
        mTable.OpenBinFile = &FakeOpen;
        mTable.ReadBinFile = &FakeRead;
        mTable.CloseBinFile = &FakeClose;
        mpSavedAPI = gpAPIDebug;
        gpAPIDebug = &mTable;
    }

    void TearDown() override
    {
        // The table is a member of this fixture, so the global pointer has to leave it before the
        // fixture is destroyed.
        gpAPIDebug = mpSavedAPI;
        MMWorkBuffer& scratch = MTThreadMgr::GetThreadData()->mWorkBuffer;
        // Holds for failed loads too: scratch memory is returned and each opened file is closed.
        EXPECT_EQ(scratch.GetUsed(), muiScratchUsed);
        EXPECT_EQ(gFile.miOpen, gFile.miClosed);
        if (mbOwnScratch)
            scratch.Release();
    }

    // Serves the text with its true size, embedded zero bytes included, and returns what Init
    // returns.
    bool Load(const std::string& text)
    {
        gFile.mText = text;
        gFile.muiReportedSize = static_cast<unsigned int>(text.size());
        return mFile.Init("D:/DebugVars.txt");
    }

    static unsigned int Id(const char* name) { return CRC32Generator::CalculateCRC(name); }

    PropertyFile mFile;
    APIDebug mTable = {};
    APIDebug* mpSavedAPI = nullptr;
    bool mbOwnScratch = false;
    unsigned int muiScratchUsed = 0;
};

struct SyntaxCase {
    const char* text;
    const char* name; // null: the file stores nothing
    int value;
    float number;
};

// Each row is loaded alone and looked up by name, ignoring case. The integer drops the fraction,
// so -3.25 gives -3, and it stops at the int limits where the float goes on to 1e31. Text that is
// no single number, such as "3-2" or "1.2.3", gives 0 in both, and a repeated name takes the later
// value.
TEST_F(PropertyFileTest, LinesGiveTheirIntegerAndFloatValues)
{
    const SyntaxCase cases[] = {
        {"Flag=true", "flag", 1, 1.0f},
        {"Flag=TrUe\n", "FLAG", 1, 1.0f},
        {"A= \ttrue \t\r\n", "A", 1, 1.0f},
        {"Speed = 2.5\n", "Speed ", 2, 2.5f},
        {"A=-3.25\n", "A", -3, -3.25f},
        {"A=3-2\n", "A", 0, 0.0f},
        {"A=1.2.3\n", "A", 0, 0.0f},
        {"A=false\n", "A", 0, 0.0f},
        {"A=\n", "A", 0, 0.0f},
        {"A=0.5", "A", 0, 0.5f},
        {"A=1\r\nB=7\r\n", "B", 7, 7.0f},
        {"#A=1\n", nullptr, 0, 0.0f},
        {"no equals sign\n", nullptr, 0, 0.0f},
        {"A=1\nA=42\n", "A", 42, 42.0f},
        {"A=9999999999999999999999999999999\n", "A", 2147483647, 1e31f},
        {"A=-99999999999999999999\n", "A", -2147483647 - 1, -1e20f},
    };
    for (const SyntaxCase& c : cases) {
        SCOPED_TRACE(c.text);
        // The rows share one object, so names from the row before must go first or the count check
        // would see them.
        mFile.Clear();
        EXPECT_TRUE(Load(c.text));
        if (c.name == nullptr) {
            EXPECT_EQ(mFile.GetCount(), 0u);
            continue;
        }
        // The default passed is the opposite of the expected answer, so a failed lookup cannot
        // pass by chance.
        EXPECT_EQ(mFile.GetBool(Id(c.name), c.value == 0), c.value != 0);
        const PropertyFile::Property* property = mFile.Find(Id(c.name));
        ASSERT_NE(property, nullptr);
        EXPECT_EQ(property->miValue, c.value);
        EXPECT_FLOAT_EQ(property->mfValue, c.number);
    }
}

TEST_F(PropertyFileTest, NameSpacesCountAndTextKeepsItsLeadingBlanks)
{
    ASSERT_TRUE(Load("Speed = 2.5\n"));
    // The blank before the equals sign is part of the name, so "Speed" finds nothing and the
    // default of -1 comes back. The blank after it stays in the text but does not disturb the
    // number.
    EXPECT_EQ(mFile.Find(Id("Speed")), nullptr);
    EXPECT_FLOAT_EQ(mFile.GetFloat(Id("Speed"), -1.0f), -1.0f);
    const PropertyFile::Property* property = mFile.Find(Id("Speed "));
    ASSERT_NE(property, nullptr);
    EXPECT_STREQ(property->mszText, " 2.5");
}

TEST_F(PropertyFileTest, OverlongNameAndValueAreCutAndTheRestOfTheLineSkipped)
{
    const std::string name(200, 'N');
    // The x sits behind 40 digits and is lost in the cut, so what remains is a plain number that
    // stops at the int maximum. B on the next line shows that reading resumes after the skipped
    // rest.
    ASSERT_TRUE(Load(name + "=" + std::string(40, '7') + "x\nB=3\n"));
    const PropertyFile::Property* cut = mFile.Find(Id(name.substr(0, PropertyFile::kuiMaxNameLength).c_str()));
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(std::strlen(cut->mszText), PropertyFile::kuiTextSize - 1);
    EXPECT_EQ(cut->miValue, 2147483647);
    EXPECT_EQ(mFile.GetFloat(Id("B"), 0.0f), 3.0f);
}

TEST_F(PropertyFileTest, SeventeenthNameAndLaterRedefinitionsAreIgnored)
{
    std::string text;
    // P0 to P16 get the values 1 to 17. Sixteen fit, so P15 with 16 is the last one stored.
    for (int i = 0; i < 17; ++i)
        text += "P" + std::to_string(i) + "=" + std::to_string(i + 1) + "\n";
    // A repeated name normally takes the new value, but this line comes after the seventeenth name
    // and P0 keeps its 1.
    text += "P0=99\n";
    ASSERT_TRUE(Load(text));
    EXPECT_EQ(mFile.GetCount(), PropertyFile::kuiMaxProperties);
    EXPECT_EQ(mFile.Find(Id("P16")), nullptr);
    EXPECT_EQ(mFile.GetFloat(Id("P15"), 0.0f), 16.0f);
    EXPECT_EQ(mFile.GetFloat(Id("P0"), 0.0f), 1.0f);
}

TEST_F(PropertyFileTest, AZeroByteEndsReadingInTheNameOrTheValue)
{
    // The zero is appended separately, with explicit lengths, because building the string from a
    // plain literal would stop at it. It ends the value of B, which is still stored, and C is not
    // reached.
    ASSERT_TRUE(Load(std::string("A=1\nB=2", 7) + std::string(1, '\0') + "\nC=3\n"));
    EXPECT_EQ(mFile.GetFloat(Id("B"), 0.0f), 2.0f);
    EXPECT_EQ(mFile.Find(Id("C")), nullptr);

    mFile.Clear();
    // Here the zero falls inside the name, before any equals sign, so B is not stored.
    ASSERT_TRUE(Load(std::string("A=1\nB", 5) + std::string(1, '\0') + "=2\n"));
    EXPECT_EQ(mFile.GetCount(), 1u);
    EXPECT_EQ(mFile.Find(Id("B")), nullptr);
}

TEST_F(PropertyFileTest, MissingEmptyAndOversizedFilesLeaveTheDefaults)
{
    gFile.mbExists = false;
    EXPECT_FALSE(mFile.Init("D:/DebugVars.txt"));
    EXPECT_EQ(gFile.miOpen, 0);

    gFile = FakeFile();
    // An empty file counts as a successful load: it is opened and closed without a read.
    EXPECT_TRUE(Load(""));
    EXPECT_FALSE(gFile.mbRead);
    EXPECT_EQ(gFile.miClosed, 1);

    // One byte over the limit and the largest 32-bit value are both refused from the reported size
    // alone, before reading, and the file is still closed.
    for (unsigned int size : {PropertyFile::kuiMaxFileSize + 1, 0xFFFFFFFFu}) {
        gFile = FakeFile();
        gFile.mText = "A=1\n";
        gFile.muiReportedSize = size;
        EXPECT_FALSE(mFile.Init("D:/DebugVars.txt"));
        EXPECT_FALSE(gFile.mbRead);
        EXPECT_EQ(gFile.miClosed, 1);
    }

    // A read cut short keeps the lines that arrived.
    gFile = FakeFile();
    // Only "A=1\n" of the eight bytes arrives, so B must give its default.
    gFile.muiReadLimit = 4;
    EXPECT_TRUE(Load("A=1\nB=2\n"));
    EXPECT_EQ(gFile.miClosed, 1);
    EXPECT_EQ(mFile.GetCount(), 1u);
    EXPECT_TRUE(mFile.GetBool(Id("A"), false));
    EXPECT_TRUE(mFile.GetBool(Id("B"), true));
}

} // namespace

namespace {

// The file read from the game card through the Debug family's own bin-file
// slots.
class PropertyFileCardTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        CRC32Generator::Initialize();
        MMWorkBuffer& scratch = MTThreadMgr::GetThreadData()->mWorkBuffer;
        mbOwnScratch = scratch.GetSize() == 0;
        if (mbOwnScratch)
            scratch.Init(kuiScratchSize);
        // The drive paths are static, so all are cleared before D is mapped to the root; TearDown
        // clears them again for later tests.
        std::memset(BUFileStream::szDriveMappingPaths, 0, sizeof BUFileStream::szDriveMappingPaths);
        BUFileStream::SetPath('D', "/");
        mDebug.Init();
        mpSavedAPI = gpAPIDebug;
        gpAPIDebug = mDebug.GetAPI();
    }

    void TearDown() override
    {
        gpAPIDebug = mpSavedAPI;
        // Covers the failed open as well: no slot may stay occupied.
        for (const BUFileStream& file : GLAPIDebug::mBinFiles)
            EXPECT_FALSE(file.IsOpen());
        // Unmounts while mRomWork, the memory given to the mount, still exists.
        nn::fs::Unmount("ROM:");
        std::memset(BUFileStream::szDriveMappingPaths, 0, sizeof BUFileStream::szDriveMappingPaths);
        if (mbOwnScratch)
            MTThreadMgr::GetThreadData()->mWorkBuffer.Release();
        HostTest::TearDown();
    }

    GLAPIDebug mDebug;
    APIDebug* mpSavedAPI = nullptr;
    bool mbOwnScratch = false;
    alignas(8) unsigned char mRomWork[4096] = {};
};

TEST_F(PropertyFileCardTest, CardFileIsReadThroughTheBinFileSlots)
{
    // The last line has no line break, so the end of the file must end its value.
    const std::string text = "Flag=true\r\nRate=0.25";
    // The ROM file has to exist before it is mounted, and the mount has to succeed before Init can
    // open anything on it.
    ASSERT_TRUE(romwriter::WriteRomFile(Root() + "/rom", "DebugVars.txt", romwriter::Bytes(text.begin(), text.end())));
    ASSERT_TRUE(nn::fs::MountRom(4, 4, mRomWork, sizeof mRomWork).IsSuccess());
    PropertyFile file;
    EXPECT_TRUE(file.Init("D:/DebugVars.txt"));
    EXPECT_TRUE(file.GetBool(CRC32Generator::CalculateCRC("flag"), false));
    EXPECT_FLOAT_EQ(file.GetFloat(CRC32Generator::CalculateCRC("rate"), 0.0f), 0.25f);
    EXPECT_FALSE(file.Init("D:/Missing.txt"));
}

} // namespace

} // namespace PropertyFileTest_cpp
