// A HUD 3D object (see HUD3DObjBC), with its links in a screen root's list
// of objects shown on that screen's HUD.
#pragma once

#include "Engine/Hud/3ds/HUD3DObjImp.h"

class HUD3DObj : public HUD3DObjImp {
public:
    explicit HUD3DObj(HUD3DObjHandle handle) : HUD3DObjImp(handle) {}
    ~HUD3DObj() override = default;

    HUD3DObj* mpPrev = nullptr;
    HUD3DObj* mpNext = nullptr;
};
