// Stand-in: the players' shared data that the animation helpers read and
// write, until the player data lands: the hero's object and camera-holder
// handles, and the hero position record (three orientation rows with a
// fourth word of 0, then the position and 1).
#pragma once

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"

class PlayerDataStandIn {
public:
    struct PlayerInfo {
        GameObjHandle mhHero;
        GameObjHandle mhCameraHolder;
    };

    static inline PlayerInfo smPlayerInfo{kNoGameObjHandle, kNoGameObjHandle};
    static inline BXMatrix4 smHeroPos;
};
