// The stingtail's arena as the main package of a ROM of its own: the
// creature bosses' pit with the stingtail, its parameter block, the object
// its web rush lands on, the zone it hides in and the boss bar (the layout
// is in Gamelogic/Sample/SampleBossArenaStingtailLayout.h).
#pragma once

#include "SampleHeroLevel.h"

namespace samplehero {

romwriter::Bytes BossArenaStingtailPackage(NameCrcFn crc, ColourContextFn colour);

} // namespace samplehero
