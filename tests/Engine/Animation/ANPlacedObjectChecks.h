// Checks on a handler's placed object: where a bone stands in the world
// (its frame under the object's world matrix) and vectors compared within
// a tolerance.
#pragma once

#include <vector>

#include <gtest/gtest.h>

#include "BaseUtils/Math/BUFrame.h"
#include "BaseUtils/Math/BUMatrix.h"
#include "BaseUtils/Math/BUVector3.h"
#include "Engine/GameObj/GOGameObj.h"

inline BUVector3 PlacedBoneWorld(const std::vector<BUFrame>& frames, const GOGameObj& object, unsigned int bone)
{
    BUMatrix world;
    frames[bone].mWorld.Multiply(world, object.worldMatrix);
    return world.GetRow(3);
}

inline void ExpectNearVector(const BUVector3& a, const BUVector3& b, float tolerance, const char* what)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}
