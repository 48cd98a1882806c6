// Surface material of a collision map, shared by its triangles and primitives.
#pragma once

#include "Engine/Physic/PSEnvColAttrib.h"

class PSCollisionMap;

struct PSEnvColMaterial : PSEnvColAttrib {
    float friction = 0.0f;
    float restitutionWeight = 0.0f;
    float restitution = 0.0f;
    PSCollisionMap* collisionMap = nullptr;
};
