// One texture-animation frame of a particle type: its frame index and the
// (u, v) of the four corners.
#pragma once

#include <cstdint>

struct CMParticleAnimFrame {
    static constexpr uint32_t kFileSize = 36;
    static constexpr uint32_t kEmpty = 0xFFFFFFFFu;
    static constexpr unsigned kUVCount = 8;

    uint32_t index;
    float uv[kUVCount];
};
static_assert(sizeof(CMParticleAnimFrame) == CMParticleAnimFrame::kFileSize);
