// Stand-in: the damage-surface manager that hurts objects touching damaging
// level surfaces, until the gameplay managers land. Records each surface
// contact reported to it.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/GLEnvironmentHandle.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class DamageSurfaceManagerStandIn {
public:
    struct SurfaceContact {
        GameObjHandle mhObject;
        EnvironmentHandle mhEnvironment;
        uint32_t muiTriangle;
        BXVector3 mPoint;
    };

    static void ApplySurfaceDamage(GameObjHandle object, EnvironmentHandle environment, uint32_t triangle,
                                   const BXVector3& point)
    {
        smLastContact = SurfaceContact{object, environment, triangle, point};
        ++smuiContactCount;
    }

    static inline SurfaceContact smLastContact{};
    static inline uint32_t smuiContactCount = 0;
};
