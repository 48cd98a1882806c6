// Platform part of the camera object: the post-effect records the game
// logic sets (bloom, fog, halo) and the mask of those that are on.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GOCameraBC.h"

// The bloom level: below 2 a threshold is taken off the bright pass, from
// 2 up an offset is added.
struct PostFx_HDR {
    float level = 0.0f;
};

struct PostFx_Fog {
    float values[6] = {0.0f, 1000.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    uint8_t mode = 0;
    float gamma = 0.454545f;
};

// On only when both values are above 0.
struct PostFx_Halo {
    float values[2] = {1.0f, 1.0f};
    uint8_t mode = 0;
};

class GOCameraImp : public GOCameraBC {
public:
    // postFxMask bits.
    static constexpr uint32_t kPostFxBloom = 0x1;
    static constexpr uint32_t kPostFxFog = 0x2;
    static constexpr uint32_t kPostFxHalo = 0x4;

    explicit GOCameraImp(unsigned nameCrc) : GOCameraBC(nameCrc) {}

    GOGameObj* Copy(const BaseArgs* args, bool flag, unsigned int packageIndex, GOGameObj* target) override;

    PostFx_HDR hdr;
    PostFx_Fog fog;
    PostFx_Halo halo;
    uint32_t postFxMask = 0;
    // Non-zero: sky domes are drawn with the camera's fog.
    uint8_t domeFog = 0;
};
