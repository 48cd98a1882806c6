// Convex hull definition as the shapes read it: the vertex count, the local
// bounding box and radius, and the vertex arrays. It lives in the loaded
// collision-volume data, which outlives every hull shape pointing at it. The
// loader and the hull's own tests add the face and edge records they read.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"

struct CMConvexHullDef {
    uint16_t vertexCount = 0;
    BUVector3 boxCenter{0.0f, 0.0f, 0.0f};
    BUVector3 boxHalfExtents{0.0f, 0.0f, 0.0f};
    float boundingRadius = 0.0f;
    const BUVector3* vertices = nullptr;
    // The vertices pulled in by the collision margin; the support mapping's candidates.
    const BUVector3* supportVertices = nullptr;
};
