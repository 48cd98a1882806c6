// Where the sample game's effects stand and what they are named, shared by
// the ROM writer and the checks that look for them.
#pragma once

#include <array>
#include <cstdint>

namespace sampleeffects {

inline constexpr const char* kSmokeEmitterName = "SampleSmokeEmitter";
inline constexpr const char* kSparksEmitterName = "SampleSparksEmitter";
// Bursts of cold light, on and off, run by the effect emitter's life cycle.
inline constexpr const char* kBurstEmitterName = "SampleBurstEmitter";
// Ahead of the hero's spawn, on either side of his way, in the upper
// screen's first view.
inline constexpr std::array<float, 3> kSmokeAt = {3.5f, 0.3f, 9.0f};
inline constexpr std::array<float, 3> kSparksAt = {-2.5f, 0.5f, 6.0f};
inline constexpr std::array<float, 3> kBurstAt = {-1.0f, 0.5f, 12.0f};
// Each burst lasts kBurstLength seconds, then kBurstPause go by.
inline constexpr float kBurstLength = 0.6f;
inline constexpr float kBurstPause = 1.0f;

// The ribbon the hero's right hand leaves as he moves: its trail type, and
// where the hand is on his spine bone (the bottom of his right arm).
inline constexpr const char* kHandTrailName = "SampleHandTrail";
inline constexpr std::array<float, 3> kHandOnSpine = {0.37f, -0.2f, 0.0f};

// A strand of web hung from high up on the far side of his way down to the
// street: a rope object at its top, an anchor object at its foot.
inline constexpr const char* kWebLineName = "SampleWebLine";
inline constexpr const char* kWebAnchorName = "SampleWebAnchor";
inline constexpr std::array<float, 3> kWebTop = {1.0f, 2.4f, 10.5f};
inline constexpr std::array<float, 3> kWebFoot = {2.2f, 0.05f, 9.5f};

// The street's flickering lamp: a point light low over the middle of the
// paving, which alone among the street's surfaces takes the lights of
// kStreetLightMask (the street's older lamp lights other bits); its own
// logic flickers it.
inline constexpr const char* kStreetLightName = "SampleStreetLamp";
inline constexpr std::array<float, 3> kStreetLightAt = {0.0f, 1.0f, 4.0f};
inline constexpr uint32_t kStreetLightMask = 0x2;

// In the sample game the street's crates fall, and its lamp flickers, on a
// slab of paving ahead of the hero, beyond the floor's hot strip: the
// slab's extent along his way and the lamp over it.
inline constexpr float kGamePavingMinZ = 7.0f;
inline constexpr float kGamePavingMaxZ = 16.0f;
inline constexpr std::array<float, 3> kGameLampAt = {0.0f, 1.0f, 9.0f};

// The street's post effects: the set-up object that the upper view has
// apply them (a haze over the street's far end), and the manager
// that keeps every lens's post effects.
inline constexpr const char* kStreetPostFxName = "SampleStreetPostFx";
inline constexpr const char* kPostFxManagerName = "SamplePostFxManager";

// The mark a crate leaves where it first lands: a decal the street's decal
// manager projects onto the paving under the crate, drawn with this
// texture.
inline constexpr const char* kImpactMarkTexture = "SampleImpactMark";

// A hazard marking painted on the paving, right of the hero's way and
// beyond the web's foot, clear of where the crates land: a projected decal
// of the level, a square of red and black stripes kStreetMarkingSide
// across, centred on kStreetMarkingAt on the paving.
inline constexpr const char* kStreetMarkingName = "SampleStreetMarking";
inline constexpr const char* kStreetMarkingTexture = "SampleStreetMarkingTexture";
inline constexpr std::array<float, 3> kStreetMarkingAt = {2.6f, 0.01f, 13.5f};
inline constexpr float kStreetMarkingSide = 1.6f;

// A short post by the hero's way, left of his spawn and short of the
// floor's hot strip, that casts a green halo: the level's post-effect
// set-up switches the halo on for the player's lens. The glow is pure
// green, so that the blur, which saturates, keeps it green.
inline constexpr const char* kHaloBeaconName = "SampleHaloBeacon";
inline constexpr std::array<float, 3> kHaloBeaconAt = {-2.6f, 0.0f, 1.5f};
inline constexpr std::array<uint8_t, 3> kHaloBeaconGlow = {0, 255, 0};

} // namespace sampleeffects
