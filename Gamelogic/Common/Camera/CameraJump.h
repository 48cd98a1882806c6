// The hero's camera during a jump: an orbit camera that, once the hero's
// high jump has taken off, tilts down toward the apex of the jump (45
// degrees below its rest pitch there) while moving back and down a little,
// until the player moves the camera vertically.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Gamelogic/Common/Camera/Camera3rd.h"

class CameraJump : public Camera3rd {
public:
    // From the hero when its high jump takes off (byte).
    static constexpr uint32_t kMsgTakeoff = 0x2EA1969D;
    // Vertical camera input above this ends the steering.
    static constexpr float kVerticalInputThreshold = 0.1f;
    // At the apex: the tilt below the rest pitch, the distance added and the
    // height taken away; the pitch follows with this gain.
    static constexpr float kApexTilt = 0.7853982f;
    static constexpr float kApexDistance = 0.6f;
    static constexpr float kApexHeightDrop = 0.6f;
    static constexpr float kPitchGain = 1.2f;

    explicit CameraJump(const BaseArgs* args);
    ~CameraJump() override;

    uint32_t HandleMessage(uint32_t id, void* data) override;
    void UpdateInfo() override;
    void EnterActive() override;
    void UpdateActive(float dt) override;

    // Progress toward the apex, 0 at takeoff and 1 at the apex.
    static float ApexProgress(float timer, float verticalSpeed, float gravity);

    // What tests read back.
    float GetBasePitch() const { return mfBasePitch; }
    float GetJumpTimer() const { return mfJumpTimer; }
    bool HasTakenOff() const { return mbTakeoff != 0; }
    bool HasVerticalInput() const { return mbVerticalInput != 0; }

private:
    float mfBaseHeight = 0.0f;
    float mfBaseDistance = 0.0f;
    float mfBasePitch = 0.0f;
    float mfJumpTimer = 0.0f;
    uint8_t mbTakeoff = 0;
    uint8_t mbVerticalInput = 0;
};

BaseObject* GLInstanciateCameraJump(const BaseArgs* args, uint32_t* first, uint32_t* second);
