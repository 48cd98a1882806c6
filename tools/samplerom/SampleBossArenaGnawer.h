// The Gnawer's arena as the main package of a ROM of its own: the creature
// bosses' pit with the Gnawer and the boss bar of the hero's game HUD over
// the fight (the layout is in Gamelogic/Sample/SampleBossArenaGnawerLayout.h).
#pragma once

#include "SampleHeroLevel.h"

namespace samplehero {

romwriter::Bytes BossArenaGnawerPackage(NameCrcFn crc, ColourContextFn colour);

} // namespace samplehero
