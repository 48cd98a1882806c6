// The statue of the sample street: a three-bone skeleton, a column skinned
// to it, two keyframe animations (a sway that loops and a bow played once
// on top of it), a cue for each and the blend tree its logic plays them on.
#pragma once

#include <cstdint>

#include "support/writer/ChunkWriter.h"
#include "support/writer/ModelWriter.h"

namespace samplestatue {

using NameCrcFn = uint32_t (*)(const char*);

// Resource names.
constexpr const char* kSkeleton = "SampleSkeleton";
constexpr const char* kGeometry = "SampleGeometry";
constexpr const char* kMaterial = "SampleMaterial";
constexpr const char* kTree = "StatueTree";
constexpr const char* kSwayCue = "StatueSway";
constexpr const char* kBowCue = "StatueBow";

// Keyframe animations, in the order of their discardable records.
enum Anim_e { ANIM_SWAY, ANIM_BOW, ANIM_COUNT };

romwriter::ChunkWriter HierarchyLibrary(NameCrcFn crc);
// The column's description; its material shows the given combiner context.
romwriter::Geometry Geometry(NameCrcFn crc, const romwriter::Bytes& context);
// The animations, whose keys are discardable data at the offsets given.
romwriter::ChunkWriter AnimLibrary(NameCrcFn crc, const uint32_t (&offsets)[ANIM_COUNT]);
romwriter::ChunkWriter AnimDataRecord(NameCrcFn crc, Anim_e anim);
romwriter::ChunkWriter CueLibrary(NameCrcFn crc);
romwriter::ChunkWriter TreeLibrary(NameCrcFn crc);

} // namespace samplestatue
