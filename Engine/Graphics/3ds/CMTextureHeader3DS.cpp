/*
 * Reads a texture header byte by byte and works out how much pixel data it describes. Read does
 * not judge the values; DataBytes does, and answers 0 for a header it rejects.
 */
#include "Engine/Graphics/3ds/CMTextureHeader3DS.h"

#include <algorithm>

#include "BaseUtils/Stream/BUStream.h"

namespace {

constexpr uint8_t kFormatBits[CM_TEXFMT_COUNT] = {32, 24, 16, 16, 16, 16, 16, 8, 8, 8, 4, 4, 4, 8};
constexpr unsigned int kBitsPerByte = 8;

bool IsSamplableSide(unsigned int side)
{
    return side != 0 && side <= CMTextureHeader3DS::kMaxSide && (side & (side - 1)) == 0;
}

} // namespace

bool CMTextureHeader3DS::Read(BUStream& stream, unsigned int size)
{
    uint8_t bytes[kFileSize] = {};
    // The size is checked before the read fills the 12-byte buffer; bytes a shorter header lacks
    // stay 0.
    if (size > kFileSize || stream.Read(bytes, size) != size || stream.Fail())
        return false;
    muiWidth = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
    muiHeight = static_cast<uint16_t>(bytes[2] | bytes[3] << 8);
    mucLevelCount = bytes[4];
    mucPixelFormat = bytes[5];
    mucFlags = bytes[6];
    mucByte7 = bytes[7];
    for (unsigned int i = 0; i < sizeof mucReserved; ++i)
        mucReserved[i] = bytes[8 + i];
    return true;
}

uint32_t CMTextureHeader3DS::DataBytes() const
{
    if (!IsSamplableSide(muiWidth) || !IsSamplableSide(muiHeight) || mucLevelCount == 0 ||
        mucPixelFormat >= CM_TEXFMT_COUNT)
        return 0;
    uint32_t width = muiWidth, height = muiHeight, bytes = 0;
    for (unsigned int level = 0; level < mucLevelCount; ++level) {
        // Multiplied before dividing, as some formats use 4 bits per pixel. ETC1 at 8 by 8 with
        // two levels takes 32 + 8 = 40 bytes, or 240 as a cube map.
        bytes += width * height * kFormatBits[mucPixelFormat] / kBitsPerByte;
        width = std::max(width >> 1, 1u);
        height = std::max(height >> 1, 1u);
    }
    return IsCubeMap() ? bytes * kCubeFaces : bytes;
}
