/*
 * Turns the stick's direction and strength into a new horizontal velocity for one time step and
 * leaves the vertical part as it was. Construction sets built-in tuning numbers first and then
 * overwrites eight of them from a parameter block, so a missing or short block still leaves a
 * usable helper. InterpolateTo moves one set of numbers towards another over several calls.
 * AdjustInAirVelocity only reads the numbers, and it works on the caller's vector or, without one,
 * on the object's own physics body.
 */
#include "Gamelogic/BaseVantor/Helper/AirControlHelper.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr float kfDefaultHighSpeedAccel = 80.0f;
constexpr float kfDefaultMaxSpeed = 30.0f;
constexpr float kfDefaultReleaseDrag = 1.3f;
constexpr float kfDefaultOverSpeedDrag = 0.5f;
constexpr float kfDefaultReverseCos = 0.8660254f; // cos 30 degrees
constexpr float kfDefaultBrakeMinSpeed = 5.0f;
constexpr float kfDefaultLowSpeedAccel = 50.0f;
constexpr float kfDefaultLowSpeedThreshold = 3.0f;
constexpr float kfDefaultHighSpeedThreshold = 8.0f;
constexpr float kfSmall = 0.000001f;

// Byte offsets of the fields in an air-control block's record.
constexpr uint32_t kMaxSpeedOffset = 12;
constexpr uint32_t kReleaseDragOffset = 16;
constexpr uint32_t kBrakeMinSpeedOffset = 20;
constexpr uint32_t kHighSpeedAccelOffset = 24;
constexpr uint32_t kLowSpeedAccelOffset = 28;
constexpr uint32_t kLowSpeedThresholdOffset = 32;
constexpr uint32_t kHighSpeedThresholdOffset = 36;
constexpr uint32_t kOverSpeedDragOffset = 40;
// One past the last field: 40 + 4 = 44 bytes is the least a record may hold.
constexpr uint32_t kBlockEnd = kOverSpeedDragOffset + sizeof(float);

float ReadFloat(const uint8_t* data, uint32_t offset)
{
    // Copying the bytes avoids any demand on the alignment of data + offset.
    float value;
    std::memcpy(&value, data + offset, sizeof(value));
    return value;
}

// Speed drops by rate x speed x dt, never below 0.
float Drag(float speed, float rate, float dt)
{
    // At speed 30, rate 0.5 and dt 0.02 the loss is 0.3, leaving 29.7. Once rate x dt reaches 1
    // the loss is capped at the whole speed, so a long step stops the motion and cannot reverse
    // it.
    return speed - std::min(rate * speed * dt, speed);
}

} // namespace

AirControlHelper::AirControlHelper()
{
    SetDefaultValues();
}

AirControlHelper::AirControlHelper(const unsigned int& blockName)
{
    SetDefaultValues();
    // Each early return from here on keeps the defaults set above.
    if (blockName == kNoBlock || gpAPIResource == nullptr)
        return;
    const ResourceHandle resource = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_PARAM_BLOCK, blockName);
    const GLParamBlock* block = gpAPIResource->GetParamBlock(resource, 0);
    if (block == nullptr || block->GetData() == nullptr)
        return;
    const BaseArgs* data = block->GetData();
    ReadBlock(reinterpret_cast<const uint8_t*>(data), data->muiSize);
}

void AirControlHelper::SetDefaultValues()
{
    mfHighSpeedAccel = kfDefaultHighSpeedAccel;
    mfMaxSpeed = kfDefaultMaxSpeed;
    mfReleaseDrag = kfDefaultReleaseDrag;
    mfOverSpeedDrag = kfDefaultOverSpeedDrag;
    // ReadBlock does not touch this field, so a helper loaded from a block still has the 30 degree
    // default.
    mfReverseCos = kfDefaultReverseCos;
    mfBrakeMinSpeed = kfDefaultBrakeMinSpeed;
    mfLowSpeedAccel = kfDefaultLowSpeedAccel;
    mfLowSpeedThreshold = kfDefaultLowSpeedThreshold;
    mfHighSpeedThreshold = kfDefaultHighSpeedThreshold;
}

