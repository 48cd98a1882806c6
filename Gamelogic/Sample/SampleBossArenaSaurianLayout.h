// The saurian's arena, shared by the sample ROM (which writes it) and the
// tests that follow the fight: a walled pit along +z with a walkable mesh
// over its floor. The hero starts at its near end facing +z; the saurian
// waits further in, facing him. The objects its fight looks up by name
// (the arena's centre, the focus object, the goal of the second phase, the
// checkpoint of the third) are plain objects of the level.
#pragma once

#include <array>
#include <cstdint>

#include "Gamelogic/Sample/SampleHeroLayout.h"

namespace samplehero::saurian {

// The pit's floor.
inline constexpr float kPitMinX = -10.0f;
inline constexpr float kPitMaxX = 10.0f;
inline constexpr float kPitMinZ = -4.0f;
inline constexpr float kPitMaxZ = 24.0f;
inline constexpr float kPitWallThickness = 0.5f;
inline constexpr float kPitWallHeight = 2.0f;
inline constexpr float kPitCell = 1.0f;
inline constexpr const char* kPitMeshName = "SaurianPitMesh";

// The saurian: its object, where it stands, its model and look.
inline constexpr const char* kSaurianName = "SaurianBoss";
inline constexpr float kSaurianStartX = 0.0f;
inline constexpr float kSaurianStartZ = 10.0f;
inline constexpr const char* kSaurianModel = "SaurianModel";
inline constexpr uint32_t kSaurianColour = 0x4E8A3CFFu;
inline constexpr uint32_t kSaurianTrim = 0xC8B468FFu;
// Its bulk, a block far broader and taller than the hero: half its width,
// its height and half its length.
inline constexpr std::array<float, 3> kSaurianSize = {0.9f, 2.2f, 1.4f};
// Its body's capsule: radius, half height of its middle, the height of its
// centre above the feet, and its mass.
inline constexpr float kSaurianRadius = 0.45f;
inline constexpr float kSaurianHalfHeight = 0.7f;
inline constexpr float kSaurianCentreY = 1.15f;
inline constexpr float kSaurianMass = 200.0f;

// The saurian's data as the arena writes it (the saurian's own offsets and
// names, which the tool that writes the arena does not link with): the
// three phase blocks' type ids and ends, the fields the arena fills, the
// animation table's resource, block and length, and the two points of
// interest.
inline constexpr uint32_t kPhaseBlockCount = 3;
inline constexpr uint32_t kPhase1Type = 0xD6AEB0D4;
inline constexpr uint32_t kPhase2Type = 0x4FA7E16E;
inline constexpr uint32_t kPhase3Type = 0x38A0D1F8;
inline constexpr uint32_t kPhase1End = 76;
inline constexpr uint32_t kPhase2End = 28;
inline constexpr uint32_t kPhase3End = 52;
inline constexpr uint32_t kP1FleeSpline = 12;
inline constexpr uint32_t kP1FocusObject = 16;
inline constexpr uint32_t kP1Damage = 32;
inline constexpr uint32_t kP1WeakTime = 36;
inline constexpr uint32_t kP1SecondObject = 40;
inline constexpr uint32_t kP1PinnedTime = 44;
inline constexpr uint32_t kP1MashButton = 48;
inline constexpr uint32_t kP1RightButton = 52;
inline constexpr uint32_t kP1PressCount = 56;
inline constexpr uint32_t kP1MashProp = 60;
inline constexpr uint32_t kP1ArenaCentre = 72;
inline constexpr uint32_t kP2Goal = 12;
inline constexpr uint32_t kP2FirstProp = 16;
inline constexpr uint32_t kP3Checkpoint = 12;
inline constexpr uint32_t kP3Platforms = 16;
inline constexpr uint32_t kP3StagedFallZone = 28;
inline constexpr uint32_t kAnimTableResource = 0x82B9DE28;
inline constexpr uint32_t kAnimTableBlock = 1;
inline constexpr uint32_t kAnimTableCount = 143;
inline constexpr uint32_t kPoiResource = 0x4DDF664D;
inline constexpr uint32_t kPoiCheckpointResource = 0x15B3DF8C;
// The mini boss's argument record ends after its three graph names.
inline constexpr uint32_t kMiniBossArgsEnd = 0x70;
// In that record: its death and hit action lists, and the name of its
// trap list (the enemy's own offsets, which the tool does not link with).
inline constexpr uint32_t kMiniBossArgDeathActions = 0x0C;
inline constexpr uint32_t kMiniBossArgHitActions = 0x3C;
inline constexpr uint32_t kMiniBossArgTrapParams = 0x68;

// The creature bosses' own animations (the rest of their parameters are
// the thug kind's): their animation list's name and its entries' kinds,
// the layer their hurts play on, and the event of a boss animation that
// kills the boss once its health is gone (the enemy's own values, which
// the tool does not link with).
inline constexpr const char* kCreatureAnimations = "CreatureBossAnims";
inline constexpr const char* kCreatureRoot = "CreatureBossRoot";
inline constexpr uint32_t kAnimKindCombat = 46;
inline constexpr uint32_t kAdditiveHurtKinds[] = {66, 67, 68, 69};
inline constexpr uint32_t kAdditiveCue = 0x36D8AACA;
inline constexpr uint32_t kAnimEventDieWhenDead = 0x8B0C5521;

// What the saurian has to take before its first phase ends.
inline constexpr uint32_t kPhase1Damage = 50;

// The objects its fight finds by name, and where they stand.
inline constexpr const char* kArenaCentreName = "SaurianArenaCentre";
inline constexpr const char* kFocusObjectName = "SaurianFocusObject";
inline constexpr const char* kSecondObjectName = "SaurianSecondObject";
inline constexpr const char* kGoalName = "SaurianPhase2Goal";
inline constexpr const char* kCheckpointName = "SaurianPhase3Checkpoint";
inline constexpr float kArenaCentreZ = 10.0f;
inline constexpr float kFocusObjectZ = 22.0f;
inline constexpr float kGoalZ = 20.0f;
inline constexpr float kCheckpointZ = 16.0f;

// The second phase starts from the checkpoint of the third phase's id
// once the hero reaches it (the saurian's own value).
inline constexpr uint32_t kPhase3CheckpointId = 302;

// The scripted web rush that pins the weak saurian down: its target stands
// above the saurian's start, and its landing plays the
// hero's landing; then he runs on. Starting it swaps the rush's targets:
// it leaves them and the focus object (where the hero mashes on the pinned
// saurian) joins them. Relays hand the web rush's ghost manager these
// changes.
inline constexpr const char* kPinRushName = "SaurianPinRush";
inline constexpr std::array<float, 3> kPinRushAt = {0.0f, 2.0f, 9.3f};
inline constexpr float kPinRushLandDistance = 1.5f;
inline constexpr const char* kPinRushRegisterName = "SaurianPinRushRegister";
// The zone across the pit's near end where the rush's target registers.
inline constexpr const char* kPinRushZoneName = "SaurianPinRushZone";
inline constexpr float kPinRushZoneMinZ = 1.0f;
inline constexpr float kPinRushZoneMaxZ = 3.0f;
inline constexpr float kPinRushZoneHeight = 3.0f;
inline constexpr const char* kPinRushDropName = "SaurianPinRushDrop";
inline constexpr const char* kFocusRegisterName = "SaurianFocusRegister";

// The third phase's floating platforms: flat slabs on the pit's floor
// either side of its checkpoint, far enough from it for close combat, their
// look, and the marker its leap at the hero aims at. Their skeleton carries
// two bones at either end of a platform along z: the saurian lands on bone
// B, its closing sequence ends on bone A and it fights around the point
// half way between them.
inline constexpr uint32_t kP3BoneB = 36;
inline constexpr uint32_t kP3BoneA = 40;
inline constexpr uint32_t kP3LeapMarker = 48;
inline constexpr uint32_t kPlatformEntrySize = 16;
inline constexpr const char* kPlatformNames[] = {"SaurianPlatformEast", "SaurianPlatformWest"};
inline constexpr float kPlatformX[] = {8.5f, -8.5f};
inline constexpr const char* kPlatformModel = "SaurianPlatformModel";
inline constexpr uint32_t kPlatformColour = 0x8A7A5AFFu;
inline constexpr std::array<float, 3> kPlatformSize = {1.5f, 0.05f, 1.8f};
inline constexpr const char* kLeapMarkerName = "SaurianLeapMarker";
inline constexpr const char* kPlatformBoneAName = "SaurianPlatformBoneA";
inline constexpr const char* kPlatformBoneBName = "SaurianPlatformBoneB";
inline constexpr float kPlatformBoneReach = 1.2f;

// The zone of the third phase that hands the hero the staged fall: across
// the pit between the hero's start and the saurian (bounds and height).
inline constexpr const char* kStagedFallZoneName = "SaurianStagedFallZone";
inline constexpr float kStagedFallZoneMinZ = 3.0f;
inline constexpr float kStagedFallZoneMaxZ = 5.0f;
inline constexpr float kStagedFallZoneHeight = 3.0f;
// What the zone fires as the hero walks in: the mini boss's action that
// does nothing (the saurian hands over the fall itself).
inline constexpr uint32_t kActionNothing = 0xCDA16A1E;

// The boss bar over the fight (the saurian's health never falls, so it
// shows the fight's progress): shown as the level starts, lowered when the
// pinning rush starts and when the third phase's checkpoint is reached,
// emptied when the closing sequence asks for its cutscene. Relays drive
// it; the one that empties it stands for the cutscene object.
inline constexpr const char* kBarShowName = "SaurianBarShow";
inline constexpr const char* kBarPinnedName = "SaurianBarPinned";
inline constexpr const char* kBarPhase3Name = "SaurianBarPhase3";
inline constexpr const char* kCutsceneName = "SaurianClosingCutscene";
inline constexpr float kBarAfterPin = 2.0f / 3.0f;
inline constexpr float kBarAtPhase3 = 1.0f / 3.0f;
inline constexpr uint32_t kP3Cutscene = 44;

// The level's managers.
inline constexpr const char* kPathfindingManagerName = "SaurianPathfindingManager";
inline constexpr const char* kPackageControllerName = "SaurianPackageController";
inline constexpr const char* kHealthManagerName = "SaurianHealthManager";

} // namespace samplehero::saurian
