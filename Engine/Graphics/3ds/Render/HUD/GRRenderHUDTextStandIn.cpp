/*
 * Passes Render's three arguments unchanged to the hook, or returns when none is set.
 */
#include "Engine/Graphics/3ds/Render/HUD/GRRenderHUDTextStandIn.h"

GRRenderHUDText::Hook GRRenderHUDText::smpfnHook = nullptr;

void GRRenderHUDText::Render(HUDTextWindow* text, unsigned int count3D, unsigned int* index3D)
{
    if (smpfnHook != nullptr)
        smpfnHook(text, count3D, index3D);
}
