// A swept sphere (a capsule: a segment grown by a radius) against one
// environment triangle at their current positions: the face, then the edges,
// then the vertices the edge tests ask for.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"

struct PSColTestContactInfo;
struct PSEnvColTriangleData;

struct TestSweptSphereStaticColWithEnvData {
    // Middle of the segment; its ends are centre +- halfAxis.
    BUVector3 centre;
    BUVector3 halfAxis;
    float radius;
    const PSEnvColTriangleData* triangle;
    // Largest separation that still gives a contact.
    float margin;
};

// State the feature tests share.
struct TestSweptSphereStaticColWithEnvWorkData {
    // The triangle's plane, turned towards the centre for a two-sided triangle.
    BUVector3 planeNormal;
    float planeDist;
    // The half axis turned so that planeNormal . axis >= 0: centre - axis is
    // the end nearer the plane.
    BUVector3 axis;
    // Two bits per vertex j (bits 2j, 2j + 1): test its front, its back.
    uint32_t vertexMask;
    // Bit i: the edge phase tests edge i.
    uint32_t edgeMask;
    // 1 one-sided, 3 two-sided: the bits an edge puts into vertexMask.
    uint32_t sides;
    uint32_t contactCount;
    // Below this spacing two contacts merge into one.
    float halfRadius;
    float centreDist;
    float axisDist;
    float edgeDist[3];
    float edgeAxis[3];
};

// Feature results of the swept-sphere tests.
enum TestSweptSphereFeatureResult : unsigned {
    kSweptFeatureOpen = 0,    // nothing decided here
    kSweptFeatureWritten = 1, // contact 0 written, go on
    kSweptFeatureFinal = 2,   // the contacts are final
    kSweptFeatureSeparated = 4,
};

// 0, 1 or 2 contacts written.
unsigned TestSweptSphereStaticColWithEnv(const TestSweptSphereStaticColWithEnvData& data,
                                         PSColTestContactInfo* contacts);

using TestSweptSphereData = TestSweptSphereStaticColWithEnvData;
using TestSweptSphereWork = TestSweptSphereStaticColWithEnvWorkData;

unsigned TestSweptSphereStaticColWithEnvPlane(const TestSweptSphereData& data, TestSweptSphereWork& work,
                                              PSColTestContactInfo* contacts);
unsigned TestSweptSphereStaticColWithEnvPlaneParallel(const TestSweptSphereData& data, TestSweptSphereWork& work,
                                                      PSColTestContactInfo* contacts);
unsigned TestSweptSphereEdgeCollision(const TestSweptSphereData& data, unsigned edge, TestSweptSphereWork& work,
                                      PSColTestContactInfo* contacts);
unsigned TestSweptSphereEdgeCollisionParallel(const TestSweptSphereData& data, unsigned edge, TestSweptSphereWork& work,
                                              PSColTestContactInfo* contacts);
unsigned TestSweptSphereEdgeCollisionPlaneParallel(const TestSweptSphereData& data, unsigned edge,
                                                   TestSweptSphereWork& work, PSColTestContactInfo* contacts);
unsigned TestSweptSphereEdgeInteriorCollision(const TestSweptSphereData& data, unsigned edge, TestSweptSphereWork& work,
                                              PSColTestContactInfo* contacts);
unsigned TestSweptSphereEdgeInteriorCollisionParallel(const TestSweptSphereData& data, unsigned edge,
                                                      TestSweptSphereWork& work, PSColTestContactInfo* contacts);

// The line point + direction t against the capsule from start to start +
// segment: 0 when it misses, else 2 with the entry and exit parameters.
unsigned TestVectorAgainstSweptSphere(const BUVector3& start, const BUVector3& segment, const BUVector3& point,
                                      const BUVector3& direction, float radius, float& entry, float& exit);
