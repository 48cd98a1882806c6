/*
 * Swings a body around an anchor by computing velocities rather than moving it directly.
 * StartPendulum needs mhBody set and records the anchor and starting length. Each UpdatePendulum
 * then builds a free velocity, projects the position it leads to onto the line's sphere, and
 * outputs the velocity that reaches that point. It also stores that velocity and its correction,
 * which the next update uses to recover the free velocity.
 */
#include "Gamelogic/BaseGameplay/Physics/WebSwingHelper.h"

#include <algorithm>
#include <cmath>

#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"

namespace {

const BXVector3 kUp(0.0f, 1.0f, 0.0f);
const BXVector3 kFallbackDirection(0.0f, 0.0f, 1.0f);

BXVector3 LinearVelocity(GameObjHandle body)
{
    BUVector3 v(0.0f, 0.0f, 0.0f);
    gpAPIPhysic->GetLinearVelocity(body, nullptr, v);
    return v;
}

} // namespace

BXVector3 WebSwingHelper::BodyPosition() const
{
    BXVector3 position;
    PhysicUtil::GetPhysicPos(mhBody, nullptr, position);
    return position;
}

BXVector3 WebSwingHelper::LineDirection(const BXVector3& body) const
{
    const BXVector3 towards = mvAnchor - body;
    const float length = towards.Length();
    // The negated test also sends a NaN length to the fallback.
    if (!(length > kfEpsilon))
        return kFallbackDirection;
    return towards * (1.0f / length);
}

void WebSwingHelper::StartPendulum(const BXVector3& anchor)
{
    mvAnchor = anchor;
    mvLastVelocity = BXVector3();
    mvLastCorrection = BXVector3();
    // Callers must set mvExtraAcceleration after StartPendulum, since it is cleared here.
    mvExtraAcceleration = BXVector3();
    // Starting from the real distance avoids a jump; MoveLengthToTarget then closes the gap to
    // mfTargetLength.
    mfCurrentLength = (BodyPosition() - anchor).Length();
}

void WebSwingHelper::MoveLengthToTarget(float step)
{
    // The min and max prevent overshoot: length 10.2, target 10 and step 0.5 give 10, not 9.7.
    if (mfCurrentLength < mfTargetLength)
        mfCurrentLength = std::min(mfCurrentLength + step, mfTargetLength);
    else
        mfCurrentLength = std::max(mfCurrentLength - step, mfTargetLength);
}

// The point of the line's sphere nearest the free next position, lifted onto
// the minimum height by shortening the offset when the anchor is above it.
BXVector3 WebSwingHelper::ConstrainedPosition(const BXVector3& next, float minimumHeight) const
{
    BXVector3 offset = next - mvAnchor;
    const float length = offset.Length();
    if (length > kfEpsilon)
        offset = offset * (mfCurrentLength / length);
    else
        offset = BXVector3(0.0f, 0.0f, mfCurrentLength);
    BXVector3 position = mvAnchor + offset;
    if (position.y < minimumHeight && mvAnchor.y > minimumHeight) {
        // Anchor height 10, minimum 2 and offset.y -10 give a factor of 0.8, so the body ends at
        // height 2. offset.y is negative here, so the division is defined.
        offset = offset * std::fabs((minimumHeight - mvAnchor.y) / offset.y);
        position = mvAnchor + offset;
    }
    return position;
}

void WebSwingHelper::UpdatePendulum(float dt, float minimumHeight, BXVector3* velocityOut, float lengthRate)
{
    const BXVector3 body = BodyPosition();
    const BXVector3 n = LineDirection(body);
    BXVector3 v = LinearVelocity(mhBody);
    // If the body still moves as last told, taking the correction off gives back the free velocity
    // (w - (w - v) = v). Otherwise the pull onto the sphere would build up as momentum.
    if ((v - mvLastVelocity).SquaredLength() < kfSameVelocitySq)
        v = v - mvLastCorrection;

    // Straight below the anchor the cosine is 1 and the angle 0. The clamp keeps rounding from
    // pushing acos out of its domain.
    const float cosine = std::clamp(kUp * n, -1.0f, 1.0f);
    mbNearBottom = v.SquaredLength() < kfNearBottomSqSpeed && std::acos(cosine) < kfNearBottomAngle;
    const float gravity = mbNearBottom ? kfNearBottomGravity : mfGravity;
    v = v + mvExtraAcceleration * dt;
    v.y -= gravity * dt;
    // Drops the part along the line, leaving motion tangent to the sphere.
    v = v - n * (v * n);

    const float speed = v.Length();
    // With damping 0.5 and dt 0.02, speed 30 becomes 29.7, or 25 if mfMaxSpeed is 25.
    if (speed > 0.0f)
        v = v * (std::min(mfMaxSpeed, (1.0f - mfDamping * dt) * speed) / speed);

    MoveLengthToTarget(lengthRate * dt);

    // Without a step there is no position to reach: the free velocity goes
    // out and the last update's record stays.
    if (!(dt > kfEpsilon)) {
        if (velocityOut != nullptr)
            *velocityOut = v;
        return;
    }
    const BXVector3 target = ConstrainedPosition(body + v * dt, minimumHeight);
    // Solves body + w * dt = target.
    const BXVector3 w = (target - body) * (1.0f / dt);
    mvLastCorrection = w - v;
    mvLastVelocity = w;
    if (velocityOut != nullptr)
        *velocityOut = w;
}

void WebSwingHelper::StopPendulum()
{
    const BXVector3 n = LineDirection(BodyPosition());
    const BXVector3 v = LinearVelocity(mhBody);
    gpAPIPhysic->SetLinearVelocity(mhBody, nullptr, v - n * (v * n));
}

float WebSwingHelper::CalculateSwingForces(const BXVector3& direction, float amount, float forwardGain, float sideGain,
                                           const BXVector3&, const BXMatrix3& frame, const BXVector3&,
                                           BXVector3& forwardForce, BXVector3& sideForce, float threshold) const
{
    forwardForce = BXVector3();
    sideForce = BXVector3();
    // Both forces are already zero, so a frame not pointing upward or a negligible amount yields
    // no steering.
    if (!(frame.GetUp().y > 0.0f) || !(std::fabs(amount) > kfEpsilon))
        return 0.0f;
    const BXVector3 z = frame.GetAt();
    sideForce = z * (sideGain * amount);
    if (direction * z < 0.0f)
        sideForce = -sideForce;
    const BXVector3 x = frame.GetRight();
    const float k = (direction * x) * amount;
    // The threshold only gates the force; k is returned either way. With k 0.4, threshold 0.3 and
    // forwardGain 10, the force is 4 along x.
    if (std::fabs(k) > threshold)
        forwardForce = x * (k * forwardGain);
    return k;
}
