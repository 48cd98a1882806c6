/*
 * Sets the fog mode and colour through the command cache and uploads a table of fog factors by
 * window depth. Mode and colour are refreshed on each enabled call, while the table is rebuilt
 * only when a key made from the distances, density and exponent differs from the last one. That
 * key is static, so it describes the one table in the GPU whichever object made it.
 */
#include "Engine/Graphics/3ds/GRRenderFog.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>

#include "Engine/GameObj/3ds/GOCameraImp.h"
#include "Engine/Graphics/3ds/GRRenderState.h"
#include "Engine/Graphics/GRGraphicsMgr.h"

using namespace GRRenderState;

uint32_t GRRenderFog::smuiLastKey = 0;

namespace {

// PostFx_Fog values.
constexpr unsigned kStart = 0, kEnd = 1, kRed = 2, kDensity = 5;
// Rounds the first fogged index up without passing a whole one.
constexpr float kIndexRoundUp = 0.9999f;

// A NaN fails the comparison and gives low, so the integer casts that use this get a value in
// range.
float Clamp(float value, float low, float high)
{
    return value > low ? std::min(value, high) : low;
}

} // namespace

void GRRenderFog::SetupFog(const GRRenderFogParams* params) const
{
    GRCmdCache& c = Cache();
    c.Set(c.mFB.depthFlip, false, kDirtyFrameBuffer, kFBFog);
    // Returns before mpFog is read, so a disabled record needs no fog settings.
    if (!params->mbEnabled) {
        c.Set(c.mFB.fogMode, kFogOff, kDirtyFrameBuffer, kFBFog);
        return;
    }
    c.Set(c.mFB.fogMode, kFogOn, kDirtyFrameBuffer, kFBFog);
    const PostFx_Fog& fog = *params->mpFog;
    const bool bloom = gpGraphicsMgrPtr->IsBloom();
    for (unsigned i = 0; i < 3; ++i) {
        const uint8_t byte =
            uint8_t(Clamp(fog.values[kRed + i] * GRRenderState::kColorByte, 0.0f, GRRenderState::kColorByte));
        // Bloom halves the colour: 255 becomes 127.
        c.Set(c.muiFogColor[i], bloom ? byte >> 1 : byte, kDirtyCommon, kCommonFogColor);
    }
    // The colour is left out because the table does not depend on it.
    const uint32_t key = std::bit_cast<uint32_t>(params->mfNear) ^ std::bit_cast<uint32_t>(params->mfFar) ^
                         std::bit_cast<uint32_t>(fog.gamma) ^ std::bit_cast<uint32_t>(fog.values[kStart]) ^
                         std::bit_cast<uint32_t>(fog.values[kEnd]) ^ std::bit_cast<uint32_t>(fog.values[kDensity]);
    if (key == smuiLastKey)
        return;
    SetupFogLUT(params);
    smuiLastKey = key;
}

void GRRenderFog::SetupFogLUT(const GRRenderFogParams* params) const
{
    const PostFx_Fog& fog = *params->mpFog;
    const float nearDist = params->mfNear, farDist = params->mfFar;
    const float density = fog.values[kDensity], exponent = fog.gamma, end = fog.values[kEnd];
    // Window depth z at distance d is a + b / d: 0 at the near plane, 1 at the far one.
    const float a = farDist / (farDist - nearDist);
    // With near 1 and far 101, a is 1.01 and b is -1.01, so distance 1 gives 0 and distance 101
    // gives 1.
    const float b = -a * nearDist;
    const auto depth = [a, b](float d) { return a + b / d; };
    const float d0 = std::max(nearDist, fog.values[kStart]);
    // FLT_MIN keeps the division below from being by zero when the fog ends at or before its
    // start.
    const float range = std::max(end - d0, FLT_MIN);
    const float entries = float(kEntries);
    // An index of 12.3 becomes 13 and an exact 12 stays 12, so the curve starts at the first entry
    // not nearer than d0.
    const uint32_t i0 = uint32_t(Clamp(entries * depth(d0) + kIndexRoundUp, 0.0f, entries));
    const uint32_t i1 = uint32_t(Clamp(entries * depth(end), 0.0f, entries));

    const float fogged = 1.0f - density;
    float values[kEntries];
    float deltas[kEntries];
    for (uint32_t k = 0; k < kEntries; ++k) {
        if (k < i0) {
            values[k] = 1.0f;
        } else if (k < i1) {
            // The depth formula solved for d: in the example above, a depth of 0.5 is a distance
            // of about 1.98.
            const float d = b / (float(k) / entries - a);
            values[k] = 1.0f - density * std::pow(std::max(d - d0, 0.0f) / range, exponent);
        } else {
            values[k] = fogged;
        }
    }
    for (uint32_t k = 0; k + 1 < kEntries; ++k)
        deltas[k] = values[k + 1] - values[k];
    // The last entry has no successor, so it slopes to the fully fogged value.
    deltas[kEntries - 1] = fogged - values[kEntries - 1];
    Buffer().SetFogLUT(values, deltas);
}
