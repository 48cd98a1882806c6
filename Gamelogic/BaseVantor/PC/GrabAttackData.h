// An enemy's grab attack as the hero receives it: the four animations the
// hero plays while held, the button that breaks free, the grabbing enemy
// and the tuning of the struggle. Pointer-free: it is copied whole.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"

struct GrabAttackData {
    ResourceHandle mhIntroAnim = kNoResourceHandle;
    ResourceHandle mhHoldAnim = kNoResourceHandle;
    ResourceHandle mhStruggleAnim = kNoResourceHandle;
    ResourceHandle mhEscapeAnim = kNoResourceHandle;
    uint32_t muiButtonKind = 0;
    GameObjHandle mhEnemy = kNoGameObjHandle;
    // Progress lost per second squared between presses.
    float mfDecayRate = 0.0f;
    // Progress speed a press gives.
    float mfImpulse = 0.0f;
};

static_assert(offsetof(GrabAttackData, muiButtonKind) == 16);
static_assert(offsetof(GrabAttackData, mhEnemy) == 20);
static_assert(offsetof(GrabAttackData, mfImpulse) == 28);
static_assert(sizeof(GrabAttackData) == 32);
