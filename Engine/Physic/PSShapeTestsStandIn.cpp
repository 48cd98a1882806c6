// Stand-in: the pair, ray, sphere-cast and arc tests of the convex shapes, until the narrow-
// phase tests land. Pair tests report their call to GECallTrace so that the shape dispatch can be followed;
// every test finds nothing.
#include "Engine/GECallTrace.h"
#include "Engine/Physic/PSColBox.h"
#include "Engine/Physic/PSColConvexHull.h"
#include "Engine/Physic/PSColSphere.h"
#include "Engine/Physic/PSColSweptSphere.h"

bool PSColSphere::CheckCollisionRB(PSColSphere*, PSCheckColPrimVsPrim&)
{
    GECallTrace::Record("PSColSphere::CheckCollisionRB(PSColSphere*)");
    return false;
}

bool PSColSphere::CheckCollisionRB(PSColSweptSphere*, PSCheckColPrimVsPrim&)
{
    GECallTrace::Record("PSColSphere::CheckCollisionRB(PSColSweptSphere*)");
    return false;
}

bool PSColSphere::CheckCollisionRB(PSColBox*, PSCheckColPrimVsPrim&)
{
    GECallTrace::Record("PSColSphere::CheckCollisionRB(PSColBox*)");
    return false;
}

bool PSColSweptSphere::CheckCollisionRB(PSColSweptSphere*, PSCheckColPrimVsPrim&)
{
    GECallTrace::Record("PSColSweptSphere::CheckCollisionRB(PSColSweptSphere*)");
    return false;
}

bool PSColSweptSphere::CheckCollisionRB(PSColBox*, PSCheckColPrimVsPrim&)
{
    GECallTrace::Record("PSColSweptSphere::CheckCollisionRB(PSColBox*)");
    return false;
}

bool PSColBox::CheckCollisionRB(PSColBox*, PSCheckColPrimVsPrim&)
{
    GECallTrace::Record("PSColBox::CheckCollisionRB(PSColBox*)");
    return false;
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
