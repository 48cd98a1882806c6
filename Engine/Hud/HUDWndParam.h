// The parameter record a HUD window is initialised with: placement, parent,
// colours and anchor. Parameter records start with a tag (record family
// above, record number below) and their size.
#pragma once

#include <cstdint>

#include "Engine/GEHashValueTypesStandIn.h"

struct HUDWndParam {
    static constexpr uint32_t kTag = 0xC3D40004u;
    static constexpr uint32_t kNoParent = 0xFFFFFFFFu;
    static constexpr unsigned int kColourCount = 4;

    uint32_t uiTag = kTag;
    uint32_t uiSize = sizeof(HUDWndParam);
    HUDWndHandle hWnd = 0;
    uint32_t auiFlags[3] = {};
    float afPosition[2] = {0.0f, 0.0f};
    float afSize[2] = {1.0f, 1.0f};
    float afOffset[2] = {0.0f, 0.0f};
    float afScale[2] = {1.0f, 1.0f};
    uint32_t uiParent = kNoParent;
    uint32_t uiReserved = 0;
    float aafColours[kColourCount][4] = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
    float fRotation = 0.0f;
    float afAnchor[2] = {0.5f, 0.5f};
    float fLast = 0.0f;
};
