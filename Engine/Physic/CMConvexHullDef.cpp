/*
 * Turns a stored block of hull data into a definition without copying its arrays: the header is
 * decoded field by field, and the vertex, face and edge pointers are aimed into the caller's
 * block. Read checks the total size before it forms any pointer, and the topology before it writes
 * the result, so the indices of an accepted hull with faces can be followed without further range
 * checks.
 */
#include "Engine/Physic/CMConvexHullDef.h"

#include <cstring>

namespace {
// Byte offsets in the stored header. The six 2-byte start faces fill bytes 8 to 19 and each vector
// takes 12 bytes, so the last field read ends at byte 48 of the 72.
constexpr size_t kVertexCountOffset = 0;
constexpr size_t kFaceCountOffset = 2;
constexpr size_t kEdgeCountOffset = 4;
constexpr size_t kExtraCountOffset = 6;
constexpr size_t kStartFacesOffset = 8;
constexpr size_t kBoxCenterOffset = 20;
constexpr size_t kHalfExtentsOffset = 32;
constexpr size_t kRadiusOffset = 44;
constexpr size_t kVertexSize = 12;
constexpr size_t kFloatAlignment = alignof(float);

uint16_t ReadU16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

float ReadLittleEndianF32(const uint8_t* p)
{
    const uint32_t bits = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                          (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}

BUVector3 ReadVector(const uint8_t* p)
{
    return BUVector3(ReadLittleEndianF32(p), ReadLittleEndianF32(p + 4), ReadLittleEndianF32(p + 8));
}
// Every index of the topology inside its array: what the face walks follow.
bool TopologyInRange(const CMConvexHullDef& def)
{
    // Without faces there is nothing to walk, so the start faces and edges go unchecked and must
    // not be used as indices.
    if (def.faceCount == 0)
        return true;
    for (const uint16_t start : def.startFaces) {
        if (start >= def.faceCount)
            return false;
    }
    for (unsigned f = 0; f < def.faceCount; ++f) {
        const CMConvexHullFace& face = def.faces[f];
        // The sum is made in int, so two 16-bit values cannot wrap. A face with first edge 4 and 3
        // edges needs an edge count of at least 7.
        if (face.edgeCount == 0 || face.firstEdge + face.edgeCount > def.edgeCount)
            return false;
    }
    for (unsigned e = 0; e < def.edgeCount; ++e) {
        if (def.edges[e].startVertex >= def.vertexCount || def.edges[e].neighbourFace >= def.faceCount)
            return false;
    }
    return true;
}

} // namespace

size_t CMConvexHullDef::StoredSize(uint32_t vertexCount, uint32_t faceCount, uint32_t edgeCount, uint32_t extraCount)
{
    // Vertices count twice, for the plain and the support array. A box with 8 vertices, 6 faces,
    // 24 edges and no extras takes 72 + 192 + 120 + 480 = 864 bytes.
    return kHeaderSize + 2 * kVertexSize * vertexCount + size_t{kFaceRecordSize} * faceCount +
           size_t{kEdgeRecordSize} * edgeCount + size_t{kExtraRecordSize} * extraCount;
}

bool CMConvexHullDef::Read(const uint8_t* data, size_t size, CMConvexHullDef& out)
{
    // The size test must come before the counts are read from the header. An aligned start is
    // enough for every array, since the header and the vertex, face and edge records are all
    // multiples of 4 bytes long.
    if (data == nullptr || size < kHeaderSize || reinterpret_cast<uintptr_t>(data) % kFloatAlignment != 0)
        return false;
    const uint16_t vertexCount = ReadU16(data + kVertexCountOffset);
    const uint16_t faceCount = ReadU16(data + kFaceCountOffset);
    const uint16_t edgeCount = ReadU16(data + kEdgeCountOffset);
    const uint16_t extraCount = ReadU16(data + kExtraCountOffset);
    if (StoredSize(vertexCount, faceCount, edgeCount, extraCount) > size)
        return false;
    CMConvexHullDef def;
    def.vertexCount = vertexCount;
    def.faceCount = faceCount;
    def.edgeCount = edgeCount;
    def.extraCount = extraCount;
    for (unsigned i = 0; i < kStartFaces; ++i)
        def.startFaces[i] = ReadU16(data + kStartFacesOffset + 2 * i);
    def.boxCenter = ReadVector(data + kBoxCenterOffset);
    def.boxHalfExtents = ReadVector(data + kHalfExtentsOffset);
    def.boundingRadius = ReadLittleEndianF32(data + kRadiusOffset);
    const uint8_t* array = data + kHeaderSize;
    def.vertices = reinterpret_cast<const BUVector3*>(array);
    array += kVertexSize * vertexCount;
    def.supportVertices = reinterpret_cast<const BUVector3*>(array);
    array += kVertexSize * vertexCount;
    def.faces = reinterpret_cast<const CMConvexHullFace*>(array);
    array += size_t{kFaceRecordSize} * faceCount;
    // The extra records come after the edges; they count towards the size but get no pointer.
    def.edges = reinterpret_cast<const CMConvexHullEdge*>(array);
    if (!TopologyInRange(def))
        return false;
    out = def;
    return true;
}
