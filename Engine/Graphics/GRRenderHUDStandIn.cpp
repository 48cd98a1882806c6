/*
 * Holds one root window pointer per screen in static state and turns a draw into a frame trace
 * record.
 */
#include "Engine/Graphics/GRRenderHUDStandIn.h"

#include "Engine/Graphics/GRFrameTraceStandIn.h"

bool GRRenderHUD::msbUpperHUDStereo = false;
void* GRRenderHUD::smapRootWindows[2] = {};

void* GRRenderHUD::GetRootWindow(Screens_e screen)
{
    // SCREEN_INTO_TEXTURE, value 2, shares slot 0 with the top screen, which keeps the index
    // inside the array.
    return smapRootWindows[screen == SCREEN_BOTTOM ? 1 : 0];
}

void GRRenderHUD::SetRootWindow(Screens_e screen, void* root)
{
    smapRootWindows[screen == SCREEN_BOTTOM ? 1 : 0] = root;
}

void GRRenderHUD::Render(void* root, const BURect&, bool firstEye)
{
    GRFrameTraceStandIn::Record("GRRenderHUD::Render", root, firstEye ? 1u : 0u);
}
