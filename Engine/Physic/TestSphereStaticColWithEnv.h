// A sphere against one environment triangle at their current positions.
#pragma once

#include "BaseUtils/Math/BUVector3.h"

struct PSColTestContactInfo;
struct PSEnvColTriangleData;

struct TestSphereStaticColWithEnvData {
    BUVector3 centre;
    float radius;
    const PSEnvColTriangleData* triangle;
    // Largest separation that still gives a contact.
    float margin;
};

// The contact of least penetration from the face, an edge or a vertex: 0 or 1
// contacts written.
unsigned TestSphereStaticColWithEnv(const TestSphereStaticColWithEnvData& data, PSColTestContactInfo* contacts);
