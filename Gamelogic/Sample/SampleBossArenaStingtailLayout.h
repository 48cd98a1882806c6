// The stingtail's arena, shared by the sample ROM (which writes it) and the
// tests that follow the fight: the creature bosses' pit (its layout in
// SampleBossArenaSaurianLayout.h) with the stingtail waiting at its far
// end, facing the hero, the object the hero web-rushes to (the rush's end
// hurts the stingtail), the zone it hides in and the boss bar over the
// fight.
#pragma once

#include <array>
#include <cstdint>

namespace samplehero::stingtail {

inline constexpr const char* kStingtailName = "StingtailBoss";
inline constexpr float kStingtailStartX = 0.0f;
inline constexpr float kStingtailStartZ = 10.0f;
inline constexpr const char* kStingtailModel = "StingtailModel";
inline constexpr uint32_t kStingtailColour = 0x8A3A9AFFu;
inline constexpr uint32_t kStingtailTrim = 0x3A1A4AFFu;
// Its bulk: half its width, its height and half its length.
inline constexpr std::array<float, 3> kStingtailSize = {0.6f, 1.2f, 1.2f};

// The object its web rush lands on: a scripted web-rush target hung in
// the air beside where it fights, the hero landing short of it; its start
// and end tell the stingtail (its own action ids, which the tool does not
// link with).
inline constexpr const char* kWebRushObjectName = "StingtailWebRushPerch";
inline constexpr std::array<float, 3> kWebRushObjectAt = {-3.0f, 2.0f, 9.0f};
inline constexpr float kWebRushLandDistance = 1.5f;
// Its ghost's priority: while the stingtail lives only ghosts of its tap
// priority or above can be tapped.
inline constexpr uint32_t kWebRushGhostPriority = 3;
inline constexpr uint32_t kActionWebRushStart = 0x685099F2;
inline constexpr uint32_t kActionWebRushEnd = 0x68D39504;

// The zone it hides in: the pit's near half, where the hero fights; the
// resource that names it.
inline constexpr const char* kHidingZoneName = "StingtailHidingZone";
inline constexpr const char* kHidingZoneBlock = "StingtailHidingZoneBlock";
inline constexpr float kHidingZoneMinZ = -2.0f;
inline constexpr float kHidingZoneMaxZ = 12.0f;
inline constexpr float kHidingZoneHeight = 4.0f;

// Its fight: the life thresholds (percentages) that open its special
// attack and its stun grenade, the melee and hiding times, and the re-check
// time while the hero is away from the hiding zone.
inline constexpr float kFirstThreshold = 70.0f;
inline constexpr float kSecondThreshold = 40.0f;
inline constexpr float kMeleeTime = 2.0f;
inline constexpr float kHidingTime = 1.5f;
inline constexpr float kHidingRecheckTime = 1.0f;

// Its parameter block as the arena writes it (the stingtail's own offsets,
// which the tool that writes the arena does not link with): the hiding
// re-check time, a word that keeps it off the web-shot targets, the web
// rush's object and a relative field to its hit-damage record, the melee
// and hiding times, the two thresholds and a relative field to the area
// blast's hit-damage record; the resource that names the hiding zone holds
// the zone's name at its own offset.
inline constexpr uint32_t kParamsHidingRecheckTime = 16;
inline constexpr uint32_t kParamsWebRushDamage = 28;
inline constexpr uint32_t kParamsBlast = 48;
inline constexpr uint32_t kZoneBlockName = 12;

// The boss bar: shown from the start, lowered at the first hit, empty at
// its death.
inline constexpr const char* kBarShowName = "StingtailBarShow";
inline constexpr const char* kBarHitName = "StingtailBarHit";
inline constexpr const char* kBarBeatenName = "StingtailBarBeaten";
inline constexpr float kBarAfterFirstHit = 0.8f;

} // namespace samplehero::stingtail
