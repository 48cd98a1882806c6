// Helpers shared by the enemies.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseGameplay/Manager/DetectionManager.h"

class EnemyUtil {
public:
    // Hero states that hide him, and those that give him away all the same.
    static constexpr uint32_t kHeroHiddenFlag = 0x20;
    static constexpr uint32_t kHeroSeenAnywayFlags = 0x100000 | 0x800 | 0x1;

    // False only while the hero hides and nothing gives him away.
    static bool IsHeroDetectable();
    // Lists the object (kSelf: the caller's own) as seen by enemies, with the
    // bone to look at.
    static void RegisterAsDetectable(Enums::DetectableType_e type, unsigned char bone, GameObjHandle object);
};
