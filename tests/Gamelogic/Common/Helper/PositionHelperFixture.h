// Game objects in a manager of the test for the position and movement
// helpers: objects placed with a given frame, and 3D objects with bones.
#pragma once

#include <cmath>

#include "Engine/GameObj/GOGameObjTestFixture.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "support/EngineFamilies.h"

class PositionHelperFixture : public GOGameObjTestFixture {
protected:
    EngineFamilies mFamilies;

    static constexpr float kEps = 1e-4f;

    // Right, up and at rows with a position.
    static void SetFrame(GOGameObj* object, const BXVector3& right, const BXVector3& up, const BXVector3& at,
                         const BXVector3& position)
    {
        object->localMatrix.SetIdentity();
        object->localMatrix.SetRow(0, right);
        object->localMatrix.SetRow(1, up);
        object->localMatrix.SetRow(2, at);
        object->localMatrix.SetRow(3, position);
        object->UpdateFrame();
    }

    // Turned a quarter about y: right (0, 0, -1), up (0, 1, 0), at (1, 0, 0).
    static void SetTurned(GOGameObj* object, const BXVector3& position)
    {
        SetFrame(object, BXVector3(0, 0, -1), BXVector3(0, 1, 0), BXVector3(1, 0, 0), position);
    }

    static BUMatrix Translation(float x, float y, float z)
    {
        BUMatrix m;
        m.SetIdentity();
        m.SetRow(3, BUVector3(x, y, z));
        return m;
    }

    static ::testing::AssertionResult Near(const BXVector3& a, const BXVector3& b, float eps = kEps)
    {
        if (std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", "
                                             << b.y << ", " << b.z << ")";
    }

    static ::testing::AssertionResult Near(const BXMatrix3& a, const BXMatrix3& b)
    {
        for (int row = 0; row < 3; ++row) {
            ::testing::AssertionResult result = Near(a.GetRow(row), b.GetRow(row));
            if (!result)
                return result << " in row " << row;
        }
        return ::testing::AssertionSuccess();
    }

    static BXVector3 Position(const GOGameObj* object) { return object->worldMatrix.GetRow(3); }
};
