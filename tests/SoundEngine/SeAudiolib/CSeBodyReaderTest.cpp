/*
 * Checks how a reader over raw bytes decodes fields and refuses to run past the end. Each test
 * builds a reader from a pointer and a size, reads in order, then looks at the sticky failure
 * flag.
 */
#include "SoundEngine/SeAudiolib/CSeBodyReader.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace CSeBodyReaderTest_cpp {

namespace {

TEST(CSeBodyReaderTest, FieldsAreLittleEndianAndUnaligned)
{
    // The fields start at offsets 0, 1, 3 and 7, so 34 12 reads as 0x1234 and 00 00 80 3F as
    // 0x3F800000, which is 1.0f.
    const std::vector<uint8_t> body = {0x7F, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0x3F};
    CSeBodyReader reader(body.data(), static_cast<uint32_t>(body.size()));
    uint8_t u8 = 0;
    uint16_t u16 = 0;
    int32_t s32 = 0;
    float f32 = 0.0f;
    ASSERT_TRUE(reader.ReadU8(u8) && reader.ReadU16(u16) && reader.ReadS32(s32) && reader.ReadF32(f32));
    EXPECT_EQ(u8, 0x7F);
    EXPECT_EQ(u16, 0x1234);
    EXPECT_EQ(s32, -2);
    EXPECT_EQ(f32, 1.0f);
    EXPECT_EQ(reader.Remaining(), 0u);
    EXPECT_FALSE(reader.Failed());
}

TEST(CSeBodyReaderTest, EveryTruncationFailsAndStaysFailed)
{
    const std::vector<uint8_t> body = {1, 2, 3, 4, 5, 6, 7};
    // u8, u16, u32: 7 bytes; every shorter body fails at the field cut.
    for (uint32_t size = 0; size < body.size(); ++size) {
        CSeBodyReader reader(body.data(), size);
        uint8_t u8 = 0;
        uint16_t u16 = 0;
        uint32_t u32 = 0;
        // Sizes 1 and 2 fail at the u16, 3 to 6 at the u32.
        const bool all = reader.ReadU8(u8) && reader.ReadU16(u16) && reader.ReadU32(u32);
        EXPECT_FALSE(all) << size;
        EXPECT_TRUE(reader.Failed()) << size;
        // A later read that would fit still fails.
        EXPECT_FALSE(reader.Skip(0)) << size;
    }
}

TEST(CSeBodyReaderTest, CountsAreCheckedAgainstWhatIsLeft)
{
    struct Case {
        uint64_t count;
        uint32_t recordSize;
        bool fits;
    };
    const std::vector<uint8_t> body(48);
    // The body holds 48 bytes. In 32 bits 0x10000000 x 16 would wrap to 0 and seem to fit.
    const Case cases[] = {
        {3, 16, true},
        {4, 12, true},
        {4, 16, false},
        {0, 16, true},
        // Counts that wrap a 32-bit product.
        {0xFFFFFFFFull, 16, false},
        {0x10000000ull, 16, false},
        {0xFFFFFFFFull + 1, 1, false},
    };
    for (const Case& c : cases) {
        CSeBodyReader reader(body.data(), static_cast<uint32_t>(body.size()));
        EXPECT_EQ(reader.CanHold(c.count, c.recordSize), c.fits) << c.count << " x " << c.recordSize;
        // A refused count also marks the reader failed, so each case needs a new reader.
        EXPECT_EQ(reader.Failed(), !c.fits);
    }
}

} // namespace

} // namespace CSeBodyReaderTest_cpp
