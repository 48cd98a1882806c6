// The skink's arena as the main package of a ROM of its own: the creature
// bosses' pit with the skink, its parameter block and the points its drones
// fall back to (the layout is in Gamelogic/Sample/SampleBossArenaSkinkLayout.h).
#pragma once

#include "SampleHeroLevel.h"

namespace samplehero {

romwriter::Bytes BossArenaSkinkPackage(NameCrcFn crc, ColourContextFn colour);

} // namespace samplehero
