// The hero's fifth fixture course (see Gamelogic/Sample/SampleHeroCourse5Layout.h):
// the lane package with a pool of deep water, a landing marker beyond it,
// the person he carries, the level-placed helpers (suit manager, base
// control, subjective view) and the pad cues that set each scene going.
#pragma once

#include "SampleHeroLevel.h"

namespace samplehero {

romwriter::Bytes HeroCourse5Package(NameCrcFn crc, ColourContextFn colour);

// The pool with its floors, moved by an offset, added to another level:
// the water's clips, cues and tuning, the hero's water contacts, and the
// landing marker beyond it.
void AddHeroCourse5Pool(NameCrcFn crc, const romwriter::Vec3& by, HeroCourse& course);

} // namespace samplehero
