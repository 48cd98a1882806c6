// A cube as a stored convex hull, for the benchmarks that need a hull.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "BaseUtils/Math/BUPlane.h"
#include "BaseUtils/Math/BUVector3.h"
#include "Engine/Physic/CMConvexHullDef.h"

// A cube hull definition of the given half size, stored as the collision
// data holds it (the bytes a collision volume carries) and read back.
class BenchCubeHull {
public:
    explicit BenchCubeHull(float h)
    {
        // Each face's loop runs counter-clockwise seen from outside, so that
        // every edge's side plane faces out of its face.
        const uint16_t faces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                      {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
        const uint16_t counts[4] = {8, 6, 24, 0};
        mWords.assign(CMConvexHullDef::StoredSize(8, 6, 24, 0) / 4, 0u);
        uint8_t* bytes = reinterpret_cast<uint8_t*>(mWords.data());
        std::memcpy(bytes, counts, sizeof(counts));
        const uint16_t starts[6] = {0, 1, 2, 3, 4, 5};
        std::memcpy(bytes + 8, starts, sizeof(starts));
        const BUVector3 extents(h, h, h);
        std::memcpy(bytes + 32, &extents, 12);
        const float radius = extents.Length();
        std::memcpy(bytes + 44, &radius, 4);
        BUVector3 v[8];
        for (int i = 0; i < 8; ++i) {
            v[i] = BUVector3(i & 1 ? h : -h, i & 2 ? h : -h, i & 4 ? h : -h);
            std::memcpy(bytes + 72 + 12 * i, &v[i], 12);
            std::memcpy(bytes + 72 + 96 + 12 * i, &v[i], 12);
        }
        CMConvexHullFace* faceOut = reinterpret_cast<CMConvexHullFace*>(bytes + 72 + 192);
        CMConvexHullEdge* edgeOut = reinterpret_cast<CMConvexHullEdge*>(bytes + 72 + 192 + 6 * 20);
        for (uint16_t f = 0; f < 6; ++f) {
            BUVector3 n(0.0f, 0.0f, 0.0f);
            (f / 2 == 0 ? n.x : (f / 2 == 1 ? n.y : n.z)) = f % 2 == 0 ? -1.0f : 1.0f;
            faceOut[f] = CMConvexHullFace{BUPlane(n, -h), 4, static_cast<uint16_t>(4 * f)};
            for (uint16_t j = 0; j < 4; ++j) {
                const uint16_t a = faces[f][j];
                const uint16_t b = faces[f][(j + 1) % 4];
                BUVector3 side = (v[b] - v[a]) ^ n;
                side.SetLength(1.0f);
                edgeOut[4 * f + j] = CMConvexHullEdge{BUPlane(side, -side.Dot(v[a])), a, Neighbour(faces, b, a)};
            }
        }
        CMConvexHullDef::Read(bytes, mWords.size() * 4, def);
    }

    const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(mWords.data()); }
    size_t Size() const { return mWords.size() * 4; }

    CMConvexHullDef def;

private:
    static uint16_t Neighbour(const uint16_t (&faces)[6][4], uint16_t a, uint16_t b)
    {
        for (uint16_t f = 0; f < 6; ++f) {
            for (int j = 0; j < 4; ++j) {
                if (faces[f][j] == a && faces[f][(j + 1) % 4] == b)
                    return f;
            }
        }
        return 0;
    }

    std::vector<uint32_t> mWords;
};
