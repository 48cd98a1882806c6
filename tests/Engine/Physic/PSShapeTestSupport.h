// Helpers of the shape tests: the shape pools, matrices and comparisons.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "BaseUtils/Math/BUFrame.h"
#include "BaseUtils/Math/BUMatrix.h"
#include "Engine/Physic/PSColBox.h"
#include "Engine/Physic/PSColConvexHull.h"
#include "Engine/Physic/PSColPlane.h"
#include "Engine/Physic/PSColSphere.h"
#include "Engine/Physic/PSColSweptSphere.h"
#include "Engine/Physic/PSObjColPrim.h"
#include "Engine/Physic/PSPhysicMgr.h"

namespace PSShapeTestSupport {

// The pools come with the physics manager, made once per test program as once per run.
inline const PSPhysicMgr& InitPools()
{
    static const PSPhysicMgr sPhysicMgr;
    return sPhysicMgr;
}

inline BUMatrix Identity()
{
    BUMatrix m;
    m.SetIdentity();
    return m;
}

inline BUMatrix Scaled(float s, const BUVector3& translation = BUVector3(0.0f, 0.0f, 0.0f))
{
    BUMatrix m = Identity();
    for (int i = 0; i < 3; ++i)
        m.m[i][i] = s;
    m.SetRow(3, translation);
    return m;
}

// Rotation about Z by angle (radians), then the translation.
inline BUMatrix RotationZ(float angle, const BUVector3& translation = BUVector3(0.0f, 0.0f, 0.0f))
{
    BUMatrix m = Identity();
    m.Rotate(BUVector3(0.0f, 0.0f, 1.0f), angle);
    m.SetRow(3, translation);
    return m;
}

inline BUFrame FrameAt(const BUMatrix& world)
{
    BUFrame frame;
    frame.mWorld = world;
    frame.mLocal = world;
    return frame;
}

inline void ExpectNear(const BUVector3& actual, const BUVector3& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

inline bool IsOrthonormal(const BUMatrix& m, float tolerance = 1e-5f)
{
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const float expected = i == j ? 1.0f : 0.0f;
            if (std::fabs(m.GetRow(i).Dot(m.GetRow(j)) - expected) > tolerance)
                return false;
        }
    }
    return true;
}

} // namespace PSShapeTestSupport
