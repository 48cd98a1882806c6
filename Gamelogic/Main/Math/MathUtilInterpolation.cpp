// MathUtil: approach functions toward a target and the numeric helpers.
#include <climits>
#include <cmath>

#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {

// Zone and normal turns: below this angle the direction snaps to the
// target; beyond the near-opposite limit the turn axis comes from a
// reference axis.
constexpr float kfSnapAngle = skfDegToRad;
// One degree short of pi. Beyond it the cross product of the two directions is too short to give a
// dependable turn axis.
constexpr float kfNearOppositeAngle = 3.1241395f;
// A direction whose y exceeds this is nearly straight up.
constexpr float kfNearlyUp = 0.99f;
// |cos| above this: the two directions are (nearly) parallel.
constexpr float kfParallelCos = 0.999f;
// Orientations closer than this snap to the target.
constexpr float kfOriSnapAngle = 0.001f;
// ModF scales a value that does not fit an int by tenths at most this often.
constexpr int kiModFMaxScalings = 9;
constexpr float kfTenth = 0.1f;
constexpr float kfTen = 10.0f;
constexpr float kfMaxChannel = 255.0f;

// The axis turning a nearly opposite direction: the reference axis made
// perpendicular to it.
BXVector3 OppositeTurnAxis(const BXVector3& current, const BXVector3& reference)
{
    // Subtracting the part of reference that lies along current leaves only the perpendicular
    // part. This holds only when current has unit length.
    BXVector3 axis = reference - current * (reference * current);
    axis.Normalize();
    return axis;
}

BXVector3 TurnToward(const BXVector3& current, const BXVector3& target, float angle)
{
    BXVector3 result;
    // The cross product is perpendicular to both directions, so the turn stays in their plane.
    // Swapping its operands would negate the axis and turn away from target.
    result.Rotate(current, target.UnitCross(current), angle);
    return result;
}

// The int nearest below in size, saturated at the int range; NaN gives 0.
int SaturateToInt(float x)
{
    if (std::isnan(x))
        return 0;
    // INT_MAX is not representable as a float and rounds up to 2147483648, so >= is needed here.
    // Any float below that converts without overflow, which would be undefined behaviour.
    if (x >= static_cast<float>(INT_MAX))
        return INT_MAX;
    if (x <= static_cast<float>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(x);
}

uint8_t SaturateToChannel(float x)
{
    // Written as a negated comparison so that NaN also ends up at 0.
    if (!(x > 0.0f))
        return 0;
    return x >= kfMaxChannel ? static_cast<uint8_t>(kfMaxChannel) : static_cast<uint8_t>(x);
}

} // namespace

template <>
BXMatrix3 MathUtil::Interpolate<BXMatrix3>(const BXMatrix3& a, const BXMatrix3& b, float t)
{
    BXMatrix3 result;
    // Rows are blended independently and nothing restores unit length or right angles afterwards,
    // so blending two rotations does not in general give a rotation.
    for (int row = 0; row < 3; ++row)
        result.SetRow(row, Interpolate(a.GetRow(row), b.GetRow(row), t));
    return result;
}

float MathUtil::DoLinearInterpolation(float dt, float current, float target, float speed)
{
    return DoLinearInterpolation(dt, current, target, speed, speed);
}

// Moves by dt times the speed for the direction of travel and stops at target. From 2 toward 5
// with dt 0.5, speedUp 4 gives 4, while speedUp 8 would reach 6 and is cut to 5. The clamp only
// guards the target side, so dt and the speeds must not be negative.
float MathUtil::DoLinearInterpolation(float dt, float current, float target, float speedUp, float speedDown)
{
    if (current == target)
        return target;
    if (target > current) {
        const float v = current + dt * speedUp;
        return v > target ? target : v;
    }
    const float v = current - dt * speedDown;
    return v < target ? target : v;
}

float MathUtil::DoProportionalInterpolation(float dt, float current, float target, float factor, float minSpeed,
                                            float maxSpeed)
{
    // The speed grows with the remaining distance. With distance 10, factor 0.5 and maxSpeed 3,
    // the raw 5 becomes 3. A positive minSpeed lets the value arrive instead of slowing down for
    // ever. maxSpeed is tested first and wins if the limits are crossed.
    float speed = std::fabs(target - current) * factor;
    if (speed > maxSpeed)
        speed = maxSpeed;
    else if (speed < minSpeed)
        speed = minSpeed;
    return DoLinearInterpolation(dt, current, target, speed, speed);
}

