/*
 * Covers both kinds of memory stream: one over a fixed buffer of the caller, which cannot grow,
 * and one that adds blocks as data arrives. The tests write or read, then compare the returned
 * counts, the size and the fail state, since a short read and a short write are treated
 * differently.
 */
#include "BaseUtils/Stream/BUMemStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace BUMemStreamTest_cpp {

TEST(BUMemStreamTest, FixedReadStreamReadsItsBufferAndStopsAtTheEnd)
{
    unsigned char data[6] = {1, 2, 3, 4, 5, 6};
    BUMemStream s(data, sizeof data, BUStream::kAccRead);
    EXPECT_EQ(s.ReadInt16(), 0x0201);
    unsigned char out[8] = {};
    // Two of the six bytes are used, so 4 of the 8 asked for arrive, and that is not a failure.
    EXPECT_EQ(s.Read(out, 8), 4u);
    EXPECT_EQ(out[3], 6);
    EXPECT_FALSE(s.Fail());
    EXPECT_EQ(s.ReadInt32(), 0u);
    EXPECT_TRUE(s.Fail());
}

TEST(BUMemStreamTest, FixedWriteStreamFailsWhenFull)
{
    unsigned char data[4] = {};
    BUMemStream s(data, sizeof data, BUStream::kAccWrite);
    EXPECT_EQ(s.Write("abc", 3), 3u);
    EXPECT_EQ(s.GetSize(), 3u);
    // One byte is still free: the 'd' is stored, the 'e' is dropped, and the short write fails the
    // stream.
    EXPECT_EQ(s.Write("de", 2), 1u);
    EXPECT_TRUE(s.Fail());
    EXPECT_EQ(s.GetSize(), 4u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), 4), "abcd");
}

TEST(BUMemStreamTest, FixedStreamCursorStaysInsideTheBuffer)
{
    unsigned char data[4] = {};
    BUMemStream s(data, sizeof data, BUStream::kAccWrite);
    // The position is held at the buffer's end, so the write that follows has no room.
    EXPECT_EQ(s.SetPos(100, BUStream::kOriStart), 4u);
    s.Write8(1);
    EXPECT_TRUE(s.Fail());
}

TEST(BUMemStreamTest, DynamicStreamGrowsByBlocksAndReadsBack)
{
    // With blocks of 8, the 21 bytes need three.
    BUMemStream s(8);
    std::vector<unsigned char> in(21);
    for (unsigned int i = 0; i < in.size(); ++i) {
        in[i] = static_cast<unsigned char>(100 + i);
    }
    EXPECT_EQ(s.Write(in.data(), 21), 21u);
    EXPECT_EQ(s.GetSize(), 21u);
    EXPECT_EQ(s.SetPos(0, BUStream::kOriStart), 0u);
    std::vector<unsigned char> out(32, 0);
    EXPECT_EQ(s.Read(out.data(), 21), 21u);
    EXPECT_EQ(std::vector<unsigned char>(out.begin(), out.begin() + 21), in);
    EXPECT_FALSE(s.Fail());
    // Moving back into an earlier block, then across two blocks.
    EXPECT_EQ(s.SetPos(6, BUStream::kOriStart), 6u);
    // Bytes 6 and 7 end the first block and 8 and 9 begin the second. They hold 0x6A to 0x6D,
    // lowest first.
    EXPECT_EQ(s.ReadInt32(), 0x6D6C6B6Au);
}

TEST(BUMemStreamTest, DynamicStreamSetPosBeyondTheEndAddsZeroBlocks)
{
    BUMemStream s(4);
    EXPECT_EQ(s.SetPos(10, BUStream::kOriStart), 10u);
    s.Write8(7);
    // The seek skipped ten bytes, which read back as zero, and the write makes the size 11.
    EXPECT_EQ(s.GetSize(), 11u);
    s.SetPos(0, BUStream::kOriStart);
    unsigned char out[11];
    EXPECT_EQ(s.Read(out, 11), 11u);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[9], 0);
    EXPECT_EQ(out[10], 7);
}

TEST(BUMemStreamTest, WriteTextAddsCarriageReturnsBeforeBareLineFeeds)
{
    struct Case {
        std::string in;
        std::string out;
    };
    for (const Case& c : {Case{"a\nb", "a\r\nb"}, Case{"a\r\nb", "a\r\nb"}, Case{"\n\n", "\r\n\r\n"}}) {
        unsigned char data[16] = {};
        BUMemStream s(data, sizeof data, BUStream::kAccWrite);
        s.SetTextMode(true);
        // The count includes the added characters: "a\nb" is 3 bytes in and 4 out. An existing
        // "\r\n" is not doubled.
        EXPECT_EQ(s.Write(c.in.data(), static_cast<unsigned int>(c.in.size())), c.out.size());
        EXPECT_EQ(std::string(reinterpret_cast<char*>(data), s.GetSize()), c.out);
    }
}

} // namespace BUMemStreamTest_cpp
