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

// The robot starts this far off its home (the origin), facing -z.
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

// Its mega-laser's eyes: two groups of five across its body's front, each
// shown broken once destroyed.
inline constexpr uint32_t kEyeCount = 10;
inline constexpr uint32_t kEyeGroupSize = 5;
inline constexpr const char* kEyeNames[kEyeCount] = {
    "RobotArenaEye0", "RobotArenaEye1", "RobotArenaEye2", "RobotArenaEye3", "RobotArenaEye4",
    "RobotArenaEye5", "RobotArenaEye6", "RobotArenaEye7", "RobotArenaEye8", "RobotArenaEye9"};
inline constexpr const char* kEyeModel = "RobotArenaEyeModel";
inline constexpr const char* kEyeBrokenModel = "RobotArenaEyeBrokenModel";
inline constexpr uint32_t kEyeColour = 0xF04040FFu;
inline constexpr uint32_t kEyeBrokenColour = 0x202020FFu;
inline constexpr std::array<float, 3> kEyeSize = {0.6f, 1.2f, 0.6f};

// The beams: the laser's and the eyes' pointers' templates, and the
// mega-laser's own beam.
inline constexpr const char* kLaserBeamName = "RobotArenaLaserBeam";
inline constexpr const char* kPointerBeamName = "RobotArenaPointerBeam";
inline constexpr const char* kMegaBeamName = "RobotArenaMegaBeam";

// The hero starts right in front of the robot, facing it, where its laser
// reaches him: the beam leaves its head within a narrow cone about the
// head's axis, which looks down at the floor ahead of it.
inline constexpr std::array<float, 3> kHeroStart = {5.0f, kFloorY, -11.0f};

// The floor's height map, published by the object that holds it for the
// robot's footholds and its landing: one map of this cell size over the
// floor, flat at the floor's height.
inline constexpr const char* kHeightMapName = "RobotArenaHeightMap";
inline constexpr const char* kTerrainControlName = "RobotArenaTerrain";
inline constexpr float kHeightMapCell = 4.0f;

// Strips behind the hero, each standing for a scene of his: one for each
// weak spot he breaks (three win the first phase, the fourth the second),
// one for each group of eyes he breaks (the third phase), one for each
// turbine (the fourth), and one past them where he makes the robot blow up
// once it has collapsed (x from, to, z from, to, height).
inline constexpr float kStripFrom = 2.0f, kStripTo = 8.0f, kStripHeight = 3.0f;
inline constexpr const char* kWeakspotZoneNames[kWeakspotCount] = {
    "RobotArenaWeakspotZone0", "RobotArenaWeakspotZone1", "RobotArenaWeakspotZone2", "RobotArenaWeakspotZone3"};
inline constexpr machinery::Area kWeakspotZones[kWeakspotCount] = {
    {kStripFrom, kStripTo, -15.0f, -14.0f, kStripHeight},
    {kStripFrom, kStripTo, -17.0f, -16.0f, kStripHeight},
    {kStripFrom, kStripTo, -19.0f, -18.0f, kStripHeight},
    {kStripFrom, kStripTo, -25.0f, -24.0f, kStripHeight}};
inline constexpr uint32_t kEyeGroupCount = kEyeCount / kEyeGroupSize;
inline constexpr const char* kEyeZoneNames[kEyeGroupCount] = {"RobotArenaEyeZone0", "RobotArenaEyeZone1"};
inline constexpr const char* kEyeRelayNames[kEyeGroupCount] = {"RobotArenaEyeRelay0", "RobotArenaEyeRelay1"};
inline constexpr machinery::Area kEyeZones[kEyeGroupCount] = {{kStripFrom, kStripTo, -31.0f, -30.0f, kStripHeight},
                                                              {kStripFrom, kStripTo, -37.0f, -36.0f, kStripHeight}};
inline constexpr const char* kTurbineZoneNames[kTurbineCount] = {"RobotArenaTurbineZone0", "RobotArenaTurbineZone1",
                                                                 "RobotArenaTurbineZone2", "RobotArenaTurbineZone3",
                                                                 "RobotArenaTurbineZone4", "RobotArenaTurbineZone5"};
inline constexpr machinery::Area kTurbineZones[kTurbineCount] = {
    {kStripFrom, kStripTo, -43.0f, -42.0f, kStripHeight}, {kStripFrom, kStripTo, -45.0f, -44.0f, kStripHeight},
    {kStripFrom, kStripTo, -47.0f, -46.0f, kStripHeight}, {kStripFrom, kStripTo, -49.0f, -48.0f, kStripHeight},
    {kStripFrom, kStripTo, -51.0f, -50.0f, kStripHeight}, {kStripFrom, kStripTo, -53.0f, -52.0f, kStripHeight}};
inline constexpr const char* kExplosionZoneName = "RobotArenaExplosionZone";
inline constexpr machinery::Area kExplosionZone = {kStripFrom, kStripTo, -60.0f, -59.0f, kStripHeight};

// The object that wakes the robot as the package is set up.
inline constexpr const char* kStarterName = "RobotArenaStarter";
// The hero's health.
inline constexpr const char* kHealthManagerName = "RobotArenaHealthManager";

} // namespace samplehero::robot
