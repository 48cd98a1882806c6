// The exo-suit boss's arena as the main package of a ROM of its own: a
// floor round the boss's fight centre, the boss with its argument record,
// animation table, skeleton bones and trees, the Saurian and the body it
// animates with it, its web-rush ghost, the objects that start the fight
// and hear its end, and the hero with the web rush he reaches the ghost by
// (the layout is in Gamelogic/Sample/SampleBossArenaExoLayout.h).
#pragma once

#include "SampleHeroLevel.h"

namespace samplehero {

romwriter::Bytes BossArenaExoPackage(NameCrcFn crc, ColourContextFn colour);

} // namespace samplehero
