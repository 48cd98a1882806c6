// The vertex the sample models are made of: its position, four bone slots
// of its primitive's palette and their weights out of 255; and the layout
// words of a primitive of such vertices, skinned.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "support/writer/ChunkWriter.h"

namespace sampleskin {

constexpr uint32_t kBoneSlots = 4;
constexpr uint32_t kVertexBytes = 12 + 2 * kBoneSlots;
constexpr uint32_t kStrideShift = 16;
// The vertex array word (the stride), the attribute flags (bone indices
// and weights in each vertex) and the skinning word of such a primitive.
constexpr uint32_t kVertexArrayWord = kVertexBytes << kStrideShift;
constexpr uint32_t kBoneStreams = 0x8000;
constexpr uint32_t kSkinned = 1;
constexpr uint8_t kFullWeight = 255;

using Slots = std::array<uint8_t, kBoneSlots>;

inline void PutVertex(romwriter::Bytes& out, const std::array<float, 3>& at, const Slots& bones, const Slots& weights)
{
    for (const float value : at)
        romwriter::PutU32(out, std::bit_cast<uint32_t>(value));
    out.insert(out.end(), bones.begin(), bones.end());
    out.insert(out.end(), weights.begin(), weights.end());
}

} // namespace sampleskin
