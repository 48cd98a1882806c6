/*
 * Turns a point into yaw and pitch, reading the object's position and forward axis afresh at each
 * call.
 */
#include "Gamelogic/BaseGameplay/Helper/AimHelper.h"

#include <cmath>

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/Main/Math/MathUtil.h"

void AimHelper::Init(BXVector3& offset, GameObjHandle object)
{
    mOffset = offset;
    mhObject = object;
}

void AimHelper::ComputeAimPointAngles(const BXVector3& point, float& pitch, float& yaw) const
{
    BUVector3 forward;
    BUVector3 position;
    GLAPIGameObj::GetPos(mhObject, nullptr, nullptr, nullptr, &forward, &position);
    const BXVector3 origin = BXVector3(position) + mOffset;
    const BXVector3 d = point - origin;
    yaw = MathUtil::GetHorizontalAngle(BXVector3(forward), d);
    const float length = std::sqrt(d.SquaredLength());
    // For d = (3, 4, 0) the length is 5 and the pitch asin(0.8), about 0.93 radians; a point on
    // the origin gives 0 instead of dividing by zero.
    pitch = length > 0.0f ? std::asin(d.y / length) : 0.0f;
}
