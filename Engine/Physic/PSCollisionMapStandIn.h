// Stand-in: a collision map as the contact manifolds see it, until
// collision maps land: the environment it belongs to.
#pragma once

#include "Engine/GEHashValueTypesStandIn.h"

class PSCollisionMap {
public:
    static constexpr EnvironmentHandle kNoEnvironment = 0xFFFFFFFFu;

    EnvironmentHandle GetEnvironmentHandle() const { return mhEnvironment; }
    void SetEnvironmentHandle(EnvironmentHandle handle) { mhEnvironment = handle; }

private:
    EnvironmentHandle mhEnvironment = kNoEnvironment;
};
