// Where a sphere move ended and how.
#pragma once

#include <cstdint>

#include "Gamelogic/Main/Math/BXVector3.h"

struct PSEnvColMaterial;

struct SphereMoveOnColOutputData {
    BXVector3 position;
    BXVector3 normal;
    // Unit, or zero when stopped.
    BXVector3 direction;
    // Share of the projected move length travelled, 0 to 1.
    float fraction = 0.0f;
    // Of the final support triangle; null when none.
    PSEnvColMaterial* material = nullptr;
    uint32_t triangleCount = 0;
};