namespace {

// The zone speed at a distance between the inner and outer distances.
float ZoneSpeed(float distance, float innerDistance, float outerDistance, float innerSpeed, float outerSpeed)
{
    // Linear ramp between the two speeds: distances 2 and 10 with speeds 1 and 5 give 3 at
    // distance 6. Callers get here only with distance below outerDistance and not below
    // innerDistance, so the divisor is positive.
    return innerSpeed + (outerSpeed - innerSpeed) * (distance - innerDistance) / (outerDistance - innerDistance);
}

} // namespace

float MathUtil::DoZoneInterpolation(float dt, float current, float target, float innerDistance, float outerDistance,
                                    float innerSpeed, float outerSpeed)
{
    const float distance = std::fabs(target - current);
    float speed;
    if (distance < innerDistance)
        speed = innerSpeed;
    else if (distance >= outerDistance)
        speed = outerSpeed;
    else
        speed = ZoneSpeed(distance, innerDistance, outerDistance, innerSpeed, outerSpeed);
    float step = speed * dt;
    if (current > target)
        step = -step;
    // A step longer than the distance would overshoot, so it lands on target exactly.
    return std::fabs(step) <= distance ? current + step : target;
}

BXVector3 MathUtil::DoZoneInterpolation(float dt, const BXVector3& current, const BXVector3& target,
                                        float innerDistance, float outerDistance, float innerSpeed, float outerSpeed)
{
    const BXVector3 d = target - current;
    const float distance = d.Length();
    if (distance < skfLengthEpsilon)
        return target;
    float speed;
    // The inner limit is inclusive here but exclusive in the scalar overload. This matters only
    // when both limits are equal and the distance matches them: this version takes innerSpeed, the
    // scalar one outerSpeed.
    if (distance <= innerDistance)
        speed = innerSpeed;
    else if (distance >= outerDistance)
        speed = outerSpeed;
    else
        speed = ZoneSpeed(distance, innerDistance, outerDistance, innerSpeed, outerSpeed);
    const float step = speed * dt;
    // d has length distance, so scaling it by step / distance gives an offset of length step.
    return step < distance ? current + d * (step / distance) : target;
}

float MathUtil::WrapAngle(float angle)
{
    // floor removes whole turns, leaving 0 to 2 pi, and the upper half is then shifted down, so
    // the result lies above -pi and up to pi. For example, 1.5 pi becomes -0.5 pi, and -pi becomes
    // pi.
    const float turns = std::floor(angle * skfInvTwoPi);
    float wrapped = angle - turns * skfTwoPi;
    if (wrapped > skfPi)
        wrapped -= skfTwoPi;
    return wrapped;
}

float MathUtil::DoLinearAngleInterpolation(float dt, float current, float target, float speed)
{
    if (current == target)
        return WrapAngle(current);
    // Expects both angles within -pi to pi, where a gap above pi means opposite signs. With
    // current 3.0 and target -3.0, current is restated as -3.2832, so the way to go is 0.2832
    // instead of 6. The final wrap brings the result back into range.
    if (std::fabs(target - current) > skfPi) {
        // Go the short way round: restate current on target's side of pi.
        const float unwrapped = skfTwoPi - std::fabs(current);
        current = target < 0.0f ? -unwrapped : unwrapped;
    }
    return WrapAngle(DoLinearInterpolation(dt, current, target, speed));
}

float MathUtil::DoProportionalAngleInterpolation(float dt, float current, float target, float factor, float minSpeed,
                                                 float maxSpeed)
{
    // Wrapped so that the speed follows the short way round: 3.0 to -3.0 counts as 0.2832, not 6.
    const float difference = WrapAngle(target - current);
    const float speed = Clamp(std::fabs(difference * factor), minSpeed, maxSpeed);
    return DoLinearAngleInterpolation(dt, current, target, speed);
}

