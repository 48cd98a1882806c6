// The bank every AI object has: the AI clock that the timed tree nodes
// read, the object's own position and axes, and its target with the
// target's position.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseGameplay/BT/KnowledgeBank/BaseKnowledgeBank.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class AIBaseKnowledgeBank : public BaseKnowledgeBank {
public:
    AIBaseKnowledgeBank();

    // Clock back to 0 and the target back to the first registered target;
    // the positions wait for the next sensor update.
    void Reset() override;
    // The central bone of the target's record; 255 when not registered.
    uint8_t GetTargetCentralBone() const;

    float mfClock = 0.0f;
    uint32_t muiReserved = 0;
    BXVector3 mvPosition;
    BXVector3 mvAxisX;
    BXVector3 mvAxisY;
    BXVector3 mvAxisZ;
    BXVector3 mvTargetPosition;
    GameObjHandle mhTarget;
};
