// Handheld part of a foliage object: its per-object sub-chunk holds nothing
// this platform reads.
#pragma once

#include "Engine/Graphics/FX/GRFoliageBC.h"

class BUStream;
class LDChunk;

class GRFoliageImp : public GRFoliageBC {
public:
    // Passes over the object's sub-chunk; false when the stream cannot
    // reach its end.
    bool Load(LDChunk& chunk, BUStream& stream, bool firstGroup, unsigned int package);
};
