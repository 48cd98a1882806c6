#include "Engine/Physic/CMConvexHullDef.h"

#include <cstring>

namespace {
constexpr size_t kVertexCountOffset = 0;
constexpr size_t kFaceCountOffset = 2;
constexpr size_t kEdgeCountOffset = 4;
constexpr size_t kStartCountOffset = 6;
constexpr size_t kBoxCenterOffset = 20;
constexpr size_t kHalfExtentsOffset = 32;
constexpr size_t kRadiusOffset = 44;
constexpr size_t kVertexSize = 12;
constexpr size_t kFloatAlignment = alignof(float);

uint16_t ReadU16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

float ReadF32(const uint8_t* p)
{
    const uint32_t bits = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                          (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}

BUVector3 ReadVector(const uint8_t* p)
{
    return BUVector3(ReadF32(p), ReadF32(p + 4), ReadF32(p + 8));
}
} // namespace

size_t CMConvexHullDef::StoredSize(uint32_t vertexCount, uint32_t faceCount, uint32_t edgeCount, uint32_t startCount)
{
    return kHeaderSize + 2 * kVertexSize * vertexCount + size_t{kFaceRecordSize} * faceCount +
           size_t{kEdgeRecordSize} * edgeCount + size_t{kStartRecordSize} * startCount;
}

bool CMConvexHullDef::Read(const uint8_t* data, size_t size, CMConvexHullDef& out)
{
    if (data == nullptr || size < kHeaderSize || reinterpret_cast<uintptr_t>(data) % kFloatAlignment != 0)
        return false;
    const uint16_t vertexCount = ReadU16(data + kVertexCountOffset);
    const uint16_t faceCount = ReadU16(data + kFaceCountOffset);
    const uint16_t edgeCount = ReadU16(data + kEdgeCountOffset);
    const uint16_t startCount = ReadU16(data + kStartCountOffset);
    if (StoredSize(vertexCount, faceCount, edgeCount, startCount) > size)
        return false;
    out.vertexCount = vertexCount;
    out.faceCount = faceCount;
    out.edgeCount = edgeCount;
    out.startCount = startCount;
    out.boxCenter = ReadVector(data + kBoxCenterOffset);
    out.boxHalfExtents = ReadVector(data + kHalfExtentsOffset);
    out.boundingRadius = ReadF32(data + kRadiusOffset);
    out.vertices = reinterpret_cast<const BUVector3*>(data + kHeaderSize);
    out.supportVertices = reinterpret_cast<const BUVector3*>(data + kHeaderSize + kVertexSize * vertexCount);
    return true;
}
