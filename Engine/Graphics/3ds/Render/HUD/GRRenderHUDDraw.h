// What the HUD renderers share for a draw: frame memory for vertices and
// indices, the vertex arrays, the indices, the depth state around a draw
// and the blend of every HUD draw.
#pragma once

#include <cstdint>

#include "Engine/Graphics/3ds/Device/GRCmdCache.h"

namespace GRRenderHUDDraw {

// Vertex-array formats: two floats, four unsigned bytes.
constexpr uint8_t kFormatFloat2 = 7, kFormatBytes4 = 13;
// Primitive modes: a list of triangles, a strip (the default).
constexpr uint8_t kPrimitiveTriangles = 0, kPrimitiveStrip = 1;
// A quad's corners in triangle-strip order.
constexpr unsigned kStripOrder[4] = {0, 1, 3, 2};
// Shifts of red, green, blue and alpha in a packed RGBA colour.
constexpr unsigned kColourShifts[4] = {24, 16, 8, 0};

// 1 while the bottom screen is drawn, 0 for the top one.
unsigned ScreenIndex();

GRCmdCache& Cache();
// size bytes of the frame's device-memory buffer, which lives until the
// frame's command lists have run; null when none is left.
uint8_t* TakeFrameMemory(uint32_t size);
// One vertex array at the vertex block holding attributes 0..count - 1,
// each of its format.
void SetupVertexArray(const void* vertices, const uint8_t* formats, uint32_t count, uint32_t stride);
// Indices of the draw: 8- or 16-bit, count of them, drawn as primitive.
void SetupIndices(const void* indices, bool index16, uint32_t count, uint8_t primitive);
void SetPrimitive(uint8_t primitive);
// HUD draws pass the depth test always and write no depth.
void BeginDepth();
// Back to less-or-equal with writes, as every pass leaves it.
void EndDepth();
// Blend add, source alpha and one minus source alpha.
void SetAlphaBlend();
// Combiner stage 0, colour and alpha alike: mode over the sources, each
// read as it stands.
void SetStage0(uint8_t source0, uint8_t source1, uint8_t mode);

} // namespace GRRenderHUDDraw
