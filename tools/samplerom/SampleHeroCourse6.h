// The hero's sixth fixture course as the main package of a ROM of its own:
// a wall to crawl up and over, a street to swing across, a ledge to run
// along, a vent duct to crawl through and a lamp post (the layout is in
// Gamelogic/Sample/SampleHeroCourse6Layout.h).
#pragma once

#include <vector>

#include "SampleHeroLevel.h"

namespace samplehero {

romwriter::Bytes HeroCourse6Package(NameCrcFn crc, ColourContextFn colour);

// The course moved by an offset, added to another level: its pieces, the
// swing's and the crawl's tuning, the traversal cameras, the ledge's
// spline with its manager, the vent's crawl spline with its manager and
// the zone that starts it, and their logic classes.
void AddHeroCourse6(NameCrcFn crc, const romwriter::Vec3& by, HeroCourse& course);

// A web-rush ghost block of a perch registered while the level runs,
// anywhere on screen (the lamp post's).
romwriter::Bytes PerchGhostArgs();
// The contextual and web-rush ghost managers, placed after the hero.
std::vector<romwriter::GameObjRecord> WebRushManagers(NameCrcFn crc);

} // namespace samplehero
