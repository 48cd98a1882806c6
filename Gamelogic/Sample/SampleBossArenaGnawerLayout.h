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
inline constexpr uint32_t kGnawerColour = 0x8C50A0FFu;
inline constexpr uint32_t kGnawerTrim = 0xD8C8E8FFu;
// Its bulk, a block about the hero's size: half its width, its height and
// half its length.
inline constexpr std::array<float, 3> kGnawerSize = {0.6f, 1.2f, 0.9f};

// The hurt it plays after a blow of the hero's that does not fell it, a
// clip of its own: it ducks and comes up again, and its events mark the
// whole clip as a stretch in which it takes no hits.
inline constexpr const char* kHurtCue = "GnawerHurt";
inline constexpr uint8_t kHurtSegmentFrames = 20;
inline constexpr float kHurtUprightLean = 0.15f;
inline constexpr float kHurtDuckLean = -0.35f;
// Its parameter root and table of hurt animations, which names that hurt.
inline constexpr const char* kGnawerRoot = "GnawerRoot";
inline constexpr const char* kGnawerHurtAnimations = "GnawerHurtAnims";

// The relay that makes the boss bar appear as the package is set up.
inline constexpr const char* kBarShowName = "GnawerBarShow";

} // namespace samplehero::gnawer
