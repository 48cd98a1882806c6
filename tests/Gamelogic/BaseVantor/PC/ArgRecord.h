// A parameter record laid out by hand for hero-module tests: a 12-byte
// header, fields at fixed offsets up to the fields' end, and sub-records
// (array elements, action lists, position helpers) appended after it.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "Engine/GameLogic/BaseArgs.h"
#include "Gamelogic/API/GLActionArgs.h"

class ArgRecord {
public:
    ArgRecord(uint32_t type, uint32_t fieldsEnd) : mBytes(fieldsEnd, 0)
    {
        const uint32_t header[3] = {fieldsEnd, type, 1};
        std::memcpy(mBytes.data(), header, sizeof(header));
    }
    template <class T>
    void Set(uint32_t offset, T value)
    {
        std::memcpy(mBytes.data() + offset, &value, sizeof(T));
    }
    // A sub-record of size bytes with its header; its offset.
    uint32_t Append(uint32_t size, uint32_t type = 1)
    {
        const uint32_t at = static_cast<uint32_t>(mBytes.size());
        mBytes.resize(at + size, 0);
        const uint32_t header[3] = {size, type, 1};
        std::memcpy(mBytes.data() + at, header, sizeof(header));
        Set<uint32_t>(0, static_cast<uint32_t>(mBytes.size()));
        return at;
    }
    // The array header at field: its elements start at first.
    void SetArray(uint32_t field, uint32_t first, uint16_t count)
    {
        Set<uint16_t>(field, static_cast<uint16_t>(first - field));
        Set<uint16_t>(field + 2, count);
    }
    // An action list at field with one action of that id aimed at target.
    void SetActions(uint32_t field, uint32_t target, uint32_t action)
    {
        const uint32_t element = Append(sizeof(GLActionArgs));
        const uint32_t record = Append(BaseArgs::kHeaderSize, action);
        Set<uint32_t>(element + 12, target);
        Set<uint16_t>(element + 16, static_cast<uint16_t>(record - (element + 16)));
        SetArray(field, element, 1);
    }
    // A position helper of a fixed world point, named by a u16
    // self-relative offset at field.
    void SetPoint(uint32_t field, float x, float y, float z)
    {
        constexpr uint32_t kHelperSize = 36;
        const uint32_t at = Append(kHelperSize);
        Set<uint32_t>(at + 12, 0xFFFFFFFFu);
        Set<float>(at + 16, x);
        Set<float>(at + 20, y);
        Set<float>(at + 24, z);
        Set<uint32_t>(at + 28, 0xFFFFFFFFu);
        Set<uint32_t>(at + 32, 0);
        Set<uint16_t>(field, static_cast<uint16_t>(at - field));
    }
    const BaseArgs* Args() const { return reinterpret_cast<const BaseArgs*>(mBytes.data()); }
    std::vector<uint8_t>& Bytes() { return mBytes; }

private:
    std::vector<uint8_t> mBytes;
};
