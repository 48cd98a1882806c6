#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"

// One particle of a soft body. An inverse mass of 0 pins it.
struct SBSpringParticle {
    // Bit 0 of the flag word, cleared by every prediction.
    static constexpr uint16_t kFlagStepped = 0x1;
    static constexpr unsigned kMeshWordCount = 4;

    BUVector3 position{0.0f, 0.0f, 0.0f};
    BUVector3 previous{0.0f, 0.0f, 0.0f};
    BUVector3 normal{0.0f, 0.0f, 0.0f};
    BUVector3 velocity{0.0f, 0.0f, 0.0f};
    BUVector3 force{0.0f, 0.0f, 0.0f};
    float mass = 0.0f;
    float inverseMass = 0.0f;
    uint32_t word = 0;
    uint16_t anchorCount = 0;
    uint16_t flags = 0;
    // Mesh particles: words copied from the mesh block.
    float meshWords[kMeshWordCount] = {0.0f, 0.0f, 0.0f, 0.0f};
};
