// A text material's text settings: the text style, the text area's size,
// which of the material's own values replace the style's, and the vertical
// offset.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector4.h"

class RZTextStyle;

struct MaterialText3DInfo {
    static constexpr uint32_t kOwnScale = 0x1;
    static constexpr uint32_t kOwnColour = 0x2;
    static constexpr uint32_t kOwnAlignments = 0x4;

    const RZTextStyle* mpStyle = nullptr;
    float mfWidth = 0.0f;
    float mfHeight = 0.0f;
    uint32_t muiFlags = 0;
    float mafScale[2] = {1.0f, 1.0f};
    uint32_t muiHAlign = 0;
    uint32_t muiVAlign = 0;
    BUVector4 mColour{1.0f, 1.0f, 1.0f, 1.0f};
    float mfVerticalOffset = 0.0f;
};
