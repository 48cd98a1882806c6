// The second destroyer's arena as the main package of a ROM of its own: a
// floor round the origin, the boss with its argument record, animation
// sets, bones and tree, its three cores and the pads they are carried to,
// the game's HUD with the boss's health bar, the hero with his fight data,
// and the zones that stand in for the level's triggers (the layout is in
// Gamelogic/Sample/SampleBossArenaDestroyerLayout.h).
#pragma once

#include "SampleHeroLevel.h"

namespace samplehero {

romwriter::Bytes BossArenaDestroyerPackage(NameCrcFn crc, ColourContextFn colour);

} // namespace samplehero
