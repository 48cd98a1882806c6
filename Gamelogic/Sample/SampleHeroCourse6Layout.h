// The hero's sixth fixture course, shared by the sample ROM (which writes
// it) and the test that follows him: a street along +z between buildings.
// - Ahead of the spawn point a building whose front wall he crawls up and
//   over onto its roof (its walls carry the grabbable surface flags).
// - Off the roof's far edge the street opens: he swings across it on a web
//   line and lands on a lower building beyond.
// - Along that building's roof runs a narrow ledge (a ledge-run spline) he
//   runs along.
// - Further on, a vent duct in the street, which he crawls into along its
//   crawl spline, and a lamp post whose top is a web-rush perch target: the
//   level registers it with the web-rush ghost manager as he reaches the
//   far roof's end.
#pragma once

#include <array>
#include <cstdint>

#include "Gamelogic/Sample/SampleHeroLayout.h"

namespace samplehero::course6 {

inline constexpr float kStreetMinX = -10.0f;
inline constexpr float kStreetMaxX = 10.0f;
inline constexpr float kStreetMinZ = -4.0f;
inline constexpr float kStreetMaxZ = 76.0f;

// The building he crawls up, and the one across the street he swings to.
inline constexpr Block kWallBuilding = {-5.0f, 5.0f, 6.0f, 18.0f, 5.0f};
inline constexpr Block kFarBuilding = {-5.0f, 5.0f, 34.0f, 56.0f, 3.0f};

// The vent duct in the street beyond the lamp post, open at both ends: its
// half width and height, and where it starts and ends. Its crawl spline
// lies on the street along the duct's middle from just inside its mouth to
// just past its far end; both ends are vent mouths. A zone in front of the
// near mouth starts the crawl when he walks in.
inline constexpr float kVentX = 0.0f;
inline constexpr float kVentHalfWidth = 0.8f;
inline constexpr float kVentHeight = 1.2f;
inline constexpr float kVentMinZ = 68.0f;
inline constexpr float kVentMaxZ = 70.0f;
inline constexpr float kVentSplineStartZ = 68.2f;
inline constexpr float kVentSplineEndZ = 70.5f;
// The wall the far mouth opens in, across the duct's end: crawling out he
// climbs onto its face beside the mouth and clings there; up its face and
// over its top he climbs back into the vent. Its half width, depth along
// the street and height; the mouth's half width and height (lower than
// the duct's ceiling).
inline constexpr float kVentFaceHalfWidth = 1.2f;
inline constexpr float kVentFaceDepth = 0.4f;
inline constexpr float kVentFaceTop = 1.3f;
inline constexpr float kVentMouthHalfWidth = 0.4f;
inline constexpr float kVentMouthTop = 0.9f;
inline constexpr float kVentZoneMinZ = 67.0f;
inline constexpr float kVentZoneHeight = 3.0f;
inline constexpr float kVentZoneSink = 0.5f;

// The ledge along the far roof: a strip of its own colour, flush with the
// roof, and the spline along its middle.
inline constexpr float kLedgeHalfWidth = 0.25f;
inline constexpr float kLedgeX = 0.0f;
inline constexpr float kLedgeStartZ = 38.0f;
inline constexpr float kLedgeEndZ = 52.0f;

// The lamp post in the street between the far building and the vent: its
// foot, its half width and its height (its top lies where the view from
// behind him at the far roof's end is centred).
inline constexpr std::array<float, 3> kLampPost = {0.0f, 0.0f, 60.0f};
inline constexpr float kLampPostHalfWidth = 0.15f;
inline constexpr float kLampPostHeight = 3.2f;
// The lamp post's top as a web-rush target: its authored land type (a
// perch) and its ghost type (no interaction). The zone on the far roof's
// end that has the level register it: its start along z and its height.
inline constexpr uint32_t kLampPostLandType = 7;
inline constexpr uint32_t kLampPostGhostType = 2;
// A second target on the same top for the rush back alone: its ghost type
// is never offered to a forward rush; the same zone registers it.
inline constexpr uint32_t kLampPostBackGhostType = 5;
inline constexpr float kRushTargetsZoneMinZ = 53.0f;
inline constexpr float kRushTargetsZoneHeight = 5.0f;

// The swing: the rope's length and the altitude levels of the arc's lowest
// point (the street's and two roofs' worth above it, far apart, so a start
// between them takes the search through its bounded recomputes).
inline constexpr float kRopeLength = 10.0f;
inline constexpr std::array<float, 2> kSwingLevels = {1.5f, 30.0f};
// The swing's tuning blocks, by name.
inline constexpr const char* kSwingPendulumName = "HeroSwingPendulum";
inline constexpr const char* kSwingAltitudeName = "HeroSwingAltitude";
inline constexpr const char* kSwingAngleName = "HeroSwingAngle";

// Object names and logic classes.
inline constexpr const char* kLedgeName = "Course6Ledge";
inline constexpr const char* kLedgeManagerName = "Course6LedgeManager";
inline constexpr const char* kLedgeClass = "LedgeRunSpline";
inline constexpr const char* kLedgeManagerClass = "LedgeRunManager";
inline constexpr const char* kVentName = "Course6Vent";
inline constexpr const char* kVentClass = "WallCrawlSpline";
inline constexpr const char* kCrawlSplineManagerName = "Course6CrawlSplineManager";
inline constexpr const char* kCrawlSplineManagerClass = "CrawlSplineManager";
inline constexpr const char* kVentZoneName = "Course6VentZone";
inline constexpr const char* kZoneTriggerClass = "ZoneTrigger";
inline constexpr const char* kRushManagerName = "Course6WebRushManager";
inline constexpr const char* kRushManagerClass = "WebRushGhostManager";
inline constexpr const char* kContextualManagerName = "Course6ContextualGhostManager";
inline constexpr const char* kContextualManagerClass = "ContextualGhostManager";
inline constexpr const char* kLampPostTopName = "Course6LampPostTop";
inline constexpr const char* kRushTargetsName = "Course6RushTargets";
inline constexpr const char* kRushTargetsZoneName = "Course6RushTargetsZone";
inline constexpr const char* kLampPostBackTargetName = "Course6LampPostBackTarget";
inline constexpr const char* kRushBackTargetsName = "Course6RushBackTargets";
inline constexpr const char* kRushBackTargetsZoneName = "Course6RushBackTargetsZone";

} // namespace samplehero::course6
