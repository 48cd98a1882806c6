// The hunter's arena as the main package of a ROM of its own: a street
// between two rows of buildings with its waypoints, the hunter with its
// argument record, figure and animations, the control that runs the fight
// with the hunter's web-rush points, the objects that load the street, the
// one that starts the fight, and the hero with the web rush he reaches the
// points by (the layout is in Gamelogic/Sample/SampleBossArenaHunterLayout.h).
#pragma once

#include "SampleHeroLevel.h"

namespace samplehero {

romwriter::Bytes BossArenaHunterPackage(NameCrcFn crc, ColourContextFn colour);

} // namespace samplehero
