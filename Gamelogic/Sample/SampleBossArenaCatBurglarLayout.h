// The CatBurglar's arena, shared by the sample ROM (which writes it) and
// the tests that follow the fight: the creature bosses' pit (its layout in
// SampleBossArenaSaurianLayout.h) with the CatBurglar waiting at its far
// end, facing the hero.
#pragma once

#include <array>
#include <cstdint>

namespace samplehero::catburglar {

inline constexpr const char* kCatBurglarName = "CatBurglarBoss";
inline constexpr float kCatBurglarStartX = 0.0f;
inline constexpr float kCatBurglarStartZ = 10.0f;
inline constexpr const char* kCatBurglarModel = "CatBurglarModel";
inline constexpr uint32_t kCatBurglarColour = 0x5A4A8AFFu;
inline constexpr uint32_t kCatBurglarTrim = 0xB0A0E0FFu;
// Its bulk, slimmer than the hero's foes: half its width, its height and
// half its length.
inline constexpr std::array<float, 3> kCatBurglarSize = {0.45f, 1.6f, 0.45f};

// Its argument record moves the fight on as its health falls: past two
// thirds it starts its second phase, past one third its last; each also
// lowers the boss bar, and its death empties it.
inline constexpr float kPhaseSecondAtPercent = 67.0f;
inline constexpr float kPhaseLastAtPercent = 34.0f;

// The boss bar's relays: shown once the arena is set up, lowered as each
// phase starts, emptied at its death.
inline constexpr const char* kBarShowName = "CatBurglarBarShow";
inline constexpr const char* kBarSecondName = "CatBurglarBarPhase2";
inline constexpr const char* kBarLastName = "CatBurglarBarPhase3";
inline constexpr const char* kBarDefeatedName = "CatBurglarBarDefeated";
inline constexpr float kBarAtSecond = 2.0f / 3.0f;
inline constexpr float kBarAtLast = 1.0f / 3.0f;

// Its phase actions (the CatBurglar's own values, which the tool that
// writes the arena does not link with).
inline constexpr uint32_t kActionPhaseSecond = 0x1E84525E;
inline constexpr uint32_t kActionPhaseLast = 0x2C37C840;

} // namespace samplehero::catburglar
