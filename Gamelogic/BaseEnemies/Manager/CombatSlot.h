// A place around the hero an enemy walks to while it fights: a ring slot
// (row and index of its ring) or a secondary slot (row and index -1) kept
// for an enemy whose target is not the hero. An enemy's bank points at the
// slot it holds, of either kind.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class EnemyKnowledgeBank;

struct CombatSlot {
    static constexpr uint32_t kFlagBlocked = 0x1;
    static constexpr uint32_t kNoRow = 0xFFFFFFFFu;

    bool IsBlocked() const { return (muiFlags & kFlagBlocked) != 0; }
    bool IsSecondary() const { return muiRow == kNoRow; }

    EnemyKnowledgeBank* mpOwner = nullptr;
    BXVector3 mvPosition;
    // Unit direction (cos, sin) in the ring's own frame.
    float mafDirection[2] = {1.0f, 0.0f};
    uint32_t muiFlags = 0;
    uint32_t muiRow = kNoRow;
    uint32_t muiIndex = kNoRow;
};

struct CombatSecondarySlot : CombatSlot {
    // Free only with no owner and no target.
    bool IsFree() const { return mpOwner == nullptr && mhTarget == kNoGameObjHandle; }

    GameObjHandle mhTarget = kNoGameObjHandle;
};
