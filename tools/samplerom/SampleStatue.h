// The statue of the sample street: a three-bone skeleton, a column skinned
// to it, two keyframe animations (a sway that loops and a bow played once
// on top of it), a cue for each and the blend tree its logic plays them on.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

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

// A keyframe animation on the skeleton: each key turns a bone about one
// axis, from its angle at the start of a segment to the next, over
// segmentFrames frames at 30 frames a second.
enum Axis_e { AXIS_X, AXIS_Y, AXIS_Z };
constexpr uint32_t kRootBone = 0;
constexpr uint32_t kTipBone = 1;
constexpr uint32_t kCrownBone = 2;
constexpr uint32_t kBoneCount = 3;

// A bone a model standing in on the statue's skeleton adds after its three:
// its name, its parent's index and its place in the parent's frame (the
// rest pose turns no bone).
struct ExtraBone {
    uint32_t name = 0;
    uint32_t parent = kRootBone;
    std::array<float, 3> offset{};
};

// The names of a skeleton of the statue's shape and of its bones, root
// first: the statue's own, or another model's standing in on it, with any
// bones it adds (indexed from kBoneCount on).
struct SkeletonNames {
    uint32_t skeleton = 0;
    std::array<uint32_t, kBoneCount> bones{};
    std::vector<ExtraBone> extra;
};
SkeletonNames StatueSkeleton(NameCrcFn crc);
// The name of the skeleton's bone of that index.
uint32_t BoneName(const SkeletonNames& names, uint32_t bone);

struct BoneTrack {
    uint32_t bone;
    Axis_e axis;
    std::vector<float> angles;
};

// An event the clip sends its object when it plays past the time (in
// seconds): its id and its parameter record (none when empty), a block
// the record's content name identifies.
struct AnimEventDesc {
    float time = 0.0f;
    uint32_t id = 0;
    uint32_t paramsName = 0;
    romwriter::Bytes params;
};

struct AnimDesc {
    const char* name;
    std::vector<BoneTrack> tracks;
    uint8_t segmentFrames = 15;
    // The bone whose travel over the clip a walker reads (255: none), and
    // that travel.
    uint32_t moveBone = 255;
    std::array<float, 3> move{};
    std::vector<AnimEventDesc> events;
};
// How long the clip plays, in seconds.
float Duration(const AnimDesc& anim);

romwriter::ChunkWriter HierarchyLibrary(NameCrcFn crc);
romwriter::ChunkWriter HierarchyLibrary(const SkeletonNames& names);
// The column's description; its material shows the given combiner context.
romwriter::Geometry Geometry(NameCrcFn crc, const romwriter::Bytes& context);
// The animations, whose keys are discardable data at the offsets given.
romwriter::ChunkWriter AnimLibrary(NameCrcFn crc, const uint32_t (&offsets)[ANIM_COUNT]);
romwriter::ChunkWriter AnimDataRecord(NameCrcFn crc, Anim_e anim);
// Any animation on a skeleton of that shape: its record, whose keys are
// discardable data at the offset given, and that data.
romwriter::ResourceRecord AnimRecord(NameCrcFn crc, const SkeletonNames& names, const AnimDesc& anim, uint32_t offset);
romwriter::ChunkWriter AnimDataRecord(const SkeletonNames& names, const AnimDesc& anim);
romwriter::ChunkWriter CueLibrary(NameCrcFn crc);
romwriter::ChunkWriter TreeLibrary(NameCrcFn crc);

} // namespace samplestatue
