// The hero's fourth fixture course as the main package of a ROM of its own:
// a hard landing off a high deck, a forced aerial-fall zone in a deep pit,
// a pillar for a guided jump and a rail to avoid (the layout is in
// Gamelogic/Sample/SampleHeroCourse4Layout.h).
#pragma once

#include "SampleHeroLevel.h"

namespace samplehero {

romwriter::Bytes HeroCourse4Package(NameCrcFn crc, ColourContextFn colour);

} // namespace samplehero
