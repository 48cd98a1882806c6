// Texture header as stored in files and kept in memory (12 bytes): width,
// height, level count (the top level included), GPU pixel format, flags,
// one byte set to 1 by the version-1 reader, four reserved bytes.
#pragma once

#include <cstdint>

class BUStream;

// GPU texture formats.
enum CMTextureFormat3DS : uint8_t {
    CM_TEXFMT_RGBA8888 = 0,
    CM_TEXFMT_RGB888 = 1,
    CM_TEXFMT_RGBA5551 = 2,
    CM_TEXFMT_RGB565 = 3,
    CM_TEXFMT_RGBA4444 = 4,
    CM_TEXFMT_LA88 = 5,
    CM_TEXFMT_HILO88 = 6,
    CM_TEXFMT_L8 = 7,
    CM_TEXFMT_A8 = 8,
    CM_TEXFMT_LA44 = 9,
    CM_TEXFMT_L4 = 10,
    CM_TEXFMT_A4 = 11,
    CM_TEXFMT_ETC1 = 12,
    CM_TEXFMT_ETC1A4 = 13,
    CM_TEXFMT_COUNT = 14,
};

struct CMTextureHeader3DS {
    static constexpr unsigned int kFileSize = 12;
    // Bytes the version-1 reader takes; the rest is filled in.
    static constexpr unsigned int kV1FileSize = 8;
    static constexpr uint8_t kFlagCubeMap = 0x01;
    static constexpr unsigned int kCubeFaces = 6;
    // Largest side the GPU samples.
    static constexpr unsigned int kMaxSide = 1024;

    uint16_t muiWidth = 0;
    uint16_t muiHeight = 0;
    uint8_t mucLevelCount = 0;
    uint8_t mucPixelFormat = 0;
    uint8_t mucFlags = 0;
    uint8_t mucByte7 = 0;
    uint8_t mucReserved[4] = {};

    // Reads size bytes (kFileSize, or kV1FileSize with the rest zero);
    // false on a short read.
    bool Read(BUStream& stream, unsigned int size = kFileSize);
    // The first word: width and height together.
    uint32_t FirstWord() const { return muiWidth | static_cast<uint32_t>(muiHeight) << 16; }
    bool IsCubeMap() const { return (mucFlags & kFlagCubeMap) != 0; }
    // Bytes of pixel data the header describes (every level, six faces for a
    // cube map); 0 when it describes nothing the GPU can sample: a side that
    // is 0, not a power of two or above kMaxSide, no level, an unknown format.
    uint32_t DataBytes() const;
};
