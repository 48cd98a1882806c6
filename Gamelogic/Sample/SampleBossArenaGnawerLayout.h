// The Gnawer's arena, shared by the sample ROM (which writes it) and the
// tests that follow the fight: the creature bosses' pit (its layout in
// SampleBossArenaSaurianLayout.h) with the Gnawer waiting at its far end,
// facing the hero.
#pragma once

#include <array>
#include <cstdint>

namespace samplehero::gnawer {

inline constexpr const char* kGnawerName = "GnawerBoss";
inline constexpr float kGnawerStartX = 0.0f;
inline constexpr float kGnawerStartZ = 10.0f;
inline constexpr const char* kGnawerModel = "GnawerModel";
inline constexpr uint32_t kGnawerColour = 0x8A5A3AFFu;
inline constexpr uint32_t kGnawerTrim = 0xE8D8B0FFu;
// Its bulk, a block about the hero's size: half its width, its height and
// half its length.
inline constexpr std::array<float, 3> kGnawerSize = {0.6f, 1.2f, 0.9f};

// The relay that makes the boss bar appear as the package is set up.
inline constexpr const char* kBarShowName = "GnawerBarShow";

} // namespace samplehero::gnawer
