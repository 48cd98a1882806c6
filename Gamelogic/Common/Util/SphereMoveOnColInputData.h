// What a sphere move is asked: the object whose physics supplies the
// triangles, the sphere, the masks choosing which triangles block and which
// carry, the options, and the start and wanted displacement.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Main/Math/BXVector3.h"

struct SphereMoveOnColInputData_Base {
    // -1: no object, no environment triangles.
    GameObjHandle object = 0xFFFFFFFFu;
};

struct SphereMoveOnColInputData : SphereMoveOnColInputData_Base {
    // options
    // Slide along triangle edges and report the current direction.
    static constexpr uint32_t kOptionSlideOnEdges = 0x1;
    // Keep the start position; choose the first triangle as the next one.
    static constexpr uint32_t kOptionKeepStart = 0x2;
    // Also convert the cache's non-triangle primitives into triangles.
    static constexpr uint32_t kOptionConvertPrims = 0x4;

    float radius = 0.0f;
    // A triangle blocks only if its collision flags share a bit with collisionMask and none with collisionExclusion.
    uint32_t collisionMask = 0;
    uint32_t collisionExclusion = 0;
    // A triangle carries only if its collision flags share a bit with supportMask and none with supportExclusion.
    uint32_t supportMask = 0;
    uint32_t supportExclusion = 0;
    uint32_t options = 0;
    BXVector3 startPosition;
    // Unit normal of the surface the sphere starts on.
    BXVector3 startNormal;
    BXVector3 move;
};
