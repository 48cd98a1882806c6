// Platform part of a HUD 3D object: nothing of its own.
#pragma once

#include "Engine/Hud/HUD3DObjBC.h"

class HUD3DObjImp : public HUD3DObjBC {
public:
    explicit HUD3DObjImp(HUD3DObjHandle handle) : HUD3DObjBC(handle) {}
};
