// The hero's fixture level: the main package of a ROM of its own, so the
// sample street and its traces stay as they are. It holds the lane's
// collision map, the hero with his tuning, a stand-in model (the statue's
// skeleton and column) and the short clips his on-foot moves play, the
// views, and the sample objects that spawn him and hand him the pad.
#pragma once

#include <cstdint>

#include "support/writer/ChunkWriter.h"

namespace samplehero {

using NameCrcFn = uint32_t (*)(const char*);
// A material context that shows one flat colour (0xRRGGBBAA).
using ColourContextFn = romwriter::Bytes (*)(uint32_t colour);

romwriter::Bytes HeroLevelPackage(NameCrcFn crc, ColourContextFn colour);

} // namespace samplehero
