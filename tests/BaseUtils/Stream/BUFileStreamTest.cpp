/*
 * Tests the file stream against a ROM directory built on the host. Each test that reads files
 * first calls Mount, which writes them and mounts the card, and then opens them through the drive
 * table that SetUp fills. From there the tests follow the data through window refills, seeks, path
 * translation and closing, and use injected read faults to see how the stream fails and recovers.
 */
#include "BaseUtils/Stream/BUFileStream.h"

#include <nn/fs.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/faults.h"
#include "support/HostTest.h"
#include "support/writer/ChunkWriter.h"
#include "support/writer/PackageWriter.h"

namespace BUFileStreamTest_cpp {

namespace {

class BUFileStreamTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        // The drive table is static and outlives a test, so it is cleared both here and in
        // TearDown. D then leads to the root and L to the Data directory.
        std::memset(BUFileStream::szDriveMappingPaths, 0, sizeof BUFileStream::szDriveMappingPaths);
        BUFileStream::SetPath('D', "/");
        BUFileStream::SetPath('L', "/Data/");
    }

    void TearDown() override
    {
        nn::fs::Unmount("ROM:");
        host::Faults().Clear();
        std::memset(BUFileStream::szDriveMappingPaths, 0, sizeof BUFileStream::szDriveMappingPaths);
        HostTest::TearDown();
    }

    // Writes the ROM files, then mounts the card (it is indexed at mount).
    void Mount(const std::vector<std::pair<std::string, romwriter::Bytes>>& files)
    {
        for (const auto& [path, bytes] : files) {
            ASSERT_TRUE(romwriter::WriteRomFile(Root() + "/rom", path, bytes));
        }
        ASSERT_TRUE(nn::fs::MountRom(4, 4, mRomWork, sizeof mRomWork).IsSuccess());
    }

    static romwriter::Bytes Counting(size_t n)
    {
        romwriter::Bytes bytes(n);
        for (size_t i = 0; i < n; ++i) {
            // The first term alone repeats every 256 bytes; the shifted index makes neighbouring
            // blocks differ. Byte 0 is 0 and byte 256 is 1, so data taken from the wrong block
            // shows.
            bytes[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
        }
        return bytes;
    }

private:
    // Work memory handed to MountRom. As a member it lives until TearDown has unmounted.
    alignas(8) unsigned char mRomWork[4096] = {};
};

} // namespace

TEST_F(BUFileStreamTest, ShortFileWindowEndsAtItsSize)
{
    Mount({{"Data/a.bin", Counting(100)}});
    BUFileStream s;
    ASSERT_TRUE(s.Open("L:/a.bin", BUStream::kAccRead));
    EXPECT_EQ(s.GetSize(), 100u);
    // The filler shows that the read leaves the buffer alone past the 100 bytes it reports.
    std::vector<unsigned char> out(128, 0xEE);
    EXPECT_EQ(s.Read(out.data(), 128), 100u);
    EXPECT_FALSE(s.Fail());
    EXPECT_EQ(romwriter::Bytes(out.begin(), out.begin() + 100), Counting(100));
    EXPECT_EQ(out[100], 0xEE);
}

TEST_F(BUFileStreamTest, LongFileReadsThroughEveryWindow)
{
    const size_t size = 3 * 0x10000 + 1000;
    const romwriter::Bytes bytes = Counting(size);
    Mount({{"big.bin", bytes}});
    BUFileStream s;
    ASSERT_TRUE(s.Open("big.bin", BUStream::kAccRead));
    romwriter::Bytes out(size + 64);
    // Asks for 64 bytes more than the file holds. A short block read is no failure; the integer
    // read after it finds no data, gives 0 and does fail.
    EXPECT_EQ(s.Read(out.data(), static_cast<unsigned int>(out.size())), size);
    out.resize(size);
    EXPECT_EQ(out, bytes);
    EXPECT_FALSE(s.Fail());
    EXPECT_EQ(s.ReadInt32(), 0u);
    EXPECT_TRUE(s.Fail());
}

