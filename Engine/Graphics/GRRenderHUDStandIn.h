// Stand-in: the HUD as the frame uses it, until the HUD lands: the root
// window of each screen (none unless one is set) and its drawing, which is
// only reported.
#pragma once

#include "Engine/Graphics/GRScreens.h"

class BURect;

class GRRenderHUD {
public:
    // Whether the upper screen's HUD is drawn per eye.
    static bool msbUpperHUDStereo;

    static void* GetRootWindow(Screens_e screen);
    static void SetRootWindow(Screens_e screen, void* root);
    static void Render(void* root, const BURect& rect, bool firstEye);

private:
    static void* smapRootWindows[2];
};
