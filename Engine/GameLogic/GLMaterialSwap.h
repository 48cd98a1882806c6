// Whether a material may be drawn in another's place: both must agree on
// carrying a normal map, since that decides the vertex streams they read.
#pragma once

#include "Engine/Graphics/GRMaterial.h"

inline bool GLSwapPropertyAgrees(const GRMaterial& a, const GRMaterial& b)
{
    const bool aNormalMap = a.GetNormalMapSlot() != GRMaterialImp::kNoSlot;
    const bool bNormalMap = b.GetNormalMapSlot() != GRMaterialImp::kNoSlot;
    return aNormalMap == bNormalMap;
}