TEST_F(BUFileStreamTest, SetPosMovesTheWindowAnywhere)
{
    const size_t size = 2 * 0x10000 + 10;
    const romwriter::Bytes bytes = Counting(size);
    Mount({{"big.bin", bytes}});
    BUFileStream s;
    ASSERT_TRUE(s.Open("D:big.bin", BUStream::kAccRead));
    // The order forces jumps in both directions: the last two bytes before 0x20000, back to the
    // first window, onto a window start, and finally the last two bytes of the file.
    for (const unsigned long long pos : {0x1FFFEull, 5ull, 0x10000ull, 0x20008ull}) {
        EXPECT_EQ(s.SetPos(pos, BUStream::kOriStart), pos);
        const unsigned int expect = bytes[pos] | (bytes[pos + 1] << 8);
        EXPECT_EQ(static_cast<unsigned short>(s.ReadInt16()), expect) << pos;
    }
    // A seek beyond the end stops at the size and does not fail the stream.
    EXPECT_EQ(s.SetPos(1ull << 40, BUStream::kOriStart), size);
    EXPECT_FALSE(s.Fail());
}

TEST_F(BUFileStreamTest, DriveMappingOfOpen)
{
    Mount({{"Data/x.bin", Counting(4)}, {"root.bin", Counting(8)}});
    struct Case {
        const char* path;
        bool opens;
    };
    // Drive letters work in either case, with either slash or none, and a path without a drive
    // starts at the root. Q has no mapping; L:/root.bin becomes /Data/root.bin, which was not
    // written.
    for (const Case c : {Case{"L:/x.bin", true}, Case{"l:\\x.bin", true}, Case{"L:x.bin", true}, Case{"root.bin", true},
                         Case{"/root.bin", true}, Case{"D:\\root.bin", true}, Case{"/Data/x.bin", true},
                         Case{"Q:/root.bin", false}, Case{"L:/root.bin", false}}) {
        BUFileStream s;
        EXPECT_EQ(s.Open(c.path, BUStream::kAccRead), c.opens) << c.path;
        EXPECT_EQ(s.Fail(), !c.opens) << c.path;
    }
}

TEST_F(BUFileStreamTest, TranslatePathAndTheDriveTable)
{
    BUFileStream::SetPath('t', "/Debug");
    EXPECT_STREQ(BUFileStream::szDriveMappingPaths['T' - 'A'], "/Debug/");
    struct Case {
        const char* in;
        const char* out;
    };
    // Only the separator after the colon is dropped, so the inner backslash of the second case
    // stays. A drive without a mapping is no error here: X:/a comes back unchanged.
    for (const Case c : {Case{"L:/Main.pak", "/Data/Main.pak"}, Case{"L:\\Sub\\A.pak", "/Data/Sub\\A.pak"},
                         Case{"name.txt", "/name.txt"}, Case{"X:/a", "X:/a"}, Case{"t:log.txt", "/Debug/log.txt"}}) {
        char out[BUFileStream::kMaxPath];
        EXPECT_TRUE(BUFileStream::TranslatePath(out, c.in));
        EXPECT_STREQ(out, c.out) << c.in;
    }
    // An entry holds 16 characters with its '/' and terminator.
    BUFileStream::SetPath('A', "/fourteen_chr");
    // These 13 characters take 15 with the added '/' and the terminator. The next path has 15
    // characters, would need 17, and is refused whole instead of being cut.
    EXPECT_STREQ(BUFileStream::szDriveMappingPaths[0], "/fourteen_chr/");
    BUFileStream::SetPath('B', "/fifteen__chars");
    EXPECT_STREQ(BUFileStream::szDriveMappingPaths[1], "");
    BUFileStream::SetPath('[', "/x");
    BUFileStream::SetPath('C', "");
    EXPECT_STREQ(BUFileStream::szDriveMappingPaths[2], "");
}

