// The fight course as the main package of a ROM of its own: a walled yard
// with a walkable mesh, the managers its enemies talk to, and two human
// thugs of the melee kind (the layout is in
// Gamelogic/Sample/SampleFightCourseLayout.h).
#pragma once

#include "SampleHeroLevel.h"

namespace samplehero {

romwriter::Bytes FightCoursePackage(NameCrcFn crc, ColourContextFn colour);

// The yard moved by an offset, added to another level: its pieces, its
// walkable mesh (the level's only one), the managers, the thugs with their
// parameter blocks, model and tree, and their logic classes.
void AddFightCourse(NameCrcFn crc, const romwriter::Vec3& by, HeroCourse& course);

} // namespace samplehero
