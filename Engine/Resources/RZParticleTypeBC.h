// Portable part of a particle type (resource type 8): how the particles of
// an emission look and evolve. One 252-byte record gives the flags, the
// texture, the life and size bounds, a four-key curve (key times, 2D scales,
// colours, values), the emission direction from which the two particle axes
// derive, and the texture-animation settings; a frame table may follow.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/Resources/CMParticleAnimFrame.h"
#include "Engine/Resources/ParticleTypeDesc.h"
#include "Engine/Resources/RZResource.h"

class RZParticleTypeBC : public RZResource {
public:
    // Key intervals at or below this are taken as none.
    static constexpr float kKeyIntervalMin = 1e-6f;

    static constexpr uint32_t kRecordSize = 252;
    static constexpr unsigned kKeys = ParticleTypeDesc::kKeys;
    static constexpr unsigned kCurveSamples = 32;
    static constexpr unsigned kFrameAlign = 32;
    // A flag pair that cannot stand together: the first wins.
    static constexpr uint32_t kFlagKeepsOver = 0x40;
    static constexpr uint32_t kFlagDropped = 0x200000;

    // One entry of the curve sample table.
    struct CurveSample {
        float size;
        float opacity;
    };

    explicit RZParticleTypeBC(unsigned int nameCRC);
    ~RZParticleTypeBC() override;

    void Load(LDChunk& chunk, BUStream& stream) override;
    void Unload() override;

    void GetDesc(ParticleTypeDesc* desc) const;
    // The grid pivot (0 to 8, row by row) the flags ask for.
    static unsigned GetParticlePivot(unsigned int flags);
    static constexpr unsigned kPivots = 9, kCorners = 4;
    // Per pivot, each quad corner's (x, y) offset in half sizes.
    static const float sfPivotOffset[kPivots][kCorners][2];
    // The table of 32 samples over the normalised life, made once; null
    // when no memory could be had.
    const CurveSample* ComputeParticleCurveSample();

    uint32_t GetFlags() const { return muiFlags; }
    void SetFlags(uint32_t flags) { muiFlags = flags; }
    RZResource* GetTexture() const { return mpTexture; }
    float GetLifeMin() const { return mfLifeMin; }
    float GetLifeMax() const { return mfLifeMax; }
    float GetSizeMin() const { return mfSizeMin; }
    float GetSizeMax() const { return mfSizeMax; }
    float GetFrameRate() const { return mfFrameRate; }
    float GetLoopCount() const { return mfLoopCount; }
    unsigned GetFrameCount() const { return muiFrameCount; }
    const CMParticleAnimFrame* GetFrames() const { return mpFrames; }
    const BUVector3& GetEmissionDirection() const { return mEmissionDirection; }
    const BUVector3& GetAxisA() const { return mAxisA; }
    const BUVector3& GetAxisB() const { return mAxisB; }
    // The largest of the eight key scale values.
    float GetMaxKeyScale() const;
    float GetKeyTime(unsigned key) const { return key == 0 ? 0.0f : mafKeyTimes[key - 1]; }
    float GetKeyAlpha(unsigned key) const { return mafKeyColours[key][3]; }
    uint8_t GetValue146() const { return mucValue146; }
    float GetValue216() const { return mfValue216; }
    float GetCosAngle(unsigned i) const { return mafCosAngles[i]; }

protected:
    // Values only read through the description and the precalculation.
    void TakeDesc(const ParticleTypeDesc& desc);

    uint32_t muiFlags = 0;
    RZResource* mpTexture = nullptr;
    float mfLifeMin = 0.0f;
    float mfLifeMax = 0.0f;
    float mafKeyTimes[ParticleTypeDesc::kKeyTimes] = {};
    float mfSizeMin = 0.0f;
    float mfSizeMax = 0.0f;
    float mafKeyPairs[kKeys][2] = {};
    float mafKeyColours[kKeys][4] = {};
    BUVector3 mEmissionDirection;
    BUVector3 mAxisA;
    BUVector3 mAxisB;
    uint16_t muiFrameCount = 0;
    uint8_t mucValue146 = 0;
    float mfFrameRate = 0.0f;
    float mfLoopCount = 0.0f;
    float mafKeyValues[kKeys] = {};
    float mfValue216 = 0.0f;
    float mafCosAngles[2] = {};
    CMParticleAnimFrame* mpFrames = nullptr;
    CurveSample* mpCurveSample = nullptr;

private:
    void ReadRecord(const uint8_t* record);
    void DeriveAxes();
    // Reads the frame table; false when the stream breaks or it does not fit.
    bool LoadFrames(BUStream& stream, uint32_t available);
    void FreeFrames();
};
