// The sample street's physics bodies as game objects, and the object whose
// logic drops them and sounds their impacts (it holds those sounds' events
// loaded).
#pragma once

#include <cstdint>
#include <vector>

#include "SampleSounds.h"
#include "support/writer/ChunkWriter.h"

namespace samplephysics {

using NameCrcFn = uint32_t (*)(const char*);

std::vector<romwriter::ChunkWriter> PhysicsObjects(NameCrcFn crc, const std::vector<samplesound::Sound>& impactSounds);

} // namespace samplephysics
