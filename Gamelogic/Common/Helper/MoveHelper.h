#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXQuaternion.h"
#include "Gamelogic/Main/Math/BXVector3.h"

// Turns an object toward what it should look at, at an angular speed that
// ramps up with the angle still to turn. Configured once, given a look target
// when it changes, updated once a frame; it keeps the working orientation,
// the target quaternion, the last position and the previous up across frames.
class MoveHelper {
public:
    enum LookUpdateType_e : uint32_t {
        LOOKUPDATE_NONE = 0,
        LOOKUPDATE_ROTATE = 1,
        LOOKUPDATE_QUATERNION = 2,
        LOOKUPDATE_AXIS = 3,
    };

    MoveHelper();

    // Look at a world point, keeping up as the wanted up. An up other than
    // exactly (0, 1, 0) turns update type 0 into 1.
    void SetLookPos(const BXVector3& position, const BXVector3& up);
    // Look along a direction (same rule for type 0).
    void SetLookAt(const BXVector3& direction, const BXVector3& up);
    // Look as the frame's at and up rows say.
    void SetLookOri(const BXMatrix3& m);
    // Type 0 stays 1 unless the wanted up is exactly (0, 1, 0).
    void SetLookUpdate(LookUpdateType_e type);
    // Speed ramp: the angles (radians) between which the speed goes from the
    // low to the high speed (radians per second); stored in order.
    void SetLookZone(float a, float b);
    void SetLookMaxSpeed(float a, float b);
    // Axis of the axis mode, normalised ((0, 0, 1) for a zero axis).
    void SetLookAxis(const BXVector3& axis);
    void GetLookOri(BXMatrix3& m) const;

    // One frame for an object (world or local frame); returns the angle that
    // was still to turn.
    float UpdateLook(float dt, GameObjHandle object, bool local, bool safe);
    // One frame on the caller's orientation; position is needed when the look
    // is a position.
    float UpdateLook(float dt, BXMatrix3& orientation, const BXVector3* position);
    // Turns the object to the look at once.
    void TeleportLook(GameObjHandle object, bool local);

    // The step toward angle this frame: never past it, with angle's sign.
    float GetRotateSpeed(float dt, float angle) const;
    float UpdateRotateLookAt(float dt);
    float UpdateQuaternionLookAt(float dt);
    float UpdateAxisLookAt(float dt);
    // The target quaternion from the look direction and the wanted up (the
    // previous up when the look is nearly along the wanted up).
    void FixQuaternion();

    LookUpdateType_e GetLookUpdate() const { return meLookUpdate; }
    const BXVector3& GetLookDirection() const { return mLookDirection; }
    const BXVector3& GetWantedUp() const { return mWantedUp; }
    const BXVector3& GetLookAxis() const { return mLookAxis; }
    float GetLookZoneMin() const { return mafLookZone[0]; }
    float GetLookZoneMax() const { return mafLookZone[1]; }
    bool IsLookDirty() const { return mbLookDirty; }
    // Axis mode: turn always one way (direction 0: the negative sense, 1:
    // the positive), the long way round when the target lies the other way.
    void SetTurnLock(bool enable, uint8_t direction);

private:
    void LoadFrame(const BXMatrix3& m);
    BXMatrix3 WorkingFrame() const;
    void AimAtLookPosition(const BXVector3& position, float minDistance);
    float RunUpdate(float dt);

    bool mbLookIsOrientation = true;
    LookUpdateType_e meLookUpdate = LOOKUPDATE_ROTATE;
    BXVector3 mLookPosition;
    BXVector3 mLookDirection;
    BXVector3 mWantedUp;
    // Working orientation: right, up and at.
    BXVector3 mRight;
    BXVector3 mUp;
    BXVector3 mAt;
    BXQuaternion mTarget;
    float mafLookZone[2];
    float mafLookSpeed[2];
    bool mbLookDirty = true;
    BXVector3 mLastPosition;
    BXVector3 mPreviousUp;
    BXVector3 mLookAxis;
    bool mbTurnLock = false;
    uint8_t muiTurnLockDirection = 0;
};
