// A navigation mesh in the game: the environment that holds it and its
// index among the environment's meshes. {-1, -1} names none.
#pragma once

#include <cstdint>

#include "Engine/Package/EnvironmentHandle.h"

struct NavMeshHandle {
    static constexpr EnvironmentHandle kNoEnvironment = 0xFFFFFFFFu;
    static constexpr uint32_t kNoNavMesh = 0xFFFFFFFFu;

    EnvironmentHandle mhEnvironment = kNoEnvironment;
    uint32_t muiNavMesh = kNoNavMesh;

    bool IsValid() const { return mhEnvironment != kNoEnvironment && muiNavMesh != kNoNavMesh; }
    bool operator==(const NavMeshHandle&) const = default;
};
