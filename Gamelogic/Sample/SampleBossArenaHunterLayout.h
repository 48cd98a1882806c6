// The hunter's arena, shared by the sample ROM (which writes it) and the
// test that follows the fight: a street running along +z between two rows
// of buildings, its waypoints a row of intersections down its middle, the
// hunter hovering over the far end, and the hero coming in from the near
// end.
#pragma once

#include <array>
#include <cstdint>

#include "Gamelogic/Sample/SampleHeroLayout.h"

namespace samplehero::hunterarena {

// The street's intersections: this many, this far apart along z at x = 0,
// from z = 0 on.
inline constexpr uint32_t kIntersections = 9;
inline constexpr float kIntersectionSpacing = 20.0f;
inline constexpr float kStreetLength = kIntersectionSpacing * float(kIntersections - 1);
// The floor reaches past the street's ends; the buildings stand on both
// sides of it, their faces this far from its middle.
inline constexpr float kFloorMargin = 20.0f;
inline constexpr float kStreetHalfWidth = 12.0f;
inline constexpr float kBuildingDepth = 4.0f;
inline constexpr float kBuildingTop = 30.0f;

// The street's height map: square cells over the street and the
// buildings, each building cell as high as the buildings.
inline constexpr const char* kHeightMapName = "HunterArenaHeights";
inline constexpr float kHeightMapCell = 2.0f;

// The hunter, over the street's far half.
inline constexpr const char* kHunterName = "HunterArenaHunter";
inline constexpr const char* kHunterModel = "HunterArenaHunterModel";
inline constexpr std::array<float, 3> kHunterStart = {0.0f, 8.0f, 50.0f};
inline constexpr uint32_t kHunterColour = 0x8C96AAFFu; // 0xRRGGBBAA: light against the sky
inline constexpr uint32_t kHunterTrim = 0xE03020FFu;
// Its model: a box (half width, height, half depth) big enough to make out
// as it hovers high over the street far ahead of the hero.
inline constexpr std::array<float, 3> kHunterSize = {1.5f, 3.0f, 1.5f};

// Its web-rush points, reached one after the other.
inline constexpr uint32_t kPointCount = 2;
inline constexpr const char* kPointNames[kPointCount] = {"HunterArenaPoint0", "HunterArenaPoint1"};

// The control that runs the fight, the one that loads the street and the
// waypoint manager that answers for it.
inline constexpr const char* kControlName = "HunterArenaControl";
inline constexpr const char* kStreetControlName = "HunterArenaStreets";
inline constexpr const char* kWaypointManagerName = "HunterArenaWaypoints";

// The hero starts at the street's near end facing +z.
inline constexpr std::array<float, 3> kHeroStart = {0.0f, kFloorY, 5.0f};

// The object that starts the fight once the package is set up.
inline constexpr const char* kStarterName = "HunterArenaStarter";
// The hero's health.
inline constexpr const char* kHealthManagerName = "HunterArenaHealthManager";

// The relays that drive the boss bar from the hunter's action lists: shown
// as it is activated, lowered by each counted web-rush hit, emptied as it
// crashes into the street.
inline constexpr const char* kBarShowName = "HunterArenaBarShow";
inline constexpr const char* kBarHitName = "HunterArenaBarHit";
inline constexpr const char* kBarBeatenName = "HunterArenaBarBeaten";
// The bar's value after the first counted hit: one point of two taken.
inline constexpr float kBarAfterFirstHit = 1.0f - 1.0f / float(kPointCount);

} // namespace samplehero::hunterarena
