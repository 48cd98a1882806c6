// One contact point of a contact manifold as game code reads it. Without a
// triangle the plane, vertices and edge planes are zero.
#pragma once

#include <cstddef>
#include <cstdint>

#include "BaseUtils/Math/BUPlane.h"
#include "Engine/Package/EnvironmentHandle.h"

struct PSContactPoint_Info {
    static constexpr unsigned kMaterialWords = 6;

    // The words after the header that the constructor leaves as they are
    // are written with every contact.
    PSContactPoint_Info();
    // Zeroes the triangle's plane, vertices and edge planes.
    void ClearTriangle();

    uint32_t tag;
    uint32_t size;
    BUVector3 localPointA;
    BUVector3 localPointB;
    BUVector3 worldPointA;
    BUVector3 worldPointB;
    // From B towards A.
    BUVector3 normal;
    uint32_t primIndexA;
    uint32_t primIndexB;
    // The leading words of the environment material met.
    uint32_t material[kMaterialWords];
    BUPlane trianglePlane;
    BUVector3 triangleVertices[3];
    BUPlane triangleEdgePlanes[3];
    // Negative when penetrating.
    float distance;
    // -1 without a triangle.
    int32_t materialIndex;
    EnvironmentHandle environment;
};

static_assert(sizeof(PSContactPoint_Info) == 212);
static_assert(offsetof(PSContactPoint_Info, localPointA) == 8);
static_assert(offsetof(PSContactPoint_Info, localPointB) == 20);
static_assert(offsetof(PSContactPoint_Info, worldPointA) == 32);
static_assert(offsetof(PSContactPoint_Info, worldPointB) == 44);
static_assert(offsetof(PSContactPoint_Info, normal) == 56);
static_assert(offsetof(PSContactPoint_Info, primIndexA) == 68);
static_assert(offsetof(PSContactPoint_Info, primIndexB) == 72);
static_assert(offsetof(PSContactPoint_Info, material) == 76);
static_assert(offsetof(PSContactPoint_Info, trianglePlane) == 100);
static_assert(offsetof(PSContactPoint_Info, triangleVertices) == 116);
static_assert(offsetof(PSContactPoint_Info, triangleEdgePlanes) == 152);
static_assert(offsetof(PSContactPoint_Info, distance) == 200);
static_assert(offsetof(PSContactPoint_Info, materialIndex) == 204);
static_assert(offsetof(PSContactPoint_Info, environment) == 208);
