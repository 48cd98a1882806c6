// Stored convex hull definitions built in memory: the bytes as the
// collision data holds them, read back through CMConvexHullDef::Read.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Engine/Physic/CMConvexHullDef.h"
#include "Engine/Physic/PSColConvexHull.h"
#include "Engine/Physic/PSConvexPrim.h"

namespace PSHullFixture {

// The bytes of a definition: header, vertices, support vertices (pulled in
// by the margin towards the centroid), then zeroed records.
class StoredHull {
public:
    StoredHull(const std::vector<BUVector3>& vertices, uint16_t faces = 0, uint16_t edges = 0, uint16_t starts = 0)
    {
        const uint16_t count = static_cast<uint16_t>(vertices.size());
        mWords.assign((CMConvexHullDef::StoredSize(count, faces, edges, starts) + 3) / 4, 0u);
        uint8_t* bytes = Bytes();
        const uint16_t counts[4] = {count, faces, edges, starts};
        std::memcpy(bytes, counts, sizeof(counts));
        BUVector3 min = vertices[0];
        BUVector3 max = vertices[0];
        BUVector3 centroid(0.0f, 0.0f, 0.0f);
        for (const BUVector3& v : vertices) {
            min.Min(v);
            max.Max(v);
            centroid += v * (1.0f / count);
        }
        const BUVector3 center = (min + max) * 0.5f;
        const BUVector3 half = (max - min) * 0.5f;
        const float radius = half.Length();
        std::memcpy(bytes + 20, &center, 12);
        std::memcpy(bytes + 32, &half, 12);
        std::memcpy(bytes + 44, &radius, 4);
        uint8_t* out = bytes + CMConvexHullDef::kHeaderSize;
        for (const BUVector3& v : vertices)
            out = Put(out, v);
        for (const BUVector3& v : vertices)
            out = Put(out, PulledIn(v, centroid));
    }

    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(mWords.data()); }
    size_t Size() const { return mWords.size() * 4; }

private:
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
        for (int i = 0; i < 3; ++i)
            r[i] = pv[i] > pc[i] ? pv[i] - m : (pv[i] < pc[i] ? pv[i] + m : pv[i]);
        return BUVector3(r[0], r[1], r[2]);
    }

    std::vector<uint32_t> mWords;
};

inline std::vector<BUVector3> BoxVertices(const BUVector3& half)
{
    std::vector<BUVector3> v;
    for (int i = 0; i < 8; ++i)
        v.emplace_back(i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y, i & 4 ? half.z : -half.z);
    return v;
}

// A hull shape over a stored definition, placed by world.
class Hull {
public:
    explicit Hull(const std::vector<BUVector3>& vertices) : mStored(vertices)
    {
        EXPECT_TRUE(CMConvexHullDef::Read(mStored.Bytes(), mStored.Size(), mDef));
        shape.SetHullDef(&mDef);
    }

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
    m.SetRow(3, translation);
    return m;
}

} // namespace PSHullFixture
