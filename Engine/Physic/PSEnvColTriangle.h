// A triangle of a collision map: its material, then the data the
// environment tests read through one pointer.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUPlane.h"

struct PSEnvColMaterial;

// Plane (normal to the front side), vertices, edge planes and flags. Edge
// plane i holds the edge from vertex i to vertex i + 1, stands perpendicular
// to the triangle and faces out of it.
struct PSEnvColTriangleData {
    static constexpr uint32_t kFlagTwoSided = 1u << 30;
    // Edge i is inner (shared with a triangle continuing the surface): bit kFlagInnerEdge0 << i.
    static constexpr uint32_t kFlagInnerEdge0 = 1u << 24;
    // Vertex i is inner: bit kFlagInnerVertex0 << i.
    static constexpr uint32_t kFlagInnerVertex0 = 1u << 27;
    // Bits 0-23: the stamp of the last gathering query that collected the triangle.
    static constexpr uint32_t kStampMask = 0x00FFFFFF;

    BUPlane plane;
    BUVector3 vertices[3];
    BUPlane edgePlanes[3];
    uint32_t flags;
};

class PSEnvColTriangle {
public:
    PSEnvColMaterial* attrib = nullptr;
    PSEnvColTriangleData data;
};
