// A particle type as the renderer uses it: the portable values plus the
// curves turned into four line segments per component.
#pragma once

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/Resources/RZParticleTypeBC.h"

class RZParticleType : public RZParticleTypeBC {
    BU_DECLARE_POOL(RZParticleType, 16)

public:
    // Components of the curve: two scales, four colour values, one value.
    static constexpr unsigned kCurveComponents = 7;
    // The curves as the particle shader takes them: the key times
    // (0, t1, t2, t3), then per component a row of the four segments'
    // starts and a row of their slopes.
    static constexpr unsigned kCurveRows = 1 + 2 * kCurveComponents;

    // One segment of the curve: value = start + slope x time.
    struct Segment {
        float start[kCurveComponents];
        float slope[kCurveComponents];
    };

    explicit RZParticleType(unsigned int nameCRC) : RZParticleTypeBC(nameCRC) {}

    void Load(LDChunk& chunk, BUStream& stream) override;
    void SetDesc(const ParticleTypeDesc* desc);
    void UpdatePrecalc();
    const Segment& GetSegment(unsigned index) const { return maSegments[index]; }
    void GetCurveRows(float (*rows)[kKeys]) const;

private:
    void KeyComponents(unsigned key, float out[kCurveComponents]) const;

    Segment maSegments[kKeys] = {};
};
