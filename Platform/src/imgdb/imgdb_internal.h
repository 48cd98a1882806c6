// Shared by the picture database's sources: the JPEG codec over libjpeg
// and the album folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "imgdb.h"

namespace imgdb::detail {

// What a picture file records besides its pixels.
struct PictureInfo {
    uint32_t titleUniqueId = 0;
    bool screenshot = false;
};

// A width x height picture of tiled RGBA pixels as a JPEG of the quality;
// false when the codec fails.
bool EncodeJpeg(const uint8_t* tiled, uint32_t width, uint32_t height, int quality, const PictureInfo& info,
                std::vector<uint8_t>& out);
// Decodes a JPEG into the tiled RGBA buffer of bufferWidth x bufferHeight
// pixels, top left aligned (alpha 255). kResultBroken for data libjpeg
// refuses, kResultFailure for a picture larger than the buffer.
Result DecodeJpeg(const uint8_t* data, size_t size, uint8_t* tiled, uint32_t bufferWidth, uint32_t bufferHeight);
// The information recorded in a JPEG; false when it has none.
bool ReadPictureInfo(const uint8_t* data, size_t size, PictureInfo& info);

// The album folder's file for a picture path, or empty when the path does
// not name a file of the album ("sdmc:/album/" and a plain file name).
std::string AlbumFile(const char16_t* path);
// The album folder ("" without a card).
std::string AlbumFolder();

} // namespace imgdb::detail
