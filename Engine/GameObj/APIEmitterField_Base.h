// A force field's settings as game code reads and writes them; the kind
// decides which field a write creates in an empty slot.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"

enum EmitterField_FieldType_e : uint32_t {
    EMITTER_FIELD_NONE = 0,
    EMITTER_FIELD_GRAVITY = 1,
    EMITTER_FIELD_FAN = 2,
    EMITTER_FIELD_DRAG = 3,
    EMITTER_FIELD_RADIAL = 4,
    EMITTER_FIELD_VORTEX = 5,
    EMITTER_FIELD_COUNT = 6,
};

struct APIEmitterField_Base {
    static constexpr unsigned kParamCount = 4;

    uint32_t kind = EMITTER_FIELD_NONE;
    uint8_t frameMode = 0;
    BUVector3 position{0.0f, 0.0f, 0.0f};
    BUVector3 direction{0.0f, 1.0f, 0.0f};
    BUVector3 secondAxis{0.0f, 0.0f, 0.0f};
    // Neither read nor written by the fields.
    uint16_t untouched = 0;
    uint16_t boundKind = 0;
    BUVector3 boxOffset{0.0f, 0.0f, 0.0f};
    BUVector3 boxHalfExtents{0.0f, 0.0f, 0.0f};
    BUVector3 sphereOffset{0.0f, 0.0f, 0.0f};
    float sphereRadius = 0.0f;
    uint32_t emissionMask = 0;
    float params[kParamCount] = {};
};
