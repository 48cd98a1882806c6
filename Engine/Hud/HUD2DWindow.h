// A HUD window's 2D attribute (see HUD2DWindowBC).
#pragma once

#include "Engine/Hud/3ds/HUD2DWindowImp.h"

class HUD2DWindow : public HUD2DWindowImp {
public:
    HUD2DWindow(HUDWindow* window, const HUD2dWndParam& params) : HUD2DWindowImp(window, params) {}
    ~HUD2DWindow() override = default;
};
