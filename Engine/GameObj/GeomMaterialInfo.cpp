/*
 * Frees what one material slot owns: its animation player, its text, and the array of overriding
 * textures with the reference held on each.
 */
#include "Engine/GameObj/GeomMaterialInfo.h"

#include "Engine/Animation/ANMaterialAnim.h"
#include "Engine/Hud/HUDTxtMgrBC.h"
#include "Engine/Resources/RZTexture.h"

BUPool<GeomMaterialInfo, 32> GeomMaterialInfo::sPool;

GeomMaterialInfo::~GeomMaterialInfo()
{
    delete animPlayer;
    delete text;
    ClearOverridingTextures();
}

void GeomMaterialInfo::ClearOverridingTextures()
{
    for (uint32_t i = 0; i < overridingTextureCount; ++i)
        if (overridingTextures[i])
            overridingTextures[i]->Release();
    delete[] overridingTextures;
    // Reset so that a second call finds nothing to release.
    overridingTextures = nullptr;
    overridingTextureCount = 0;
}
