// Pictures handed between game code and the image codec: the image buffer
// record, its formats, the encoder qualities and the results of image
// operations (the byte of message 158, also returned by the queueing calls).
#pragma once

#include <cstdint>

enum GRImageFormat_e : int32_t {
    GR_IMAGE_FORMAT_RAW = 0,
    GR_IMAGE_FORMAT_JPEG = 2,
};

enum EncoderQuality_e : uint8_t {
    ENCODER_QUALITY_LOW = 0,
    ENCODER_QUALITY_MEDIUM = 1,
    ENCODER_QUALITY_HIGH = 2,
    ENCODER_QUALITY_BEST = 3,
};

enum GRImageResult_e : uint8_t {
    GR_IMAGE_RESULT_QUEUED = 0,
    GR_IMAGE_RESULT_UNSUPPORTED = 1,
    GR_IMAGE_RESULT_FAILED = 4,
    GR_IMAGE_RESULT_DONE = 5,
    // Storage failures of the picture album.
    GR_IMAGE_RESULT_ALBUM_FULL = 6,
    GR_IMAGE_RESULT_SD_FULL = 7,
    GR_IMAGE_RESULT_BROKEN = 8,
    GR_IMAGE_RESULT_NO_SD_CARD = 9,
    GR_IMAGE_RESULT_NOT_FOUND = 10,
    GR_IMAGE_RESULT_WRITE_PROTECTED = 18,
};

// Bytes of a picture's file name or path, terminator included.
constexpr uint32_t kGRImageNameBytes = 260;

// An image buffer: raw pixels (four bytes each, the texture's layout) or
// encoded data of size bytes. Kept in memory only: its pointer makes it
// 24 bytes here.
struct GRImageData {
    uint16_t muiWidth;
    uint16_t muiHeight;
    void* mpData;
    uint32_t muiSize;
    GRImageFormat_e meFormat;
};
