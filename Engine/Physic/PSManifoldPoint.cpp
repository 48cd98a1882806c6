/*
 * Defines the pool of contact points, zeroes a point bytewise and sets its starting lateral
 * directions.
 */
#include "Engine/Physic/PSManifoldPoint.h"

#include <cstring>

BUPool<PSManifoldPoint, 16> PSManifoldPoint::sPool;

void PSManifoldPoint::Clear()
{
    std::memset(this, 0, sizeof *this);
}

void PSManifoldPoint::SetDefaultLateralFrictionDirs()
{
    lateralFrictionDir1 = BUVector3(0.0f, 1.0f, 0.0f);
    lateralFrictionDir2 = BUVector3(0.0f, 1.0f, 0.0f);
}
