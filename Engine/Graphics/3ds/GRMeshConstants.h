// The vertex constants every mesh draw sets: the world matrix, the two
// eyes' model-views and the mesh-kind register, and the buffers of a mesh.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUMatrix.h"
#include "nn/math.h"

class GRMainCamera;

namespace GRMeshConstants {

constexpr unsigned kLeftModelView = 5;
constexpr unsigned kRightModelView = 8;
constexpr unsigned kWorld = 11;
constexpr unsigned kMeshKind = 14;
constexpr unsigned kBonePalette = 27;
constexpr unsigned kRows = 3;
constexpr unsigned kMaxBones = 19;
// Vertex booleans: a second vertex stream, and the caller's own switch.
constexpr unsigned kSecondStreamBool = 2;
constexpr unsigned kCallerBool = 3;
// Mesh kinds (register 14's z).
constexpr float kKindObject = 0.0f, kKindOctreeInstance = 1.0f, kKindOctreePrim = 2.0f;
// Vertex format flags.
constexpr uint32_t kFormatIndex8 = 0x8;
constexpr uint32_t kFormatNormals = 0x1000;
constexpr uint32_t kFormatTangents = 0x10000;

// Register 14: (skinned, normal format, kind, 0).
void SetMeshKind(bool skinned, uint32_t formatFlags, float kind);
// A 3 x 4 column-vector view times a row-vector world transform.
nn::math::MTX34 ModelView(const nn::math::MTX44& view, const BUMatrix& world);
// The world transposed at 11-13, each eye's model-view at 5-7 and 8-10.
void SetWorldAndViews(const GRMainCamera& camera, const BUMatrix& world);
// Vertex buffer 0, the index buffer and the index count of a mesh.
void SetBuffers(uint32_t vertexOffset, uint8_t stride, uint32_t formatFlags, uint32_t indexOffset,
                uint32_t indexCount);
// Vertex buffer 1's offset and stride.
void SetSecondBuffer(uint32_t offset, uint8_t stride);

} // namespace GRMeshConstants
