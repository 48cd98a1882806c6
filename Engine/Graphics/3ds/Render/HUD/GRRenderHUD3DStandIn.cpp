/*
 * Calls the hook, if set, before the counter moves, so the hook sees this window's index.
 */
#include "Engine/Graphics/3ds/Render/HUD/GRRenderHUD3DStandIn.h"

GRRenderHUD3D::Hook GRRenderHUD3D::smpfnHook = nullptr;

void GRRenderHUD3D::Render(HUD3DWindow* attribute, unsigned int count3D, unsigned int* index3D)
{
    if (smpfnHook != nullptr)
        smpfnHook(attribute, count3D, index3D);
    ++*index3D;
}
