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

private:
    void KeyComponents(unsigned key, float out[kCurveComponents]) const;

    Segment maSegments[kKeys] = {};
};
