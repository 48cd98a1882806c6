// The exo-suit boss's arena as the main package of a ROM of its own: a
// floor round the boss's fight centre, the boss with its argument record,
// animation table, skeleton bones and trees, the Saurian and the body it
// animates with it, its web-rush ghost, the objects that start the fight
// and hear its end, and the hero with the web rush he reaches the ghost by
// (the layout is in Gamelogic/Sample/SampleBossArenaExoLayout.h).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "SampleHeroLevel.h"
#include "SampleStatue.h"

namespace samplehero {

romwriter::Bytes BossArenaExoPackage(NameCrcFn crc, ColourContextFn colour);

// A tree whose layers stack, each a cue slot of its own, empty until
// played, for a boss's figure.
romwriter::ResourceRecord LayerTree(NameCrcFn crc, const char* name, std::vector<uint32_t> layers);
// A figure of an arena: a 3D object on the figures' skeleton with its
// model and tree, facing +z or, when asked, -z.
romwriter::GameObjRecord Figure(uint32_t nameCrc, const char* name, const std::array<float, 3>& at, uint32_t model,
                                uint32_t tree, const samplestatue::SkeletonNames& skeleton, bool facingNegZ);

} // namespace samplehero
