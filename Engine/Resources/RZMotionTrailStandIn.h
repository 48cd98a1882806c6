// Stand-in: the motion-trail resource (type 17) as the trails read it, until
// its loader lands. Values are set by whoever makes it; SetValues derives the
// frame capacity and tells the trail manager as a load does.
#pragma once

#include <cstdint>

#include "Engine/Resources/RZResource.h"

class RZMotionTrail : public RZResource {
public:
    // Flags: the u coordinate from the frame's stored value, additive
    // blending, the u coordinate from the frame index, sampling by distance.
    static constexpr uint32_t kFlagUFromStored = 0x1;
    static constexpr uint32_t kFlagAdditive = 0x2;
    static constexpr uint32_t kFlagUFromIndex = 0x4;
    static constexpr uint32_t kFlagDistanceSampling = 0x40;
    static constexpr unsigned kSections = 3;
    static constexpr unsigned kCurveRows = 24;
    static constexpr unsigned kMaxCapacity = 1024;
    // Samples per unit of distance when the sampling distance is 0.
    static constexpr float kDefaultSamplingDistance = 100.0f;

    struct Values {
        uint32_t flags = 0;
        float frameLife = 0.0f;
        float sampleFrequency = 0.0f;
        uint32_t superSamples = 0;
        float samplingDistance = 0.0f;
        float uScrollRate = 0.0f;
        float maxLength = 0.0f;
        float sectionEnds[kSections] = {};
        float drawDistance = 0.0f;
        float fadeStartDistance = 0.0f;
        float fadeEndDistance = 0.0f;
        float pauseDistance = 0.0f;
        float fullLength = 0.0f;
        float minLength = 0.0f;
        float width = 1.0f;
        float curveRows[kCurveRows][4] = {};
    };

    explicit RZMotionTrail(unsigned int nameCRC);

    void Load(LDChunk&, BUStream&) override {}
    void Unload() override {}

    // Takes the values, computes the capacity and calls the trail manager's
    // InitMotionTrails when there is one.
    void SetValues(const Values& values);
    const Values& GetValues() const { return mValues; }
    uint32_t GetCapacity() const { return muiCapacity; }
    RZResource* GetTexture() const { return mpTexture; }
    void SetTexture(RZResource* texture) { mpTexture = texture; }

    static uint32_t ComputeCapacity(const Values& values);

private:
    Values mValues;
    uint32_t muiCapacity = 0;
    RZResource* mpTexture = nullptr;
};
