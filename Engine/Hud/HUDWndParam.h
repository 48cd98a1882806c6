// The window parameter record exchanged with the engine API: placement,
// clip rectangle, parent, priority, corner colours, rotation, pivot and
// (for a record of the full size) the stereo depth. Parameter records start
// with a tag (record family above, record number below) and their size.
#pragma once

#include <cstdint>

#include "Engine/Hud/HUDWndHandle.h"

struct HUDWndParam {
    static constexpr uint32_t kTag = 0xC3D40004u;
    // The full record; one of kSizeWithoutDepth carries no stereo depth.
    static constexpr uint32_t kSize = 144;
    static constexpr uint32_t kSizeWithoutDepth = 140;
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    static constexpr unsigned kCorners = 4;

    uint32_t uiTag = kTag;
    uint32_t uiSize = kSize;
    HUDWndHandle hWnd = kNone;
    uint32_t uiFlags = 0;
    uint32_t uiHAnchor = 0;
    uint32_t uiVAnchor = 0;
    // x, y, width, height.
    float afPosition[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    float afClip[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    // A name hash or a window handle; kNone for none.
    uint32_t uiParent = kNone;
    uint32_t uiPriority = 0;
    // Red, green, blue, alpha of the corners top-left, top-right,
    // bottom-right, bottom-left.
    float aafColours[kCorners][4] = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
    float fRotation = 0.0f;
    float afPivot[2] = {0.5f, 0.5f};
    float fDepth = 0.0f;
};

static_assert(sizeof(HUDWndParam) == HUDWndParam::kSize, "the record is read and written as it stands");
