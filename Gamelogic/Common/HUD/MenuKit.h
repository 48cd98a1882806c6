// What every menu screen shares: the logic inputs it reads in the menu input
// context, with the stick's dead zone and the repeat delay of a held
// direction; the side slide of a panel; the button-helper icons of select
// and back.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/HUD/AnimatedHUD.h"

struct MenuKit {
    static constexpr uint32_t kInputMenuX = 10;
    static constexpr uint32_t kInputMenuY = 11;
    static constexpr uint32_t kInputMenuSelect = 14;
    static constexpr uint32_t kInputMenuBack = 15;
    static constexpr uint32_t kInputMenuCancel = 16;
    static constexpr uint32_t kInputMenuStart = 17;
    static constexpr uint32_t kInputMenuAltStart = 18;
    static constexpr uint32_t kInputMenuPrevPage = 19;
    static constexpr uint32_t kInputMenuNextPage = 20;
    static constexpr uint32_t kInputMenuOpt1 = 21;
    static constexpr uint32_t kInputMenuOpt2 = 22;
    static constexpr uint32_t kMenuInputContext = 4;
    // A direction counts beyond this magnitude and repeats after the delay.
    static constexpr float kAxisThreshold = 0.3f;
    static constexpr float kRepeatDelay = 0.2f;

    // The slide: curve, length, alpha from below zero so the fade starts late.
    static constexpr uint32_t kSlideCurveName = 0xA167F329u;
    static constexpr float kSlideTime = 0.5f;
    static constexpr float kSlideAlphaStart = -0.25f;
    static constexpr float kSlideAlphaEnd = 1.0f;
    static constexpr uint32_t kSlideFlags = AnimatedHUD::kFlagTranslation | AnimatedHUD::kFlagColor |
                                            AnimatedHUD::kFlagAlphaOnly | AnimatedHUD::kFlagToChildren;

    // Button-helper icons.
    static constexpr uint32_t kButtonSelect = 6;
    static constexpr uint32_t kButtonBack = 21;
};
