// Parameter blocks as banks carry them: little-endian floats at fixed
// offsets, read one by one after the block's size was checked.
#pragma once

#include <cstdint>
#include <cstring>

namespace SePluginParamBlock {

inline float ReadFloat(const void* block, uint32_t offset)
{
    float value;
    std::memcpy(&value, static_cast<const uint8_t*>(block) + offset, sizeof value);
    return value;
}

// A SetParam value: one float, or nothing when the value is missing or short.
inline bool ReadValue(const void* value, uint32_t size, float& out)
{
    if (!value || size < sizeof(float))
        return false;
    std::memcpy(&out, value, sizeof out);
    return true;
}

} // namespace SePluginParamBlock
