/*
 * Bounds an orbit's yaw and pitch together instead of one by one. UpdateInput lets Camera3rd move
 * the angles and then pulls them back onto the oval, noting this in mbOvalClamped. ClampAngleX and
 * ClampAngleY report that flag as well as their own limits, so a caller sees a stop in either
 * case.
 */
#include "Gamelogic/Common/Camera/CameraWebRushSelectorOval.h"

#include <algorithm>
#include <cmath>

#include "Gamelogic/Common/Camera/CameraMsg.h"

CameraWebRushSelectorOval::CameraWebRushSelectorOval(const BaseArgs* args) : Camera3rd(args, true) {}

CameraWebRushSelectorOval::~CameraWebRushSelectorOval() = default;

uint32_t CameraWebRushSelectorOval::HandleMessage(uint32_t id, void* data)
{
    // The camera keeps its own blend time.
    if (id == CameraMsg::kSetBlendTime)
        return 1;
    return Camera3rd::HandleMessage(id, data);
}

void CameraWebRushSelectorOval::UpdateInfo()
{
    Camera3rd::UpdateInfo();
    mbOvalClamped = 0;
}

bool CameraWebRushSelectorOval::UpdateInput(float dt)
{
    const bool result = Camera3rd::UpdateInput(dt);
    // Runs after the base so that it bounds the movement just added.
    ClampAnglesOval();
    return result;
}

// Keeps (yaw, pitch) inside the ellipse whose half-axes are the limits.
void CameraWebRushSelectorOval::ClampAnglesOval()
{
    if (std::fabs(mfYaw) < kOvalEpsilon && std::fabs(mfPitch) < kOvalEpsilon)
        return;
    const float yawLimit = mfYaw < 0.0f ? mfUpperYaw : mfLowerYaw;
    const float pitchLimit = mfPitch < 0.0f ? mfLowerPitch : mfUpperPitch;
    // A zero limit would divide by zero: that axis then does not count.
    const float a = yawLimit != 0.0f ? mfYaw / yawLimit : 0.0f;
    const float b = pitchLimit != 0.0f ? mfPitch / pitchLimit : 0.0f;
    const float r2 = a * a + b * b;
    if (r2 > 1.0f) {
        // Dividing both angles by r keeps their direction and lands on the edge. With limits of 1,
        // yaw and pitch of 0.8 each pass the straight limits, but r is 1.131 and both become
        // 0.707.
        const float r = std::sqrt(r2);
        mfYaw /= r;
        mfPitch /= r;
        mbOvalClamped = 1;
    } else {
        mbOvalClamped = 0;
    }
}

bool CameraWebRushSelectorOval::ClampAngleX()
{
    const float clamped = std::max(std::min(mfYaw, mfUpperYaw), mfLowerYaw);
    if (clamped != mfYaw) {
        mfYaw = clamped;
        // Drops the speed so that yaw does not keep pressing against the limit.
        mfYawSpeed = 0.0f;
        return true;
    }
    return mbOvalClamped != 0;
}

bool CameraWebRushSelectorOval::ClampAngleY()
{
    const bool clamped = Camera3rd::ClampAngleY();
    return clamped || mbOvalClamped != 0;
}

void CameraWebRushSelectorOval::ClearRoll()
{
    mfRoll = 0.0f;
    mfBank = 0.0f;
    mfWantedRoll = 0.0f;
}
