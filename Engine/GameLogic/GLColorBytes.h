// How the engine API turns colour components into the bytes materials,
// texts and halos keep, and back.
#pragma once

#include <bit>
#include <cstdint>

// Values from 0.99999 up give 255; below, the top eight fraction bits of
// 1 + c, which is floor(256 c). Negative components count as 0.
inline uint8_t GLColorToByte(float c)
{
    constexpr uint32_t kFullPattern = 0x3F7FFF58u;
    constexpr unsigned kFractionShift = 15;
    if (!(c > 0.0f))
        return 0;
    if (std::bit_cast<uint32_t>(c) >= kFullPattern)
        return 255;
    return uint8_t(std::bit_cast<uint32_t>(1.0f + c) >> kFractionShift);
}

inline float GLByteToColor(uint8_t byte)
{
    constexpr float kByteScale = 1.0f / 255.0f;
    return float(byte) * kByteScale;
}

// A component times 255, truncated and saturated to a byte.
inline uint8_t GLScaleToByte(float c)
{
    const float scaled = c * 255.0f;
    if (!(scaled > 0.0f))
        return 0;
    return scaled >= 255.0f ? uint8_t(255) : uint8_t(scaled);
}

// Below 0 is 0; a bit pattern above 1.0's (NaNs included) is 1.0.
inline float GLClampUnit(float value)
{
    if (value < 0.0f)
        return 0.0f;
    return std::bit_cast<uint32_t>(value) > std::bit_cast<uint32_t>(1.0f) ? 1.0f : value;
}
