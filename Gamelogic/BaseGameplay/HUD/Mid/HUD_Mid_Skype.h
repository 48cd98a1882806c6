// A fixed information page pair.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseGameplay/HUD/Mid/HUDInfoPagePair.h"

// Names the upper and lower windows of one more page pair and inherits the opening, sliding and
// closing unchanged.
class HUD_Mid_Skype : public HUDInfoPagePair {
public:
    static constexpr uint32_t kUpperName = 0x96F6351Fu;
    static constexpr uint32_t kLowerName = 0xCD975E2Cu;

    explicit HUD_Mid_Skype(const BaseArgs* args);
};

BaseObject* GLInstanciateHUD_Mid_Skype(const BaseArgs* args, uint32_t* first, uint32_t* second);
