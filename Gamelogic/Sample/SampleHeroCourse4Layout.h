// The hero's fourth fixture course, shared by the sample ROM (which writes
// it), the sample logic (which runs its context rule and its landing
// object) and the test that follows him. He starts on a high deck:
// - straight ahead (+z) the deck drops 4 m to the floor (a hard landing);
//   further on, inside the indoor area, a deep pit whose lower part is a
//   forced aerial-fall zone;
// - to the left (-x) the deck's edge faces a pillar that accepts guided
//   landings, walled on its far side;
// - to the right (+x) a low rail across the deck stands in his way.
#pragma once

#include <array>
#include <cstdint>

#include "Gamelogic/Sample/SampleHeroLayout.h"

namespace samplehero::course4 {

inline constexpr float kFloorMinX = -16.0f;
inline constexpr float kFloorMaxX = 16.0f;
inline constexpr float kFloorMinZ = -8.0f;
inline constexpr float kFloorMaxZ = 68.0f;

// The deck he starts on, and where on it.
inline constexpr Block kDeck = {-3.0f, 14.0f, -4.0f, 6.0f, 4.0f};
inline constexpr std::array<float, 3> kSpawn = {0.0f, kDeck.top, 0.0f};

// The pit across the lane, open at the floor, and its bottom.
inline constexpr float kPitMinX = -3.0f;
inline constexpr float kPitMaxX = 3.0f;
inline constexpr float kPitMinZ = 16.0f;
inline constexpr float kPitMaxZ = 60.0f;
inline constexpr float kPitBottom = -100.0f;

// Zones: a footprint in x and z from a base height up by a height.
struct ZoneBox {
    float minX;
    float maxX;
    float minZ;
    float maxZ;
    float base;
    float height;
};

// Inside the indoor area the player context is the indoor one, where only
// forced zones turn a fall into an aerial fall; the forced zone fills the
// pit's lower part. The pit is deep enough for a fall from its rim to
// outlast its intro clip and then the aerial fall's delay.
inline constexpr uint32_t kOutdoorContext = 0;
inline constexpr uint32_t kIndoorContext = 1;
inline constexpr ZoneBox kIndoorArea = {kPitMinX, kPitMaxX, 12.0f, kPitMaxZ, kPitBottom - 1.0f, 106.0f};
inline constexpr ZoneBox kForcedZone = {kPitMinX, kPitMaxX, kPitMinZ, kPitMaxZ, -95.0f, 85.0f};

// The pillar to the left of the deck, the object on it that accepts a
// guided landing (placed at the pillar's foot, its top found by a ray), and
// a wall along the pillar's far side that stops him there.
inline constexpr Block kPillar = {-14.0f, -8.0f, -2.0f, 2.0f, 3.0f};
inline constexpr Block kPillarWall = {-14.3f, -14.0f, -2.0f, 2.0f, 6.0f};
inline constexpr std::array<float, 3> kLandingAt = {-11.0f, 0.0f, 0.0f};

// The rail across the deck to the right, 1 m above it.
inline constexpr Block kRail = {7.0f, 7.3f, -4.0f, 6.0f, 5.0f};

// Object names and the sample logic classes.
inline constexpr const char* kIndoorAreaName = "Course4IndoorArea";
inline constexpr const char* kForcedZoneName = "Course4ForcedZone";
inline constexpr const char* kLandingName = "Course4Landing";
inline constexpr const char* kCourseName = "Course4";
inline constexpr const char* kCourseClass = "SampleHeroCourse";
inline constexpr const char* kLandingClass = "SampleGuidedLanding";
inline constexpr const char* kForcedZoneClass = "ForcedAerialFallZone";

} // namespace samplehero::course4
