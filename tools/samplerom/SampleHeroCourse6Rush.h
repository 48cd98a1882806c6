// The web rush's data in the sixth hero course's package: the outdoor
// limits and move block (travel rows for the start, the middle stretches,
// the arrival and the landing on the ground or a perch), the travels'
// animation channels, their cues and clips, and the rush camera.
#pragma once

#include "SampleHeroLevel.h"

namespace samplehero {

// Adds the rush's data to a course; its clips follow those already there.
void AddHeroCourse6Rush(NameCrcFn crc, HeroCourse& course);

} // namespace samplehero
