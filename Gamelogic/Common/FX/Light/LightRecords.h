// The light records the game lights exchange with the engine: the shadow-map
// record with the defaults the game starts from, its float words by name,
// and the ids the light classes share.
#pragma once

#include <cstdint>
#include <cstring>

#include "Engine/GameLogic/LightInfo.h"

namespace LightRecords {

constexpr uint32_t kShadowMapCastTag = 0x9B6D0003;
// The words of the shadow-map record's values.
constexpr unsigned kShadowStrength = 0;
constexpr unsigned kShadowStart = 1;
constexpr unsigned kShadowEnd = 2;
constexpr unsigned kShadowFactor = 3;
constexpr float kDefaultShadowStrength = 1.0f;
constexpr float kDefaultShadowFactor = 1.0f;

// Managed lights, the ones light managers switch as a whole, share this group.
constexpr uint32_t kManagedLightGroup = 25;
// Fades and intensities within this of their end count as there.
constexpr float kLightEpsilon = 1e-6f;
// A fade crosses its middle here: a fade in casts its shadow map from it on,
// a fade out up to it.
constexpr float kShadowCastSwitch = 0.5f;

inline float GetShadowValue(const ShadowMapCast& record, unsigned index)
{
    float value;
    std::memcpy(&value, &record.values[index], sizeof(value));
    return value;
}

inline void SetShadowValue(ShadowMapCast& record, unsigned index, float value)
{
    std::memcpy(&record.values[index], &value, sizeof(value));
}

// The record as the game builds it: no shadow map, full strength, factor 1.
inline ShadowMapCast MakeShadowMapCast()
{
    ShadowMapCast record;
    record.tag = kShadowMapCastTag;
    SetShadowValue(record, kShadowStrength, kDefaultShadowStrength);
    SetShadowValue(record, kShadowStart, 0.0f);
    SetShadowValue(record, kShadowEnd, 0.0f);
    SetShadowValue(record, kShadowFactor, kDefaultShadowFactor);
    return record;
}

// The fade's progress: elapsed over duration, 1 for a duration at or below
// the epsilon, never beyond 1.
inline float FadeProgress(float elapsed, float duration)
{
    if (duration <= kLightEpsilon)
        return 1.0f;
    const float k = elapsed / duration;
    return k < 1.0f ? k : 1.0f;
}

} // namespace LightRecords
