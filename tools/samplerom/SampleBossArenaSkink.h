// The skink's arena as the main package of a ROM of its own: the creature
// bosses' pit with the skink, its parameter block and the points its drones
// fall back to (the layout is in Gamelogic/Sample/SampleBossArenaSkinkLayout.h).
#pragma once

#include <cstdint>

#include "SampleHeroLevel.h"
#include "support/writer/ParamBlockWriter.h"

namespace samplehero {

romwriter::Bytes BossArenaSkinkPackage(NameCrcFn crc, ColourContextFn colour);

// The skink for a level that holds the fight kit and the creature bosses'
// kit: its look, the points its drones fall back to and its logic class go
// into the course; its object, standing at (x, z) and facing -z with its
// arguments and parameter block, is returned for the level to place before
// the list of what attackers aim at.
romwriter::GameObjRecord AddSkink(NameCrcFn crc, HeroCourse& course, float x, float z);

// A hit-damage record at the writer's place: a plain hit reaching 'radius'
// metres, 'damage' points at every difficulty.
void AppendHitDamage(romwriter::ArgsRecordWriter& record, uint32_t type, float radius, uint32_t damage);

} // namespace samplehero
