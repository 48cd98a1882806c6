// One pose of an object's skeleton, laid out in one block: this header, the
// changed-bone bit set, a transform per bone and the morph weights. Only
// bones inside the changed range whose bit is set are part of the pose.
#pragma once

#include <cstdint>

#include "Engine/Resources/CMHierarchyNode.h"

struct ANAnimBuffer {
    // State bits.
    static constexpr uint16_t kStateAdditive = 0x1;
    static constexpr uint16_t kStateWritten = 0x2;
    static constexpr uint16_t kStateCueUpdate = 0x10;
    // Where the block came from.
    static constexpr uint16_t kMemoryWork = 0x1;
    static constexpr uint16_t kMemoryHeap = 0x2;
    static constexpr uint16_t kMemoryKept = 0x4;
    static constexpr uint16_t kMemoryCue = 0x8;
    // A morph weight the pose does not set.
    static constexpr float kNoMorph = -1000.0f;

    bool IsChanged(uint32_t bone) const { return (mpChanged[bone >> 3] >> (bone & 7)) & 1; }
    // A bone the pose defines: its bit is set and it lies in the changed range.
    bool IsPresent(uint32_t bone) const
    {
        return bone >= muiFirstChanged && bone <= muiLastChanged && IsChanged(bone);
    }
    void SetChanged(uint32_t bone) { mpChanged[bone >> 3] |= static_cast<uint8_t>(1u << (bone & 7)); }
    bool IsAdditive() const { return (muiState & kStateAdditive) != 0; }
    bool IsWritten() const { return (muiState & kStateWritten) != 0; }
    unsigned int GetBitSetBytes() const { return (muiBoneCount + 7) / 8; }

    uint32_t muiFirstBone;
    uint32_t muiBoneCount;
    uint32_t muiMorphCount;
    uint32_t muiFirstChanged;
    uint32_t muiLastChanged;
    uint16_t muiState;
    uint16_t muiMemory;
    // The factor an additive pose is applied with.
    float mfWeight;
    uint8_t* mpChanged;
    CMTransforms* mpTransforms;
    float* mpMorphs;
};
