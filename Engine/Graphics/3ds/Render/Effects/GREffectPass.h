// State steps the trail, web and decal passes share: culling, primitive
// mode, stage 0's colour scale, the camera's views as model-view rows, and
// one vertex buffer of interleaved attributes.
#pragma once

#include <cstdint>

class BUMatrix;
class GRCamera;

class GREffectPass {
public:
    // Command-cache culling modes.
    static constexpr uint8_t kCullNone = 0, kCullDefault = 1, kCullOpposite = 2;
    static constexpr uint8_t kPrimitiveDefault = 1, kPrimitiveGeometry = 3;
    // Attribute format nibbles: float or unsigned-byte components.
    static constexpr uint32_t kFormat2Floats = 0x7, kFormat3Floats = 0xB, kFormat4Floats = 0xF, kFormat4Bytes = 0xD;
    static constexpr unsigned kLeftView = 5, kRightView = 8;

    static void SetCull(uint8_t mode);
    static void SetPrimitiveMode(uint8_t mode);
    static void SetStage0Scale(uint8_t scale);
    // Attributes 0..count-1 of buffer 0: format nibbles (attribute 0 in the
    // lowest) and the stride.
    static void SetVertexLayout(uint32_t count, uint32_t formats, uint8_t stride);
    // Buffer 0 at vertices with attributes 0..count-1 of the given format
    // nibbles (attribute 0 in the lowest) and the stride.
    static void SetVertexBuffer(const void* vertices, uint32_t count, uint32_t formats, uint8_t stride);
    static void SetIndexBuffer(const void* indices, bool index16, uint32_t count);
    // Each eye's view, times the matrix when one is given, at 5-7 and 8-10.
    static void SetViews(GRCamera* camera, const BUMatrix* matrix);
};
