// Stand-in: the environment tests of the shapes, the hull's query-sphere and arc tests, until
// they land; every test finds nothing.
#include "Engine/Physic/PSColBox.h"
#include "Engine/Physic/PSColConvexHull.h"
#include "Engine/Physic/PSColSphere.h"
#include "Engine/Physic/PSColSweptSphere.h"

unsigned PSColSphere::CheckEnvColRB(PSEnvColTriangle*, float, PSColTestContactInfo*)
{
    return 0;
}

unsigned PSColSweptSphere::CheckEnvColRB(PSEnvColTriangle*, float, PSColTestContactInfo*)
{
    return 0;
}

unsigned PSColBox::CheckEnvColRB(PSEnvColTriangle*, float, PSColTestContactInfo*)
{
    return 0;
}

unsigned PSColConvexHull::CheckEnvColRB(PSEnvColTriangle*, float, PSColTestContactInfo*)
{
    return 0;
}

bool PSColConvexHull::TestColPrimSphereCast(const PSSphereCastIn&, PSSphereCastOut*)
{
    return false;
}

bool PSColConvexHull::TestArcIntersection(const TestArcCircleCollisionIn&, float&, BUVector3&)
{
    return false;
}
