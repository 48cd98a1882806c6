#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUMatrix3.h"
#include "BaseUtils/Math/BUVector3.h"

class GOGameObj;

// Pins a particle of a soft body to a game object: to its body, to a bone or
// to a ragdoll primitive of its group. The matrix, the lever and the
// particle factor are recomputed by every solve.
struct SBAnchor {
    static constexpr uint32_t kNoBone = 255;
    static constexpr uint32_t kNoPrim = 0xFFFFFFFFu;
    // The particle follows; the body is not pulled.
    static constexpr uint32_t kFlagOneWay = 0x1;

    uint32_t particle;
    // In the frame of what the particle is anchored to.
    BUVector3 offset;
    GOGameObj* object;
    BUMatrix3 impulseMatrix;
    // The anchor point from the anchoring body's centre of mass, world axes.
    BUVector3 lever;
    // Step time x the particle's inverse mass.
    float particleFactor;
    uint32_t bone;
    uint32_t prim;
    uint32_t flags;
};
