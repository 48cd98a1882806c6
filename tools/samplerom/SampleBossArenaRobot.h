// The walking robot's arena as the main package of a ROM of its own: a wide
// floor round the robot's home, the robot (its skeleton of the bones its
// code reads, a model of boxes skinned to them, its rigid body and its
// argument record), its weak spots and turbines hung from its bones, the
// object that wakes it, and the hero with his combat data (the layout is
// in Gamelogic/Sample/SampleBossArenaRobotLayout.h).
#pragma once

#include "SampleHeroLevel.h"

namespace samplehero {

romwriter::Bytes BossArenaRobotPackage(NameCrcFn crc, ColourContextFn colour);

} // namespace samplehero
