#pragma once

#include <cstdint>
#include <cstring>

#include "BaseUtils/Math/BUVector3.h"

// One particle record of a mesh block, read in place: position, a word that
// is 0 for a free particle (its mass), four bone indices and four weights
// as bytes (weight / 255; the first zero weight ends the list), then words
// the skinning does not read.
struct SBMeshDynamicParticle {
    static constexpr unsigned kWords = 10;
    static constexpr unsigned kInfluences = 4;
    static constexpr unsigned kMassWord = 3;
    static constexpr unsigned kBonesWord = 4;
    static constexpr unsigned kWeightsWord = 5;
    static constexpr float kWeightScale = 1.0f / 255.0f;

    BUVector3 Position() const { return BUVector3(Float(0), Float(1), Float(2)); }
    float Float(unsigned word) const
    {
        float value;
        std::memcpy(&value, &mauiWords[word], sizeof value);
        return value;
    }
    bool IsFree() const { return Float(kMassWord) == 0.0f; }
    unsigned Bone(unsigned k) const { return (mauiWords[kBonesWord] >> (8 * k)) & 0xFFu; }
    unsigned WeightByte(unsigned k) const { return (mauiWords[kWeightsWord] >> (8 * k)) & 0xFFu; }

    uint32_t mauiWords[kWords];
};
