#include "Gamelogic/BaseNPC/PhysicsModules/PhysicRobot.h"

#include <cmath>

namespace {

Surface MakeSurface(float angle)
{
    return Surface{angle, std::cos(angle), std::tan(angle)};
}

} // namespace

// 87.5, 60, 50, 40 and 30 degrees.
const Surface PhysicRobot::smSurfaces[kuiSurfaceCount] = {MakeSurface(1.527163f), MakeSurface(1.0471976f),
                                                          MakeSurface(0.87266463f), MakeSurface(0.6981317f),
                                                          MakeSurface(0.5235988f)};
