// The sample game: the default ROM's main package, the level a player
// boots into. It joins the hero's courses into one level: the machinery
// level (its triggers, hazards, crate, token, page, photo challenge, patrol
// and civilian) with the lane of his on-foot level beside it (the ramp up
// to the ledge, the platform and the wall), and the game's HUD on both
// screens.
#pragma once

#include "SampleHeroLevel.h"

namespace samplegame {

romwriter::Bytes SampleGamePackage(samplehero::NameCrcFn crc, samplehero::ColourContextFn colour);

} // namespace samplegame
