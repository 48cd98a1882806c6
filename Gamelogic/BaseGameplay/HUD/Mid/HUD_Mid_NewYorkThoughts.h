// A fixed information page pair.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseGameplay/HUD/Mid/HUDInfoPagePair.h"

// Binds the shared page pair to one upper and one lower window, named by hash, and adds no state
// or override of its own.
class HUD_Mid_NewYorkThoughts : public HUDInfoPagePair {
public:
    static constexpr uint32_t kUpperName = 0xA56AE985u;
    static constexpr uint32_t kLowerName = 0xECD4FC84u;

    explicit HUD_Mid_NewYorkThoughts(const BaseArgs* args);
};

BaseObject* GLInstanciateHUD_Mid_NewYorkThoughts(const BaseArgs* args, uint32_t* first, uint32_t* second);
