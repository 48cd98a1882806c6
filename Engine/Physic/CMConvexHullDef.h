// Convex hull definition as the shapes read it: the counts, the local
// bounding box and radius, the vertex arrays and the topology (faces, their
// edges, and a start face per axis direction for the face walks). It lives
// in the loaded collision-volume data, which outlives every hull shape
// pointing at it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "BaseUtils/Math/BUPlane.h"
#include "BaseUtils/Math/BUVector3.h"

// A face: its plane (unit normal out of the hull) and its edges, which are
// consecutive in the edge array and run around it.
struct CMConvexHullFace {
    BUPlane plane;
    uint16_t edgeCount;
    uint16_t firstEdge;
};

// An edge of one face: the plane square to the face through the edge,
// facing out of the face; the edge runs from startVertex to the start of
// the face's next edge; neighbourFace lies across it.
struct CMConvexHullEdge {
    BUPlane sidePlane;
    uint16_t startVertex;
    uint16_t neighbourFace;
};

static_assert(sizeof(CMConvexHullFace) == 20 && sizeof(CMConvexHullEdge) == 20,
              "hull records are read in place from the stored arrays");

struct CMConvexHullDef {
    // The stored header; the arrays follow it.
    static constexpr uint32_t kHeaderSize = 72;
    static constexpr uint32_t kFaceRecordSize = 20;
    static constexpr uint32_t kEdgeRecordSize = 20;
    static constexpr uint32_t kExtraRecordSize = 6;
    // Start faces of the axis directions -x, +x, -y, +y, -z, +z.
    static constexpr unsigned kStartFaces = 6;

    // Bytes a stored definition with these counts occupies.
    static size_t StoredSize(uint32_t vertexCount, uint32_t faceCount, uint32_t edgeCount, uint32_t extraCount);
    // Reads a stored definition from the first size bytes of data, its
    // arrays pointing into data; false (out untouched) when the counts need
    // more bytes than there are, the data is not aligned for its floats, or
    // a start face, a face's edge range, an edge's vertex or neighbour lies
    // outside its array.
    static bool Read(const uint8_t* data, size_t size, CMConvexHullDef& out);

    // The start face for axis (0..2) and sign.
    uint16_t StartFace(unsigned axis, bool positive) const { return startFaces[2 * axis + (positive ? 1 : 0)]; }
    // The index of the edge after edge e around face f.
    uint16_t NextEdge(const CMConvexHullFace& f, uint16_t e) const
    {
        return static_cast<uint16_t>(e + 1 == f.firstEdge + f.edgeCount ? f.firstEdge : e + 1);
    }

    uint16_t vertexCount = 0;
    // Record counts of the face and edge arrays, and of the third array
    // (6-byte records) the collision tests do not read.
    uint16_t faceCount = 0;
    uint16_t edgeCount = 0;
    uint16_t extraCount = 0;
    BUVector3 boxCenter{0.0f, 0.0f, 0.0f};
    BUVector3 boxHalfExtents{0.0f, 0.0f, 0.0f};
    float boundingRadius = 0.0f;
    const BUVector3* vertices = nullptr;
    // The vertices pulled in by the collision margin; the support mapping's candidates.
    const BUVector3* supportVertices = nullptr;
    uint16_t startFaces[kStartFaces] = {};
    const CMConvexHullFace* faces = nullptr;
    const CMConvexHullEdge* edges = nullptr;
};
