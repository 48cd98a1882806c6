// An argument record whose array fields (a u16 offset from the field and a
// u16 count) point at blocks written after every field: action lists (their
// elements, each linking to its action's record, then those records),
// arrays of element records, and the keys of curves (whose u32 offset counts
// from the curve's second word).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "support/writer/ChunkWriter.h"
#include "support/writer/ParamBlockWriter.h"

namespace samplelinked {

// One action at the object named: its id, then the words of its record
// after the record's header.
struct Action {
    uint32_t target;
    uint32_t id;
    std::vector<uint32_t> words;
};

// An action list as a record's array field points at it: an element for
// each action (its size, type, version, target and the link from its link
// field to its record), then, after every element, the actions' records.
romwriter::Bytes ActionListBytes(uint32_t elementType, const std::vector<Action>& actions);

class LinkedArgs {
public:
    explicit LinkedArgs(uint32_t typeId) : mArgs(typeId) {}

    LinkedArgs& U32(uint32_t value);
    LinkedArgs& F32(float value);
    // An action list, each element of type 'elementType'.
    LinkedArgs& Actions(uint32_t elementType, const std::vector<Action>& actions);
    // An array of plain words.
    LinkedArgs& Words(const std::vector<uint32_t>& words);
    // An array of argument records, each padded to the longest.
    LinkedArgs& Records(const std::vector<romwriter::Bytes>& records);
    // A curve through the keys {time, value}, ascending by time.
    LinkedArgs& Curve(const std::vector<std::pair<float, float>>& keys);

    uint32_t Pos() const { return mArgs.Pos(); }
    romwriter::Bytes Build() const;

private:
    struct Block {
        uint32_t at;
        romwriter::Bytes bytes;
        // A curve's key offset (u32, from the curve's second word) rather
        // than an array's u16 one.
        bool curve = false;
    };
    LinkedArgs& Array(uint16_t count, romwriter::Bytes bytes);

    romwriter::ArgsRecordWriter mArgs;
    std::vector<Block> mBlocks;
};

} // namespace samplelinked
