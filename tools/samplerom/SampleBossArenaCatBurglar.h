// The CatBurglar's arena as the main package of a ROM of its own: the
// creature bosses' pit with the CatBurglar, whose argument record starts
// its later phases as its health falls, and the game HUD's boss bar (the
// layout is in Gamelogic/Sample/SampleBossArenaCatBurglarLayout.h).
#pragma once

#include "SampleHeroLevel.h"

namespace samplehero {

romwriter::Bytes BossArenaCatBurglarPackage(NameCrcFn crc, ColourContextFn colour);

} // namespace samplehero
