// What every slot of the HUD family starts from: the window a handle names,
// the HUD manager's default window, and the attributes a getter reads (the
// window's own, else the default window's) or a setter writes (made first
// when missing).
#pragma once

#include "Engine/Hud/3ds/HUDMgrImp.h"
#include "Engine/Hud/HUD2DWindow.h"
#include "Engine/Hud/HUD3DWindow.h"
#include "Engine/Hud/HUDTextWindow.h"
#include "Engine/Hud/HUDWindow.h"

// Null for a handle that names nothing or without a HUD manager.
inline HUDWindow* GLHUDWin(HUDWndHandle handle)
{
    return gpHUDMgrPtr != nullptr ? gpHUDMgrPtr->GetWin(handle) : nullptr;
}

inline HUDWindow* GLHUDDefaultWin()
{
    return gpHUDMgrPtr != nullptr ? gpHUDMgrPtr->GetDefaultWindow() : nullptr;
}

inline HUDWndHandle GLHUDHandleOf(const HUDWindow* window)
{
    return window != nullptr ? window->GetHandle() : HUDWindowBC::kNoHandle;
}

// The attribute a getter reads: null when the window does not resolve.
inline HUDTextWindow* GLHUDTextToRead(HUDWndHandle handle)
{
    HUDWindow* window = GLHUDWin(handle);
    if (window == nullptr)
        return nullptr;
    if (window->GetTextAttribute() != nullptr)
        return window->GetTextAttribute();
    HUDWindow* fallback = GLHUDDefaultWin();
    return fallback != nullptr ? fallback->GetTextAttribute() : nullptr;
}

inline HUD2DWindow* GLHUD2DToRead(HUDWndHandle handle)
{
    HUDWindow* window = GLHUDWin(handle);
    if (window == nullptr)
        return nullptr;
    if (window->Get2DAttribute() != nullptr)
        return window->Get2DAttribute();
    HUDWindow* fallback = GLHUDDefaultWin();
    return fallback != nullptr ? fallback->Get2DAttribute() : nullptr;
}

inline HUD3DWindow* GLHUD3DToRead(HUDWndHandle handle)
{
    HUDWindow* window = GLHUDWin(handle);
    if (window == nullptr)
        return nullptr;
    if (window->Get3DAttribute() != nullptr)
        return window->Get3DAttribute();
    HUDWindow* fallback = GLHUDDefaultWin();
    return fallback != nullptr ? fallback->Get3DAttribute() : nullptr;
}

// The attribute a setter writes: made when missing.
inline HUDTextWindow* GLHUDTextToWrite(HUDWndHandle handle)
{
    HUDWindow* window = GLHUDWin(handle);
    if (window == nullptr)
        return nullptr;
    return window->GetTextAttribute() != nullptr ? window->GetTextAttribute() : window->CreateTextAttribute();
}

inline HUD2DWindow* GLHUD2DToWrite(HUDWndHandle handle)
{
    HUDWindow* window = GLHUDWin(handle);
    if (window == nullptr)
        return nullptr;
    return window->Get2DAttribute() != nullptr ? window->Get2DAttribute() : window->Create2DAttribute();
}

inline HUD3DWindow* GLHUD3DToWrite(HUDWndHandle handle)
{
    HUDWindow* window = GLHUDWin(handle);
    if (window == nullptr)
        return nullptr;
    return window->Get3DAttribute() != nullptr ? window->Get3DAttribute() : window->Create3DAttribute();
}
