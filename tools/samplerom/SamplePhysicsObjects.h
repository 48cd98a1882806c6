// The sample street's physics bodies as game objects, and the object whose
// logic drops them and sounds their impacts (it holds those sounds' events
// loaded).
#pragma once

#include <cstdint>
#include <vector>

#include "SampleSounds.h"
#include "support/writer/ChunkWriter.h"
#include "support/writer/GameObjWriter.h"

namespace samplephysics {

using NameCrcFn = uint32_t (*)(const char*);

std::vector<romwriter::ChunkWriter> PhysicsObjects(NameCrcFn crc, const std::vector<samplesound::Sound>& impactSounds);
// The object whose logic drops the bodies, with the decal request its
// crates' landings make and the impact sounds they play (none: silent).
romwriter::GameObjRecord Dropper(NameCrcFn crc, const std::vector<samplesound::Sound>& impactSounds);
// The crates alone, for a level whose other bodies would stand in the way.
std::vector<romwriter::GameObjRecord> Crates(NameCrcFn crc);
// The particle-type library of the crates' impact sparks.
romwriter::ChunkWriter ImpactSparkTypes(NameCrcFn crc);
// The logic class of the sparks' template, for the package's logic code.
inline constexpr const char* kImpactSparksClass = "FXEmitter";

} // namespace samplephysics
