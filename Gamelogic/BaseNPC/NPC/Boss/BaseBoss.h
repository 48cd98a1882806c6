// The logic object of a robot boss: a state machine with a state count and a
// layer count of its own, whose weapon modules run in its layers, and one
// question every boss answers: whether one of its destructible parts still
// works.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

class BaseBoss : public BaseLogic {
public:
    BaseBoss(uint32_t stateCount, const BaseArgs* args, uint32_t layerCount);

    // Nothing to do after initialisation at this level.
    void PostInit() override;

    // False when the part was destroyed; each boss decides for handles that
    // are none of its parts.
    virtual bool IsFunctional(GameObjHandle part) = 0;
};
