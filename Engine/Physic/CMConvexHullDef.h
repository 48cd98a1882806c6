// Convex hull definition as the shapes read it: the vertex count, the local
// bounding box and radius, and the vertex arrays. It lives in the loaded
// collision-volume data, which outlives every hull shape pointing at it. The
// loader and the hull's own tests add the face and edge records they read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"

struct CMConvexHullDef {
    // The stored header; the arrays follow it.
    static constexpr uint32_t kHeaderSize = 72;
    static constexpr uint32_t kFaceRecordSize = 20;
    static constexpr uint32_t kEdgeRecordSize = 20;
    static constexpr uint32_t kStartRecordSize = 6;

    // Bytes a stored definition with these counts occupies.
    static size_t StoredSize(uint32_t vertexCount, uint32_t faceCount, uint32_t edgeCount, uint32_t startCount);
    // Reads a stored definition from the first size bytes of data, its
    // arrays pointing into data; false (out untouched) when the counts need
    // more bytes than there are or the data is not aligned for its floats.
    static bool Read(const uint8_t* data, size_t size, CMConvexHullDef& out);

    uint16_t vertexCount = 0;
    // Record counts of the face, edge and start-face arrays.
    uint16_t faceCount = 0;
    uint16_t edgeCount = 0;
    uint16_t startCount = 0;
    BUVector3 boxCenter{0.0f, 0.0f, 0.0f};
    BUVector3 boxHalfExtents{0.0f, 0.0f, 0.0f};
    float boundingRadius = 0.0f;
    const BUVector3* vertices = nullptr;
    // The vertices pulled in by the collision margin; the support mapping's candidates.
    const BUVector3* supportVertices = nullptr;
};
