// An argument record whose array fields (a u16 offset from the field and a
// u16 count) point at blocks written after every field: action lists (their
// elements, each linking to its action's record, then those records) and
// arrays of element records.
#pragma once

#include <cstdint>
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

    uint32_t Pos() const { return mArgs.Pos(); }
    romwriter::Bytes Build() const;

private:
    struct Block {
        uint32_t at;
        romwriter::Bytes bytes;
    };
    LinkedArgs& Array(uint16_t count, romwriter::Bytes bytes);

    romwriter::ArgsRecordWriter mArgs;
    std::vector<Block> mBlocks;
};

} // namespace samplelinked
