// The street's layout, shared by what is drawn and what collides: a floor
// of 20 x 20 at height 0 around its centre (the octree places a piece's
// vertices around its box centre) and three walls, quads in the x-y plane
// around their placements.
#pragma once

#include <array>

namespace samplestreet {

constexpr float kFloorHalfSize = 10.0f;
constexpr std::array<float, 3> kFloorCenter = {0.0f, 0.0f, 10.0f};
constexpr float kWallHalfWidth = 5.0f;
constexpr float kWallHalfHeight = 2.0f;
constexpr std::array<float, 3> kWalls[] = {{0.0f, 2.0f, 20.0f}, {-10.0f, 2.0f, 10.0f}, {10.0f, 2.0f, 10.0f}};

} // namespace samplestreet