TEST_F(BUFileStreamTest, PathsTooLongAreRefused)
{
    Mount({});
    const std::string longName(300, 'a');
    char out[BUFileStream::kMaxPath];
    EXPECT_FALSE(BUFileStream::TranslatePath(out, longName.c_str()));
    EXPECT_STREQ(out, "");
    BUFileStream s;
    EXPECT_FALSE(s.Open(longName.c_str(), BUStream::kAccRead));
    EXPECT_TRUE(s.Fail());
    // Fits before "ROM:" is put in front, not after.
    const std::string nearly = "L:" + std::string(250, 'b');
    // Mapped through L this is 256 characters, and the prefix makes it 260 before the terminator.
    EXPECT_FALSE(s.Open(nearly.c_str(), BUStream::kAccRead));
    EXPECT_FALSE(s.Open(nullptr, BUStream::kAccRead));
}

TEST_F(BUFileStreamTest, ExistsUsesThePathAsGiven)
{
    Mount({{"Data/x.bin", Counting(4)}});
    // The prefix "ROM:" may be given or left out, but drive letters are not translated: L:/x.bin
    // is not found although Open would reach that file.
    EXPECT_TRUE(BUFileStream::Exists("/Data/x.bin", false));
    EXPECT_TRUE(BUFileStream::Exists("ROM:/Data/x.bin", false));
    EXPECT_FALSE(BUFileStream::Exists("L:/x.bin", false));
    EXPECT_FALSE(BUFileStream::Exists("/Data/y.bin", false));
}

TEST_F(BUFileStreamTest, CloseLeavesNoWindowBehind)
{
    Mount({{"a.bin", Counting(50)}});
    BUFileStream s;
    ASSERT_TRUE(s.Open("a.bin", BUStream::kAccRead));
    s.Close();
    EXPECT_EQ(s.GetSize(), 0u);
    unsigned char out[8];
    EXPECT_EQ(s.Read(out, 8), 0u);
    // Closing a stream that is already closed is allowed.
    s.Close();
}

TEST_F(BUFileStreamTest, FailedPlatformReadFailsTheStream)
{
    Mount({{"a.bin", Counting(100)}});
    host::Faults().Clear();
    std::string error;
    ASSERT_TRUE(host::Faults().Add("fs:rom:read", error)) << error;
    BUFileStream s;
    ASSERT_TRUE(s.Open("a.bin", BUStream::kAccRead));
    // The stream has failed before the first Read, because Open already fetches the first window.
    // Open still returns true, so callers must check Fail as well.
    EXPECT_TRUE(s.Fail());
    unsigned char out[16];
    EXPECT_EQ(s.Read(out, 16), 0u);
}

// A stream object reused after a failed open or a failed read reads its next
// file without failing (the debug API keeps its file slots for the whole run).
TEST_F(BUFileStreamTest, AReusedStreamStartsCleanWithItsNextFile)
{
    Mount({{"a.bin", Counting(100)}});
    BUFileStream s;
    EXPECT_FALSE(s.Open("missing.bin", BUStream::kAccRead));
    EXPECT_TRUE(s.Fail());
    // Opens again without a Close in between; the failure left by the missing file must not carry
    // over.
    ASSERT_TRUE(s.Open("a.bin", BUStream::kAccRead));
    EXPECT_FALSE(s.Fail());
    unsigned char out[16];
    EXPECT_EQ(s.Read(out, 16), 16u);
    EXPECT_FALSE(s.Fail());

    host::Faults().Clear();
    std::string error;
    ASSERT_TRUE(host::Faults().Add("fs:rom:read", error)) << error;
    ASSERT_TRUE(s.Open("a.bin", BUStream::kAccRead));
    EXPECT_TRUE(s.Fail());
    host::Faults().Clear();
    // The fault is gone, so opening the same file once more must clear the failure of the previous
    // open.
    ASSERT_TRUE(s.Open("a.bin", BUStream::kAccRead));
    EXPECT_FALSE(s.Fail());
    EXPECT_EQ(s.Read(out, 16), 16u);
}

} // namespace BUFileStreamTest_cpp
