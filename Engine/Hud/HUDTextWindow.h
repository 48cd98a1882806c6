// A HUD window's text attribute (see HUDTextWindowBC).
#pragma once

#include "Engine/Hud/3ds/HUDTextWindowImp.h"

class HUDTextWindow : public HUDTextWindowImp {
public:
    HUDTextWindow(HUDWindow* window, const HUDTextWndParam& params) : HUDTextWindowImp(window, params) {}
    ~HUDTextWindow() override = default;

    // Delayed deletion while a graphics manager runs, else at once.
    void Release();
};
