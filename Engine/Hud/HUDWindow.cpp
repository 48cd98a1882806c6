/*
 * Makes a window's 2D, 3D and text attributes from default records; each is given its window, kept
 * in that window's pointer and returned.
 */
#include "Engine/Hud/HUDWindow.h"

#include "Engine/Hud/HUD2DWindow.h"
#include "Engine/Hud/HUD3DWindow.h"
#include "Engine/Hud/HUDTextWindow.h"

HUD2DWindow* HUDWindow::Create2DAttribute()
{
    mp2D = new HUD2DWindow(this, HUD2dWndParam());
    return mp2D;
}

HUD3DWindow* HUDWindow::Create3DAttribute()
{
    mp3D = new HUD3DWindow(this, HUD3dWndParam());
    return mp3D;
}

HUDTextWindow* HUDWindow::CreateTextAttribute()
{
    mpText = new HUDTextWindow(this, HUDTextWndParam());
    return mpText;
}
