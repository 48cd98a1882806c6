// The exo-suit boss's arena, shared by the sample ROM (which writes it) and
// the test that follows the fight: a square floor round the point the boss
// fights about, the boss planted there facing +z towards the Saurian, its
// web-rush ghost behind its back, and the hero coming in from -z, up to
// its back.
#pragma once

#include <array>
#include <cstdint>

#include "Gamelogic/Sample/SampleHeroLayout.h"

namespace samplehero::exo {

// The point the boss fights about (its own fixed arena centre) and the
// floor round it.
inline constexpr std::array<float, 3> kArenaCentre = {0.0f, kFloorY, 3000.0f};
inline constexpr float kArenaHalfSize = 20.0f;

// The boss stands at the centre facing +z.
inline constexpr const char* kBossName = "ExoArenaBoss";
inline constexpr const char* kBossModel = "ExoArenaBossModel";
inline constexpr uint32_t kBossColour = 0x707C88FFu; // 0xRRGGBBAA
inline constexpr uint32_t kBossTrim = 0xE0A020FFu;

// The Saurian, in front of the boss, facing it.
inline constexpr const char* kSaurianName = "ExoArenaSaurian";
inline constexpr const char* kSaurianModel = "ExoArenaSaurianModel";
inline constexpr std::array<float, 3> kSaurianStart = {0.0f, kFloorY, 3007.0f};
inline constexpr uint32_t kSaurianColour = 0x3C8C3CFFu;
inline constexpr uint32_t kSaurianTrim = 0x1C3C1CFFu;

// The body the boss carries on its torso: a box.
inline constexpr const char* kBodyModel = "ExoArenaBodyModel";
inline constexpr uint32_t kBodyColour = 0xB04030FFu;
inline constexpr std::array<float, 3> kBodySize = {0.3f, 0.5f, 0.3f};

// The web-rush ghost: behind the boss's back, at its shoulders.
inline constexpr std::array<float, 3> kGhostAt = {0.0f, 2.0f, 2998.5f};

// The hero starts behind the boss, facing its back.
inline constexpr std::array<float, 3> kHeroStart = {0.0f, kFloorY, 2990.0f};

// The objects that start the fight and hear its end.
inline constexpr const char* kStarterName = "ExoArenaStarter";
inline constexpr const char* kNotifyName = "ExoArenaNotify";
// The hero's health.
inline constexpr const char* kHealthManagerName = "ExoArenaHealthManager";

} // namespace samplehero::exo
