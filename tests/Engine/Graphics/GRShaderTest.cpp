// The shader binary loader: upload chunking, output maps and clock flags,
// constant commands, and the layout of records and commands.
#include <cstring>

#include <gtest/gtest.h>

#include "Engine/Graphics/3ds/Device/GRCmdWriter.h"
#include "ShaderFixture.h"
#include "support/writer/UberShaderWriter.h"

namespace GRShaderTest_cpp {

namespace {

using Words = std::vector<uint32_t>;

// Writes programs of lengths around the chunk limit and walks the output chunk by chunk. A chunk
// is its first data word, a header, the remaining data, and a zero word if needed to keep the
// total even. The walk must end exactly where WriteChunks says it stopped.
TEST(GRShaderTest, ProgramWordsAreUploadedInChunksOf128)
{
    struct Case {
        uint32_t count;
        Words headers; // header of each chunk
        uint32_t words;
    };
    // A header holds the register in its low 16 bits, the byte mask 0xF above it and the number of
    // further words from bit 20. For 128 words that is 127, or 0x7F, giving 0x7FF02CC. Such a
    // chunk takes 2 + 127 + 1 = 130 words; 129 words need a second chunk of 2, so 132.
    const Case cases[] = {
        {1, {0xF02CC}, 2},
        {2, {0x1F02CC}, 4},
        {127, {0x7EF02CC}, 128},
        {128, {0x7FF02CC}, 130},
        {129, {0x7FF02CC, 0xF02CC}, 132},
        {256, {0x7FF02CC, 0x7FF02CC}, 260},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        Words program(c.count);
        for (uint32_t i = 0; i < c.count; ++i)
            program[i] = 0x1000 + i;
        // The longest case writes 260 words. The filler isn't zero, so a padding word that reads
        // as 0 must have been written.
        Words out(600, 0xDEAD);
        const uint32_t* end = GRShader::WriteChunks(out.data(), program.data(), c.count, 0x2CC);
        EXPECT_EQ(uint32_t(end - out.data()), c.words);
        uint32_t at = 0;
        for (size_t chunk = 0; chunk < c.headers.size(); ++chunk) {
            EXPECT_EQ(out[at], program[chunk * 128]);
            EXPECT_EQ(out[at + 1], c.headers[chunk]);
            // What is left for this chunk, at most 128. An even number of data words makes an odd
            // total with the header, so those chunks get the padding.
            const uint32_t n = std::min<uint32_t>(128, c.count - uint32_t(chunk) * 128);
            at += 2 + (n - 1) + (n % 2 == 0 ? 1 : 0);
            if (n % 2 == 0) {
                EXPECT_EQ(out[at - 1], 0u);
            }
        }
        EXPECT_EQ(at, c.words);
        // The reserved size covers the chunks, with a padding word to spare at most.
        const uint32_t reserved = GRShader::PrepareSize(c.count, 0) - GRShader::PrepareSize(0, 0) + 8;
        // PrepareSize counts in bytes, so the words are multiplied by four before comparing.
        EXPECT_GE(reserved, c.words * 4);
        EXPECT_LE(reserved - c.words * 4, 8u);
    }
}

// Loads the small binary and compares each entry's record. An output map has one byte per
// component, and 0x1F marks a component that goes nowhere.
TEST(GRShaderTest, EntryPointsMapOutputsConstantsAndBooleans)
{
    const std::vector<uint8_t> binary = SmallDvlb();
    GRShader shader;
    ASSERT_TRUE(LoadShader(shader, binary));
    ASSERT_EQ(shader.EntryCount(), 3u);

    const GRShaderEntryPoint& plain = *shader.Entry(0);
    EXPECT_EQ(plain.inputCount, 2);
    EXPECT_EQ(plain.outputMaps[0], 0x03020100u);
    EXPECT_EQ(plain.outputMaps[1], 0x0B0A0908u);
    EXPECT_EQ(plain.outputMaps[2], 0x1F1F1F1Fu);
    EXPECT_EQ(plain.outputMask, 0x3);
    EXPECT_EQ(plain.outputCount, 2);
    EXPECT_EQ(plain.outputClock, 1u | 1u << 1);
    EXPECT_EQ(plain.outputAttrMode, 0);
    EXPECT_EQ(plain.constantBytes, 0u);

    const GRShaderEntryPoint& textured = *shader.Entry(1);
    EXPECT_EQ(textured.entryAddress, 4);
    EXPECT_EQ(textured.inputCount, 3);
    // Texture coordinate 0 maps x and y only; its w output maps to 16.
    EXPECT_EQ(textured.outputMaps[2], 0x1F1F0D0Cu);
    EXPECT_EQ(textured.outputMaps[3], 0x1F1F1F10u);
    // 0xD is binary 1101: outputs 0, 2 and 3 are written and 1 is not. The count is the number of
    // bits set, and the maps above are indexed by the output's own number, not packed together.
    EXPECT_EQ(textured.outputMask, 0xD);
    EXPECT_EQ(textured.outputCount, 3);
    EXPECT_EQ(textured.outputClock, 1u | 1u << 8 | 3u << 16);
    EXPECT_EQ(textured.outputAttrMode, 1);
    // Booleans 3 and 5 (register 16 is past the booleans and ignored).
    EXPECT_EQ(textured.boolMask, 0x28);
    // The mask 0x28 has bits 3 and 5, the value just bit 3: boolean 3 is true and boolean 5 is
    // false.
    EXPECT_EQ(textured.boolValues, 0x08);
    // constantBytes is a size in bytes, hence the division to get a count of words.
    const Words constants(textured.constantCmds, textured.constantCmds + textured.constantBytes / 4);
    // Two commands in a row. The first is one data word and its header. The second starts with the
    // constant's index, 10; its header asks for three more words, which pack four 24-bit values,
    // and the last 0 pads the five words to six.
    EXPECT_EQ(constants,
              (Words{0x04030201, 0xF02B3, 10, 0x803F02C0, 0x3F8000u << 8 | 0x40, 0, 0x00u << 24 | 0x3F0000, 0}));

    const GRShaderEntryPoint& third = *shader.Entry(2);
    EXPECT_EQ(third.outputClock, 1u);
    EXPECT_EQ(third.outputMaps[0], 0x1F1F0100u);
}

// The entry records come first in the block and the constant commands follow, so the pointers in
// the records reach into the same allocation. The comparisons pin that order and how little space
// may lie between.
TEST(GRShaderTest, RecordsAndCommandsShareOneBlockAndThePrepareWordsFitTheirSize)
{
    const std::vector<uint8_t> binary = SmallDvlb();
    GRShader shader;
    ASSERT_TRUE(LoadShader(shader, binary));
    const auto* first = reinterpret_cast<const uint8_t*>(shader.Entry(0));
    const auto* recordsEnd = reinterpret_cast<const uint8_t*>(shader.Entry(0) + shader.EntryCount());
    const auto* commands1 = reinterpret_cast<const uint8_t*>(shader.Entry(1)->constantCmds);
    const auto* commands2 = reinterpret_cast<const uint8_t*>(shader.Entry(2)->constantCmds);
    EXPECT_GE(commands1, recordsEnd);
    // Allows at most 64 bytes for each of the three records, plus 8 for alignment.
    EXPECT_LT(commands1 - first, 64 * 3 + 8);
    // The commands of entry 1 end exactly where those of entry 2 begin, so a wrong byte count
    // would show here.
    EXPECT_EQ(commands2, commands1 + shader.Entry(1)->constantBytes);

    // 10 program words: the last chunk holds 10, so a padding word; 2 descriptors likewise.
    EXPECT_EQ(shader.PrepareBytes(), GRShader::PrepareSize(10, 2));
    const uint32_t* words = shader.PrepareCmds();
    EXPECT_EQ(words[0], 0u);
    EXPECT_EQ(words[1], 0x900251u);
    EXPECT_EQ(words[GRShader::kPreambleWords - 1], 0xA0289u);
    EXPECT_EQ(words[GRShader::kPreambleWords + 1], 0xF02CBu);
    EXPECT_EQ(words[GRShader::kPreambleWords + 2], 0x11u);
    // Ten program words are one data word ahead of the header and nine after it, hence the 9 from
    // bit 20. The 0x11 before it is the program's first word.
    EXPECT_EQ(words[GRShader::kPreambleWords + 3], 0x9F02CCu);
}

// Gives the loader binaries cut at several lengths and one with an inflated count. Each must be
// refused, and the shader must still have no entries at the end.
TEST(GRShaderTest, TruncatedOrOverlongTablesAreRefused)
{
    const std::vector<uint8_t> binary = SmallDvlb();
    GRShader shader;
    for (size_t size : {size_t(0), size_t(7), size_t(40), binary.size() - 1}) {
        std::vector<uint8_t> cut(binary.begin(), binary.begin() + long(size));
        // Four spare bytes go behind the cut so that even the empty case has a buffer to point to.
        // The size passed on stays the cut one, and that is the limit the loader has to respect.
        cut.resize(size + 4);
        EXPECT_FALSE(shader.LoadFromShBin(reinterpret_cast<const unsigned*>(cut.data()), unsigned(size))) << size;
    }
    std::vector<uint8_t> overlong = binary;
    const uint32_t huge = 0x10000;
    // The word at byte 4 is the file's count of entries. 65536 is far more than this small file
    // has room for.
    std::memcpy(&overlong[4], &huge, 4);
    EXPECT_FALSE(LoadShader(shader, overlong));
    EXPECT_EQ(shader.EntryCount(), 0u);
}

} // namespace

namespace {

TEST(GRShaderTest, TheUberShaderLoadsWithItsThirteenEntriesAndTheClearFirst)
{
    GRShader shader;
    ASSERT_TRUE(LoadShader(shader, writer::WriteUberShader()));
    // Asserted before the loop, which would otherwise ask for entries that may not exist.
    ASSERT_EQ(shader.EntryCount(), writer::kUberShaderEntries);
    EXPECT_EQ(shader.Entry(0)->entryAddress, 0);
    // Each entry has a slot of the same number of words, so its address is its index times the
    // slot size. Entry 0 is checked apart, as the clear at address 0, and is left out of the check
    // that output 0 is written.
    for (uint32_t entry = 1; entry < writer::kUberShaderEntries; ++entry) {
        EXPECT_EQ(shader.Entry(entry)->entryAddress, entry * writer::kUberShaderWordsPerEntry);
        EXPECT_NE(shader.Entry(entry)->outputMask & 0x1, 0) << entry;
    }
    EXPECT_EQ(shader.Entry(5)->outputCount, 7);
    // Bits 16 and 17 must both be set; masking first leaves the other clock flags out of the
    // comparison.
    EXPECT_EQ(shader.Entry(9)->outputClock & (3u << 16), 3u << 16);
}

} // namespace

} // namespace GRShaderTest_cpp
