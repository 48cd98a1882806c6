// The engine's own form of a ray query, made from a PSRayIntersectionIn and
// kept as the entry of the delayed-ray table.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/GameObj/GameObjHandle.h"

class PSColSphere;

struct PSRayIntersectIn {
    // A ray of this radius or less counts as thin.
    static constexpr float kMinRadius = 1e-4f;

    BUVector3 start{0.0f, 0.0f, 0.0f};
    BUVector3 rayVector{0.0f, 0.0f, 1.0f};
    float radius = 0.0f;
    uint32_t objectMask = 0;
    uint32_t objectExclusionMask = 0;
    GameObjHandle ignoredObject = 0xFFFFFFFFu;
    uint32_t environmentMask = 0;
    uint32_t environmentExclusionMask = 0;
    uint32_t flags = 0;
    uint32_t objectDisableMask = 0;
    // The temporary sphere of a query with a radius, made by the query itself.
    PSColSphere* sphereShape = nullptr;
    uint32_t userWord0 = 0;
    GameObjHandle requester = 0x80000001u;
    uint32_t requestNumber = 0;
    uint32_t userWord1 = 0;
};
