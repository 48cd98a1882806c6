// The saurian's arena as the main package of a ROM of its own: a walled
// pit with a walkable mesh, the managers an enemy talks to, the hero with
// his fighting moves, and the saurian with its three phase blocks, its
// animation table and its points of interest (the layout is in
// Gamelogic/Sample/SampleBossArenaSaurianLayout.h).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "SampleHeroLevel.h"

namespace samplehero {

romwriter::Bytes BossArenaSaurianPackage(NameCrcFn crc, ColourContextFn colour);

// The pit the creature bosses are fought in, as a course ready for its
// boss: its pieces and walkable mesh, the hero brought in play as the
// level's respawn, the managers an enemy talks to and the thug kind's data
// (the creature bosses fight with its strike and senses).
HeroCourse BossPitCourse(NameCrcFn crc, const char* description);

// What a level that already holds the fight kit (AddFightKit) adds for its
// creature bosses: their parameter root and animation list, the bones and
// physics blocks of their own body, their tree and the flinch that kills a
// boss whose health is gone.
void AddCreatureBossKit(NameCrcFn crc, HeroCourse& course);

// The creature bosses' parameter root with another table of hurt
// animations (null keeps the thug kind's); the rest is the creature kind's.
romwriter::Bytes CreatureBossRootWith(NameCrcFn crc, const char* hurtAnimations);

// A creature boss's object: its name, logic class and model, where it
// stands (facing the hero's end of the pit), on the hero's skeleton with
// the thug kind's tree, a body capsule (its key primitive) and jaws its
// strike switches on.
struct CreatureBossLook {
    const char* name;
    const char* logicClass;
    const char* model;
    float x;
    float z;
};
romwriter::GameObjRecord CreatureBoss(NameCrcFn crc, const CreatureBossLook& look,
                                      const samplestatue::SkeletonNames& skeleton);

// A creature boss's argument record of the type given: the enemy's fields
// rooted at the thug kind's parameters, no patrol graphs, interludes,
// combat zone or side, then no evade, trap or teleport graph.
romwriter::Bytes CreatureBossArgs(NameCrcFn crc, const char* type);

// What a boss's argument record holds beyond those fields: words at their
// offsets (over the common ones), and the objects its death and hit action
// lists cue (relays, which take any action).
struct CreatureBossExtras {
    std::vector<std::pair<uint32_t, uint32_t>> words;
    std::vector<const char*> deathCues;
    std::vector<const char*> hitCues;
};
romwriter::Bytes CreatureBossArgs(NameCrcFn crc, const char* type, const CreatureBossExtras& extras);

// The pit's package with its boss: the boss, the list of what attackers aim
// at after it, the path finder and the controller that names the pit's
// mesh, the hero's health and the level's music.
romwriter::Bytes BossPitPackage(NameCrcFn crc, ColourContextFn colour, HeroCourse& course,
                                const romwriter::GameObjRecord& boss);

} // namespace samplehero
