// Stand-in: the hull's query-sphere and arc tests, until they land; both
// find nothing.
#include "Engine/Physic/PSColConvexHull.h"

bool PSColConvexHull::TestColPrimSphereCast(const PSSphereCastIn&, PSSphereCastOut*)
{
    return false;
}

bool PSColConvexHull::TestArcIntersection(const TestArcCircleCollisionIn&, float&, BUVector3&)
{
    return false;
}
