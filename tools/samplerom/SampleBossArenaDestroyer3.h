// The third destroyer's arena as the main package of a ROM of its own: a
// wide floor, the boss with its argument record, walk spline, bones,
// animations and tree, the ride's reference point and lens, the level's
// cutscenes, the timers that stand in for its triggers and button mashes,
// the game's HUD with the boss's health bar, the camera director, and the
// hero with his fight data (the layout is in
// Gamelogic/Sample/SampleBossArenaDestroyer3Layout.h).
#pragma once

#include "SampleHeroLevel.h"

namespace samplehero {

romwriter::Bytes BossArenaDestroyer3Package(NameCrcFn crc, ColourContextFn colour);

} // namespace samplehero
