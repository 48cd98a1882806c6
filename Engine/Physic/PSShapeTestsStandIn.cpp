// Stand-in: the environment, ray, sphere-cast and arc tests of the convex shapes, until they land; every
// test finds nothing.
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

bool PSColSphere::TestColPrimRayIntersection(const PSRayIntersectIn&, PSRayIntersectOut&, float&)
{
    return false;
}

bool PSColSweptSphere::TestColPrimRayIntersection(const PSRayIntersectIn&, PSRayIntersectOut&, float&)
{
    return false;
}

bool PSColBox::TestColPrimRayIntersection(const PSRayIntersectIn&, PSRayIntersectOut&, float&)
{
    return false;
}

bool PSColSphere::TestColPrimSphereCast(const PSSphereCastIn&, PSSphereCastOut*)
{
    return false;
}

bool PSColSweptSphere::TestColPrimSphereCast(const PSSphereCastIn&, PSSphereCastOut*)
{
    return false;
}

bool PSColBox::TestColPrimSphereCast(const PSSphereCastIn&, PSSphereCastOut*)
{
    return false;
}

bool PSColConvexHull::TestColPrimSphereCast(const PSSphereCastIn&, PSSphereCastOut*)
{
    return false;
}

bool PSColSphere::TestArcIntersection(const TestArcCircleCollisionIn&, float&, BUVector3&)
{
    return false;
}

bool PSColBox::TestArcIntersection(const TestArcCircleCollisionIn&, float&, BUVector3&)
{
    return false;
}

bool PSColConvexHull::TestArcIntersection(const TestArcCircleCollisionIn&, float&, BUVector3&)
{
    return false;
}
