// The CatBurglar's arena, shared by the sample ROM (which writes it) and
// the tests that follow the fight: the creature bosses' pit (its layout in
// SampleBossArenaSaurianLayout.h) with the CatBurglar waiting at its far
// end, facing the hero. Two zones across the pit's sides move the fight on:
// walking into the east one starts its second phase, into the west one its
// last; each also lowers the boss bar.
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

// The zones that start its phases: the pit's east and west sides, from a
// little right and left of its middle line to its walls, across its middle
// (where the fight is).
inline constexpr const char* kPhaseSecondZoneName = "CatBurglarPhase2Zone";
inline constexpr const char* kPhaseLastZoneName = "CatBurglarPhase3Zone";
inline constexpr const char* kBarSecondZoneName = "CatBurglarBarPhase2Zone";
inline constexpr const char* kBarLastZoneName = "CatBurglarBarPhase3Zone";
inline constexpr float kPhaseZoneInnerX = 2.5f;
inline constexpr float kPhaseZoneOuterX = 10.0f;
inline constexpr float kPhaseZoneMinZ = 4.0f;
inline constexpr float kPhaseZoneMaxZ = 12.0f;
inline constexpr float kPhaseZoneHeight = 3.0f;

// The boss bar's relays: shown once the arena is set up, lowered as each
// phase starts.
inline constexpr const char* kBarShowName = "CatBurglarBarShow";
inline constexpr const char* kBarSecondName = "CatBurglarBarPhase2";
inline constexpr const char* kBarLastName = "CatBurglarBarPhase3";
inline constexpr float kBarAtSecond = 2.0f / 3.0f;
inline constexpr float kBarAtLast = 1.0f / 3.0f;

// Its phase actions (the CatBurglar's own values, which the tool that
// writes the arena does not link with).
inline constexpr uint32_t kActionPhaseSecond = 0x1E84525E;
inline constexpr uint32_t kActionPhaseLast = 0x2C37C840;

} // namespace samplehero::catburglar
