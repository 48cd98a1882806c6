// Told to the outgoing and the incoming camera before a switch.
#pragma once

#include "Engine/GameObj/GameObjHandle.h"

struct ActiveCameraChangedData {
    GameObjHandle mhManager;
    GameObjHandle mhPrevious; // -1 when no camera was active
    GameObjHandle mhNew;
};
static_assert(sizeof(ActiveCameraChangedData) == 12);
