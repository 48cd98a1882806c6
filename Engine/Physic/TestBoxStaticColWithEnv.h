// An oriented box against one environment triangle at their current
// positions, by separating axes: the triangle's plane, the box's faces and
// the cross products of the triangle's edges with the box's axes.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUMatrix.h"

struct PSColTestContactInfo;
struct PSEnvColTriangleData;

struct TestBoxStaticColWithEnvData {
    BUVector3 halfExtents;
    // Rows: the box's three unit world axes, then its centre.
    BUMatrix worldTransform;
    BUMatrix worldToBox;
    const PSEnvColTriangleData* triangle;
    // Largest separation that still gives a contact.
    float margin;
};

struct TestBoxStaticColWithEnvWorkData {
    // The triangle's plane normal and vertices in box coordinates.
    BUVector3 localNormal;
    BUVector3 localVertices[3];
    // Per box axis: (world axis . plane normal) x half extent.
    float axisProj[3];
    // The box's extent along the plane normal.
    float boxRadius;
    float centreDist;
    // The largest separation found so far: the deciding axis's.
    float bestSep;
    // Contacts the deciding axis wrote.
    uint32_t contactCount;
};

// Feature results of the box tests.
enum TestBoxFeatureResult : unsigned {
    kBoxFeatureOpen = 0, // not the deciding axis
    kBoxFeatureDecided = 1,
    kBoxFeatureSeparated = 4,
};

// Number of contacts written (at most 8).
unsigned TestBoxStaticColWithEnv(const TestBoxStaticColWithEnvData& data, PSColTestContactInfo* contacts);

unsigned TestBoxStaticColWithEnvBoxFaces(const TestBoxStaticColWithEnvData& data, TestBoxStaticColWithEnvWorkData& work,
                                         PSColTestContactInfo* contacts);
unsigned TestBoxStaticColWithEnvEdgeEdge(const TestBoxStaticColWithEnvData& data, TestBoxStaticColWithEnvWorkData& work,
                                         unsigned edge, PSColTestContactInfo* contacts);
unsigned TestBoxStaticColWithEnvEdgeEdgeInterior(const TestBoxStaticColWithEnvData& data,
                                                 TestBoxStaticColWithEnvWorkData& work, unsigned edge,
                                                 PSColTestContactInfo* contacts);
unsigned TestBoxStaticColWithEnvComputeTriPlaneContacts(const TestBoxStaticColWithEnvData& data,
                                                        TestBoxStaticColWithEnvWorkData& work,
                                                        PSColTestContactInfo* contacts);
