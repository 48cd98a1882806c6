/*
 * Checks that the accessors of an argument record stay inside the size the record states. Each
 * test writes bytes with ArgsRecordWriter, copies them into a Record and views them through
 * BaseArgs or an array or link header at a known offset. Offsets stored in such a header count
 * from the header itself, not from the record's start. Data that doesn't fit yields the caller's
 * default, a count of 0 or a null pointer, never a shortened result. The views point into the
 * Record, so it must outlive them.
 */
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLArgArray.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameLogic/GLArgPtr.h"
#include "support/writer/ParamBlockWriter.h"

namespace GLArgRecordTest_cpp {

namespace {

using romwriter::ArgsRecordWriter;
using romwriter::Bytes;

// A record held as loaded: 4-byte aligned storage of exactly its bytes.
class Record {
public:
    // The word count rounds up, so 14 bytes would take 4 words; vector<uint32_t> supplies the
    // 4-byte alignment that the casts below rely on.
    explicit Record(const Bytes& bytes) : mWords((bytes.size() + 3) / 4)
    {
        std::memcpy(mWords.data(), bytes.data(), bytes.size());
    }

    const BaseArgs& Args() const { return *reinterpret_cast<const BaseArgs*>(mWords.data()); }

    template <class T>
    const T& At(size_t offset) const
    {
        return *reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(mWords.data()) + offset);
    }

private:
    std::vector<uint32_t> mWords;
};

// A nested record of n bytes (n >= 12): size word, type id, third word, then filler.
Bytes Nested(uint32_t size, uint32_t typeId)
{
    ArgsRecordWriter writer(typeId);
    // The 12 header bytes come from the writer, so size 24 adds words at 12, 16 and 20. Size must
    // be a multiple of 4: 14 would produce 16 bytes.
    for (uint32_t at = 12; at < size; at += 4)
        writer.U32(typeId * 100 + at);
    return writer.Build();
}

TEST(GLArgRecordTest, OptionalTrailingFieldsReadOnlyWhenTheSizeCoversThem)
{
    // An older record: its layout ends after the first field.
    const Record old(ArgsRecordWriter(0xA1).F32(2.5f).Build());
    // The record is 16 bytes long. A float at 12 ends exactly at 16 and is read, one at 16 has no
    // bytes left, and a word at 14 would end at 18, so both of those give the default.
    EXPECT_EQ(old.Args().ReadField<float>(12, 9.0f), 2.5f);
    EXPECT_EQ(old.Args().ReadField<float>(16, 9.0f), 9.0f);
    EXPECT_EQ(old.Args().ReadField<uint32_t>(14, 7u), 7u);
    // In 32 bits 0xFFFFFFFF + 2 wraps to 1, which would look covered if the check simply added
    // offset and size.
    EXPECT_FALSE(old.Args().Covers(0xFFFFFFFF, 2));
    // An empty range may sit at the very end of the record but not beyond it.
    EXPECT_TRUE(old.Args().Covers(16, 0));
    EXPECT_FALSE(old.Args().Covers(17, 0));
}

TEST(GLArgRecordTest, ArgArrayAddressesAreSelfRelative)
{
    ArgsRecordWriter writer(0xA1);
    writer.U32(0xEE).U16(0).U16(3); // array header at 16
    const uint32_t header = 16;
    // Pos() is 20 here, so the stored offset becomes 4, the distance from the header at 16 to the
    // first value.
    writer.PatchU16(header, static_cast<uint16_t>(writer.Pos() - header));
    writer.U32(10).U32(20).U32(30);
    const Record record(writer.Build());
    const auto& array = record.At<GLArgArray<uint32_t>>(header);
    ASSERT_EQ(array.GetCount(record.Args()), 3u);
    EXPECT_EQ(array.Get(record.Args(), 0), 10u);
    EXPECT_EQ(array.Get(record.Args(), 2), 30u);
    EXPECT_EQ(array.Get(record.Args(), 3, 99u), 99u);
    EXPECT_EQ(array.Get(1), 20u);
}

TEST(GLArgRecordTest, ArgArraysOutsideTheirRecordAreEmpty)
{
    struct Case {
        const char* what;
        uint16_t offset;
        uint16_t count;
        unsigned expected;
    };
    // Record: header, array header at 12, two values at 16 and 20 (size 24).
    const std::vector<Case> cases = {
        {"fits", 4, 2, 2},
        {"count runs past the record", 4, 3, 0},
        {"offset past the record", 0xFFF0, 1, 0},
        {"empty", 4, 0, 0},
    };
    // The values start at 12 + 4 = 16. Two of them end at 24, the record's size; three would end
    // at 28, and the count then drops to 0 instead of being clamped to 2.
    for (const Case& c : cases) {
        const Record record(ArgsRecordWriter(0xA1).U16(c.offset).U16(c.count).U32(1).U32(2).Build());
        const auto& array = record.At<GLArgArray<float>>(12);
        EXPECT_EQ(array.GetCount(record.Args()), c.expected) << c.what;
    }
}

TEST(GLArgRecordTest, BlockArrayStrideIsTheFirstElementsSize)
{
    ArgsRecordWriter writer(0xA1);
    writer.U16(0).U16(3);
    writer.PatchU16(12, static_cast<uint16_t>(writer.Pos() - 12));
    for (uint32_t i = 0; i < 3; ++i)
        writer.Raw(Nested(24, 0xB0 + i));
    const Record record(writer.Build());
    const auto& array = record.At<GLArgBlockArray<BaseArgs>>(12);
    ASSERT_EQ(array.GetCount(record.Args()), 3u);
    const BaseArgs* first = array.Get(record.Args(), 0);
    const BaseArgs* third = array.Get(record.Args(), 2);
    ASSERT_NE(third, nullptr);
    // Elements lie 24 bytes apart, at 16, 40 and 64, so the third is 2 * 24 = 48 bytes past the
    // first.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(third) - reinterpret_cast<const uint8_t*>(first), 48);
    EXPECT_EQ(third->muiTypeId, 0xB2u);
    EXPECT_EQ(array.Get(record.Args(), 3), nullptr);
}

TEST(GLArgRecordTest, BrokenBlockArraysAreEmpty)
{
    struct Case {
        const char* what;
        uint16_t offset;
        uint16_t count;
        uint32_t firstSize;
        unsigned expected;
    };
    // Record: header, array header at 12, then 48 bytes of elements at 16.
    const std::vector<Case> cases = {
        {"fits", 4, 2, 24, 2},
        {"stride 0", 4, 2, 0, 0},
        {"stride below a header", 4, 2, 8, 0},
        {"stride not a multiple of 4", 4, 2, 14, 0},
        {"elements run past the record", 4, 3, 24, 0},
        {"misaligned first element", 6, 1, 24, 0},
        {"first element past the record", 0x400, 1, 24, 0},
        {"no element, stride never read", 0xFFFF, 0, 0, 0},
    };
    // The record is 64 bytes: 16 up to the elements, then 48. Two strides of 24 from 16 end at 64
    // and fit, while three end at 88. Offset 6 puts the first element at 18, which is not a
    // multiple of 4.
    for (const Case& c : cases) {
        ArgsRecordWriter writer(0xA1);
        // Only the first element gets a size word. In the "fits" case the second one, at 40, lies
        // in the zero filler and still counts, because the stride comes from the first element
        // alone.
        writer.U16(c.offset).U16(c.count).U32(c.firstSize).U32(0xB0).U32(1);
        writer.Raw(Bytes(36, 0));
        const Record record(writer.Build());
        const auto& array = record.At<GLArgBlockArray<BaseArgs>>(12);
        EXPECT_EQ(array.GetCount(record.Args()), c.expected) << c.what;
        if (c.expected == 0) {
            EXPECT_EQ(array.Get(record.Args(), 0), nullptr) << c.what;
        }
    }
}

// A reader passes the end of the fields it uses: elements shorter than
// that are refused instead of read into the next element or past the record.
TEST(GLArgRecordTest, BlockArraysShorterThanTheFieldsReadAreEmpty)
{
    struct Case {
        uint32_t stride;
        uint32_t fieldsEnd;
        unsigned expected;
    };
    const Case cases[] = {{24, 20, 2}, {24, 24, 2}, {20, 24, 0}, {16, 20, 0}, {12, 12, 2}};
    // The stride must be at least fieldsEnd: 24 serves fields ending at 20 or 24, but 20 is too
    // short for 24. Equality is enough, as 12 and 12 show.
    for (const Case& c : cases) {
        ArgsRecordWriter writer(0xA1);
        writer.U16(4).U16(2);
        for (uint32_t i = 0; i < 2; ++i)
            writer.Raw(Nested(c.stride, 0xB0 + i));
        const Record record(writer.Build());
        const auto& array = GLArgBlockArray<BaseArgs>::At(record.Args(), 12);
        EXPECT_EQ(array.GetCount(record.Args(), c.fieldsEnd), c.expected) << c.stride << " " << c.fieldsEnd;
        EXPECT_EQ(array.Get(record.Args(), 1, c.fieldsEnd) != nullptr, c.expected != 0) << c.stride;
    }
}

TEST(GLArgRecordTest, BlockArrayAtAnOffsetPastTheRecordIsEmpty)
{
    const Record record(ArgsRecordWriter(0xA1).U32(0x00010004).Build());
    // The record ends at 16, so no header can be read there. An offset inside the record gives a
    // reference to the record's own bytes, not a copy.
    EXPECT_EQ(GLArgBlockArray<BaseArgs>::At(record.Args(), 16).GetCount(record.Args()), 0u);
    EXPECT_EQ(&GLArgBlockArray<BaseArgs>::At(record.Args(), 12), &record.At<GLArgBlockArray<BaseArgs>>(12));
}

TEST(GLArgRecordTest, ArgPtrReachesANestedRecordInsideItsRecord)
{
    struct Case {
        const char* what;
        uint16_t offset;
        uint32_t nestedSize;
        bool found;
    };
    // Record: header, u32 at 12, link at 16 (u16 + u16 padding), nested record at 20 (20 bytes room).
    const std::vector<Case> cases = {
        {"fits", 4, 20, true},
        {"nested size past the record", 4, 24, false},
        {"nested size below a header", 4, 8, false},
        {"misaligned", 2, 20, false},
        {"past the record", 0x100, 20, false},
    };
    // The record is 40 bytes and the link sits at 16. Offset 4 leads to 20, where a nested size of
    // 20 ends exactly at 40 and 24 would end at 44. Offset 2 leads to 18, which is misaligned.
    for (const Case& c : cases) {
        ArgsRecordWriter writer(0xA1);
        writer.U32(5).U16(c.offset).U16(0).U32(c.nestedSize).U32(0xC1).U32(1).U32(0).U32(0);
        const Record record(writer.Build());
        const auto& link = record.At<GLArgPtr<BaseArgs>>(16);
        const BaseArgs* nested = link.Get(record.Args());
        EXPECT_EQ(nested != nullptr, c.found) << c.what;
        if (c.found) {
            EXPECT_EQ(nested->muiTypeId, 0xC1u);
        }
    }
}

} // namespace

} // namespace GLArgRecordTest_cpp
