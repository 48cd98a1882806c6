// The chunk tags of the bank and RIFF formats: four characters read as a
// little-endian u32, the first character in the lowest byte.
#pragma once

#include <cstdint>

constexpr uint32_t SeFourCC(char a, char b, char c, char d)
{
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) | static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}
