// The hero's fixture levels: each the main package of a ROM of its own, so
// the sample street and its traces stay as they are. A level holds its
// course (the pieces he moves on, drawn and collided, with its own objects),
// the hero with his tuning, a stand-in model (the statue's skeleton and
// column) and the short clips his moves play, the views, and the sample
// objects that spawn him and hand him the pad.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "SampleHeroLevelPieces.h"
#include "support/writer/ChunkWriter.h"
#include "support/writer/GameObjWriter.h"

namespace samplehero {

using NameCrcFn = uint32_t (*)(const char*);
// A material context that shows one flat colour (0xRRGGBBAA).
using ColourContextFn = romwriter::Bytes (*)(uint32_t colour);

// The short clips on the statue's skeleton the hero's moves play.
enum Clip_e { CLIP_IDLE, CLIP_TAKE_OFF, CLIP_AIR, CLIP_FALL, CLIP_LAND, CLIP_COUNT };

// A cue the hero's moves look up, on one of the clips.
struct HeroCue {
    uint32_t nameCrc;
    Clip_e clip;
};

// What one level puts around the hero: its pieces, where he and the sample
// objects start, its views, the cues its moves need beyond the on-foot ones,
// and its own objects with the logic classes they run.
struct HeroCourse {
    const char* description;
    std::vector<Piece> pieces;
    std::array<float, 3> spawn;
    std::vector<romwriter::GameObjRecord> views;
    std::vector<HeroCue> cues;
    std::vector<const char*> logicClasses;
    std::vector<romwriter::GameObjRecord> objects;
};

romwriter::Bytes HeroCoursePackage(NameCrcFn crc, ColourContextFn colour, const HeroCourse& course);
// The on-foot lane: a ramp up to a ledge, a platform, a wall.
romwriter::Bytes HeroLevelPackage(NameCrcFn crc, ColourContextFn colour);

} // namespace samplehero
