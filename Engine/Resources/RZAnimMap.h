// Maps the tracks of a skeletal animation to the bones of one hierarchy or
// the morphs of one geometry or 3D object: one index a track, 255 where the
// target has no such bone or morph.
#pragma once

#include <cstdint>

class RZHAnim;

class RZAnimMap {
public:
    static constexpr unsigned int kNone = 255;
    static constexpr uint32_t kNoKey = 0xFFFFFFFFu;

    RZAnimMap() = default;
    ~RZAnimMap() { delete[] mpTable; }
    RZAnimMap(const RZAnimMap&) = delete;
    RZAnimMap& operator=(const RZAnimMap&) = delete;

    // The target index of track i, 255 past the table.
    unsigned int GetIndex(unsigned int i, const RZHAnim*, bool) const { return i < muiCount ? mpTable[i] : kNone; }

    // Indices that a byte cannot tell apart from a real one become 255.
    static uint8_t ToEntry(uint32_t index) { return index < kNone ? static_cast<uint8_t>(index) : kNone; }

    uint8_t* mpTable = nullptr;
    // Widened from a byte: an animation may have more than 255 tracks.
    uint16_t muiCount = 0;
    uint32_t muiKey = kNoKey;
    RZAnimMap* mpNext = nullptr;
};
