// The environment tests of the convex shapes: each fills its test record
// from the shape's world data and runs the test against one triangle.
#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Physic/PSColBox.h"
#include "Engine/Physic/PSColConvexHull.h"
#include "Engine/Physic/PSColSphere.h"
#include "Engine/Physic/PSColSweptSphere.h"
#include "Engine/Physic/PSEnvColTriangle.h"
#include "Engine/Physic/TestBoxStaticColWithEnv.h"
#include "Engine/Physic/TestConvexHullStaticColWithEnv.h"
#include "Engine/Physic/TestSphereStaticColWithEnv.h"
#include "Engine/Physic/TestSweptSphereStaticColWithEnv.h"

// Each test packs the shape's placement and size, the triangle's data and the caller's threshold
// into a local record, then returns the contact count of the static test for its kind. The
// placement comes from the stored world transform, so PrecalcData must have run since the shape
// last moved. The triangle is dereferenced unchecked and must not be null.
unsigned PSColSphere::CheckEnvColRB(PSEnvColTriangle* triangle, float threshold, PSColTestContactInfo* contacts)
{
    const TestSphereStaticColWithEnvData data{GetWorldTransform().GetRow(3), boundingRadius, &triangle->data,
                                              threshold};
    return TestSphereStaticColWithEnv(data, contacts);
}

unsigned PSColSweptSphere::CheckEnvColRB(PSEnvColTriangle* triangle, float threshold, PSColTestContactInfo* contacts)
{
    // The half axis and the radius go in separately; the plain sphere above passes only
    // boundingRadius.
    const TestSweptSphereStaticColWithEnvData data{worldTransform.GetRow(3), halfAxis, radius, &triangle->data,
                                                   threshold};
    return TestSweptSphereStaticColWithEnv(data, contacts);
}

unsigned PSColBox::CheckEnvColRB(PSEnvColTriangle* triangle, float threshold, PSColTestContactInfo* contacts)
{
    // Box and hull also hand over the inverse world transform, which takes world points into the
    // shape's own space.
    const TestBoxStaticColWithEnvData data{halfExtents, worldTransform, GetInvWorldTransform(), &triangle->data, threshold};
    return TestBoxStaticColWithEnv(data, contacts);
}

unsigned PSColConvexHull::CheckEnvColRB(PSEnvColTriangle* triangle, float threshold, PSColTestContactInfo* contacts)
{
    // The hull's geometry lives in a separate definition, which has to be set before the first
    // test.
    BU_ASSERT(hullDef != nullptr, "hull shape without its definition");
    const TestConvexHullStaticColWithEnvData data{worldTransform, GetInvWorldTransform(), hullDef, &triangle->data,
                                                  threshold};
    return TestConvexHullStaticColWithEnv(data, contacts);
}
