// A fixed information page pair.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseGameplay/HUD/Mid/HUDInfoPagePair.h"

// Differs from the other page pairs only in the two window hashes it passes to its base; its
// behaviour is inherited whole.
class HUD_Mid_Progression : public HUDInfoPagePair {
public:
    static constexpr uint32_t kUpperName = 0xEADB4966u;
    static constexpr uint32_t kLowerName = 0xD22BE93Cu;

    explicit HUD_Mid_Progression(const BaseArgs* args);
};

BaseObject* GLInstanciateHUD_Mid_Progression(const BaseArgs* args, uint32_t* first, uint32_t* second);
