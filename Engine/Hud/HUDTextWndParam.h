// The text parameter record exchanged with the engine API and filled from
// the window chunk's text attribute: style, margins, string, fit limits and
// the alignment and colour overrides.
#pragma once

#include <cstdint>

#include "Engine/Package/StringHandle.h"
#include "Engine/Resources/ResourceHandle.h"

struct HUDTextWndParam {
    static constexpr uint32_t kTag = 0xC3D40005u;
    static constexpr uint32_t kSize = 76;
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    static constexpr float kDefaultFitValue = 0.01f;

    uint32_t uiTag = kTag;
    uint32_t uiSize = kSize;
    // kNone (or 0): the text manager's default style.
    ResourceHandle hStyle = kNone;
    // Left, top, right, bottom in fractions of the window's size.
    float afMargins[4] = {};
    StringHandle hString = kNone;
    uint32_t uiFitMaxLines = 1;
    float fFitMaxScale = kDefaultFitValue;
    float fFitMinScale = kDefaultFitValue;
    float fFitMaxWidthRatio = kDefaultFitValue;
    float fFitMaxHeightRatio = kDefaultFitValue;
    uint32_t uiHAlign = 1;
    uint32_t uiVAlign = 1;
    float afColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

static_assert(sizeof(HUDTextWndParam) == HUDTextWndParam::kSize, "the record is read and written as it stands");
