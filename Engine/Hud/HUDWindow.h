// A HUD window (see HUDWindowBC), with the makers of its attributes.
#pragma once

#include "Engine/Hud/3ds/HUDWindowImp.h"

class HUDWindow : public HUDWindowImp {
public:
    HUDWindow() = default;
    ~HUDWindow() override = default;

    // Each builds the attribute from its default record and returns it; an
    // attribute the window already has is not looked for.
    HUD2DWindow* Create2DAttribute();
    HUD3DWindow* Create3DAttribute();
    HUDTextWindow* CreateTextAttribute();
};
