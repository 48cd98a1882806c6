// Moves a camera object toward a wanted position along a curved path around
// a centre (radius, pitch and yaw change together, at a constant speed along
// the path) and turns it toward a wanted look. Swinging on a sphere around
// the framed subject keeps it at a steady distance while the camera circles.
#pragma once

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Helper/MoveHelper.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class CameraMoveHelper {
public:
    // Path speed, world units per second, until set.
    static constexpr float kDefaultMoveSpeed = 1.5707964f;
    // A path this short or shorter snaps onto the wanted position.
    static constexpr float kSnapLength = 0.01f;
    // Below these an angle or radius change counts as none.
    static constexpr float kMinAngle = 0.001f;
    static constexpr float kMinRadiusChange = 0.001f;

    CameraMoveHelper() = default;

    void SetMoveSpeed(float speed) { mfMoveSpeed = speed; }
    void SetWantedPos(const BXVector3& position) { mWantedPos = position; }
    void SetMoveCenter(const BXVector3& center);
    // Without a move centre the path turns around this object (the one that
    // runs the owning logic).
    void SetLogicObject(GameObjHandle handle) { mhLogicObj = handle; }
    void SetWantedLookPos(const BXVector3& look, const BXVector3& up) { mMoveHelper.SetLookPos(look, up); }
    void SetWantedLookOri(const BXMatrix3& orientation) { mMoveHelper.SetLookOri(orientation); }
    void SetLookSpeed(float speed) { mMoveHelper.SetLookMaxSpeed(speed, speed); }
    // Turns obj to the wanted look at once.
    bool UpdateLook(float dt, GameObjHandle obj);
    // Moves obj one frame along the path toward the wanted position.
    void UpdateMove(float dt, GameObjHandle obj);
    // Approximate length of a turn by angle while the radius goes r0 -> r1.
    static float GetAngleLength(float angle, float r0, float r1);

    float GetMoveSpeed() const { return mfMoveSpeed; }
    const BXVector3& GetWantedPos() const { return mWantedPos; }
    bool HasMoveCenter() const { return !mbNoCenter; }

private:
    float mfMoveSpeed = kDefaultMoveSpeed;
    BXVector3 mWantedPos;
    bool mbNoCenter = true;
    BXVector3 mMoveCenter;
    MoveHelper mMoveHelper;
    GameObjHandle mhLogicObj = kNoGameObjHandle;
};
