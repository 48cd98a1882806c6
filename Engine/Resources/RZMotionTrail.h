// A motion-trail type (resource type 17): how a trail samples, fades and
// looks. Loaded from its library's 316-byte class-data record; SetValues
// sets the same values directly. Either way the frame capacity is derived
// and the trail manager is told, so trails of this type resize.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/Resources/RZResource.h"

class RZMotionTrail : public RZResource {
    BU_DECLARE_POOL(RZMotionTrail, 16)

public:
    // Flags: the u coordinate from the frame's stored value, additive
    // blending, the u coordinate from the frame index, sampling by distance.
    static constexpr uint32_t kFlagUFromStored = 0x1;
    static constexpr uint32_t kFlagAdditive = 0x2;
    static constexpr uint32_t kFlagUFromIndex = 0x4;
    static constexpr uint32_t kFlagDistanceSampling = 0x40;
    static constexpr unsigned kSections = 3;
    // Four curves (colour, width and two kept for the shader) of four keys;
    // the shader takes per curve and section the start key and the step to
    // the next key.
    static constexpr unsigned kCurves = 4;
    static constexpr unsigned kKeys = 4;
    static constexpr unsigned kRowsPerCurve = 2 * kSections;
    static constexpr unsigned kCurveRows = kCurves * kRowsPerCurve;
    static constexpr unsigned kCurveColour = 0, kCurveWidth = 1;
    static constexpr unsigned kMaxCapacity = 1024;
    // Samples per unit of distance when the sampling distance is 0.
    static constexpr float kDefaultSamplingDistance = 100.0f;
    static constexpr uint32_t kRecordSize = 316;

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

    // enter: as for every resource; library resources are entered by the
    // reader, an unnamed type made by code takes a handle when entered.
    explicit RZMotionTrail(unsigned int nameCRC, bool enter = false);
    ~RZMotionTrail() override { Unload(); }

    // The class-data record: a short or unreadable one is refused and
    // leaves the type as it was.
    void Load(LDChunk& chunk, BUStream& stream) override;
    // Releases the texture.
    void Unload() override;

    // Takes the values, computes the capacity and calls the trail manager's
    // InitMotionTrails when there is one.
    void SetValues(const Values& values);
    const Values& GetValues() const { return mValues; }
    uint32_t GetCapacity() const { return muiCapacity; }
    RZResource* GetTexture() const { return mpTexture; }
    // A texture set here is not held: its owner keeps it alive.
    void SetTexture(RZResource* texture);

    static uint32_t ComputeCapacity(const Values& values);
    // The values a record gives (texture aside).
    static Values ReadRecord(const uint8_t* record);
    // Curve keys [curve][key][component] as the shader takes them.
    static void BuildCurveRows(const float (*keys)[kKeys][4], float (*rows)[4]);

private:
    Values mValues;
    uint32_t muiCapacity = 0;
    RZResource* mpTexture = nullptr;
    bool mbTextureHeld = false;
};
