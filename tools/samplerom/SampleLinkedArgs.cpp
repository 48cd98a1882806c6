/*
 * Lays out argument records whose lists follow the fixed fields and are found by offsets counted
 * from the offset's own place. Fields are added in call order, and a list leaves a zero offset and
 * its count while its bytes wait in mBlocks. Build appends the blocks and fills in the offsets,
 * since a block's place is known only once the fields are complete.
 */
#include "SampleLinkedArgs.h"

#include <algorithm>
#include <bit>

namespace samplelinked {

namespace {

using romwriter::Bytes;

constexpr uint32_t kActionElementSize = 20;
// Where an element's link to its record lies.
constexpr uint32_t kActionLinkField = 16;
constexpr uint32_t kRecordVersion = 1;

void Put(Bytes& bytes, uint32_t value)
{
    for (uint32_t shift = 0; shift < 32; shift += 8)
        bytes.push_back(uint8_t(value >> shift));
}

} // namespace

// The elements come first, then their records in the same order. With two actions the records
// start at 40, so the first link, at 16, holds 24.
Bytes ActionListBytes(uint32_t elementType, const std::vector<Action>& actions)
{
    const auto count = uint32_t(actions.size());
    Bytes bytes;
    uint32_t record = kActionElementSize * count;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t link = record - (kActionElementSize * i + kActionLinkField);
        Put(bytes, kActionElementSize);
        Put(bytes, elementType);
        Put(bytes, kRecordVersion);
        Put(bytes, actions[i].target);
        Put(bytes, link);
        // This must match the size of what Build returns below, or later links miss their records.
        record += romwriter::ArgsRecordWriter::kHeaderSize + uint32_t(actions[i].words.size() * sizeof(uint32_t));
    }
    for (const Action& action : actions) {
        romwriter::ArgsRecordWriter words(action.id, kRecordVersion);
        for (uint32_t word : action.words)
            words.U32(word);
        const Bytes built = words.Build();
        bytes.insert(bytes.end(), built.begin(), built.end());
    }
    return bytes;
}

LinkedArgs& LinkedArgs::U32(uint32_t value)
{
    mArgs.U32(value);
    return *this;
}

LinkedArgs& LinkedArgs::F32(float value)
{
    mArgs.F32(value);
    return *this;
}

LinkedArgs& LinkedArgs::Array(uint16_t count, Bytes bytes)
{
    mBlocks.push_back({mArgs.Pos(), std::move(bytes)});
    mArgs.U16(0).U16(count);
    return *this;
}

LinkedArgs& LinkedArgs::Actions(uint32_t elementType, const std::vector<Action>& actions)
{
    return Array(uint16_t(actions.size()), ActionListBytes(elementType, actions));
}

LinkedArgs& LinkedArgs::Words(const std::vector<uint32_t>& words)
{
    Bytes bytes;
    for (uint32_t word : words)
        Put(bytes, word);
    return Array(uint16_t(words.size()), std::move(bytes));
}

// The elements share one stride, so shorter records are padded with zeros and the first word of
// each becomes the common size: records of 12 and 20 bytes both end as 20.
LinkedArgs& LinkedArgs::Records(const std::vector<Bytes>& records)
{
    size_t longest = 0;
    for (const Bytes& record : records)
        longest = std::max(longest, record.size());
    Bytes bytes;
    for (Bytes record : records) {
        record.resize(longest, 0);
        const auto size = uint32_t(longest);
        for (uint32_t i = 0; i < sizeof(size); ++i)
            record[i] = uint8_t(size >> (8 * i));
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    return Array(uint16_t(records.size()), std::move(bytes));
}

LinkedArgs& LinkedArgs::Curve(const std::vector<std::pair<float, float>>& keys)
{
    Bytes bytes;
    for (const auto& [time, value] : keys) {
        Put(bytes, std::bit_cast<uint32_t>(time));
        Put(bytes, std::bit_cast<uint32_t>(value));
    }
    mBlocks.push_back({mArgs.Pos(), std::move(bytes), true});
    mArgs.U16(0).U16(0).U32(0).U32(uint32_t(keys.size()));
    return *this;
}

Bytes LinkedArgs::Build() const
{
    constexpr uint32_t kCurveOffsetField = 4;
    // The copy takes the patches, so mArgs stays as it was and Build can run again.
    romwriter::ArgsRecordWriter args = mArgs;
    for (const Block& block : mBlocks) {
        // An empty list keeps its zero offset.
        if (block.bytes.empty())
            continue;
        if (block.curve) {
            const uint32_t field = block.at + kCurveOffsetField;
            // Taken before Raw moves the end: a field at 12 whose block starts at 40 gets 28.
            const uint32_t offset = args.Pos() - field;
            args.PatchU16(field, uint16_t(offset)).PatchU16(field + 2, uint16_t(offset >> 16));
        } else {
            args.PatchU16(block.at, uint16_t(args.Pos() - block.at));
        }
        args.Raw(block.bytes);
    }
    return args.Build();
}

} // namespace samplelinked
