// The hero's fixture level: the main package of a ROM of its own, so the
// sample street and its traces stay as they are. It holds the lane's
// collision map, the hero with his tuning, a stand-in model (the statue's
// skeleton and column) and the short clips his on-foot moves play, the
// views, and the sample objects that spawn him and hand him the pad.
// Other courses are the same package with pieces of their own and what
// they add to it.
#pragma once

#include <cstdint>
#include <vector>

#include "SampleHeroLevelPieces.h"
#include "SampleStatue.h"
#include "support/writer/ChunkWriter.h"
#include "support/writer/GameObjWriter.h"
#include "support/writer/ResourceLibraryWriter.h"

namespace samplehero {

using NameCrcFn = uint32_t (*)(const char*);
// A material context that shows one flat colour (0xRRGGBBAA).
using ColourContextFn = romwriter::Bytes (*)(uint32_t colour);

// A cue of the hero's: its name and its clip (for a course, an index into
// the course's clips).
struct HeroCue {
    uint32_t nameCrc;
    uint32_t clip;
};

// Another model of the hero's, in another colour.
struct HeroSuit {
    uint32_t nameCrc;
    uint32_t colour; // 0xRRGGBBAA
};

struct HeroCourse {
    const char* description = "";
    std::vector<Piece> pieces;
    // Added to the hero's main primitive: its flags, and surfaces he
    // touches without standing on them.
    uint32_t heroPrimFlags = 0;
    uint32_t heroPassThrough = 0;
    std::vector<samplestatue::AnimDesc> clips;
    std::vector<HeroCue> cues;
    // Further layers of the hero's tree, each a cue slot of its own.
    std::vector<uint32_t> heroLayers;
    std::vector<HeroSuit> suits;
    std::vector<romwriter::ResourceRecord> blocks;
    std::vector<romwriter::ResourceRecord> trees;
    std::vector<const char*> logicClasses;
    std::vector<romwriter::GameObjRecord> objects;
};

// The lane of the hero on foot.
romwriter::Bytes HeroLevelPackage(NameCrcFn crc, ColourContextFn colour);
romwriter::Bytes HeroCoursePackage(NameCrcFn crc, ColourContextFn colour, const HeroCourse& course);

// The skeleton the hero's clips are made for, and a parameter block of one
// record named as its resource.
samplestatue::SkeletonNames HeroSkeleton(NameCrcFn crc);
romwriter::ResourceRecord TuningBlock(uint32_t nameCrc, const char* name, const romwriter::Bytes& record);

} // namespace samplehero
