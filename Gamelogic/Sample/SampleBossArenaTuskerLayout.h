// The tusker's arena, shared by the sample ROM (which writes it) and the
// tests that follow the fight: the creature bosses' pit (its layout in
// SampleBossArenaSaurianLayout.h) with the tusker waiting at its far end,
// facing the hero, its two traps (hidden until sprung), the zone that
// springs the first as the hero runs in, and the boss bar over the fight.
#pragma once

#include <array>
#include <cstdint>

namespace samplehero::tusker {

inline constexpr const char* kTuskerName = "TuskerBoss";
inline constexpr float kTuskerStartX = 0.0f;
inline constexpr float kTuskerStartZ = 10.0f;
inline constexpr const char* kTuskerModel = "TuskerModel";
inline constexpr uint32_t kTuskerColour = 0x2A6AAAFFu;
inline constexpr uint32_t kTuskerTrim = 0xE8E0C8FFu;
// Steel blue, which nothing else in the pit comes near. Its bulk, broad
// and heavy: half its width, its height and half its length.
inline constexpr std::array<float, 3> kTuskerSize = {0.9f, 1.4f, 1.3f};

// Its traps: slabs beside the pit's middle, hidden until sprung; the list
// that names them.
inline constexpr const char* kTrapListName = "TuskerTrapList";
inline constexpr const char* kTrapNames[2] = {"TuskerTrapEast", "TuskerTrapWest"};
inline constexpr float kTrapX[2] = {4.0f, -4.0f};
inline constexpr float kTrapZ = 5.0f;
inline constexpr const char* kTrapModel = "TuskerTrapModel";
inline constexpr uint32_t kTrapColour = 0x9A9A9AFFu;
inline constexpr std::array<float, 3> kTrapSize = {0.8f, 0.3f, 0.8f};

// The trap list as the arena writes it (the tusker's own offsets, which
// the tool that writes the arena does not link with): the array's field
// in block 0 and, in each element, the trap's name; the action that
// springs a trap.
inline constexpr uint32_t kTrapListArray = 12;
inline constexpr uint32_t kTrapElementName = 28;
inline constexpr uint32_t kActionSpringTrap = 0x50B8A06D;

// The zone at the pit's near end that springs the first trap as the hero
// runs through it.
inline constexpr const char* kTrapZoneName = "TuskerTrapZone";
inline constexpr float kTrapZoneMinZ = 1.0f;
inline constexpr float kTrapZoneMaxZ = 3.0f;
inline constexpr float kTrapZoneHeight = 4.0f;

// The boss bar: shown from the start, lowered at the first hit, empty at
// its death.
inline constexpr const char* kBarShowName = "TuskerBarShow";
inline constexpr const char* kBarHitName = "TuskerBarHit";
inline constexpr const char* kBarBeatenName = "TuskerBarBeaten";
inline constexpr float kBarAfterFirstHit = 0.8f;

} // namespace samplehero::tusker
