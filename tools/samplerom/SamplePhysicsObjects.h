// The sample street's physics bodies as game objects, and the object whose
// logic drops them.
#pragma once

#include <cstdint>
#include <vector>

#include "support/writer/ChunkWriter.h"

namespace samplephysics {

using NameCrcFn = uint32_t (*)(const char*);

std::vector<romwriter::ChunkWriter> PhysicsObjects(NameCrcFn crc);

} // namespace samplephysics
