// What the wall-idle and crawl target-selection cameras share: orbit cameras
// that keep their own blend time when the manager imposes one and bound their
// angles by an oval whose half-axes are the yaw and pitch limits.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Camera/Camera3rd.h"

class CameraWebRushSelectorOval : public Camera3rd {
public:
    // Below this both angles count as zero for the oval.
    static constexpr float kOvalEpsilon = 0.001f;

    explicit CameraWebRushSelectorOval(const BaseArgs* args);
    ~CameraWebRushSelectorOval() override;

    uint32_t HandleMessage(uint32_t id, void* data) override;
    void UpdateInfo() override;
    bool UpdateInput(float dt) override;
    bool ClampAngleX() override;
    bool ClampAngleY() override;

    void ClampAnglesOval();

    // What tests read back and set.
    bool IsOvalClamped() const { return mbOvalClamped != 0; }
    void SetAngles(float yaw, float pitch)
    {
        mfYaw = yaw;
        mfPitch = pitch;
    }
    void SetLimits(float lowerYaw, float upperYaw, float lowerPitch, float upperPitch)
    {
        mfLowerYaw = lowerYaw;
        mfUpperYaw = upperYaw;
        mfLowerPitch = lowerPitch;
        mfUpperPitch = upperPitch;
    }

protected:
    // Roll, bank and the saved roll back to 0, as both cameras start level.
    void ClearRoll();

    uint8_t mbOvalClamped = 0;
};
