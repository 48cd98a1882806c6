// The third destroyer's arena, shared by the sample ROM (which writes it)
// and the test that follows the fight: a wide floor that the boss, a tall
// box on the figures' skeleton, walks across along its spline, and round
// the world origin the rest pose of the ride, where the hero stands while
// the boss shows him on its back. The fight starts with the intro, as
// the record of its progress is empty. The level's cutscenes are cutscene
// players without a cutscene of their own; timers stand in for the level's
// triggers that move the fight on and for the hero's won button mashes.
// The boss's action lists move its health bar.
#pragma once

#include <array>
#include <cstdint>

#include "Gamelogic/Sample/SampleHeroLayout.h"

namespace samplehero::destroyer3 {

inline constexpr float kArenaHalfSize = 80.0f;

// The boss: a long box, its back the deck the hero rides on.
inline constexpr const char* kBossName = "D03ArenaBoss";
inline constexpr const char* kBossModel = "D03ArenaBossModel";
inline constexpr uint32_t kBossColour = 0x7A8696FFu; // 0xRRGGBBAA
inline constexpr uint32_t kBossTrim = 0xD08020FFu;
// Half its width, its height, half its length.
inline constexpr std::array<float, 3> kBossSize = {3.0f, 6.0f, 6.0f};
// Its bones: the deck the ride is carried on and the point the fight's
// camera looks at.
inline constexpr const char* kRideBoneName = "D03ArenaRideBone";
inline constexpr std::array<float, 3> kRideBoneAt = {0.0f, 6.0f, 0.0f};
inline constexpr const char* kCameraBoneName = "D03ArenaCameraBone";
inline constexpr std::array<float, 3> kCameraBoneAt = {0.0f, 7.0f, 4.0f};
inline constexpr std::array<float, 3> kBodyBoneAt = {0.0f, 4.0f, 0.0f};
// The bone the intro's second cutscene leaves the hero above, on the deck.
inline constexpr std::array<float, 3> kSecondStageBoneAt = {0.0f, 4.0f, 0.0f};

// Its walk: a straight spline along z beside the rest pose, walked from
// the boss's start distance on.
inline constexpr const char* kWalkSplineName = "D03ArenaWalkSpline";
inline constexpr float kWalkX = 30.0f;
inline constexpr float kWalkStartZ = -60.0f;
inline constexpr float kWalkEndZ = 60.0f;
// Where it stands until its walk starts: where the walk's start distance
// puts it, in sight of the hero's start.
inline constexpr std::array<float, 3> kBossStart = {kWalkX, kFloorY, 40.0f};

// The ride's rest pose: the reference point at the origin, where the hero
// stands; the lens the boss hangs in the camera holder while he rides.
inline constexpr const char* kReferenceName = "D03ArenaReference";
inline constexpr const char* kRideLensName = "D03ArenaRideLens";
inline constexpr std::array<float, 3> kHeroStart = {0.0f, kFloorY, 0.0f};

// The intro: its two cutscenes, between them the vent the hero is put at
// and the trigger that goes on to the second; the record of the fight's
// progress, empty at the start.
inline constexpr const char* kIntro1Name = "D03ArenaIntro1";
inline constexpr const char* kIntro2Name = "D03ArenaIntro2";
inline constexpr const char* kVentName = "D03ArenaVent";
inline constexpr std::array<float, 3> kVentAt = {-6.0f, kFloorY, 0.0f};
inline constexpr const char* kToIntro2TimerName = "D03ArenaToIntro2Timer";
inline constexpr const char* kPersistenceName = "D03ArenaPersistence";

// The level's cutscenes: the two stage changes of phase 1, then the six of
// phase 2 between and during the button mashes.
inline constexpr const char* kStageChangeAName = "D03ArenaStageChangeA";
inline constexpr const char* kStageChangeBName = "D03ArenaStageChangeB";
inline constexpr uint32_t kPhase2CutsceneCount = 6;
inline constexpr const char* kPhase2CutsceneNames[kPhase2CutsceneCount] = {"D03ArenaCutscene1", "D03ArenaCutscene2",
                                                                           "D03ArenaCutscene3", "D03ArenaCutscene4",
                                                                           "D03ArenaCutscene5", "D03ArenaCutscene6"};
// The button mashes, won when their timers run out.
inline constexpr uint32_t kMashCount = 3;
inline constexpr const char* kMashNames[kMashCount] = {"D03ArenaMash1", "D03ArenaMash2", "D03ArenaMash3"};
inline constexpr float kMashTime[kMashCount] = {2.0f, 4.0f, 2.0f};

// The level's triggers: in the intro the second cutscene, in phase 1 the
// first stage change, the second one
// after the fighter's stage, and the jump to phase 2 after the second
// combat wave has begun.
inline constexpr const char* kToFighterTimerName = "D03ArenaToFighterTimer";
inline constexpr const char* kToWave1TimerName = "D03ArenaToWave1Timer";
inline constexpr const char* kToPhase2TimerName = "D03ArenaToPhase2Timer";
inline constexpr const char* kToPhase2RelayName = "D03ArenaToPhase2";
inline constexpr float kStageTime = 3.0f;
// The combat waves last this long before the level moves the fight on.
inline constexpr float kCombatTime = 10.0f;

// The enemies of the combat waves: copies of a thug of the fight kit's,
// one a wave, set down in front of the hero on the boss's back (in the
// ride's rest pose, facing him).
inline constexpr const char* kSpawnFrameName = "D03ArenaSpawnFrame";
inline constexpr std::array<float, 3> kSpawnAt = {0.0f, kFloorY, 4.0f};
inline constexpr uint32_t kEnemyTemplateIndex = 0;
inline constexpr std::array<float, 3> kEnemyTemplateOffset = {-40.0f, 0.0f, -60.0f};

// The volley of the first combat wave: a short while into phase 1 the
// level starts a button mash in front of the enemy, where the hero stands
// mashing the punch button while the enemy fires its projectiles at him.
// They fly along the volley frame's bone (facing the hero from the enemy,
// at his chest); when the last has passed him the volley hits him.
inline constexpr const char* kVolleyMashName = "D03ArenaVolleyMash";
inline constexpr std::array<float, 3> kVolleyMashAt = {0.0f, kFloorY, 2.0f};
inline constexpr uint32_t kVolleyMashPresses = 2;
inline constexpr const char* kToVolleyMashTimerName = "D03ArenaToVolleyMashTimer";
inline constexpr float kVolleyMashDelay = 0.5f;
inline constexpr const char* kVolleyFrameName = "D03ArenaVolleyFrame";
inline constexpr const char* kVolleyBoneName = "D03ArenaVolleyBone";
inline constexpr std::array<float, 3> kVolleyBoneAt = {0.0f, 1.0f, 0.0f};
inline constexpr const char* kProjectileName = "D03ArenaProjectile";
inline constexpr const char* kProjectileModel = "D03ArenaProjectileModel";
inline constexpr uint32_t kProjectileColour = 0xF0E040FFu;
inline constexpr std::array<float, 3> kProjectileSize = {0.1f, 0.1f, 0.3f};
// Where the template and the volley frame's marker wait, off the arena's
// middle.
inline constexpr std::array<float, 3> kProjectileTemplateAt = {-40.0f, kFloorY, -60.0f};
inline constexpr uint32_t kVolleyDamage = 10;

// The grips the hero holds through the last mash.
inline constexpr const char* kGripNames[2] = {"D03ArenaGripA", "D03ArenaGripB"};
inline constexpr const char* kGripModel = "D03ArenaGripModel";
inline constexpr std::array<float, 3> kGripSize = {0.2f, 0.2f, 0.2f};

// The health bar's values as the fight goes: full, on the fighter's
// stage, in phase 2, after the first and the second mash, at the death.
inline constexpr float kBarFull = 1.0f;
inline constexpr float kBarFighter = 0.8f;
inline constexpr float kBarPhase2 = 0.6f;
inline constexpr float kBarAfterMash[kMashCount - 1] = {0.4f, 0.2f};
inline constexpr float kBarDead = 0.0f;

// The object that activates the boss as the package is set up, the hero's
// health and the camera director that turns his camera towards the boss.
inline constexpr const char* kStarterName = "D03ArenaStarter";
inline constexpr const char* kHealthManagerName = "D03ArenaHealthManager";
inline constexpr const char* kDirectorName = "D03ArenaCameraDirector";

} // namespace samplehero::destroyer3
