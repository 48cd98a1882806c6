// Platform part of a 2D attribute: it answers the renderer's mask questions
// with its own mask.
#pragma once

#include "Engine/Hud/HUD2DWindowBC.h"

class GRTexture;

class HUD2DWindowImp : public HUD2DWindowBC {
public:
    HUD2DWindowImp(HUDWindow* window, const HUD2dWndParam& params) : HUD2DWindowBC(window, params) {}

    virtual GRTexture* GetMaskTexture();
    virtual const BUVector2* GetMaskCoord() { return maMaskUVs; }
};
