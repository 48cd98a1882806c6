// Platform part of a HUD window: the mask a 2D window with the
// mask-from-ancestor flag looks for among its ancestors. A plain window
// has none.
#pragma once

#include "Engine/Hud/HUDWindowBC.h"

class GRTexture;

class HUDWindowImp : public HUDWindowBC {
public:
    virtual GRTexture* GetMaskTexture() { return nullptr; }
    virtual const float* GetMaskCoord() { return nullptr; }
};
