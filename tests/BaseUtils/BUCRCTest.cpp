/*
 * Checks BUCRCGenerate, with and without a length limit, against fixed vectors and two slower
 * CRC-32 calculations. One works bit by bit and needs no table; the other reads gpuiCrc32_table,
 * so the fixture calls BUCrcInitTable before each test. The inputs vary length, alignment and high
 * bytes, and avoid zero bytes except where the terminator itself is under test.
 */
#include "BaseUtils/BUCRC.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace BUCRCTest_cpp {

namespace {

// Bit-at-a-time reflected CRC-32, independent of the tables.
unsigned int ReferenceCrc(const std::string& bytes)
{
    unsigned int crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        // b is unsigned, so a byte such as 0x80 changes only the low eight bits; sign extension
        // would also flip the upper 24.
        crc ^= b;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1u) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    // With no input this inverts the untouched start value, so the empty string gives 0, as in
    // KnownVectors.
    return ~crc;
}

// Byte-wise walk of the engine's table.
unsigned int TableCrc(const char* bytes, size_t length)
{
    unsigned int crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i)
        crc = gpuiCrc32_table[(crc ^ static_cast<unsigned char>(bytes[i])) & 0xFFu] ^ (crc >> 8);
    return ~crc;
}

class BUCRCTest : public ::testing::Test {
protected:
    void SetUp() override { BUCrcInitTable(); }
};

TEST_F(BUCRCTest, ByteTableIsTheReflectedTable)
{
    ASSERT_NE(gpuiCrc32_table, nullptr);
    EXPECT_EQ(gpuiCrc32_table[0], 0u);
    EXPECT_EQ(gpuiCrc32_table[1], 0x77073096u);
    // Index 0x80 shifts down to 1 in seven steps without meeting a set low bit, and the eighth
    // step leaves just the polynomial.
    EXPECT_EQ(gpuiCrc32_table[128], 0xEDB88320u);
    EXPECT_EQ(gpuiCrc32_table[255], 0x2D02EF8Du);
}

TEST_F(BUCRCTest, KnownVectors)
{
    struct Case {
        const char* name;
        unsigned int crc;
    };
    const Case cases[] = {
        {"", 0x00000000u},
        {"a", 0xE8B7BE43u},
        {"123456789", 0xCBF43926u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BUCRCGenerate(c.name), c.crc) << '"' << c.name << '"';
}

// Lengths around the eight-byte step, with and without high bytes.
TEST_F(BUCRCTest, MatchesBitwiseReferenceAtEveryLength)
{
    std::string text;
    for (int length = 0; length <= 67; ++length) {
        EXPECT_EQ(BUCRCGenerate(text.c_str()), ReferenceCrc(text)) << "length " << length;
        // Appending after the check makes the first pass test the empty string. The appended bytes
        // are letters or 0x81 to 0xC3, never a terminator.
        text.push_back(static_cast<char>(length % 2 ? 0x80 + length : 'A' + length % 26));
    }
}

// Long names take the interleaved path in blocks of 512 bytes.
TEST_F(BUCRCTest, MatchesBitwiseReferenceOnLongNames)
{
    for (size_t length : {511u, 512u, 513u, 1024u + 7u, 4096u}) {
        std::string text;
        // The values stay within 1 to 255, so c_str() is read to its full length.
        for (size_t i = 0; i < length; ++i)
            text.push_back(static_cast<char>(1 + (i * 131) % 255));
        EXPECT_EQ(BUCRCGenerate(text.c_str()), ReferenceCrc(text)) << "length " << length;
        // For 511 to 513 the limit lies past the terminator and the whole string counts; for 1031
        // and 4096 it cuts the string at 600 bytes.
        EXPECT_EQ(BUCRCGenerate(text.c_str(), 600), ReferenceCrc(text.substr(0, 600))) << "length " << length;
    }
}

// The folded paths take blocks of the input at its own alignment: random
// bytes at every start offset within a cache line and lengths from a few
// bytes to beyond 64 KiB.
TEST_F(BUCRCTest, MatchesTheByteTableOnRandomLengthsAndAlignments)
{
    constexpr size_t kMaxLength = 70000;
    constexpr size_t kMaxOffset = 64;
    std::mt19937 rng(7);
    // Zero is left out because it would end the hash before the requested length.
    std::uniform_int_distribution<int> byte(1, 255);
    std::vector<char> buffer(kMaxOffset + kMaxLength + 1);
    for (char& c : buffer)
        c = static_cast<char>(byte(rng));
    std::uniform_int_distribution<size_t> offset(0, kMaxOffset - 1);
    std::uniform_int_distribution<size_t> shortLength(0, 300);
    std::uniform_int_distribution<size_t> longLength(301, kMaxLength);
    for (int i = 0; i < 200; ++i) {
        const size_t start = offset(rng);
        // Odd rounds take 0 to 300 bytes, even rounds 301 to 70000. No terminator follows the
        // chosen bytes, so the length alone ends the hash.
        const size_t length = i % 2 ? shortLength(rng) : longLength(rng);
        const char* bytes = buffer.data() + start;
        EXPECT_EQ(BUCRCGenerate(bytes, static_cast<unsigned int>(length)), TableCrc(bytes, length))
            << "offset " << start << " length " << length;
    }
}

TEST_F(BUCRCTest, HighBytesHashAsUnsigned)
{
    const std::string name = "\xFF\x80\xE9t\xE9";
    EXPECT_EQ(BUCRCGenerate(name.c_str()), ReferenceCrc(name));
}

TEST_F(BUCRCTest, CaseMatters)
{
    EXPECT_NE(BUCRCGenerate("PlayerStart"), BUCRCGenerate("Playerstart"));
}

TEST_F(BUCRCTest, PrefixForm)
{
    const char* name = "Data/Levels/City.pak";
    const std::string full(name);
    // A limit of 0 means no bytes, not "no limit".
    EXPECT_EQ(BUCRCGenerate(name, 0), 0u);
    for (unsigned int n = 1; n < full.size(); ++n)
        EXPECT_EQ(BUCRCGenerate(name, n), ReferenceCrc(full.substr(0, n))) << "n " << n;
    EXPECT_EQ(BUCRCGenerate(name, full.size()), BUCRCGenerate(name));
    EXPECT_EQ(BUCRCGenerate(name, 0xFFFFFFFFu), BUCRCGenerate(name));
}

// The prefix form must stop at the terminator even when maxLength is larger.
TEST_F(BUCRCTest, PrefixFormStopsAtTerminator)
{
    const char buffer[16] = {'a', 'b', 'c', '\0', 'x', 'y', 'z', 'w', 'q', 'r', 's', 't', 'u', 'v', 'w', 'x'};
    EXPECT_EQ(BUCRCGenerate(buffer, sizeof(buffer)), BUCRCGenerate("abc"));
}

} // namespace

} // namespace BUCRCTest_cpp
