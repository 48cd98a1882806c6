/*
 * Moves a camera object around a centre by interpolating radius, pitch and yaw together, so the
 * path bends instead of cutting straight through. Callers set the wanted position, and a centre if
 * they have one, before the per-frame move; without a centre the logic object's position serves.
 * Every frame starts again from the object's actual position, so no path progress is stored.
 */
#include "Gamelogic/Common/Camera/CameraMoveHelper.h"

#include <algorithm>
#include <cmath>

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {

// Pitch is the angle from world up, not an elevation: pi/2 is level with the centre.
struct SphereCoords {
    float radius;
    float pitch;
    float yaw;
};

SphereCoords ToSphere(const BXVector3& v)
{
    SphereCoords out;
    out.radius = v.Length();
    out.pitch = MathUtil::Get3DVectorAngle(v, BXVector3(0, 1, 0));
    BXVector3 flat = v;
    flat.y = 0.0f;
    out.yaw = MathUtil::GetHorizontalAngle(flat, BXVector3(0, 0, 1));
    return out;
}

BXVector3 WorldPos(GameObjHandle handle)
{
    BUVector3 position;
    GLAPIGameObj::GetPos(handle, nullptr, nullptr, nullptr, nullptr, &position);
    return BXVector3(position);
}

} // namespace

void CameraMoveHelper::SetMoveCenter(const BXVector3& center)
{
    mMoveCenter = center;
    mbNoCenter = false;
}

bool CameraMoveHelper::UpdateLook(float /*dt*/, GameObjHandle obj)
{
    mMoveHelper.TeleportLook(obj, false);
    return true;
}

void CameraMoveHelper::UpdateMove(float dt, GameObjHandle obj)
{
    const BXVector3 center = mbNoCenter ? WorldPos(mhLogicObj) : mMoveCenter;
    const SphereCoords cur = ToSphere(WorldPos(obj) - center);
    const SphereCoords want = ToSphere(mWantedPos - center);

    float dYaw = want.yaw - cur.yaw;
    // Takes the shorter way round: from yaw -3.0 to 3.0 the difference 6.0 becomes about -0.28.
    if (dYaw > skfPi)
        dYaw -= skfTwoPi;
    else if (dYaw < -skfPi)
        dYaw += skfTwoPi;
    const float dPitch = want.pitch - cur.pitch;
    const float dRadius = want.radius - cur.radius;

    const float yawLength = GetAngleLength(dYaw, cur.radius, want.radius);
    const float pitchLength = GetAngleLength(dPitch, cur.radius, want.radius);
    const float length = std::sqrt(yawLength * yawLength + pitchLength * pitchLength);
    // Snapping here also keeps a zero length out of the division below.
    if (length <= kSnapLength) {
        const BUVector3 position = mWantedPos;
        GLAPIGameObj::SetPos(obj, nullptr, nullptr, nullptr, &position);
        return;
    }
    // The cap at 1 stops a long frame from overshooting the wanted position.
    const float f = std::min(mfMoveSpeed * dt / length, 1.0f);
    BXVector3 v(0, 0, 1);
    v.RotateX(skfHalfPi - (cur.pitch + dPitch * f));
    v.RotateY(cur.yaw + dYaw * f);
    v = v * (cur.radius + dRadius * f);
    const BUVector3 position = center + v;
    GLAPIGameObj::SetPos(obj, nullptr, nullptr, nullptr, &position);
}

// Treats the turn as the diagonal of a trapezoid whose parallel sides are the two arcs and whose
// legs are the radius change. Angle 1 with radius 2 to 4 gives lo 2, hi 4, m 1, h 1.73 and a
// length of about 3.46.
float CameraMoveHelper::GetAngleLength(float angle, float r0, float r1)
{
    const float a = std::fabs(angle);
    const float d = std::fabs(r1 - r0);
    if (d < kMinRadiusChange)
        return r0 * a;
    if (a < kMinAngle)
        return d;
    const float lo = std::min(r0, r1) * a;
    const float hi = std::max(r0, r1) * a;
    const float m = (hi - lo) * 0.5f;
    const float h = std::sqrt(std::fabs(d * d - m * m));
    return std::sqrt((m + lo) * (m + lo) + h * h);
}