BXVector3 MathUtil::DoLinearVector3Interpolation(float dt, const BXVector3& current, const BXVector3& target,
                                                 float speed)
{
    const BXVector3 d = target - current;
    const float squared = d.SquaredLength();
    if (squared < skfLengthEpsilon)
        return target;
    // Splits speed over the axes in proportion to d, so all components arrive together and the
    // path is straight. A d of (3, 4, 0) at speed 10 gives 6 and 8, both taking 0.5. The sign is
    // dropped below because DoLinearInterpolation picks the direction itself.
    const BXVector3 velocity = d * (speed / std::sqrt(squared));
    return BXVector3(DoLinearInterpolation(dt, current.x, target.x, std::fabs(velocity.x)),
                     DoLinearInterpolation(dt, current.y, target.y, std::fabs(velocity.y)),
                     DoLinearInterpolation(dt, current.z, target.z, std::fabs(velocity.z)));
}

BXVector3 MathUtil::DoProportionalVector3Interpolation(float dt, const BXVector3& current, const BXVector3& target,
                                                       float factor)
{
    // k is the share of the remaining gap covered in this call, held to 0 ... 1 so it cannot
    // overshoot. The result depends on how time is sliced: factor 2 leaves 0.5 of the gap after
    // one dt of 0.25, but 0.5625 after two of 0.125.
    float k = factor * dt;
    if (k > 1.0f)
        k = 1.0f;
    else if (k < 0.0f)
        k = 0.0f;
    return current + (target - current) * k;
}

BXVector3 MathUtil::DoZoneAngleInterpolation(float dt, const BXVector3& currentDir, const BXVector3& targetDir,
                                             float innerAngle, float outerAngle, float innerSpeed, float outerSpeed)
{
    const float angle = Get3DVectorAngle(targetDir, currentDir);
    // Equal limits leave no ramp: the outer speed from the outer angle on.
    float ratio = outerAngle == innerAngle ? (angle >= outerAngle ? 1.0f : 0.0f)
                                           : (angle - innerAngle) / (outerAngle - innerAngle);
    if (ratio > 1.0f)
        ratio = 1.0f;
    else if (ratio < 0.0f)
        ratio = 0.0f;
    const float step = (innerSpeed + (outerSpeed - innerSpeed) * ratio) * dt;
    if (step >= angle)
        return targetDir;
    // TurnToward needs a usable cross product, so nearly equal directions snap and nearly opposite
    // ones take their axis from a reference below.
    if (angle < kfNearOppositeAngle) {
        if (angle < kfSnapAngle)
            return targetDir;
        return TurnToward(currentDir, targetDir, step);
    }
    // For a direction close to straight up, the Y axis would leave almost nothing perpendicular to
    // it, so X serves as the reference.
    const BXVector3& reference = currentDir.y > kfNearlyUp ? BXVector3::sUnitX : BXVector3::sUnitY;
    BXVector3 result;
    result.Rotate(currentDir, OppositeTurnAxis(currentDir, reference), step);
    return result;
}

BXVector3 MathUtil::DoProportionalInterpolationNormal(float dt, const BXVector3& currentDir, const BXVector3& targetDir,
                                                      float factor, float minSpeed, float maxSpeed)
{
    const float angle = Get3DVectorAngle(targetDir, currentDir);
    if (angle < kfSnapAngle)
        return targetDir;
    float speed = angle * factor;
    if (speed > maxSpeed)
        speed = maxSpeed;
    else if (speed < minSpeed)
        speed = minSpeed;
    // The angle covered in this call, never more than angle for a non-negative speed. With angle
    // 0.5, speed 2 and dt 0.1, 0.3 remains and the turn is 0.2.
    const float turn = angle - DoLinearInterpolation(dt, angle, 0.0f, speed);
    const float dot = currentDir * targetDir;
    if (std::fabs(dot) <= kfParallelCos)
        return TurnToward(currentDir, targetDir, turn);
    // Directions within about 2.6 degrees of each other snap here, a wider limit than the
    // kfSnapAngle test above. The dot product is a cosine only for unit vectors.
    if (dot > 0.0f)
        return targetDir;
    const BXVector3& reference = currentDir.y > kfNearlyUp ? BXVector3::sUnitInvX : BXVector3::sUnitY;
    BXVector3 result;
    result.Rotate(currentDir, OppositeTurnAxis(currentDir, reference), turn);
    return result;
}

BXVector3 MathUtil::InterpolateVectorByRotation(float dt, float speed, const BXVector3& from, const BXVector3& to)
{
    const float step = speed * dt;
    const float angle = Get3DVectorAngle(from, to);
    // The turn is capped at the angle between the two, so the result does not swing past to.
    return TurnToward(from, to, step < angle ? step : angle);
}

