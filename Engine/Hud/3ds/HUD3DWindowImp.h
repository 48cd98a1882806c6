// Platform part of a 3D attribute; the renderer draws it from the portable
// part's data.
#pragma once

#include "Engine/Hud/HUD3DWindowBC.h"

class HUD3DWindowImp : public HUD3DWindowBC {
public:
    HUD3DWindowImp(HUDWindow* window, const HUD3dWndParam& params) : HUD3DWindowBC(window, params) {}
};
