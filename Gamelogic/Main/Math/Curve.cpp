/*
 * Evaluates a piecewise-linear curve whose keys stay in the caller's record, so that record must
 * outlive the curve. The Initialize that takes the enclosing record checks that the header and
 * then the key array lie inside it, and passes on to the plain one, which caches the key count,
 * time range and value range. Sample answers at and beyond the end keys and leaves the interior to
 * SampleInternal.
 */
#include "Gamelogic/Main/Math/Curve.h"

#include <cstring>

#include "Engine/GameLogic/BaseArgs.h"

namespace {

// A curve needs two keys.
constexpr uint32_t kuiMinKeys = 2;
// Keys closer in time than this form a step.
constexpr float kfStepSpan = 1e-6f;

const uint8_t* KeyArray(const GLCurveArgs* args)
{
    return reinterpret_cast<const uint8_t*>(args) + GLCurveArgs::kuiKeyOffsetBase + args->muiKeyOffset;
}

} // namespace

Curve::Curve(const GLCurveArgs* args)
{
    Initialize(args);
}

Curve::Curve(const GLCurveArgs* args, const BaseArgs& record)
{
    Initialize(args, record);
}

void Curve::Initialize(const GLCurveArgs* args, const BaseArgs& record)
{
    // The header has to pass first, because the key offset and count are read from it below.
    if (args == nullptr || !record.Contains(args, sizeof(GLCurveArgs)))
        return;
    const size_t argsOffset =
        static_cast<size_t>(reinterpret_cast<const uint8_t*>(args) - reinterpret_cast<const uint8_t*>(&record));
    const size_t keysOffset = argsOffset + GLCurveArgs::kuiKeyOffsetBase + args->muiKeyOffset;
    if (!record.Covers(keysOffset, size_t{args->muiKeyCount} * sizeof(CurveKey)))
        return;
    Initialize(args);
}

void Curve::Initialize(const GLCurveArgs* args)
{
    if (args == nullptr || args->muiKeyCount < kuiMinKeys)
        return;
    mpArgs = args;
    mpKeys = KeyArray(args);
    muiFlags = args->muiFlags;
    muiKeyCount = args->muiKeyCount;
    // Taking the first and last key as the time range relies on keys sorted by ascending time.
    mfMinTime = GetKey(0).mfTime;
    mfMaxTime = GetKey(muiKeyCount - 1).mfTime;
    mfMinValue = GetKey(0).mfValue;
    mfMaxValue = mfMinValue;
    for (uint32_t i = 1; i < muiKeyCount; ++i) {
        const float value = GetKey(i).mfValue;
        if (value < mfMinValue)
            mfMinValue = value;
        else if (value > mfMaxValue)
            mfMaxValue = value;
    }
}

CurveKey Curve::GetKey(uint32_t index) const
{
    CurveKey key;
    // Copying the bytes lets a key sit at any alignment in the record.
    std::memcpy(&key, mpKeys + size_t{index} * sizeof(CurveKey), sizeof(key));
    return key;
}

float Curve::Sample(float t) const
{
    if (mpKeys == nullptr || muiKeyCount == 0)
        return 0.0f;
    if (muiKeyCount == 1 || t <= mfMinTime)
        return GetKey(0).mfValue;
    if (t >= mfMaxTime)
        return GetKey(muiKeyCount - 1).mfValue;
    return SampleInternal(t);
}

float Curve::SampleInternal(float t) const
{
    uint32_t lo = 0;
    uint32_t hi = muiKeyCount - 1;
    // Keeps key lo at or before t and key hi after it until they are neighbours: with key times 0,
    // 1, 2, 3, 4 and t = 2.5, the pair goes from (0, 4) to (2, 4) to (2, 3).
    for (uint32_t half = (hi - lo) / 2; half != 0; half = (hi - lo) / 2) {
        const uint32_t mid = lo + half;
        if (GetKey(mid).mfTime <= t)
            lo = mid;
        else
            hi = mid;
    }
    const CurveKey low = GetKey(lo);
    const CurveKey high = GetKey(hi);
    const float span = high.mfTime - low.mfTime;
    const float u = t - low.mfTime;
    if (span > kfStepSpan)
        return low.mfValue + (high.mfValue - low.mfValue) * (u / span);
    // Keys (nearly) at one time form a step: the nearer key, the later one
    // at equal distance.
    return u < high.mfTime - t ? low.mfValue : high.mfValue;
}
