// Bit fields of the registers that more than one part of the host GPU
// decodes: the draw recorder and the execution stage.
#pragma once

#include <cstdint>

#include "gpu/regs.h"

namespace gpu::detail {

constexpr uint32_t kLow16 = 0xFFFF;
constexpr uint32_t kNibbleBits = 0xF;
// Frame-buffer size: width in bits 0-10, height - 1 in bits 12-21.
constexpr uint32_t kSizeWidthBits = 0x7FF;
constexpr uint32_t kSizeHeightShift = 12;
constexpr uint32_t kSizeHeightBits = 0x3FF;
constexpr uint32_t kColorFormatShift = 16;
constexpr uint32_t kColorFormatBits = 0x7;
constexpr uint32_t kScissorEnabled = 3;
constexpr uint32_t kPrimitiveModeShift = 8;
constexpr uint32_t kPrimitiveModeBits = 0x3;
// Depth test and colour mask: colour write mask in bits 8-11, depth write bit 12.
constexpr uint32_t kWriteMaskShift = 8;
constexpr uint32_t kDepthWriteBit = 1u << 12;
// Texture units: registers from each unit's border register; unit 0's type
// in bits 28-30 of its parameters; cube faces 1-5 keep the low 22 bits of
// their address; the highest level in bits 16-19 of the level register.
constexpr uint32_t kUnitSize = 1, kUnitParam = 2, kUnitLod = 3, kUnitAddr = 4, kUnitFormat = 5;
constexpr uint16_t kUnitBorder[kTextureUnits] = {reg::kTexture0Border, reg::kTexture1Border, reg::kTexture2Border};
constexpr uint32_t kUnit0TypeShift = 28;
constexpr uint32_t kUnitTypeBits = 0x7;
constexpr uint32_t kUnitType2D = 0, kUnitTypeCube = 1, kUnitTypeDisabled = 5;
constexpr uint32_t kCubeFaceAddressBits = 0x3FFFFF;
constexpr uint32_t kMaxLevelShift = 16;
// Vertex buffers: elements 8-11 in bits 0-15 of the third register, the
// stride in bits 16-23 and the element count in bits 28-31; element codes
// from 12 on are 4, 8, 12 or 16 bytes of padding.
constexpr uint32_t kBufferStrideShift = 16;
constexpr uint32_t kBufferStrideBits = 0xFF;
constexpr uint32_t kBufferCountShift = 28;
constexpr uint32_t kFirstPaddingCode = 12;
constexpr uint32_t kPaddingUnit = 4;
// Vertex attribute formats: component type in bits 0-1 (signed byte,
// unsigned byte, short, float), component count - 1 in bits 2-3.
constexpr uint32_t kComponentBytes[4] = {1, 1, 2, 4};

} // namespace gpu::detail
