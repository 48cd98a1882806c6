// Stored convex hull definitions built in memory: the bytes as the
// collision data holds them, read back through CMConvexHullDef::Read.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Engine/Physic/CMConvexHullDef.h"
#include "Engine/Physic/PSColConvexHull.h"
#include "Engine/Physic/PSConvexPrim.h"

namespace PSHullFixture {

using FaceList = std::vector<std::vector<uint16_t>>;

// The bytes of a definition: header, vertices, support vertices (pulled in
// by the margin towards the centroid), faces and their edges (from the
// faces' vertex loops, in either winding), then zeroed extra records.
class StoredHull {
public:
    // Needs at least one vertex, since the bounds start from the first. Without faces there are no
    // edge records and all six start faces are 0. The extras add only their count and zeroed
    // space.
    StoredHull(const std::vector<BUVector3>& vertices, const FaceList& faces = {}, uint16_t extras = 0)
    {
        const uint16_t count = static_cast<uint16_t>(vertices.size());
        BUVector3 min = vertices[0];
        BUVector3 max = vertices[0];
        BUVector3 centroid(0.0f, 0.0f, 0.0f);
        for (const BUVector3& v : vertices) {
            min.Min(v);
            max.Max(v);
            // The mean of the vertices, not the middle of the bounds: it lies within the hull,
            // which Outward relies on. The tetrahedron's is (0.25, 0.25, 0.25), while the middle
            // of its bounds, (0.5, 0.5, 0.5), is beyond the slanted face and would turn that face
            // inward.
            centroid += v * (1.0f / count);
        }
        // Must come before BuildTopology, which takes the normals from the winding and finds
        // neighbours by shared edges running in opposite directions.
        const FaceList loops = Outward(vertices, faces, centroid);
        std::vector<CMConvexHullFace> faceRecords;
        std::vector<CMConvexHullEdge> edgeRecords;
        BuildTopology(vertices, loops, faceRecords, edgeRecords);
        const uint16_t faceCount = static_cast<uint16_t>(faceRecords.size());
        const uint16_t edgeCount = static_cast<uint16_t>(edgeRecords.size());
        // Rounded up to whole words, so Size() can exceed the stored size by up to 3 bytes. The
        // zero fill is what the extra records consist of.
        mWords.assign((CMConvexHullDef::StoredSize(count, faceCount, edgeCount, extras) + 3) / 4, 0u);
        uint8_t* bytes = Bytes();
        const uint16_t counts[4] = {count, faceCount, edgeCount, extras};
        std::memcpy(bytes, counts, sizeof(counts));
        // One face for each axis direction, in the order -x, +x, -y, +y, -z, +z. BoxFaces gives 0
        // to 5; the tetrahedron gives 2, 3, 1, 3, 0, 3, its slanted face serving all three
        // positive directions.
        const uint16_t starts[6] = {
            StartFace(faceRecords, BUVector3(-1, 0, 0)), StartFace(faceRecords, BUVector3(1, 0, 0)),
            StartFace(faceRecords, BUVector3(0, -1, 0)), StartFace(faceRecords, BUVector3(0, 1, 0)),
            StartFace(faceRecords, BUVector3(0, 0, -1)), StartFace(faceRecords, BUVector3(0, 0, 1))};
        std::memcpy(bytes + 8, starts, sizeof(starts));
        const BUVector3 center = (min + max) * 0.5f;
        const BUVector3 half = (max - min) * 0.5f;
        // Half the diagonal of the bounds, measured from their middle and not from the centroid.
        const float radius = half.Length();
        std::memcpy(bytes + 20, &center, 12);
        std::memcpy(bytes + 32, &half, 12);
        std::memcpy(bytes + 44, &radius, 4);
        uint8_t* out = bytes + CMConvexHullDef::kHeaderSize;
        for (const BUVector3& v : vertices)
            out = Put(out, v);
        for (const BUVector3& v : vertices)
            out = Put(out, PulledIn(v, centroid));
        // An empty vector's data() may be null, which memcpy must not be given even for zero
        // bytes.
        if (!faceRecords.empty())
            std::memcpy(out, faceRecords.data(), faceRecords.size() * sizeof(CMConvexHullFace));
        out += faceRecords.size() * sizeof(CMConvexHullFace);
        if (!edgeRecords.empty())
            std::memcpy(out, edgeRecords.data(), edgeRecords.size() * sizeof(CMConvexHullEdge));
    }

    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(mWords.data()); }
    size_t Size() const { return mWords.size() * 4; }

private:
    // Each loop turned to run counter-clockwise seen from outside.
    static FaceList Outward(const std::vector<BUVector3>& v, const FaceList& faces, const BUVector3& centroid)
    {
        FaceList loops = faces;
        for (std::vector<uint16_t>& loop : loops) {
            // Only the sign of the dot product below matters, so the normal keeps its length. The
            // loop's first three vertices must not lie on one line.
            const BUVector3 n = (v[loop[1]] - v[loop[0]]) ^ (v[loop[2]] - v[loop[0]]);
            // For tetrahedron face {0, 1, 2} the normal is +z and the dot product -0.25, so the
            // loop becomes {2, 1, 0} and its normal -z.
            if (n.Dot(v[loop[0]] - centroid) < 0.0f)
                std::reverse(loop.begin(), loop.end());
        }
        return loops;
    }

