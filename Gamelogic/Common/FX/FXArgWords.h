// A self-relative array of plain 32-bit words inside an argument record
// (u16 offset from the array header, u16 count), as the effect modules keep
// per-emission and per-field flags and name hashes. The array is read only
// when it lies wholly inside its record; otherwise it counts as empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Engine/GameLogic/BaseArgs.h"

struct FXArgWords {
    // The number of words of the array at offset, 0 when it does not fit.
    static uint32_t Count(const BaseArgs& record, size_t offset)
    {
        const uint8_t* first = First(record, offset);
        if (first == nullptr)
            return 0;
        uint16_t count;
        std::memcpy(&count, reinterpret_cast<const uint8_t*>(&record) + offset + sizeof(uint16_t), sizeof(count));
        return record.Contains(first, size_t{count} * sizeof(uint32_t)) ? count : 0;
    }

    // Word i of the array at offset, or fallback beyond its checked count.
    static uint32_t Get(const BaseArgs& record, size_t offset, uint32_t i, uint32_t fallback)
    {
        if (i >= Count(record, offset))
            return fallback;
        uint32_t value;
        std::memcpy(&value, First(record, offset) + size_t{i} * sizeof(uint32_t), sizeof(value));
        return value;
    }

private:
    static const uint8_t* First(const BaseArgs& record, size_t offset)
    {
        if (!record.Covers(offset, sizeof(uint32_t)))
            return nullptr;
        uint16_t relative;
        std::memcpy(&relative, reinterpret_cast<const uint8_t*>(&record) + offset, sizeof(relative));
        return reinterpret_cast<const uint8_t*>(&record) + offset + relative;
    }
};
