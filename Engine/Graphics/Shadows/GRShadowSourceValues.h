// How the shadow managers read a 3D object's shadow source parameters: the
// flag bits they act on and which loaded word holds each value.
#pragma once

#include <bit>
#include <cstdint>

#include "Engine/GameObj/GOShadowSourceParams.h"

namespace GRShadowSource {

constexpr uint32_t kCasts = 0x1;
// With kOrientedByLight: a bone shadow follows the ground.
constexpr uint32_t kFollowsGround = 0x8;
constexpr uint32_t kOrientedByLight = 0x10;
constexpr uint32_t kLodFade = 0x20;
constexpr uint32_t kRendered = 0x40;
constexpr uint32_t kBoneCentred = 0x80;
// Bits 29 to 31: the rendered texture's side is shifted down by this.
constexpr unsigned kSizeShiftBit = 29;
constexpr uint32_t kSizeShiftMask = 0x7;
constexpr unsigned kSizeClasses = 4;

inline uint32_t LightMask(const GOShadowSourceParams& p) { return p.param; }
inline unsigned SizeShift(const GOShadowSourceParams& p) { return (p.flags >> kSizeShiftBit) & kSizeShiftMask; }
// Distance up to which texture size class i is used.
inline float SizeThreshold(const GOShadowSourceParams& p, unsigned i) { return std::bit_cast<float>(p.params[i]); }
inline float LodDistance(const GOShadowSourceParams& p) { return p.value; }
inline float SphereRadius(const GOShadowSourceParams& p) { return p.values[GOShadowSourceParams::kValueBoxRadius]; }
inline float GroupRadius(const GOShadowSourceParams& p) { return p.values[1]; }
inline float Intensity(const GOShadowSourceParams& p) { return p.values[2]; }
inline float BoneBlend(const GOShadowSourceParams& p) { return p.values[3]; }
inline float MaxDistance(const GOShadowSourceParams& p) { return p.values[GOShadowSourceParams::kValueFarDistance]; }
inline float RatioNumerator(const GOShadowSourceParams& p) { return p.values[5]; }
inline float FadeStart(const GOShadowSourceParams& p) { return p.values[GOShadowSourceParams::kValueFadeStart]; }
// Depth of the shadow volume and length of the ground ray.
inline float Length(const GOShadowSourceParams& p) { return p.ShadowDistance(); }

} // namespace GRShadowSource
