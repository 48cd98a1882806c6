// The engine's form of an arc query: a circle arc from A to B around a
// centre, with the arc's plane and the two planes that bound its sector
// (each a unit normal n and a distance d, a point p lying at n . p + d).
// The arc is the part of the circle on the negative side of both sector
// planes.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"

struct TestArcCircleCollisionIn {
    BUVector3 centre;
    BUVector3 pointA;
    BUVector3 pointB;
    float radius;
    uint32_t envMask;
    BUVector3 planeNormal;
    float planeDistance;
    BUVector3 planeAbsNormal;
    BUVector3 sectorNormalA;
    float sectorDistanceA;
    BUVector3 sectorNormalB;
    float sectorDistanceB;
    BUVector3 sectorAbsNormalA;
    BUVector3 sectorAbsNormalB;
    uint32_t envExclusionMask;
    // Faces whose normal's y lies strictly between these are passed over.
    float normalYLow;
    float normalYHigh;
    uint32_t objectMask;
    uint32_t objectDisableMask;
    uint32_t objectExclusionMask;
};
