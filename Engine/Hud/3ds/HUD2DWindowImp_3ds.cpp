/*
 * Answers the mask query from the mask resource the attribute holds.
 */
#include "Engine/Hud/3ds/HUD2DWindowImp.h"

#include "Engine/Resources/RZTexture.h"

GRTexture* HUD2DWindowImp::GetMaskTexture()
{
    return mpMask != nullptr ? mpMask->GetTextureObject() : nullptr;
}
