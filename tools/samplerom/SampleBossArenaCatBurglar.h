// The CatBurglar's arena as the main package of a ROM of its own: the
// creature bosses' pit with the CatBurglar, the game HUD's boss bar, and
// the zones that start its later phases as the hero walks into them (the
// layout is in Gamelogic/Sample/SampleBossArenaCatBurglarLayout.h).
#pragma once

#include "SampleHeroLevel.h"

namespace samplehero {

romwriter::Bytes BossArenaCatBurglarPackage(NameCrcFn crc, ColourContextFn colour);

} // namespace samplehero
