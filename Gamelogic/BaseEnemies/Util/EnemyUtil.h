// Helpers shared by the enemies.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseGameplay/Manager/DetectionManager.h"

class EnemyUtil {
public:
    // Lists the object (kSelf: the caller's own) as seen by enemies, with the
    // bone to look at.
    static void RegisterAsDetectable(Enums::DetectableType_e type, unsigned char bone, GameObjHandle object);
};
