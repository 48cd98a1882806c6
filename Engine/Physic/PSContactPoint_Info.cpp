/*
 * Puts a contact point record into its empty state, with its header filled in and its points,
 * normal and triangle data zeroed.
 */
#include "Engine/Physic/PSContactPoint_Info.h"

#include "Engine/Physic/PSPhysicRecord.h"

// size covers the whole record, header included: 212 bytes.
PSContactPoint_Info::PSContactPoint_Info()
    : tag(PSPhysicRecord::kContactPointInfo), size(sizeof(PSContactPoint_Info)), localPointA(0.0f, 0.0f, 0.0f),
      localPointB(0.0f, 0.0f, 0.0f), worldPointA(0.0f, 0.0f, 0.0f), worldPointB(0.0f, 0.0f, 0.0f),
      normal(0.0f, 0.0f, 0.0f)
{
    ClearTriangle();
}

void PSContactPoint_Info::ClearTriangle()
{
    const BUVector3 zero(0.0f, 0.0f, 0.0f);
    trianglePlane = BUPlane(zero, 0.0f);
    for (unsigned i = 0; i < 3; ++i) {
        triangleVertices[i] = zero;
        triangleEdgePlanes[i] = BUPlane(zero, 0.0f);
    }
}
