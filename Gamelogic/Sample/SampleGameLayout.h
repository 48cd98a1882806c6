// The sample game, shared by the sample ROM (which writes it), its front
// screen and the tests that play it: the main package holds the start-up
// and the game's managers, the boot package the logo movies, and the level
// is a package of its own that one streamed section brings in. A
// checkpoint stands on the lane past the token and the page, where a zone
// across the lane reaches it as the hero walks in.
#pragma once

#include <array>
#include <cstdint>

#include "Gamelogic/FrontScreen/HUD/HUDDifficultySelection.h"
#include "Gamelogic/Sample/SampleFightCourseLayout.h"
#include "Gamelogic/Sample/SampleHeroMachineryLayout.h"

namespace samplegame {

inline constexpr uint32_t kLevelPackage = 20;
inline constexpr const char* kLevelPackageName = "Level";
// A new game starts in this section: the level's is it.
inline constexpr uint32_t kLevelSection = HUDDifficultySelection::kNewGameSection;

inline constexpr const char* kFrontScreenClass = "SampleFrontScreen";
inline constexpr const char* kFrontScreenName = "SampleFrontScreen";

// The front end: a package the legal screens load while they show.
inline constexpr uint32_t kFrontEndPackage = 2;
// The section the game's return to the front screen goes to (quitting a
// level): the front-end package alone.
inline constexpr uint32_t kFrontScreenSection = 2;
inline constexpr const char* kFrontEndPackageName = "FrontEnd";

inline constexpr const char* kCheckpointName = "SampleCheckpoint";
inline constexpr const char* kCheckpointZoneName = "SampleCheckpointZone";
inline constexpr uint32_t kCheckpointId = 1;
// The hero stands up where the checkpoint is (his on-foot spawn state).
inline constexpr uint32_t kCheckpointSpawnState = 0;
inline constexpr std::array<float, 3> kCheckpointAt = {0.0f, 0.0f, 21.0f};
inline constexpr samplehero::machinery::Area kCheckpointZone = {-3.0f, 3.0f, 20.5f, 22.0f, 3.0f};

// The boss health bar appears as the level starts (a relay on the start
// cue) and falls to this value as the hero walks into the checkpoint's
// zone (a zone of its own over the same ground, and a relay).
inline constexpr const char* kBossBarShowName = "SampleBossBarShow";
// The relay that brings the rush-back button on.
inline constexpr const char* kRushBackActivateName = "SampleRushBackOn";
inline constexpr const char* kBossBarHitName = "SampleBossBarHit";
inline constexpr const char* kBossBarZoneName = "SampleBossBarZone";
inline constexpr float kBossBarHitValue = 0.5f;

// Round the civilian, a zone that asks for the prompt of the button that
// has him carry it while he stands there: at the priority of interactive
// objects, shown as a push.
inline constexpr const char* kCarryPromptZoneName = "SampleCarryPromptZone";
inline constexpr samplehero::machinery::Area kCarryPromptZone = {-1.0f, 2.5f, 5.0f, 8.0f, 3.0f};
inline constexpr uint32_t kCarryPromptPriority = 6;

// The hero's deck, pit and pillar lie beside the machinery, moved by this
// from where their own course has them; a ramp behind the deck leads up.
inline constexpr std::array<float, 3> kDeckOffset = {-26.0f, 0.0f, 0.0f};
// The pool of his water course lies past the machinery's far end.
inline constexpr std::array<float, 3> kPoolOffset = {0.0f, 0.0f, 48.0f};
// His traversal course (the wall, the street to swing across, the ledge)
// lies beyond his lane, its street meeting the lane's floor along its edge.
inline constexpr std::array<float, 3> kTraversalOffset = {40.0f, 0.0f, 0.0f};
// The fight course's yard lies behind the start, the gate in its far wall
// opening onto the machinery's floor; the two thugs stand guard in it.
inline constexpr std::array<float, 3> kFightYardOffset = {0.0f, 0.0f, -24.0f};
// Where the yard's gate stands in the level: its far wall's inner face.
inline constexpr float kYardGateZ = samplehero::fight::kYardMaxZ + kFightYardOffset[2];
// A zone across the gate turns the level's music to combat as the hero
// walks through it, a metre either side of the wall.
inline constexpr const char* kYardGateZoneName = "SampleYardGateZone";
inline constexpr float kYardGateZoneReach = 1.0f;
inline constexpr float kYardGateZoneHeight = 3.0f;
inline constexpr samplehero::machinery::Area kYardGateZone = {
    -samplehero::fight::kYardGateHalfWidth, samplehero::fight::kYardGateHalfWidth, kYardGateZ - kYardGateZoneReach,
    kYardGateZ + samplehero::fight::kYardWallThickness + kYardGateZoneReach, kYardGateZoneHeight};

} // namespace samplegame
