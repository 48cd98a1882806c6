// The hero's machinery level (see Gamelogic/Sample/SampleHeroMachineryLayout.h):
// the lane package with the level-placed gameplay managers, triggers, a
// scripted event, a breakable crate, a collectible and a photo challenge,
// all set going by their data as he walks along it.
#pragma once

#include "SampleHeroLevel.h"

namespace samplehero {

// The level's course, for a package of its own or joined with others.
HeroCourse HeroMachineryCourse(NameCrcFn crc);
romwriter::Bytes HeroMachineryPackage(NameCrcFn crc, ColourContextFn colour);

} // namespace samplehero
