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
// The particle-type library of the crates' impact sparks.
romwriter::ChunkWriter ImpactSparkTypes(NameCrcFn crc);
// The logic class of the sparks' template, for the package's logic code.
inline constexpr const char* kImpactSparksClass = "FXEmitter";

} // namespace samplephysics
