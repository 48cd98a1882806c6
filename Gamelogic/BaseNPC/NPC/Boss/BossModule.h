// A weapon module of a robot boss: the boss switches it on and off by putting
// it into one of its layers. It ignores its owner's messages unless a weapon
// says otherwise, so the boss's own handling decides.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Base/BaseModule.h"

class BossModule : public BaseModule {
public:
    BossModule(uint32_t stateCount, uint32_t layerCount);

    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
};
