// The hero's machinery level (see Gamelogic/Sample/SampleHeroMachineryLayout.h):
// the lane package with the level-placed gameplay managers, triggers, a
// scripted event, a breakable crate, a collectible and a photo challenge,
// all set going by their data as he walks along it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "Gamelogic/Sample/SampleHeroMachineryLayout.h"
#include "SampleHeroLevel.h"
#include "SampleLinkedArgs.h"

namespace samplehero {

// The level's course, for a package of its own or joined with others.
HeroCourse HeroMachineryCourse(NameCrcFn crc);
romwriter::Bytes HeroMachineryPackage(NameCrcFn crc, ColourContextFn colour);
// The hero's health: his maximum, regeneration and level thresholds.
romwriter::Bytes HealthManagerArgs(NameCrcFn crc);
// A zone that fires one action at the object named when the hero walks in,
// once.
romwriter::GameObjRecord ZoneTrigger(NameCrcFn crc, const char* name, const machinery::Area& area, const char* target,
                                     uint32_t action, uint32_t actionWord = 0);
// A zone that fires its enter actions each time the hero walks in and its
// leave actions each time he walks out.
romwriter::GameObjRecord ZoneEnterLeave(NameCrcFn crc, const char* name, const machinery::Area& area,
                                        const std::vector<samplelinked::Action>& enter,
                                        const std::vector<samplelinked::Action>& leave);
// A relay that, on its cue, sends the message to the object named, its
// payload words those given (the ones at the named indices as the handles
// of the objects they name), once.
romwriter::GameObjRecord RelayObject(NameCrcFn crc, const char* name, uint32_t cue, const char* target,
                                     uint32_t message, std::vector<uint32_t> payload, std::vector<uint32_t> named);
// A patrol graph of the name whose nodes, at the places given, make a loop
// (each linked to the next, the last to the first), none with an
// interaction; a patrol starts at the first.
romwriter::GameObjRecord PatrolLoopGraph(NameCrcFn crc, const char* name, const std::vector<std::array<float, 3>>& at);

} // namespace samplehero
