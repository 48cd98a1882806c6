#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/GameObj/GameObjHandle.h"

struct GetObjParams;

// Anchors one particle of a soft body to an object, to one of its bones or
// primitives, or (object -1) to a world point.
struct SBParticleChildParams {
    GameObjHandle mhObject;
    GetObjParams* mpParams;
    uint32_t muiMode;
    uint32_t muiParticle;
    // Bone or primitive index; 255 for none.
    uint32_t muiBone;
    // The world point without an object; otherwise a local offset.
    BUVector3 mPoint;
};
