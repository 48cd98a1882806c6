// The vertex layout of material meshes as the renderer streams it.
#pragma once

#include <cstdint>

namespace GRMaterialVertex {

// The vertex stride sits in bits 16-23 of a mesh's vertex array word.
constexpr unsigned kStrideShift = 16;
constexpr uint32_t kStrideMask = 0xFF;

inline uint32_t Stride(uint32_t vertexArrayWord)
{
    return vertexArrayWord >> kStrideShift & kStrideMask;
}

// Bytes one vertex of buffer 0 takes with these mesh flags (every
// coordinate set streamed): the least stride a material mesh can have.
uint32_t Bytes(uint32_t meshFlags);

} // namespace GRMaterialVertex
