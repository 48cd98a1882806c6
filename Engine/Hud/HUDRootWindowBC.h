// Portable part of a screen's root window: the HUD 3D objects shown on its
// screen, a list linked through the objects themselves.
#pragma once

#include <cstdint>

#include "Engine/Hud/HUDWindow.h"

class HUD3DObj;

class HUDRootWindowBC : public HUDWindow {
public:
    HUD3DObj* GetFirst3DObj() const { return mpFirst3DObj; }
    HUD3DObj* GetLast3DObj() const { return mpLast3DObj; }
    uint32_t Get3DObjCount() const { return mui3DObjCount; }

protected:
    HUD3DObj* mpFirst3DObj = nullptr;
    HUD3DObj* mpLast3DObj = nullptr;
    uint32_t mui3DObjCount = 0;
};
