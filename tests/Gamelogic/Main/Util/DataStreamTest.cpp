/*
 * Checks readers that take little-endian words from a byte stream, and a small memory copy. Each
 * reader stores its value through a reference and returns the address just past what it read, so
 * calls can be chained.
 */
#include "Gamelogic/Main/Util/DataStream.h"

#include <cstring>

#include <gtest/gtest.h>

#include "Gamelogic/Main/Util/DataUtil.h"

namespace DataStreamTest_cpp {

namespace {

// Little-endian words 1.0f, -2.5f, 0.25f, 0x11223344, placed one byte past
// an aligned address.
struct Fixture {
    // The leading 0 is only padding: it puts the first word at an odd address, which a plain
    // aligned word load could not be relied on to read.
    alignas(4) unsigned char bytes[1 + 16] = {0,    0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x20, 0xC0,
                                              0x00, 0x00, 0x80, 0x3E, 0x44, 0x33, 0x22, 0x11};
    const unsigned char* p = bytes + 1;
};

TEST(DataStreamTest, ReadersTakeLittleEndianWordsAtAnyAddressAndAdvance)
{
    const Fixture f;
    BXVector3 v(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(DataStream::ReadVector(f.p, v), f.p + 12);
    EXPECT_EQ(v, BXVector3(1.0f, -2.5f, 0.25f));

    BXVector2 w(0.0f, 0.0f);
    EXPECT_EQ(DataStream::ReadVector2(f.p + 4, w), f.p + 12);
    EXPECT_EQ(w, BXVector2(-2.5f, 0.25f));

    float x = 0.0f;
    EXPECT_EQ(DataStream::ReadFloat(f.p + 8, x), f.p + 12);
    EXPECT_EQ(x, 0.25f);

    unsigned int word = 0;
    EXPECT_EQ(DataStream::ReadInt32(f.p + 12, word), f.p + 16);
    EXPECT_EQ(word, 0x11223344u);
}

TEST(DataUtilTest, MemCopyCopiesEveryLengthAtAnyAlignment)
{
    const unsigned char source[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Source and target start at different offsets, and the longest copy, seven bytes from index
    // 2, ends exactly at the source's end. The 0xEE bytes on both sides show a write outside the
    // range.
    for (unsigned int n = 0; n <= 7; ++n) {
        unsigned char target[12];
        std::memset(target, 0xEE, sizeof(target));
        DataUtil::MemCopy(target + 1, source + 2, n);
        EXPECT_EQ(target[0], 0xEE) << n;
        EXPECT_EQ(std::memcmp(target + 1, source + 2, n), 0) << n;
        EXPECT_EQ(target[1 + n], 0xEE) << n;
    }
}

} // namespace

} // namespace DataStreamTest_cpp
