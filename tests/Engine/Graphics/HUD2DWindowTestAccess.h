// Puts hand-made textures on a real 2D attribute for the renderer's tests:
// the attribute takes a reference on each, as it does for textures it
// resolves by handle, and releases it when it goes.
#pragma once

#include "Engine/Hud/HUD2DWindowBC.h"
#include "Engine/Resources/RZTexture.h"

struct HUD2DWindowTestAccess {
    static void SetTexture(HUD2DWindowBC* attribute, RZTexture* texture) { Put(attribute->mpTexture, texture); }
    static void SetMask(HUD2DWindowBC* attribute, RZTexture* texture) { Put(attribute->mpMask, texture); }
    static void SetSpriteTexture(HUD2DWindowBC* attribute, RZTexture* texture)
    {
        Put(attribute->mpSpriteTexture, texture);
    }

private:
    static void Put(RZTexture*& slot, RZTexture* texture)
    {
        if (texture != nullptr)
            texture->Get();
        if (slot != nullptr)
            slot->Release();
        slot = texture;
    }
};
