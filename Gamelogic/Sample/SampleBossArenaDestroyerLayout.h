// The second destroyer's arena, shared by the sample ROM (which writes it)
// and the test that follows the fight: a square floor round the world
// origin, where the boss stands in its last phase, and across it the zones
// that stand in for the level's triggers and animation events, each telling
// the boss what the fight's scenes would (the boss surfaced, a core pulled
// out, a core delivered, its death). Two timers stand in for the
// interlude's cutscenes. The boss's own action lists and the delivery
// zones move its health bar.
#pragma once

#include <array>
#include <cstdint>

#include "Gamelogic/Sample/SampleHeroLayout.h"
#include "Gamelogic/Sample/SampleHeroMachineryLayout.h"

namespace samplehero::destroyer {

inline constexpr float kArenaHalfSize = 30.0f;

// The boss: a tall box on the figures' skeleton, lurking below the floor
// until its last phase puts it at the origin.
inline constexpr const char* kBossName = "D02ArenaBoss";
inline constexpr const char* kBossModel = "D02ArenaBossModel";
inline constexpr uint32_t kBossColour = 0x8894A8FFu; // 0xRRGGBBAA
inline constexpr uint32_t kBossTrim = 0xC04020FFu;
inline constexpr std::array<float, 3> kBossSize = {2.5f, 7.0f, 2.5f};
inline constexpr std::array<float, 3> kBossStart = {0.0f, kFloorY, 0.0f};

// Its bones: the reference bone at its chest, a socket for each core on
// its front, towards the hero.
inline constexpr const char* kReferenceBoneName = "D02ArenaReferenceBone";
inline constexpr std::array<float, 3> kReferenceBoneAt = {0.0f, 5.0f, 0.0f};
inline constexpr uint32_t kCoreCount = 3;
inline constexpr const char* kCoreBoneNames[kCoreCount] = {"D02ArenaCoreBone1", "D02ArenaCoreBone2",
                                                           "D02ArenaCoreBone3"};
inline constexpr std::array<float, 3> kCoreBoneAt[kCoreCount] = {
    {-1.5f, 3.0f, 2.8f}, {0.0f, 4.5f, 2.8f}, {1.5f, 3.0f, 2.8f}};

// The cores: small glowing boxes, and the pads they are carried to.
inline constexpr const char* kCoreNames[kCoreCount] = {"D02ArenaCore1", "D02ArenaCore2", "D02ArenaCore3"};
inline constexpr const char* kCoreModel = "D02ArenaCoreModel";
inline constexpr uint32_t kCoreColour = 0x30C0F0FFu;
inline constexpr std::array<float, 3> kCoreSize = {0.5f, 0.5f, 0.5f};
inline constexpr const char* kPadNames[kCoreCount] = {"D02ArenaPad1", "D02ArenaPad2", "D02ArenaPad3"};
inline constexpr const char* kPadPieceNames[kCoreCount] = {"D02ArenaPadPiece1", "D02ArenaPadPiece2",
                                                           "D02ArenaPadPiece3"};
inline constexpr uint32_t kPadColour = 0x207090FFu;
inline constexpr float kPadHalfSize = 1.0f;
inline constexpr float kPadRaise = 0.02f;

// The hero starts in front of the boss's place and walks up to it; in the
// last phase his stick turns about the boss: forward takes him towards it,
// back away from it. The zones are strips across the arena: the surfacing
// on his way up, then for each core a strip that picks it and one that
// pulls it out nearer the boss, and one behind his start that delivers it;
// the boss's finale and its death nearest to it.
inline constexpr std::array<float, 3> kHeroStart = {8.0f, kFloorY, -20.0f};
inline constexpr float kZoneHeight = 4.0f;
inline constexpr float kZoneDepth = 1.0f;

enum ArenaZone_e : uint32_t {
    ZONE_SURFACED,
    ZONE_CARRY_CORE1,
    ZONE_PULL_CORE1,
    ZONE_DELIVER_CORE1,
    ZONE_CARRY_CORE2,
    ZONE_PULL_CORE2,
    ZONE_DELIVER_CORE2,
    ZONE_CARRY_CORE3,
    ZONE_PULL_CORE3,
    ZONE_DELIVER_CORE3,
    ZONE_FINALE,
    ZONE_DEATH,
    ZONE_COUNT,
};
// Where each strip starts along z.
inline constexpr float kZoneMinZ[ZONE_COUNT] = {-18.0f, -15.0f, -13.5f, -22.0f, -12.0f, -10.5f,
                                                -24.0f, -9.0f,  -7.5f,  -26.0f, -6.3f,  -5.1f};

// The pads beside the strips that deliver to them.
inline constexpr float kPadX = 14.0f;
inline constexpr ArenaZone_e kDeliverZones[kCoreCount] = {ZONE_DELIVER_CORE1, ZONE_DELIVER_CORE2, ZONE_DELIVER_CORE3};

inline constexpr machinery::Area Zone(ArenaZone_e zone)
{
    return {-kArenaHalfSize, kArenaHalfSize, kZoneMinZ[zone], kZoneMinZ[zone] + kZoneDepth, kZoneHeight};
}

// Laser hits before the phase-1 finale: none, the arena has no weak spots
// (a laser hit needs one selected), so the first pull-back leads to it.
inline constexpr uint32_t kLaserHitLimit = 0;

// The health bar's values as the fight goes: full, after the phase-1
// finale, after each core delivered.
inline constexpr float kBarFull = 1.0f;
inline constexpr float kBarAfterPhase1 = 0.75f;
inline constexpr float kBarAfterCore[kCoreCount] = {0.5f, 0.25f, 0.0f};

// The object that activates the boss as the package is set up, and the
// hero's health.
inline constexpr const char* kStarterName = "D02ArenaStarter";
inline constexpr const char* kHealthManagerName = "D02ArenaHealthManager";
// The camera director that turns the hero's camera towards the boss.
inline constexpr const char* kDirectorName = "D02ArenaCameraDirector";

} // namespace samplehero::destroyer
