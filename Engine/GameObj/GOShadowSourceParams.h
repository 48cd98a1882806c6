// What a 3D object's projected shadow is built from, as loaded with the
// object: the flag word, the bone it follows, its LOD, its texture and the
// box radius and distances. Shared by instances through the source info.
#pragma once

#include <cstdint>

#include "Engine/Resources/ResourceHandle.h"

class RZTexture;

struct GOShadowSourceParams {
    static constexpr uint32_t kFlagOn = 0x1;
    static constexpr uint32_t kFlagReceiver = 0x2;
    static constexpr uint32_t kFlagCaster = 0x1000;
    // The shadow box is sized by the object's radius.
    static constexpr uint32_t kFlagBoxFromRadius = 0x40;
    // The shadow LOD byte for the geometry's last LOD.
    static constexpr uint8_t kLastLod = 15;
    // A fade start not below the shadow distance is pulled to this share of it.
    static constexpr float kFadeStartShare = 0.99f;
    static constexpr float kDefaultBoxRadius = 1.0f;
    // Without a texture the textured bits give way to the untextured ones.
    static constexpr uint32_t kFlagsTextured = 0x20 | 0x200;
    static constexpr uint32_t kFlagsUntextured = 0x40 | 0x100;
    static constexpr unsigned kNoBone = 255;
    static constexpr unsigned kValueCount = 9;
    // Indices in values.
    static constexpr unsigned kValueBoxRadius = 0;
    static constexpr unsigned kValueFarDistance = 4;
    static constexpr unsigned kValueFadeStart = 6;
    static constexpr unsigned kValueShadowDistance = 7;

    float ShadowDistance() const { return values[kValueShadowDistance]; }

    uint32_t flags = 0;
    uint32_t param = 0;
    uint32_t bone = kNoBone;
    float value = 0.0f;
    uint8_t paramByte = 0;
    uint8_t lod = 0;
    uint32_t params[4] = {};
    ResourceHandle textureHandle = kNoResourceHandle;
    // A reference is held while set.
    RZTexture* texture = nullptr;
    float values[kValueCount] = {};
    // What the light-shadow casters make of the object.
    uint32_t lightShadowValue = 0;
};
