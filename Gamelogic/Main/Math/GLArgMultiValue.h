#pragma once

#include <cstdint>
#include <cstring>

#include "Engine/GameLogic/BaseArgs.h"

// A parameter-blob field naming three consecutive values (easy, normal,
// hard): its first half-word is their offset from the field itself.
template <class T, int Dimension>
struct GLArgMultiValue;

template <class T>
struct GLArgMultiValue<T, 1> {
    static constexpr unsigned kuiValueCount = 3;

    uint16_t muiOffset;

    // Value i, read through a copy: the data is only 4-byte aligned. For
    // records built in memory.
    T GetValue(unsigned i) const
    {
        T value;
        std::memcpy(&value, Values() + size_t{i} * sizeof(T), sizeof(T));
        return value;
    }

    // True when the three values lie inside the enclosing record: package
    // data is read only then.
    bool IsInside(const BaseArgs& record) const
    {
        return record.Contains(this, sizeof(*this)) && record.Contains(Values(), kuiValueCount * sizeof(T));
    }

private:
    const uint8_t* Values() const { return reinterpret_cast<const uint8_t*>(this) + muiOffset; }
};
