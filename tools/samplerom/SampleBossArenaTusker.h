// The tusker's arena as the main package of a ROM of its own: the creature
// bosses' pit with the tusker, its trap list and traps, the zone that
// springs a trap and the boss bar (the layout is in
// Gamelogic/Sample/SampleBossArenaTuskerLayout.h).
#pragma once

#include "SampleHeroLevel.h"

namespace samplehero {

romwriter::Bytes BossArenaTuskerPackage(NameCrcFn crc, ColourContextFn colour);

} // namespace samplehero
