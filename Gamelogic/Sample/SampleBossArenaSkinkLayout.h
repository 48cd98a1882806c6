// The skink's arena, shared by the sample ROM (which writes it) and the
// tests that follow the fight: the creature bosses' pit (its layout in
// SampleBossArenaSaurianLayout.h) with the skink waiting at its far end,
// facing the hero, and the two points its drones fall back to.
#pragma once

#include <array>
#include <cstdint>

namespace samplehero::skink {

inline constexpr const char* kSkinkName = "SkinkBoss";
inline constexpr float kSkinkStartX = 0.0f;
inline constexpr float kSkinkStartZ = 10.0f;
inline constexpr const char* kSkinkModel = "SkinkModel";
inline constexpr uint32_t kSkinkColour = 0xC89A30FFu;
inline constexpr uint32_t kSkinkTrim = 0x5A4A20FFu;
// Its bulk, a low block broader than the hero: half its width, its height
// and half its length.
inline constexpr std::array<float, 3> kSkinkSize = {0.7f, 1.3f, 1.1f};

// The points its drones fall back to, half this far apart either side of
// the line from it to the hero.
inline constexpr const char* kFallbackPointNames[2] = {"SkinkFallbackA", "SkinkFallbackB"};
inline constexpr float kFallbackHalfSpacing = 1.5f;

// Its parameter block as the arena writes it (the skink's own type id and
// offsets, which the tool that writes the arena does not link with): the
// two fallback points, their half spacing and the blast on enemies, a
// hit-damage record after the field that points to it.
inline constexpr uint32_t kParamsType = 0xE5071CCA;
inline constexpr uint32_t kParamsFirstPoint = 24;
inline constexpr uint32_t kParamsSecondPoint = 28;
inline constexpr uint32_t kParamsHalfSpacing = 32;
inline constexpr uint32_t kParamsEnemyBlast = 36;

} // namespace samplehero::skink
