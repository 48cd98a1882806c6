/*
 * Finds the point of a cylinder nearest to the sound's target, for the base class to place its
 * emitter there. The cylinder comes from the object's pose and its shape words; the target's
 * offset is split into a part along the axis and a part across it, and each is limited by itself.
 */
#include "Gamelogic/Common/Misc/SimpleVolumetricSound/SimpleVolumetricSoundCylinder.h"

#include <algorithm>
#include <cmath>

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {

// An across part this short has no direction.
constexpr float kDegenerate = 0.000001f;

} // namespace

BaseObject* GLInstanciateSimpleVolumetricSoundCylinder(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<SimpleVolumetricSoundCylinder>(args, first, second);
}

BUVector3 SimpleVolumetricSoundCylinder::NearestInCylinder(const BUVector3& centre, const BUVector3& axis,
                                                           float halfLength, float radius, const BUVector3& target)
{
    const BUVector3 offset = target - centre;
    const float along = offset.Dot(axis);
    BUVector3 across = offset - axis * along;
    const float acrossSquared = across.LengthSq();
    if (std::fabs(along) <= halfLength && acrossSquared <= radius * radius)
        return target;
    const float acrossLength = std::sqrt(acrossSquared);
    // The target lies practically on the axis but past an end. A tiny vector stands in for the
    // across part, so the result is practically the centre of the end cap, and the test below
    // keeps a zero length out of the division.
    if (acrossLength < kDegenerate)
        across = BUVector3(0.0f, 0.0f, acrossLength);
    // With half length 2 and radius 1, a target 5 along and 3 across ends up 2 along and 3 * (1 /
    // 3) = 1 across.
    const float kept = std::min(radius, acrossLength);
    const BUVector3 scaled = acrossLength > 0.0f ? across * (kept / acrossLength) : across;
    return centre + axis * std::clamp(along, -halfLength, halfLength) + scaled;
}

BUVector3 SimpleVolumetricSoundCylinder::FindNearestPositionInVolume()
{
    BUVector3 right, up, at, centre;
    GLAPIGameObj::GetPos(mhSelf, nullptr, &right, &up, &at, &centre);
    const uint32_t axis = Arg(kArgShape2, kAxisZ);
    const BUVector3 target = TargetPosition();
    // A word above 2 selects no axis; the emitter then goes to the target itself.
    if (axis > kAxisX)
        return target;
    const BUVector3& direction = axis == kAxisZ ? at : (axis == kAxisY ? up : right);
    return NearestInCylinder(centre, direction, FloatArg(kArgShape0), FloatArg(kArgShape1), target);
}
