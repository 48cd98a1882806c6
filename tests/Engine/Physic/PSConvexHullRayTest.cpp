/*
 * Casts rays, some with a radius, at a convex hull and compares the hit, fraction, normal and
 * point with values worked out by hand. Each table row gets its own hull, which is placed in the
 * world before the cast. The cast fills a PSRayIntersectOut and a fraction that starts at 1, the
 * value a miss is expected to leave.
 */
#include <gtest/gtest.h>

#include "Engine/Physic/PSRayIntersectIn.h"
#include "Engine/Physic/PSRayIntersectOut.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "PSHullFixture.h"

namespace PSConvexHullRayTest_cpp {

using namespace PSHullFixture;

namespace {

constexpr float kCastTolerance = 1e-2f;

struct RayCase {
    const char* name;
    BUVector3 start;
    BUVector3 ray;
    float radius;
    uint32_t flags;
    bool hit;
    float fraction;
    BUVector3 normal;
    BUVector3 point;
};

} // namespace

// A unit cube hull at (0, 0, 5) against rays along +z. The cast stops once
// its closest vector is shorter than 0.01, so answers are that close.
TEST(PSConvexHullRayTest, RaysAgainstACube)
{
    const uint32_t surface = PSRayIntersectionIn::kFlagSurfacePoint;
    // The near face is at z = 4.5, so a ray 10 long hits at 4.5 / 10 = 0.45. A radius of 0.5 stops
    // the centre at z = 4, fraction 0.4, and the point is that centre unless the surface flag
    // moves it to 4.5. A start inside gives fraction 0. The short ray ends at z = 4, half a unit
    // before the face.
    const RayCase cases[] = {
        {"face",
         {0.2f, 0.1f, 0.0f},
         {0.0f, 0.0f, 10.0f},
         0.0f,
         0,
         true,
         0.45f,
         {0.0f, 0.0f, -1.0f},
         {0.2f, 0.1f, 4.5f}},
        {"radius grows the hull",
         {0.0f, 0.0f, 0.0f},
         {0.0f, 0.0f, 10.0f},
         0.5f,
         0,
         true,
         0.4f,
         {0.0f, 0.0f, -1.0f},
         {0.0f, 0.0f, 4.0f}},
        {"surface point",
         {0.0f, 0.0f, 0.0f},
         {0.0f, 0.0f, 10.0f},
         0.5f,
         surface,
         true,
         0.4f,
         {0.0f, 0.0f, -1.0f},
         {0.0f, 0.0f, 4.5f}},
        {"inside",
         {0.1f, 0.0f, 5.0f},
         {0.0f, 0.0f, 10.0f},
         0.0f,
         0,
         true,
         0.0f,
         {1.0f, 0.0f, 0.0f},
         {0.1f, 0.0f, 5.0f}},
        {"parallel to a face, outside", {0.7f, 0.0f, 0.0f}, {0.0f, 0.0f, 10.0f}, 0.0f, 0, false, 1.0f, {}, {}},
        {"pointing away", {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -10.0f}, 0.0f, 0, false, 1.0f, {}, {}},
        {"too short", {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 4.0f}, 0.0f, 0, false, 1.0f, {}, {}},
    };
    for (const RayCase& test : cases) {
        SCOPED_TRACE(test.name);
        Hull cube(BoxVertices(BUVector3(0.5f, 0.5f, 0.5f)));
        cube.shape.worldTransform = At(BUVector3(0.0f, 0.0f, 5.0f));
        // The matrix was written directly, so an inverse worked out from the old one must be
        // dropped before the cast.
        cube.shape.InvalidateInverse();
        PSRayIntersectIn in;
        in.start = test.start;
        in.rayVector = test.ray;
        in.radius = test.radius;
        in.flags = test.flags;
        PSRayIntersectOut out;
        float fraction = 1.0f;
        // A wrong hit or miss ends the whole test here, so the output is not compared for a cast
        // that went the other way.
        ASSERT_EQ(cube.shape.TestColPrimRayIntersection(in, out, fraction), test.hit);
        EXPECT_NEAR(fraction, test.fraction, kCastTolerance);
        // Rows that miss have empty normals and points, which mean nothing to compare.
        if (!test.hit)
            continue;
        EXPECT_NEAR(out.normal.x, test.normal.x, kCastTolerance);
        EXPECT_NEAR(out.normal.y, test.normal.y, kCastTolerance);
        EXPECT_NEAR(out.normal.z, test.normal.z, kCastTolerance);
        EXPECT_NEAR(out.point.x, test.point.x, kCastTolerance);
        EXPECT_NEAR(out.point.y, test.point.y, kCastTolerance);
        EXPECT_NEAR(out.point.z, test.point.z, kCastTolerance);
    }
}

} // namespace PSConvexHullRayTest_cpp
