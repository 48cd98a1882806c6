// The saurian's arena as the main package of a ROM of its own: a walled
// pit with a walkable mesh, the managers an enemy talks to, the hero with
// his fighting moves, and the saurian with its three phase blocks, its
// animation table and its points of interest (the layout is in
// Gamelogic/Sample/SampleBossArenaSaurianLayout.h).
#pragma once

#include "SampleHeroLevel.h"

namespace samplehero {

romwriter::Bytes BossArenaSaurianPackage(NameCrcFn crc, ColourContextFn colour);

} // namespace samplehero
