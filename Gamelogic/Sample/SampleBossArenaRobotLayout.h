// The walking robot's arena, shared by the sample ROM (which writes it) and
// the test that follows the fight: a wide square floor round the robot's
// home, the robot standing a little off it, its weak spots riding its body,
// and the hero coming in from -z.
#pragma once

#include <array>
#include <cstdint>

#include "Gamelogic/Sample/SampleHeroLayout.h"
#include "Gamelogic/Sample/SampleHeroMachineryLayout.h"

namespace samplehero::robot {

// The floor: room for the robot's walk round its home (a circle of 60)
// with its legs' reach to spare.
inline constexpr float kArenaHalfSize = 120.0f;

// The robot starts this far off its home (the origin), facing +z.
inline constexpr const char* kBossName = "RobotArenaBoss";
inline constexpr const char* kBossModel = "RobotArenaBossModel";
inline constexpr std::array<float, 3> kBossStart = {10.0f, kFloorY, 0.0f};
inline constexpr uint32_t kBodyColour = 0x6C747CFFu; // 0xRRGGBBAA
inline constexpr uint32_t kLegColour = 0x3C4048FFu;
inline constexpr uint32_t kHeadColour = 0xC03020FFu;

// Its weak spots: boxes on its body, each with the plate it pushes off.
inline constexpr uint32_t kWeakspotCount = 4;
inline constexpr const char* kWeakspotNames[kWeakspotCount] = {"RobotArenaWeakspot0", "RobotArenaWeakspot1",
                                                               "RobotArenaWeakspot2", "RobotArenaWeakspot3"};
inline constexpr const char* kWeakspotModel = "RobotArenaWeakspotModel";
inline constexpr uint32_t kWeakspotColour = 0xE8C020FFu;
inline constexpr std::array<float, 3> kWeakspotSize = {1.0f, 1.0f, 1.0f};

// Its turbines, one over each hip.
inline constexpr uint32_t kTurbineCount = 6;
inline constexpr const char* kTurbineNames[kTurbineCount] = {"RobotArenaTurbine0", "RobotArenaTurbine1",
                                                             "RobotArenaTurbine2", "RobotArenaTurbine3",
                                                             "RobotArenaTurbine4", "RobotArenaTurbine5"};
inline constexpr const char* kTurbineModel = "RobotArenaTurbineModel";
inline constexpr uint32_t kTurbineColour = 0x30A0E0FFu;
inline constexpr std::array<float, 3> kTurbineSize = {1.2f, 1.5f, 1.2f};

// The hero starts in front of the robot, facing it, far enough for his
// camera to show all of it.
inline constexpr std::array<float, 3> kHeroStart = {0.0f, kFloorY, -75.0f};

// The floor's height map, published by the object that holds it for the
// robot's footholds and its landing: one map of this cell size over the
// floor, flat at the floor's height.
inline constexpr const char* kHeightMapName = "RobotArenaHeightMap";
inline constexpr const char* kTerrainControlName = "RobotArenaTerrain";
inline constexpr float kHeightMapCell = 4.0f;

// Strips across the hero's way in, each standing for a scene of his: one
// for each weak spot he breaks (three win the first phase, the fourth the
// second), and one past them where he makes the robot blow up once it has
// collapsed (x from, to, z from, to, height).
inline constexpr const char* kWeakspotZoneNames[kWeakspotCount] = {
    "RobotArenaWeakspotZone0", "RobotArenaWeakspotZone1", "RobotArenaWeakspotZone2", "RobotArenaWeakspotZone3"};
inline constexpr machinery::Area kWeakspotZones[kWeakspotCount] = {{-3.0f, 3.0f, -72.0f, -71.0f, 3.0f},
                                                                   {-3.0f, 3.0f, -69.0f, -68.0f, 3.0f},
                                                                   {-3.0f, 3.0f, -66.0f, -65.0f, 3.0f},
                                                                   {-3.0f, 3.0f, -63.0f, -62.0f, 3.0f}};
inline constexpr const char* kExplosionZoneName = "RobotArenaExplosionZone";
inline constexpr machinery::Area kExplosionZone = {-3.0f, 3.0f, -58.0f, -57.0f, 3.0f};

// The object that wakes the robot as the package is set up.
inline constexpr const char* kStarterName = "RobotArenaStarter";
// The hero's health.
inline constexpr const char* kHealthManagerName = "RobotArenaHealthManager";

} // namespace samplehero::robot
