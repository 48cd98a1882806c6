// HUD window data chunks: variant chunks, each a base record chunk (version
// 6 without the stereo depth, 7 with it) and the attribute chunks the
// record announces (text 0x643, 2D 0x644, 3D 0x645).
#pragma once

#include <cstdint>
#include <vector>

#include "support/writer/ChunkWriter.h"

namespace romwriter {

constexpr uint32_t kHUDTextChunk = 0x643;
constexpr uint32_t kHUD2DChunk = 0x644;
constexpr uint32_t kHUD3DChunk = 0x645;

struct HUDWindowRecord {
    uint16_t version = 7;
    // 0x1 text, 0x2 2D, 0x4 3D.
    uint32_t attributes = 0;
    uint32_t options = 0;
    float position[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    float clip[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    uint32_t parent = 0xFFFFFFFFu;
    uint32_t priority = 0;
    float colours[4][4] = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
    float rotation = 0.0f;
    float pivot[2] = {0.5f, 0.5f};
    uint8_t screen = 0;
    float depth = 0.0f;
};

struct HUDTextRecord {
    uint32_t overrides = 0;
    uint32_t style = 0xFFFFFFFFu;
    float margins[4] = {};
    uint32_t string = 0xFFFFFFFFu;
    uint32_t fitMaxLines = 1;
    float fit[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    uint32_t hAlign = 0;
    uint32_t vAlign = 0;
    uint32_t argb = 0xFFFFFFFFu;
};

ChunkWriter HUDWindowBaseChunk(const HUDWindowRecord& record);
ChunkWriter HUDTextChunk(const HUDTextRecord& record);
ChunkWriter HUD3DChunk(uint32_t object, float fov);
// A variant: the base record, then the attribute chunks given.
ChunkWriter HUDWindowVariant(const HUDWindowRecord& record, const std::vector<ChunkWriter>& attributes = {});
ChunkWriter HUDWindowDataChunk(const std::vector<ChunkWriter>& variants);

} // namespace romwriter
