// Game-side helpers around the engine's physics: the calling object's
// gravity, a body's origin, ballistic and intercept solutions, speed-limited
// acceleration, the follow-position and move-by-animation module records,
// collision-primitive flag changes, a filtered ray cast and floor/ceiling
// tests on surface normals. Stateless.
#pragma once

#include "Engine/GameObj/GameObjHandle.h"

class BXVector3;
struct GetObjParams;
struct PSRayIntersectionOut;
struct SetAllObjColPrimData;

class PhysicUtil {
public:
    // The calling object's gravity vector.
    static void GetGravity(BXVector3* out);
    static void SetGravity(float x, float y, float z);

    // The origin of the object's physics body (its transform less the turned
    // local centre of mass).
    static void GetPhysicPos(GameObjHandle object, GetObjParams* params, BXVector3& out);

    // Time at which a shot of the given speed from shooter meets the target
    // moving at targetVelocity; target is moved to the meeting point. Without
    // a positive solution the target stays and the largest float is returned.
    static float ComputeAimPos(BXVector3& target, const BXVector3& targetVelocity, const BXVector3& shooter,
                               float speed);

    // Launch velocity of a jump from `from` to `to` under the (negative)
    // vertical gravity, rising extraHeight above the higher end; returns the
    // time to the apex. Zero velocity and time without downward gravity.
    static float GetImpulseVelToPos(BXVector3& out, const BXVector3& from, const BXVector3& to, float gravity,
                                    float extraHeight);

    // Start velocity and constant acceleration that take a body from `from`
    // to `to` in `time`, arriving with `velocity`.
    static void GetImpulseAndAccelToReachDestWithVelInTime(const BXVector3& from, const BXVector3& to,
                                                           const BXVector3& velocity, float time,
                                                           BXVector3& impulse, BXVector3& acceleration);

    // Scales the acceleration so that one step of dt does not take the speed
    // (along the axis when given) above maxSpeed; whole scales the whole
    // acceleration rather than its axis part. Nothing for dt <= 0.
    static void ClampAccelerationWithVelocity(BXVector3& acceleration, const BXVector3& velocity, float maxSpeed,
                                              float dt, const BXVector3* axis, bool whole);

    // Follow-position module: target position and offset (zero when not given).
    static void SetFollowPositionParams(unsigned int module, const BXVector3& position, const BXVector3* offset);
    // Move-by-animation module: read, changed and written back.
    static void SetMoveByAnimationParams(unsigned int module, bool enable, const BXVector3* translation,
                                         const BXVector3* rotation, unsigned int flags);
    static void SetMoveByAnimResidualVelocity(unsigned int module, const BXVector3* first, const BXVector3* second);

    // Applies the non-zero words to one primitive / to every primitive of an
    // object with physics: removals before additions, in a fixed order.
    static void SetObjColPrim(GameObjHandle object, GetObjParams* params, unsigned int primitive,
                              const SetAllObjColPrimData* data);
    static void SetAllObjColPrim(GameObjHandle object, GetObjParams* params, const SetAllObjColPrimData* data);

    // One immediate ray (or swept sphere of the radius) query from `from`
    // along `ray` (direction times length, not an end point). The object,
    // 0x80000001 for the caller, is the query's owner and is ignored by it.
    // Returns the engine's result.
    static unsigned int Raycast(const BXVector3& from, const BXVector3& ray, float radius, unsigned int objectMask,
                                unsigned int environmentMask, GameObjHandle object, PSRayIntersectionOut& out,
                                unsigned int flags);

    // Floor: normal . up (normal.y without up) above 0.6; ceiling: below -0.77.
    static bool IsFloor(const BXVector3& normal, const BXVector3* up);
    static bool IsCeiling(const BXVector3& normal, const BXVector3* up);

private:
    static void ApplyColPrimData(GameObjHandle object, GetObjParams* params, unsigned int primitive,
                                 const SetAllObjColPrimData& data);
};
