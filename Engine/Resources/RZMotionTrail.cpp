/*
 * Turns a class-data record, or values handed over in code, into the settings of a motion-trail
 * type. Load reads the record into a local buffer, looks up the texture it names and passes the
 * decoded values to SetValues, where the direct route joins in. SetValues stores them, derives how
 * many frames a trail needs and reports that to the trail manager under this resource's handle.
 * The texture is kept apart from the values, with a flag saying whether a reference must be given
 * back.
 */
#include "Engine/Resources/RZMotionTrail.h"

#include <algorithm>
#include <cmath>

#include "BaseUtils/Stream/BUStream.h"
#include "Engine/GameObj/GORecordFields.h"
#include "Engine/Graphics/FX/GRMotionTrailMgrBC.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Engine/Resources/RZResourceMgr.h"

BUPool<RZMotionTrail, 16> RZMotionTrail::sPool;

namespace {

// Record offsets.
constexpr unsigned kOffFlags = 0, kOffTexture = 4, kOffFrameLife = 8, kOffFrequency = 12, kOffSuperSamples = 16;
constexpr unsigned kOffSectionEnds = 20, kOffCurves = 32, kOffMaxLength = 288, kOffUScrollRate = 292;
constexpr unsigned kOffFadeStart = 296, kOffFadeEnd = 300, kOffFullLength = 304, kOffMinLength = 308;
constexpr unsigned kOffSamplingDistance = 312;
constexpr uint32_t kNoTexture = 0xFFFFFFFFu;
constexpr unsigned kComponents = 4;

// A setting that must be a finite amount: anything else is none.
float Amount(const uint8_t* p)
{
    const float value = GORecordF32(p);
    return std::isfinite(value) && value > 0.0f ? value : 0.0f;
}

} // namespace

RZMotionTrail::RZMotionTrail(unsigned int nameCRC, bool enter) : RZResource(CM_RESOURCE_MOTION_TRAIL, nameCRC, enter) {}

uint32_t RZMotionTrail::ComputeCapacity(const Values& values)
{
    float frames = values.frameLife * values.sampleFrequency;
    if (values.flags & kFlagDistanceSampling)
        frames = values.sampleFrequency *
                 (values.samplingDistance != 0.0f ? values.samplingDistance : kDefaultSamplingDistance);
    // Refuses negative and NaN products, and keeps the product countable.
    const float bounded = frames > 0.0f ? std::min(frames, float(kMaxCapacity)) : 0.0f;
    // Counts one frame more than the product, then multiplies by the super-sampling spread: a life
    // of 0.5 at frequency 30 with 3 super samples gives (15 + 1) * 4 = 64. The sum is done in 64
    // bits because values set directly may carry any 32-bit superSamples.
    const uint64_t count = (uint64_t(bounded) + 1) * (uint64_t(values.superSamples) + 1);
    return uint32_t(std::min<uint64_t>(count, kMaxCapacity));
}

void RZMotionTrail::BuildCurveRows(const float (*keys)[kKeys][4], float (*rows)[4])
{
    for (unsigned c = 0; c < kCurves; ++c) {
        for (unsigned s = 0; s < kSections; ++s) {
            // Rows go in pairs, six to a curve: curve 1, section 2 fills row 10 with key 2 and row
            // 11 with key 3 minus key 2. Four keys thus bound three sections.
            float* start = rows[c * kRowsPerCurve + 2 * s];
            float* step = rows[c * kRowsPerCurve + 2 * s + 1];
            for (unsigned k = 0; k < kComponents; ++k) {
                start[k] = keys[c][s][k];
                step[k] = keys[c][s + 1][k] - keys[c][s][k];
            }
        }
    }
}

RZMotionTrail::Values RZMotionTrail::ReadRecord(const uint8_t* record)
{
    // The record has no width field read here, so width keeps its default of 1.
    Values values;
    values.flags = GORecordU32(record + kOffFlags);
    values.frameLife = Amount(record + kOffFrameLife);
    values.sampleFrequency = float(GORecordU32(record + kOffFrequency));
    // Each frame spreads into superSamples + 1 frames of a ring that never
    // holds more than the capacity.
    values.superSamples = std::min(GORecordU32(record + kOffSuperSamples), kMaxCapacity - 1);
    float floor = 0.0f;
    // Section ends never decrease: 0.5, 0.2, 1.0 become 0.5, 0.5, 1.0, and an unusable end takes
    // the one before it.
    for (unsigned i = 0; i < kSections; ++i) {
        floor = std::max(floor, Amount(record + kOffSectionEnds + 4 * i));
        values.sectionEnds[i] = floor;
    }
    float keys[kCurves][kKeys][4];
    for (unsigned c = 0; c < kCurves; ++c)
        for (unsigned k = 0; k < kKeys; ++k)
            for (unsigned i = 0; i < kComponents; ++i)
                keys[c][k][i] = GORecordF32(record + kOffCurves + 4 * (kComponents * (kKeys * c + k) + i));
    BuildCurveRows(keys, values.curveRows);
    values.maxLength = float(GORecordU32(record + kOffMaxLength));
    values.uScrollRate = Amount(record + kOffUScrollRate);
    values.fadeStartDistance = Amount(record + kOffFadeStart);
    values.fadeEndDistance = Amount(record + kOffFadeEnd);
    // Past the fade's end the trail is neither drawn nor sampled.
    values.drawDistance = values.fadeEndDistance;
    values.pauseDistance = values.fadeEndDistance;
    values.fullLength = Amount(record + kOffFullLength);
    // The length below which the trail is unseen never passes the one from
    // which it is fully seen.
    values.minLength = std::min(Amount(record + kOffMinLength), values.fullLength);
    values.samplingDistance = Amount(record + kOffSamplingDistance);
    return values;
}

void RZMotionTrail::Load(LDChunk& chunk, BUStream& stream)
{
    if (chunk.GetSize() < kRecordSize)
        return;
    uint8_t record[kRecordSize];
    if (stream.Read(record, kRecordSize) != kRecordSize || stream.Fail())
        return;
    // Dropped only once the record has been read in full, so a refused record keeps the old
    // texture.
    Unload();
    const uint32_t texture = GORecordU32(record + kOffTexture);
    if (texture != 0 && texture != kNoTexture && gpResourceMgrPtr != nullptr) {
        mpTexture = gpResourceMgrPtr->GetResourceByCRC(CM_RESOURCE_TEXTURE, texture, false);
        mbTextureHeld = mpTexture != nullptr;
    }
    SetValues(ReadRecord(record));
}

void RZMotionTrail::Unload()
{
    if (mbTextureHeld && mpTexture != nullptr)
        mpTexture->Release();
    mpTexture = nullptr;
    mbTextureHeld = false;
}

void RZMotionTrail::SetTexture(RZResource* texture)
{
    // Gives back a texture held from a load and clears the flag, so the new one is never released
    // here.
    Unload();
    mpTexture = texture;
}

void RZMotionTrail::SetValues(const Values& values)
{
    mValues = values;
    const uint32_t capacity = ComputeCapacity(values);
    // Must be compared before the member is overwritten. The capacity is at least 1 and the member
    // starts at 0, so the first call always reports a change.
    const bool changed = capacity != muiCapacity;
    muiCapacity = capacity;
    if (gpMotionTrailMgrPtr != nullptr)
        gpMotionTrailMgrPtr->InitMotionTrails(GetHandle(), muiCapacity, changed);
}