BXMatrix3 MathUtil::DoLinearInterpolationOri(float dt, BXMatrix3 current, BXMatrix3 target, float speed)
{
    BXMatrix3 between = current;
    between.TransposeMultiply(target);
    BXVector3 axis;
    float angle;
    between.ToAxisAngle(axis, angle);
    const float turn = angle - DoLinearInterpolation(dt, angle, 0.0f, speed);
    // Nothing remains to turn, so target itself is returned, free of the rounding a final rotation
    // would add. Otherwise current, a by-value copy, is rotated in place.
    if (turn == angle)
        return target;
    current.Rotate(axis, turn);
    return current;
}

BXMatrix3 MathUtil::DoProportionalInterpolationOri(float dt, const BXMatrix3& current, const BXMatrix3& target,
                                                   float factor)
{
    BXMatrix3 between = current;
    between.TransposeMultiply(target);
    BXVector3 axis;
    float angle;
    between.ToAxisAngle(axis, angle);
    if (angle < kfOriSnapAngle)
        return target;
    // Using angle * factor as the speed covers the share factor * dt of the angle: angle 1, factor
    // 3 and dt 0.1 leave 0.7 and turn 0.3. Once factor * dt reaches 1, the whole angle is turned.
    const float remaining = DoLinearInterpolation(dt, angle, 0.0f, angle * factor);
    BXMatrix3 result;
    result.Rotate(current, axis, angle - remaining);
    return result;
}

void MathUtil::InterpolateColor(RGBA a, RGBA b, float t, RGBA& out)
{
    const auto channel = [t](uint8_t from, uint8_t to) {
        // The difference is taken in float, so it may be negative. A t outside 0 ... 1
        // extrapolates and saturates: 100 to 200 at t = 2 gives 300, stored as 255. Fractions are
        // cut off, not rounded.
        return SaturateToChannel(from + (static_cast<float>(to) - from) * t);
    };
    out = RGBA(channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b), channel(a.a, b.a));
}

// Cubic Bezier curve in one dimension. Note that the control values come before the end points in
// the parameters. t = 0 gives start, t = 1 gives end, and t = 0.5 weighs start, control1, control2
// and end by 1/8, 3/8, 3/8 and 1/8.
float MathUtil::DoCubicSmoothing(float t, float control1, float control2, float start, float end)
{
    const float u = 1.0f - t;
    return u * u * u * start + 3.0f * u * u * t * control1 + 3.0f * u * t * t * control2 + t * t * t * end;
}

float MathUtil::CycleValue(float value, float min, float max)
{
    // Shifts by one range at most, so value must lie within one range length of the limits. For 0
    // ... 10, 12 becomes 2 and -3 becomes 7, but 25 becomes 15. Both limits stay as they are.
    if (value > max)
        return value - max + min;
    if (value < min)
        return max - (min - value);
    return value;
}

int MathUtil::Round(float x)
{
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
    return SaturateToInt(x > 0.0f ? std::floor(x + 0.5f) : std::ceil(x - 0.5f));
}

// Splits x into whole and fractional parts that both carry its sign: -3.75 gives -3 and -0.75. A
// value too large for an int is scaled down by tenths until it fits, and its whole part is scaled
// back up. integerPart is written on every path and must not be null.
float MathUtil::ModF(float x, float* integerPart)
{
    float v = x;
    float scale = 1.0f;
    int n = SaturateToInt(v);
    // A conversion that saturated (or a NaN) is more than 1 away.
    for (int i = 0; i < kiModFMaxScalings && !(std::fabs(static_cast<float>(n) - v) <= 1.0f); ++i) {
        v *= kfTenth;
        scale *= kfTen;
        n = SaturateToInt(v);
    }
    if (!(std::fabs(static_cast<float>(n) - v) <= 1.0f)) {
        // Beyond the scaling's reach every finite float is whole.
        const bool finite = std::isfinite(x);
        *integerPart = finite ? x : 0.0f;
        // Infinities and NaN end here too, with both parts 0.
        return 0.0f;
    }
    if (scale == 1.0f) {
        *integerPart = static_cast<float>(n);
        return x - static_cast<float>(n);
    }
    const float scaledPart = static_cast<float>(n) * scale;
    float restPart;
    // Scaling down and up loses low digits, so the remainder is split again and its whole part is
    // added to the scaled one.
    const float fraction = ModF(x - scaledPart, &restPart);
    *integerPart = restPart + scaledPart;
    return fraction;
}