    static void BuildTopology(const std::vector<BUVector3>& v, const FaceList& loops,
                              std::vector<CMConvexHullFace>& faces, std::vector<CMConvexHullEdge>& edges)
    {
        for (const std::vector<uint16_t>& loop : loops) {
            BUVector3 n = (v[loop[1]] - v[loop[0]]) ^ (v[loop[2]] - v[loop[0]]);
            n.SetLength(1.0f);
            // The plane is zero on the face and negative inside the hull. The edge count so far is
            // this face's first edge index, so the record has to be made before its edges are
            // added: a box's faces start at 0, 4, 8 and so on.
            faces.push_back(CMConvexHullFace{BUPlane(n, -n.Dot(v[loop[0]])), static_cast<uint16_t>(loop.size()),
                                             static_cast<uint16_t>(edges.size())});
            for (size_t j = 0; j < loop.size(); ++j) {
                const uint16_t a = loop[j];
                const uint16_t b = loop[(j + 1) % loop.size()];
                // Lies in the face's plane and points away from the face, so points within the
                // face are on the negative side of each edge plane.
                BUVector3 side = (v[b] - v[a]) ^ n;
                side.SetLength(1.0f);
                // The vertices are passed swapped because the adjacent loop runs the shared edge
                // the other way; in the order a, b the search would find this face itself. On a
                // box, edge 1 to 3 of face +x finds 3 to 1 in face -z, index 4.
                edges.push_back(CMConvexHullEdge{BUPlane(side, -side.Dot(v[a])), a, NeighbourOf(loops, b, a)});
            }
        }
    }

    // The face whose loop runs from a to b.
    static uint16_t NeighbourOf(const FaceList& loops, uint16_t a, uint16_t b)
    {
        for (size_t f = 0; f < loops.size(); ++f) {
            for (size_t j = 0; j < loops[f].size(); ++j) {
                if (loops[f][j] == a && loops[f][(j + 1) % loops[f].size()] == b)
                    return static_cast<uint16_t>(f);
            }
        }
        // Reached when the faces do not close the hull. The test is marked failed, but building
        // goes on with face 0.
        ADD_FAILURE() << "hull edge without a neighbour face";
        return 0;
    }

    static uint16_t StartFace(const std::vector<CMConvexHullFace>& faces, const BUVector3& direction)
    {
        uint16_t best = 0;
        for (size_t f = 1; f < faces.size(); ++f) {
            // The strict comparison leaves a tie with the lowest index.
            if (faces[f].plane.mNormal.Dot(direction) > faces[best].plane.mNormal.Dot(direction))
                best = static_cast<uint16_t>(f);
        }
        return best;
    }

    static uint8_t* Put(uint8_t* out, const BUVector3& v)
    {
        std::memcpy(out, &v, 12);
        return out + 12;
    }

    // Each coordinate moved towards the centroid by the margin, as a box's core is.
    static BUVector3 PulledIn(const BUVector3& v, const BUVector3& centroid)
    {
        const float m = PSConvexPrim::kCollisionMargin;
        const float* pv = &v.x;
        const float* pc = &centroid.x;
        float r[3];
        // A coordinate equal to the centroid's stays put. With margin m the tetrahedron's vertex
        // (1, 0, 0) becomes (1 - m, m, m).
        for (int i = 0; i < 3; ++i)
            r[i] = pv[i] > pc[i] ? pv[i] - m : (pv[i] < pc[i] ? pv[i] + m : pv[i]);
        return BUVector3(r[0], r[1], r[2]);
    }

    // Words rather than bytes, so that the buffer is aligned for the floats in it.
    std::vector<uint32_t> mWords;
};

inline std::vector<BUVector3> BoxVertices(const BUVector3& half)
{
    // Bits 0, 1 and 2 of the index choose the sign of x, y and z: vertex 5 is (+x, -y, +z).
    // BoxFaces depends on this numbering.
    std::vector<BUVector3> v;
    for (int i = 0; i < 8; ++i)
        v.emplace_back(i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y, i & 4 ? half.z : -half.z);
    return v;
}

// The faces of BoxVertices: -x, +x, -y, +y, -z, +z.
inline FaceList BoxFaces()
{
    // Each loop goes round its face's rim, so neighbours in the list share a box edge. The
    // windings are mixed; StoredHull turns those that face inward.
    return {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
}

inline std::vector<BUVector3> TetrahedronVertices()
{
    return {BUVector3(0.0f, 0.0f, 0.0f), BUVector3(1.0f, 0.0f, 0.0f), BUVector3(0.0f, 1.0f, 0.0f),
            BUVector3(0.0f, 0.0f, 1.0f)};
}

inline FaceList TetrahedronFaces()
{
    return {{0, 1, 2}, {0, 1, 3}, {0, 2, 3}, {1, 2, 3}};
}

// A hull shape over a stored definition, placed by world.
class Hull {
public:
    explicit Hull(const std::vector<BUVector3>& vertices, const FaceList& faces = {}) : mStored(vertices, faces)
    {
        // A failed read is reported without stopping the test, and the shape is still given the
        // definition.
        EXPECT_TRUE(CMConvexHullDef::Read(mStored.Bytes(), mStored.Size(), mDef));
        shape.SetHullDef(&mDef);
    }

    // The shape is handed the address of this object's own mDef, so a copied shape could refer to
    // the definition of another Hull.
    Hull(const Hull&) = delete;
    Hull& operator=(const Hull&) = delete;

    PSColConvexHull shape;

private:
    StoredHull mStored;
    CMConvexHullDef mDef;
};

inline BUMatrix At(const BUVector3& translation)
{
    BUMatrix m;
    m.SetIdentity();
    // Row 3 holds the translation; the rotation stays identity.
    m.SetRow(3, translation);
    return m;
}

} // namespace PSHullFixture
