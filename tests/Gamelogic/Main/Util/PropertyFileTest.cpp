#include "Gamelogic/Main/Util/PropertyFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Engine/Multithread/MTThreadMgr.h"
#include "Gamelogic/Main/Util/CRC32Generator.h"
#include "Gamelogic/Main/Util/DebugFileAPIStandIn.h"

namespace {

constexpr unsigned int kuiScratchSize = 8192;

// The file the fake Debug file slots serve: its bytes, the size the open
// reports and how many bytes a read hands back at most.
struct FakeFile {
    bool mbExists = true;
    std::string mText;
    unsigned int muiReportedSize = 0;
    unsigned int muiReadLimit = 0xFFFFFFFFu;
    int miOpen = 0;
    int miClosed = 0;
    bool mbRead = false;
};
FakeFile gFile;

void* FakeOpen(const char*, unsigned int, unsigned int* size)
{
    *size = 0;
    if (!gFile.mbExists)
        return nullptr;
    ++gFile.miOpen;
    *size = gFile.muiReportedSize;
    return &gFile;
}

unsigned int FakeRead(void*, void* buffer, unsigned int size)
{
    gFile.mbRead = true;
    unsigned int count = size < gFile.mText.size() ? size : static_cast<unsigned int>(gFile.mText.size());
    if (count > gFile.muiReadLimit)
        count = gFile.muiReadLimit;
    std::memcpy(buffer, gFile.mText.data(), count);
    return count;
}

void FakeClose(void*)
{
    ++gFile.miClosed;
}

class PropertyFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CRC32Generator::Initialize();
        MMWorkBuffer& scratch = MTThreadMgr::GetThreadData()->mWorkBuffer;
        mbOwnScratch = scratch.GetSize() == 0;
        if (mbOwnScratch)
            scratch.Init(kuiScratchSize);
        muiScratchUsed = scratch.GetUsed();
        gFile = FakeFile();
        DebugFileAPIStandIn::smTable = {FakeOpen, FakeRead, FakeClose};
    }

    void TearDown() override
    {
        DebugFileAPIStandIn::smTable = DebugFileAPIStandIn::skHostTable;
        MMWorkBuffer& scratch = MTThreadMgr::GetThreadData()->mWorkBuffer;
        EXPECT_EQ(scratch.GetUsed(), muiScratchUsed);
        EXPECT_EQ(gFile.miOpen, gFile.miClosed);
        if (mbOwnScratch)
            scratch.Release();
    }

    bool Load(const std::string& text)
    {
        gFile.mText = text;
        gFile.muiReportedSize = static_cast<unsigned int>(text.size());
        return mFile.Init("D:/DebugVars.txt");
    }

    static unsigned int Id(const char* name) { return CRC32Generator::CalculateCRC(name); }

    PropertyFile mFile;
    bool mbOwnScratch = false;
    unsigned int muiScratchUsed = 0;
};

struct SyntaxCase {
    const char* text;
    const char* name; // null: the file stores nothing
    int value;
    float number;
};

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
        mFile.Clear();
        EXPECT_TRUE(Load(c.text));
        if (c.name == nullptr) {
            EXPECT_EQ(mFile.GetCount(), 0u);
            continue;
        }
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
    EXPECT_EQ(mFile.Find(Id("Speed")), nullptr);
    EXPECT_FLOAT_EQ(mFile.GetFloat(Id("Speed"), -1.0f), -1.0f);
    const PropertyFile::Property* property = mFile.Find(Id("Speed "));
    ASSERT_NE(property, nullptr);
    EXPECT_STREQ(property->mszText, " 2.5");
}

TEST_F(PropertyFileTest, OverlongNameAndValueAreCutAndTheRestOfTheLineSkipped)
{
    const std::string name(200, 'N');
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
    for (int i = 0; i < 17; ++i)
        text += "P" + std::to_string(i) + "=" + std::to_string(i + 1) + "\n";
    text += "P0=99\n";
    ASSERT_TRUE(Load(text));
    EXPECT_EQ(mFile.GetCount(), PropertyFile::kuiMaxProperties);
    EXPECT_EQ(mFile.Find(Id("P16")), nullptr);
    EXPECT_EQ(mFile.GetFloat(Id("P15"), 0.0f), 16.0f);
    EXPECT_EQ(mFile.GetFloat(Id("P0"), 0.0f), 1.0f);
}

TEST_F(PropertyFileTest, AZeroByteEndsReadingInTheNameOrTheValue)
{
    ASSERT_TRUE(Load(std::string("A=1\nB=2", 7) + std::string(1, '\0') + "\nC=3\n"));
    EXPECT_EQ(mFile.GetFloat(Id("B"), 0.0f), 2.0f);
    EXPECT_EQ(mFile.Find(Id("C")), nullptr);

    mFile.Clear();
    ASSERT_TRUE(Load(std::string("A=1\nB", 5) + std::string(1, '\0') + "=2\n"));
    EXPECT_EQ(mFile.GetCount(), 1u);
    EXPECT_EQ(mFile.Find(Id("B")), nullptr);
}

TEST_F(PropertyFileTest, MissingEmptyOversizedAndShortFilesLeaveTheDefaults)
{
    gFile.mbExists = false;
    EXPECT_FALSE(mFile.Init("D:/DebugVars.txt"));
    EXPECT_EQ(gFile.miOpen, 0);

    gFile = FakeFile();
    EXPECT_TRUE(Load(""));
    EXPECT_FALSE(gFile.mbRead);
    EXPECT_EQ(gFile.miClosed, 1);

    for (unsigned int size : {PropertyFile::kuiMaxFileSize + 1, 0xFFFFFFFFu}) {
        gFile = FakeFile();
        gFile.mText = "A=1\n";
        gFile.muiReportedSize = size;
        EXPECT_FALSE(mFile.Init("D:/DebugVars.txt"));
        EXPECT_FALSE(gFile.mbRead);
        EXPECT_EQ(gFile.miClosed, 1);
    }

    gFile = FakeFile();
    gFile.muiReadLimit = 4;
    EXPECT_FALSE(Load("A=1\nB=2\n"));
    EXPECT_EQ(gFile.miClosed, 1);
    EXPECT_EQ(mFile.GetCount(), 0u);
    EXPECT_TRUE(mFile.GetBool(Id("A"), true));
}

TEST_F(PropertyFileTest, HostFilesAreReadThroughTheDefaultSlots)
{
    DebugFileAPIStandIn::smTable = DebugFileAPIStandIn::skHostTable;
    char path[] = "/tmp/propertyfileXXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    std::FILE* file = fdopen(fd, "wb");
    std::fputs("Flag=true\r\nRate=0.25", file);
    std::fclose(file);
    EXPECT_TRUE(mFile.Init(path));
    EXPECT_TRUE(mFile.GetBool(Id("flag"), false));
    EXPECT_FLOAT_EQ(mFile.GetFloat(Id("rate"), 0.0f), 0.25f);
    std::remove(path);
    EXPECT_FALSE(mFile.Init(path));
}

} // namespace
