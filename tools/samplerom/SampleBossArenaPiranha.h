// The Piranhas' arena as the main package of a ROM of its own: the creature
// bosses' pit with a group of three Piranhas and the boss bar of the hero's
// game HUD over the fight (the layout is in
// Gamelogic/Sample/SampleBossArenaPiranhaLayout.h).
#pragma once

#include "SampleHeroLevel.h"

namespace samplehero {

romwriter::Bytes BossArenaPiranhaPackage(NameCrcFn crc, ColourContextFn colour);

} // namespace samplehero