// A record too short for the fields is refused whole.
void AirControlHelper::ReadBlock(const uint8_t* data, uint32_t size)
{
    if (data == nullptr || size < kBlockEnd)
        return;
    mfHighSpeedAccel = ReadFloat(data, kHighSpeedAccelOffset);
    mfMaxSpeed = ReadFloat(data, kMaxSpeedOffset);
    mfReleaseDrag = ReadFloat(data, kReleaseDragOffset);
    mfOverSpeedDrag = ReadFloat(data, kOverSpeedDragOffset);
    mfBrakeMinSpeed = ReadFloat(data, kBrakeMinSpeedOffset);
    mfLowSpeedAccel = ReadFloat(data, kLowSpeedAccelOffset);
    mfLowSpeedThreshold = ReadFloat(data, kLowSpeedThresholdOffset);
    mfHighSpeedThreshold = ReadFloat(data, kHighSpeedThresholdOffset);
}

// The high-speed threshold is stepped twice, so it closes its gap twice as
// fast as the others.
void AirControlHelper::InterpolateTo(const AirControlHelper& target, float dt, float rate)
{
    auto step = [dt, rate](float& field, float goal) {
        // The goal scales the pace, so a field heading for 80 is given a larger rate than one
        // heading for 0.5.
        field = MathUtil::DoLinearInterpolation(dt, field, goal, goal * rate, goal * rate);
    };
    step(mfHighSpeedAccel, target.mfHighSpeedAccel);
    step(mfMaxSpeed, target.mfMaxSpeed);
    step(mfReleaseDrag, target.mfReleaseDrag);
    step(mfOverSpeedDrag, target.mfOverSpeedDrag);
    step(mfReverseCos, target.mfReverseCos);
    step(mfHighSpeedThreshold, target.mfHighSpeedThreshold);
    step(mfBrakeMinSpeed, target.mfBrakeMinSpeed);
    step(mfLowSpeedAccel, target.mfLowSpeedAccel);
    step(mfLowSpeedThreshold, target.mfLowSpeedThreshold);
    step(mfHighSpeedThreshold, target.mfHighSpeedThreshold);
}

void AirControlHelper::AdjustInAirVelocity(float dt, const BXVector3& inputDir, float inputMag,
                                           BXVector3* velocity) const
{
    BXVector3 v;
    if (velocity != nullptr)
        v = *velocity;
    else if (gpAPIPhysic != nullptr)
        gpAPIPhysic->GetLinearVelocity(kSelf, nullptr, v);
    // Only x and z count as speed; falling or rising does not use up the speed cap.
    const float s = std::sqrt(v.x * v.x + v.z * v.z);
    BXVector3 h(v.x, 0.0f, v.z);
    float speed;
    if (!(inputMag > kfSmall)) {
        speed = s > kfSmall ? Drag(s, mfReleaseDrag, dt) : 0.0f;
    } else if (s > 0.0f && (h * (1.0f / s)) * inputDir < -mfReverseCos && s >= mfBrakeMinSpeed) {
        // The stick points within 30 degrees of straight back (inputDir must have length 1 for
        // that angle to hold), so the motion brakes without turning. Below the brake minimum speed
        // the branch below runs instead, which lets the stick push through zero into the new
        // direction.
        speed = Drag(s, mfReleaseDrag, dt);
    } else {
        const float span = mfHighSpeedThreshold - mfLowSpeedThreshold;
        // With thresholds 3 and 8, a speed of 5.5 gives t = 0.5 and an acceleration of 50 + 0.5 x
        // 30 = 65. Thresholds that nearly meet or are swapped give t = 1, which avoids dividing by
        // zero.
        const float t = span > kfSmall ? std::clamp((s - mfLowSpeedThreshold) / span, 0.0f, 1.0f) : 1.0f;
        const float a = mfLowSpeedAccel + t * (mfHighSpeedAccel - mfLowSpeedAccel);
        h.x += inputDir.x * (inputMag * a * dt);
        h.z += inputDir.z * (inputMag * a * dt);
        const float length = std::sqrt(h.x * h.x + h.z * h.z);
        // Above the cap the new speed comes from the old speed s, so the stick can turn the motion
        // but not add to it. Below the cap the gain is cut off at the maximum.
        speed = s >= mfMaxSpeed ? Drag(s, mfOverSpeedDrag, dt) : std::min(length, mfMaxSpeed);
    }
    const float length = std::sqrt(h.x * h.x + h.z * h.z);
    // h supplies only the direction and speed the length. If the push has cancelled h while speed
    // remains, there is no direction to scale, and the motion goes along +z.
    if (!(speed > kfSmall))
        h = BXVector3();
    else if (length > kfSmall)
        h = h * (speed / length);
    else
        h = BXVector3(0.0f, 0.0f, speed);
    const BXVector3 result(h.x, v.y, h.z);
    if (velocity != nullptr)
        *velocity = result;
    else if (gpAPIPhysic != nullptr)
        gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, result);
}
