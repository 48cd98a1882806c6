// The fight course, shared by the sample ROM (which writes it) and the
// tests that follow the fight: a walled yard along +z with a walkable mesh
// over its floor, where two human thugs stand guard. The hero starts at
// the yard's near end facing +z; the thugs stand further in, between him
// and the far wall. The managers the thugs talk to (paths, tokens, combat
// slots) are level objects of their own.
#pragma once

#include <array>
#include <cstdint>

#include "Gamelogic/Sample/SampleHeroLayout.h"

namespace samplehero::fight {

// The yard's floor.
inline constexpr float kYardMinX = -8.0f;
inline constexpr float kYardMaxX = 8.0f;
inline constexpr float kYardMinZ = -4.0f;
inline constexpr float kYardMaxZ = 20.0f;
// Its walls: this thick and this high, standing just outside the floor.
inline constexpr float kYardWallThickness = 0.5f;
inline constexpr float kYardWallHeight = 1.5f;
// The gate a level that joins the yard to more ground leaves in one of
// its end walls: half its width, about x = 0.
inline constexpr float kYardGateHalfWidth = 2.0f;
// The walkable mesh covers the floor in square cells of this side.
inline constexpr float kYardCell = 1.0f;

// The thugs: where each stands at the start, facing the way the hero comes
// in (-z in the fight course, +z where the yard's far wall has a gate).
inline constexpr uint32_t kThugCount = 2;
inline constexpr std::array<std::array<float, 3>, kThugCount> kThugStart = {
    {{-2.0f, kFloorY, 10.0f}, {2.0f, kFloorY, 12.0f}}};
inline constexpr std::array<const char*, kThugCount> kThugNames = {"FightThugA", "FightThugB"};
// Until they see the hero each walks his patrol: a loop over the yard's
// mesh from where he starts to his turning point and back (the graph of
// that name).
inline constexpr std::array<std::array<float, 3>, kThugCount> kThugPatrolTurn = {
    {{-4.5f, kFloorY, 12.0f}, {4.5f, kFloorY, 10.5f}}};
inline constexpr std::array<const char*, kThugCount> kThugPatrolGraphs = {"FightThugPatrolA", "FightThugPatrolB"};
// His walk carries him this far along his facing over one clip.
inline constexpr float kThugStride = 1.2f;
// Their shared model and its look (0xRRGGBBAA).
inline constexpr const char* kThugModel = "FightThugModel";
inline constexpr uint32_t kThugColour = 0x3C6E28FFu;
inline constexpr uint32_t kThugTrim = 0xD8C8A0FFu;
// Their body's capsule: radius, half height of its middle and the height
// of its centre above the feet.
inline constexpr float kThugRadius = 0.3f;
inline constexpr float kThugHalfHeight = 0.6f;
inline constexpr float kThugCentreY = 0.9f;
inline constexpr float kThugMass = 80.0f;
// Their health points, and what one of their blows takes of the hero's.
inline constexpr int32_t kThugHealth = 60;
inline constexpr uint32_t kThugBlow = 10;

// The root of their parameter blocks.
inline constexpr const char* kThugRootParams = "FightThugRoot";
// The fields of their argument record the course sets (the enemy's own
// offsets, which the tool that writes the course does not link with):
// the patrol graphs, the actions fired as he starts attacking the hero,
// the interludes, the parameter root, the combat zone and the three-way
// side; the record's end.
inline constexpr uint32_t kThugArgPatrolGraph = 0x10;
inline constexpr uint32_t kThugArgSecondPatrolGraph = 0x14;
inline constexpr uint32_t kThugArgAlertPatrolGraph = 0x18;
inline constexpr uint32_t kThugArgStartAttackActions = 0x1C;
inline constexpr uint32_t kThugArgInterludes = 0x20;
inline constexpr uint32_t kThugArgRootParams = 0x28;
inline constexpr uint32_t kThugArgCombatZone = 0x2C;
inline constexpr uint32_t kThugArgSide = 0x30;
inline constexpr uint32_t kThugArgsEnd = 0x64;
// The enemy's animation event of a death, which ends his slump after the
// hero's punch once his health is gone.
inline constexpr uint32_t kThugDeathEvent = 0x0E8E5467;

inline constexpr const char* kPathfindingManagerName = "FightPathfindingManager";
inline constexpr const char* kPackageControllerName = "FightPackageController";
inline constexpr const char* kHealthManagerName = "FightHealthManager";
inline constexpr const char* kTokenManagerName = "FightTokenManager";
inline constexpr const char* kCombatSlotManagerName = "FightCombatSlotManager";
inline constexpr const char* kCombatTableManagerName = "FightCombatTableManager";
inline constexpr const char* kMultiTargetManagerName = "FightMultiTargetManager";
inline constexpr const char* kYardMeshName = "FightYardMesh";

} // namespace samplehero::fight
