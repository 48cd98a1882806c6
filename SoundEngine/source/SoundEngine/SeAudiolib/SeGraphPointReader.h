// Reads the graph points of a curve from a bank object's body.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeBodyReader.h"
#include "SoundEngine/SeAudiolib/CSeConversionTable.h"

// count points of 12 bytes on file (f32 from, f32 to, interpolation in the
// low byte of a 32-bit field) into a new block of the default pool, which
// the caller frees; none for count 0. SE_InvalidFile when the body ends
// first or the points cannot be evaluated over, SE_InsufficientMemory
// without memory; out is null on failure.
SERESULT SeReadGraphPoints(CSeBodyReader& reader, uint32_t count, SeRTPCGraphPoint*& out);
