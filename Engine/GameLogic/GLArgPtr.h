// Self-relative link to a nested argument record: u16 offset from this
// field.
//
// The form that takes the enclosing record checks the nested record
// against it: a nested record that is not 4-byte aligned, or whose header
// or size runs past the enclosing record, is missing (null). Data from packages is read through it.
#pragma once

#include <cstdint>
#include <cstring>

#include "Engine/GameLogic/BaseArgs.h"

template <class T>
struct GLArgPtr {
    uint16_t muiOffset;

    const T* Get() const { return reinterpret_cast<const T*>(Target()); }

    const T* Get(const BaseArgs& record) const
    {
        if (!record.Contains(this, sizeof(*this)) || !record.Contains(Target(), BaseArgs::kHeaderSize))
            return nullptr;
        if (reinterpret_cast<uintptr_t>(Target()) % 4u != 0)
            return nullptr;
        uint32_t size;
        std::memcpy(&size, Target(), sizeof(size));
        if (size < BaseArgs::kHeaderSize || !record.Contains(Target(), size))
            return nullptr;
        return Get();
    }

private:
    const uint8_t* Target() const { return reinterpret_cast<const uint8_t*>(this) + muiOffset; }
};
static_assert(sizeof(GLArgPtr<uint32_t>) == 2);
