// A mini-game point that, once its mini game is won, has the map detect the
// points around it.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseGameplay/Objects/MapPOI_MiniGame.h"

class MapPOI_Antenna : public MapPOI_MiniGame {
public:
    static constexpr uint32_t kArgRevealRadius = kArgMiniGameKindFirst; // f32

    explicit MapPOI_Antenna(const BaseArgs* args);

    void OnWin() override;
};

BaseObject* GLInstanciateMapPOI_Antenna(const BaseArgs* args, uint32_t* first, uint32_t* second);
