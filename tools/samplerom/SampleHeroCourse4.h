// The hero's fourth fixture course as the main package of a ROM of its own:
// a hard landing off a high deck, a forced aerial-fall zone in a deep pit,
// a pillar for a guided jump and a rail to avoid (the layout is in
// Gamelogic/Sample/SampleHeroCourse4Layout.h).
#pragma once

#include "SampleHeroLevel.h"

namespace samplehero {

romwriter::Bytes HeroCourse4Package(NameCrcFn crc, ColourContextFn colour);

// The course's parts, for a level that holds it beside others: its pieces,
// the hero's cues it needs, its objects (placed before the hero) and their
// logic classes.
std::vector<Piece> HeroCourse4Pieces();
// The guided jump's two leaps, and the avoidance's in and out cues, on the
// clips there are: a wobble for a leap, a crouch in and a dip out.
std::vector<HeroCue> HeroCourse4Cues();
std::vector<romwriter::GameObjRecord> HeroCourse4Objects(NameCrcFn crc);
std::vector<const char*> HeroCourse4Classes();

} // namespace samplehero
