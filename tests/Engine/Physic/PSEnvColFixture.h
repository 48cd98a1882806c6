// Environment triangles for the static environment tests: a triangle made
// from three points (front where they wind counter-clockwise) with its flags.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "Engine/Physic/PSColTestContactInfo.h"
#include "Engine/Physic/PSEnvColTriangle.h"
#include "Engine/Physic/PSRequestUtils.h"

namespace PSEnvColFixture {

inline PSEnvColTriangle Triangle(const BUVector3& a, const BUVector3& b, const BUVector3& c, uint32_t flags = 0)
{
    PSEnvColTriangle triangle;
    PSRequestUtils::ComputePrimFromPoints(&triangle, a, b, c);
    triangle.data.flags = flags;
    return triangle;
}

// In the plane y = 0, facing +y: edge 0 on x = -1 (outward -x), edge 1 on
// x + z = 2, edge 2 on z = -1 (outward -z).
inline PSEnvColTriangle Floor(uint32_t flags = 0)
{
    return Triangle(BUVector3(-1.0f, 0.0f, -1.0f), BUVector3(-1.0f, 0.0f, 3.0f), BUVector3(3.0f, 0.0f, -1.0f), flags);
}

constexpr uint32_t kTwoSided = PSEnvColTriangleData::kFlagTwoSided;
constexpr uint32_t kInnerEdge0 = PSEnvColTriangleData::kFlagInnerEdge0;
constexpr uint32_t kInnerVertex0 = PSEnvColTriangleData::kFlagInnerVertex0;

inline void ExpectContact(const PSColTestContactInfo& c, float depth, const BUVector3& normal,
                          const BUVector3& position, float tolerance = 1e-4f)
{
    EXPECT_NEAR(c.depth, depth, tolerance);
    EXPECT_NEAR(c.normal.x, normal.x, tolerance);
    EXPECT_NEAR(c.normal.y, normal.y, tolerance);
    EXPECT_NEAR(c.normal.z, normal.z, tolerance);
    EXPECT_NEAR(c.position.x, position.x, tolerance);
    EXPECT_NEAR(c.position.y, position.y, tolerance);
    EXPECT_NEAR(c.position.z, position.z, tolerance);
}

// A shape centred at (0, centreY, 0) over Floor(flags): which side of the
// triangle it lies on and how far, against the margin.
struct SideCase {
    const char* name;
    uint32_t flags;
    float centreY;
    float margin;
    unsigned count;
    float depth;
    float normalY;
};

// run(centre, triangle, margin, contacts) gives the number of contacts.
template <size_t N, typename Run>
void ExpectSideCases(const SideCase (&cases)[N], Run run)
{
    for (const SideCase& c : cases) {
        SCOPED_TRACE(c.name);
        PSColTestContactInfo contacts[8];
        const unsigned count = run(BUVector3(0.0f, c.centreY, 0.0f), Floor(c.flags), c.margin, contacts);
        ASSERT_EQ(count, c.count);
        for (unsigned i = 0; i < count; ++i) {
            EXPECT_NEAR(contacts[i].depth, c.depth, 1e-5f);
            EXPECT_NEAR(contacts[i].normal.x, 0.0f, 1e-5f);
            EXPECT_NEAR(contacts[i].normal.y, c.normalY, 1e-5f);
            EXPECT_NEAR(contacts[i].normal.z, 0.0f, 1e-5f);
        }
    }
}

} // namespace PSEnvColFixture
