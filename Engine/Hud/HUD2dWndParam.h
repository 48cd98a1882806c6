// The 2D parameter record exchanged with the engine API and filled from the
// window chunk's 2D attribute: texture, mask and sprite texture, the corner
// coordinates of texture and mask, and the wrap and flip options.
#pragma once

#include <cstdint>

#include "Engine/Resources/ResourceHandle.h"

struct HUD2dWndParam {
    static constexpr uint32_t kTag = 0xC3D40006u;
    static constexpr uint32_t kSize = 92;
    static constexpr unsigned kCorners = 4;

    uint32_t uiTag = kTag;
    uint32_t uiSize = kSize;
    // 0 or kNoResourceHandle: none.
    ResourceHandle hTexture = kNoResourceHandle;
    // (u, v) of the corners top-left, top-right, bottom-right, bottom-left.
    float afUVs[kCorners * 2] = {0, 0, 1, 0, 1, 1, 0, 1};
    ResourceHandle hMask = kNoResourceHandle;
    float afMaskUVs[kCorners * 2] = {0, 0, 1, 0, 1, 1, 0, 1};
    ResourceHandle hSpriteTexture = kNoResourceHandle;
    uint8_t ucWrap = 0;
    uint8_t ucFlipH = 0;
    uint8_t ucFlipV = 0;
    uint8_t ucMaskFlipH = 0;
    uint8_t ucMaskFlipV = 0;
    uint8_t aucPadding[3] = {};
};

static_assert(sizeof(HUD2dWndParam) == HUD2dWndParam::kSize, "the record is read and written as it stands");
