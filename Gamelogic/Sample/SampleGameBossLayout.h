// The sample game's boss, shared by the sample ROM (which writes it) and
// the tests that play it: a walled pit behind the hero's lane, beside the
// yard, its near wall's gate opening onto the lane's floor. The skink
// waits at the pit's far end facing the gate, further from the yard and
// from the ground the hero crosses on his way than its sight reaches.
#pragma once

#include <array>

#include "Gamelogic/Sample/SampleHeroLayout.h"

namespace samplegame {

// The pit's floor; its near edge meets the lane's floor.
inline constexpr float kSkinkPitMinX = 12.0f;
inline constexpr float kSkinkPitMaxX = 28.0f;
inline constexpr float kSkinkPitMinZ = -24.0f;
inline constexpr float kSkinkPitMaxZ = -4.0f;
// Its walls: this thick and this high, standing just outside the floor,
// with a gate about kSkinkPitGateX in the near one.
inline constexpr float kSkinkPitWallThickness = 0.5f;
inline constexpr float kSkinkPitWallHeight = 1.5f;
inline constexpr float kSkinkPitGateX = 20.0f;
inline constexpr float kSkinkPitGateHalfWidth = 2.0f;
// The walkable mesh covers the floor in square cells of this side.
inline constexpr float kSkinkPitCell = 1.0f;
inline constexpr const char* kSkinkPitMeshName = "SampleSkinkPitMesh";

// Where the skink stands at the start.
inline constexpr std::array<float, 3> kSkinkAt = {kSkinkPitGateX, samplehero::kFloorY, -18.0f};

} // namespace samplegame
