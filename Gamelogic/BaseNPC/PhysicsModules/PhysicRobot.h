#pragma once

#include <cstdint>

#include "Gamelogic/BaseNPC/PhysicsModules/Contact.h"

// The prototype boss's walking robot: a physics body carried by procedural
// legs. So far it holds the ground kinds its feet and footholds stand on.
class PhysicRobot {
public:
    static constexpr uint32_t kuiSurfaceCount = 5;
    // Slopes from steep to gentle; ground under a foot is the first.
    static const Surface smSurfaces[kuiSurfaceCount];
};
