// The Piranhas' arena, shared by the sample ROM (which writes it) and the
// tests that follow the fight: the creature bosses' pit (its layout in
// SampleBossArenaSaurianLayout.h) with a group of three Piranhas waiting
// side by side at its far end, facing the hero.
#pragma once

#include <array>
#include <cstdint>

namespace samplehero::piranha {

inline constexpr uint32_t kPiranhaCount = 3;
inline constexpr const char* kPiranhaNames[kPiranhaCount] = {"PiranhaLeft", "PiranhaMiddle", "PiranhaRight"};
inline constexpr float kPiranhaStartX[kPiranhaCount] = {-1.6f, 0.0f, 1.6f};
inline constexpr float kPiranhaStartZ = 10.0f;
inline constexpr const char* kPiranhaModel = "PiranhaModel";
inline constexpr uint32_t kPiranhaColour = 0x3C64B4FFu;
inline constexpr uint32_t kPiranhaTrim = 0xE0E0E8FFu;
// Its bulk, a block a little smaller than the hero: half its width, its
// height and half its length.
inline constexpr std::array<float, 3> kPiranhaSize = {0.45f, 1.1f, 0.7f};

// The relay that makes the boss bar appear as the package is set up.
inline constexpr const char* kBarShowName = "PiranhaBarShow";

} // namespace samplehero::piranha
