// The engine's own form of a ray result. Tests take only hits nearer than fraction and lower it.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Package/EnvironmentHandle.h"

class PSEnvColTriangle;

struct PSRayIntersectOut {
    BUVector3 point{0.0f, 0.0f, 0.0f};
    BUVector3 normal{0.0f, 0.0f, 0.0f};
    GameObjHandle object = 0xFFFFFFFFu;
    uint32_t primitive = 0xFFFFFFFFu;
    uint32_t collisionFlags = 0;
    int32_t materialIndex = -1;
    EnvironmentHandle environment = 0xFFFFFFFFu;
    PSEnvColTriangle* triangle = nullptr;
    float fraction = 1.0f;
};
