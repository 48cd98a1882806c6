// The hero's machinery level, shared by the sample ROM (which writes it),
// the sample logic and the test that follows him: level-placed gameplay
// managers and objects that run from their data alone as he walks along +z.
// A zone near the start sets the scripted event going; the floor where he
// waits burns him; a second zone sets off an area attack that hurts him
// (he flinches) and breaks a crate beside him; his
// health comes back as he runs on; a token further on (a pickable) and a
// page after it (a collectible) raise his tech points when he passes them;
// in the photo zone a challenge starts and, once
// the camera has kept the statue ahead in view, reports (the same view
// plays the scripted event's second part); a patrol walks its graph to the
// side.
#pragma once

#include <array>
#include <cstdint>

namespace samplehero::machinery {

// A box on the floor: x and z extents, height.
struct Area {
    float minX, maxX, minZ, maxZ, height;
};

inline constexpr float kLevelMinX = -10.0f;
inline constexpr float kLevelMaxX = 10.0f;
inline constexpr float kLevelMinZ = -4.0f;
inline constexpr float kLevelMaxZ = 44.0f;

inline constexpr Area kScriptZone = {-3.0f, 3.0f, 2.0f, 4.0f, 3.0f};
inline constexpr Area kBlastZone = {-3.0f, 3.0f, 7.0f, 9.0f, 3.0f};
inline constexpr Area kPhotoZone = {-3.0f, 3.0f, 24.0f, 34.0f, 3.0f};
// A strip of hot floor across the lane where he waits short of the blast
// zone: a damage surface burns him every tick while he stands on it, and
// for a moment after he leaves.
inline constexpr float kHotMinZ = 5.0f;
inline constexpr float kHotMaxZ = 6.8f;
inline constexpr float kHotTick = 0.5f;
inline constexpr float kHotLeaveDelay = 0.25f;
inline constexpr int32_t kHotDamage = 4;

// The area attack: its centre, radius and damage.
inline constexpr std::array<float, 3> kBlastCentre = {0.0f, 1.0f, 10.0f};
inline constexpr float kBlastRadius = 3.0f;
inline constexpr int32_t kBlastDamage = 30;

inline constexpr std::array<float, 3> kCrateAt = {1.5f, 0.0f, 10.5f};
inline constexpr uint32_t kCrateHitPoints = 10;
inline constexpr std::array<float, 3> kTokenAt = {0.0f, 1.0f, 15.0f};
inline constexpr float kPickRadius = 1.5f;
// A collectible page further on, worth a tech piece too.
inline constexpr std::array<float, 3> kPageAt = {0.0f, 1.0f, 19.0f};
inline constexpr std::array<float, 3> kScriptedAt = {-2.0f, 0.0f, 12.0f};
inline constexpr std::array<float, 3> kStatueAt = {0.0f, 0.0f, 40.0f};
// The patrol's graph: a loop of three nodes to the side of the lane.
inline constexpr std::array<float, 3> kPatrolNodes[3] = {{6.0f, 0.0f, 4.0f}, {6.0f, 0.0f, 14.0f}, {8.0f, 0.0f, 9.0f}};
// The walkable mesh its paths are found on: the floor around the loop in
// cells of a metre, laid so that no node falls on a triangle's edge.
inline constexpr Area kPatrolLane = {3.3f, 9.3f, 1.6f, 16.6f, 0.0f};
inline constexpr float kPatrolLaneCell = 1.0f;

// The hero's health and how it comes back (after a second, points a
// second standing and moving), and a tech piece's worth.
inline constexpr uint32_t kMaxHealth = 100;
inline constexpr float kRegenDelay = 1.0f;
inline constexpr uint32_t kRegenStill = 75;
inline constexpr uint32_t kRegenMoving = 45;
inline constexpr uint32_t kTechPiecePoints = 25;
inline constexpr uint32_t kPhotoChallengeId = 5;

// Objects.
inline constexpr const char* kGameplayControlName = "MachGameplayControl";
inline constexpr const char* kHealthManagerName = "MachHealthManager";
inline constexpr const char* kAoeManagerName = "MachAoeManager";
inline constexpr const char* kDamageSurfaceManagerName = "MachDamageSurfaceManager";
inline constexpr const char* kDoTManagerName = "MachDoTManager";
inline constexpr const char* kHotFloorName = "MachHotFloor";
inline constexpr const char* kPickableManagerName = "MachPickableManager";
inline constexpr const char* kCurrencyManagerName = "MachCurrencyManager";
inline constexpr const char* kPhotoManagerName = "MachPhotoChallengeManager";
inline constexpr const char* kScriptZoneName = "MachScriptZone";
inline constexpr const char* kBlastZoneName = "MachBlastZone";
inline constexpr const char* kPhotoZoneName = "MachPhotoZone";
inline constexpr const char* kViewTriggerName = "MachViewTrigger";
inline constexpr const char* kScriptedName = "MachScriptedEvents";
inline constexpr const char* kScriptCueName = "MachScriptCue";
inline constexpr const char* kScriptListenerName = "MachScriptListener";
inline constexpr const char* kBlastCueName = "MachBlastCue";
inline constexpr const char* kCrateName = "MachCrate";
inline constexpr const char* kTokenName = "MachToken";
inline constexpr const char* kTokenRegisterName = "MachTokenRegister";
inline constexpr const char* kPageName = "MachPage";
inline constexpr const char* kChallengeName = "MachPhotoChallenge";
inline constexpr const char* kChallengeReportName = "MachPhotoReport";
inline constexpr const char* kChallengeDoneName = "MachPhotoDone";
inline constexpr const char* kStatueName = "MachStatue";
inline constexpr const char* kPatrolName = "MachPatrol";
inline constexpr const char* kPatrolGraphName = "MachPatrolGraph";
inline constexpr const char* kPatrolLaneName = "MachPatrolLane";
// The manager that serves the patrol's paths, and the controller that
// hands it the level's walkable mesh.
inline constexpr const char* kPathfindingManagerName = "MachPathfindingManager";
inline constexpr const char* kPackageControllerName = "MachPackageController";
// The carried civilian (a composite of the backpack module): its name and
// where it stands, beside where he waits short of the blast zone (frames
// 110 to 190), near enough for him to take it up where he stands: the pad
// button (X) that is his interaction button has him pick it up, the one
// (Y) that sets it down while he carries it (else it is his attack); how
// far from him it is set down.
inline constexpr const char* kCivilianName = "MachCivilian";
inline constexpr std::array<float, 3> kCivilianAt = {0.8f, 0.0f, 6.5f};
inline constexpr const char* kSetDownCueName = "MachSetDownCue";
inline constexpr uint32_t kSetDownSlot = 3;
inline constexpr float kCivilianDropDistance = 1.0f;

inline constexpr const char* kRelayClass = "SampleRelay";
inline constexpr const char* kCueClass = "SampleHeroCue";

} // namespace samplehero::machinery
