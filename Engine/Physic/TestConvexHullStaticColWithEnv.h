// A convex hull against one environment triangle at their current
// positions, in the hull's coordinates, by separating axes: the triangle's
// plane (both sides), the hull's faces, the triangle's edges against the
// hull's edges, and rays from inner vertices. Faces are found by walking
// from face to neighbouring face.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUMatrix.h"
#include "BaseUtils/Math/BUPlane.h"

struct CMConvexHullDef;
struct PSColTestContactInfo;
struct PSEnvColTriangleData;

struct TestConvexHullStaticColWithEnvData {
    BUMatrix worldTransform;
    BUMatrix worldToHull;
    const CMConvexHullDef* hullDef;
    const PSEnvColTriangleData* triangle;
    // Largest separation that still gives a contact.
    float margin;
};

struct TestHullStaticColWithEnvWorkData {
    // The triangle's plane and vertices in hull coordinates.
    BUPlane localPlane;
    BUVector3 localVertices[3];
    // The largest separation found so far: the deciding axis's.
    float bestSep;
    uint32_t contactCount;
    // The hull face of the deciding plane or face test.
    uint32_t bestFace;
    // Set for a triangle vertex the ray test must look at.
    uint32_t innerVertexFace[3];
    uint32_t innerFace;
};

// Where a plane cuts the edges of one hull face.
struct HullPlaneEdgeIntersectionOut {
    HullPlaneEdgeIntersectionOut() {}

    BUVector3 points[2];
    uint32_t face;
};

// Feature results of the hull tests.
enum TestHullFeatureResult : unsigned {
    kHullFeatureOpen = 0,
    kHullFeatureDecided = 2,
    kHullFeatureSeparated = 4,
};

// Number of contacts written (at most 8).
unsigned TestConvexHullStaticColWithEnv(const TestConvexHullStaticColWithEnvData& data, PSColTestContactInfo* contacts);

using TestHullData = TestConvexHullStaticColWithEnvData;
using TestHullWork = TestHullStaticColWithEnvWorkData;

unsigned TestConvexHullStaticColWithEnvPlane(const TestHullData& data, TestHullWork& work, const BUPlane& plane,
                                             PSColTestContactInfo* contacts);
unsigned TestConvexHullStaticColWithEnvFace(const TestHullData& data, TestHullWork& work,
                                            PSColTestContactInfo* contacts);
unsigned TestConvexHullStaticColWithEnvTriEdge(const TestHullData& data, TestHullWork& work, unsigned edge,
                                               PSColTestContactInfo* contacts);
unsigned TestConvexHullStaticColWithEnvTriEdgeInterior(const TestHullData& data, TestHullWork& work, unsigned edge,
                                                       PSColTestContactInfo* contacts);
unsigned TestConvexHullStaticColWithEnvPointInterior(const TestHullData& data, TestHullWork& work, unsigned vertex,
                                                     PSColTestContactInfo* contacts);
unsigned TestConvexHullStaticColWithEnvComputeTriPlaneContacts(const TestHullData& data, TestHullWork& work, float side,
                                                               PSColTestContactInfo* contacts);

// The face whose normal is most aligned with direction, by walking from
// the start face of its dominant axis.
unsigned HullGetNormalClosestFace(const CMConvexHullDef& def, const BUVector3& direction);
// Where the ray point + ray t (t in [0, 1]) enters the hull: false when it
// does not.
bool TestConvexHullStaticColWithEnvPointInteriorTestRay(const CMConvexHullDef& def, const BUVector3& point,
                                                        const BUVector3& ray, float& t, unsigned& face);
// The face the plane cuts farthest against direction, and the two points
// where it cuts that face's edges: false when the plane misses the hull.
bool TestConvexHullStaticColWithEnvTriEdgeInteriorGetMaxIntersections(const CMConvexHullDef& def, const BUPlane& plane,
                                                                      const BUVector3& direction,
                                                                      HullPlaneEdgeIntersectionOut& out);
