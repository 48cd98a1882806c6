// The runtime state of one material of one geometry slot of a 3D object,
// created on first use: its animation player, whether it is drawn, the
// material drawn in its place, its text and its overriding textures.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"

class ANMaterialAnim;
class RZTexture;
struct Text3DInfo;

class GeomMaterialInfo {
    BU_DECLARE_POOL(GeomMaterialInfo, 32)

public:
    explicit GeomMaterialInfo(unsigned material) : swapIndex(static_cast<uint16_t>(material)) {}
    ~GeomMaterialInfo();
    GeomMaterialInfo(const GeomMaterialInfo&) = delete;
    GeomMaterialInfo& operator=(const GeomMaterialInfo&) = delete;

    // Drops the overriding textures.
    void ClearOverridingTextures();

    // Null until a material animation is played.
    ANMaterialAnim* animPlayer = nullptr;
    uint8_t enabled = 1;
    uint8_t distortionOn = 0;
    float distortion[2] = {};
    // The material drawn in place of this one.
    uint16_t swapIndex;
    // Null until a text is set.
    Text3DInfo* text = nullptr;
    RZTexture** overridingTextures = nullptr;
    uint32_t overridingTextureCount = 0;
};
