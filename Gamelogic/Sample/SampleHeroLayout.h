// The hero's fixture level, shared by the sample ROM (which writes its
// collision map, the hero and the objects around him), the sample logic
// (which spawns him and hands him the pad) and the test that follows him.
// The level is a lane along +z: a floor, a ramp up to a ledge that drops
// back to the floor, a platform to jump onto, and a wall beside the
// platform that stops him.
#pragma once

#include <array>
#include <cstdint>

namespace samplehero {

// An axis-aligned block standing on the floor: its footprint from min to
// max in x and z, and its top height.
struct Block {
    float minX;
    float maxX;
    float minZ;
    float maxZ;
    float top;
};

inline constexpr float kFloorMinX = -10.0f;
inline constexpr float kFloorMaxX = 10.0f;
inline constexpr float kFloorMinZ = -4.0f;
inline constexpr float kFloorMaxZ = 40.0f;
inline constexpr float kFloorY = 0.0f;

// The lane the ramp, the ledge and the platform span.
inline constexpr float kLaneMinX = -3.0f;
inline constexpr float kLaneMaxX = 3.0f;

// The ramp rises from the floor at kRampStartZ to the ledge's top at
// kRampEndZ; the ledge then drops back to the floor at its far end.
inline constexpr float kRampStartZ = 6.0f;
inline constexpr float kRampEndZ = 12.0f;
inline constexpr Block kLedge = {kLaneMinX, kLaneMaxX, kRampEndZ, 16.0f, 1.5f};
inline constexpr Block kPlatform = {kLaneMinX, kLaneMaxX, 24.0f, 32.0f, 1.0f};

// A wall across x = kWallX beside the platform, facing both ways.
inline constexpr float kWallX = 8.0f;
inline constexpr float kWallMinZ = 20.0f;
inline constexpr float kWallMaxZ = 36.0f;
inline constexpr float kWallHeight = 3.0f;

// Where the hero starts, facing +z.
inline constexpr std::array<float, 3> kSpawn = {0.0f, 0.0f, 0.0f};

// The spawn point's argument: the player context a level's section would
// give him, or kKeepPlayerContext (also when absent) to stay in the start
// context.
inline constexpr uint32_t kSpawnArgContext = 12;
inline constexpr uint32_t kKeepPlayerContext = 0xFFFFFFFFu;
// Its second word: non-zero when bringing him in play counts as the
// level's respawn, after which enemies may see him (absent: it does not).
inline constexpr uint32_t kSpawnArgRespawned = 16;
// Its third: the actions fired as that respawn comes (absent: none), for
// what a level's respawn would start.
inline constexpr uint32_t kSpawnArgRespawnActions = 20;

// His stride, on a course whose model has legs: each leg lifts its foot
// over one segment of frames and sets it down over the next, the left leg
// then the right, so a foot comes down every two segments while he runs.
inline constexpr uint32_t kStrideSegmentFrames = 4;
inline constexpr uint32_t kStrideSegments = 4;
inline constexpr uint32_t kStrideFrames = kStrideSegmentFrames * kStrideSegments;

// Object names and the sample logic classes.
inline constexpr const char* kHeroName = "Vantor";
inline constexpr const char* kSpawnName = "HeroSpawn";
inline constexpr const char* kPadName = "HeroPad";
inline constexpr const char* kSpawnClass = "SampleHeroSpawn";
inline constexpr const char* kPadClass = "SampleHeroPad";

} // namespace samplehero
