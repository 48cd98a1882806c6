// The dirty bits and codes the material, lighting, fog and mesh passes set
// state with, and the active command buffer's cache they set it in.
#pragma once

#include <cstdint>

#include "Engine/Graphics/3ds/Device/GRCmdBuffer.h"
#include "Engine/Graphics/3ds/Device/GRCmdBufferMgr.h"

namespace GRRenderState {

// Frame-buffer group.
constexpr uint32_t kFBBlend = 0x2, kFBAlphaTest = 0x8, kFBColorMask = 0x40, kFBFog = 0x20000;
// Common group.
constexpr uint32_t kCommonCull = 0x8, kCommonIndex = 0x10, kCommonVertexCount = 0x20, kCommonDepthMap = 0x200,
                   kCommonPrimitive = 0x400, kCommonFogColor = 0x800;
// Vertex-array and vertex-element groups, buffer i shifted by i.
constexpr uint32_t kVtxOffset0 = 0x8, kElemStride0 = 0x1000;
// Combiner group, stage s shifted by s.
constexpr uint32_t kCombSources0 = 0x1, kCombOperands0 = 0x40, kCombModes0 = 0x1000, kCombConstant0 = 0x40000,
                   kCombScales0 = 0x1000000, kCombBufferColor = 0x40000000;
// Lighting groups, light i shifted by i.
constexpr uint32_t kLightEnable = 0x1, kLightCount = 0x2, kLightPermutation = 0x4, kLightAmbient = 0x8,
                   kLightConfig0 = 0x10, kLightConfig1 = 0x20, kLightSpecular0 = 0x200, kLightSpecular1 = 0x20000;
constexpr uint32_t kLightDiffuse0 = 0x1, kLightAttnBias0 = 0x10000, kLightAttnScale0 = 0x1000000;
constexpr uint32_t kLightDirectional0 = 0x1;

constexpr uint8_t kDepthLessEqual = GRCmdCache::kDepthLessEqual;
constexpr uint8_t kColorMaskNone = 0, kColorMaskRGB = 7;
constexpr uint8_t kCombinerSourcePrevious = GRCmdCache::kCombinerSourcePrevious;
constexpr uint8_t kBumpNone = 0, kBumpNormalMap = 1;
constexpr uint8_t kFogOff = 0, kFogOn = 5;
// A colour channel's full value as a float.
constexpr float kColorByte = 255.0f;

inline GRCmdBuffer& Buffer()
{
    return *GRCmdBufferMgr::mspActiveCmdBuffer;
}

inline GRCmdCache& Cache()
{
    return GRCmdBufferMgr::mspActiveCmdBuffer->mCache;
}

// The colour write mask, with the frame-buffer access it implies.
inline void SetColorMask(uint8_t mask)
{
    GRCmdCache& c = Cache();
    c.Set(c.mFB.colorMask, mask, kDirtyFrameBuffer, kFBColorMask);
    c.UpdateFBCtrlColRead();
    c.UpdateFBCtrlColWrite();
}

} // namespace GRRenderState
