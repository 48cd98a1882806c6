// The older combined window record of the engine API: the window record
// without its tag, size and depth, then one attribute record without its
// tag and size. Its size says which attribute it carries.
#pragma once

#include <cstdint>

#include "Engine/Hud/HUD2dWndParam.h"
#include "Engine/Hud/HUD3dWndParam.h"
#include "Engine/Hud/HUDTextWndParam.h"
#include "Engine/Hud/HUDWndParam.h"

struct HUDWndParam_Deprecated {
    // Words of a record past its tag and size.
    static constexpr unsigned kHeaderWords = 2;
    static constexpr unsigned kWindowWords = HUDWndParam::kSizeWithoutDepth / 4 - kHeaderWords;
    static constexpr unsigned kAttributeBytes = HUD2dWndParam::kSize - kHeaderWords * 4;
    // The size with each attribute.
    static constexpr uint32_t kSizeHeader = (kHeaderWords + 1 + kWindowWords) * 4;
    static constexpr uint32_t kSize2D = kSizeHeader + HUD2dWndParam::kSize - kHeaderWords * 4;
    static constexpr uint32_t kSize3D = kSizeHeader + HUD3dWndParam::kSize - kHeaderWords * 4;
    static constexpr uint32_t kSizeText = kSizeHeader + HUDTextWndParam::kSize - kHeaderWords * 4;

    uint32_t uiTag = 0;
    uint32_t uiSize = kSize2D;
    // HUDWndTypesDeprecated_e in the first byte.
    uint8_t ucType = 0;
    uint8_t aucPadding[3] = {};
    // Words 2 to 34 of the window record.
    uint32_t auiWindow[kWindowWords] = {};
    // The attribute record from its word 2 on.
    uint8_t aucAttribute[kAttributeBytes] = {};
};

static_assert(HUDWndParam_Deprecated::kSize2D == 228 && HUDWndParam_Deprecated::kSize3D == 176 &&
                  HUDWndParam_Deprecated::kSizeText == 212,
              "the three sizes of the record");
static_assert(sizeof(HUDWndParam_Deprecated) == HUDWndParam_Deprecated::kSize2D, "the largest form is the record");
