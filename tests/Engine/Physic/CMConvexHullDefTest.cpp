// The topology of a stored hull definition: read in place, and refused
// when an index it holds lies outside its array.
#include "Engine/Physic/CMConvexHullDef.h"

#include <cstring>
#include <functional>

#include "PSHullFixture.h"

namespace CMConvexHullDefTest_cpp {

namespace {

using namespace PSHullFixture;

TEST(CMConvexHullDefTopologyTest, ReadsStartFacesFacesAndEdges)
{
    StoredHull stored(BoxVertices(BUVector3(1.0f, 2.0f, 3.0f)), BoxFaces());
    CMConvexHullDef def;
    ASSERT_TRUE(CMConvexHullDef::Read(stored.Bytes(), stored.Size(), def));
    ASSERT_EQ(def.faceCount, 6u);
    ASSERT_EQ(def.edgeCount, 24u);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(def.faces), stored.Bytes() + 72 + 2 * 8 * 12);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(def.edges), stored.Bytes() + 72 + 2 * 8 * 12 + 6 * 20);
    // Each axis direction starts at the face pointing that way.
    for (unsigned axis = 0; axis < 3; ++axis) {
        for (const bool positive : {false, true}) {
            const BUVector3& n = def.faces[def.StartFace(axis, positive)].plane.mNormal;
            const float along = axis == 0 ? n.x : (axis == 1 ? n.y : n.z);
            EXPECT_FLOAT_EQ(along, positive ? 1.0f : -1.0f);
        }
    }
    // +y face: y + d = 0 at y = 2; its edges' side planes hold its corners.
    const CMConvexHullFace& top = def.faces[def.StartFace(1, true)];
    EXPECT_FLOAT_EQ(top.plane.mD, -2.0f);
    EXPECT_EQ(top.edgeCount, 4u);
    for (uint16_t e = top.firstEdge; e < top.firstEdge + top.edgeCount; ++e) {
        const CMConvexHullEdge& edge = def.edges[e];
        const BUVector3& start = def.vertices[edge.startVertex];
        const BUVector3& end = def.vertices[def.edges[def.NextEdge(top, e)].startVertex];
        EXPECT_NEAR(edge.sidePlane.mNormal.Dot(start) + edge.sidePlane.mD, 0.0f, 1e-6f);
        EXPECT_NEAR(edge.sidePlane.mNormal.Dot(end) + edge.sidePlane.mD, 0.0f, 1e-6f);
        EXPECT_LT(edge.sidePlane.mD, 0.0f) << "faces out of the face";
        EXPECT_NE(edge.neighbourFace, def.StartFace(1, true));
    }
}

// Package data steers the face walks: every index is checked once at load.
TEST(CMConvexHullDefTopologyTest, RefusesIndicesOutsideTheirArrays)
{
    constexpr size_t kFaces = 72 + 2 * 4 * 12;
    constexpr size_t kEdges = kFaces + 4 * 20;
    struct Case {
        const char* name;
        size_t offset;
        uint16_t value;
    };
    const Case cases[] = {
        {"start face", 8 + 2 * 3, 4},
        {"face's first edge", kFaces + 18, 10},
        {"face's edge count", kFaces + 16, 13},
        {"face without edges", kFaces + 16, 0},
        {"edge's start vertex", kEdges + 16, 4},
        {"edge's neighbour face", kEdges + 5 * 20 + 18, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoredHull stored(TetrahedronVertices(), TetrahedronFaces());
        CMConvexHullDef def;
        ASSERT_TRUE(CMConvexHullDef::Read(stored.Bytes(), stored.Size(), def));
        std::memcpy(stored.Bytes() + c.offset, &c.value, sizeof(c.value));
        CMConvexHullDef untouched;
        EXPECT_FALSE(CMConvexHullDef::Read(stored.Bytes(), stored.Size(), untouched));
        EXPECT_EQ(untouched.faces, nullptr);
    }
}

} // namespace

} // namespace CMConvexHullDefTest_cpp
