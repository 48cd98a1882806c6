// The hero's camera during a fall: an orbit camera that tilts down to 55
// degrees below the horizon along a speed curve, or, on request, follows
// the direction of the fall, until the player moves the camera. On a blend
// in it keeps looking at the point the previous camera was panning to.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/Common/Camera/Camera3rd.h"

class CameraFall : public Camera3rd {
public:
    // Name CRC-32 of the pitch-speed curve.
    static constexpr size_t kArgPitchCurve = 352;
    // Follow the direction of the fall (no payload).
    static constexpr uint32_t kMsgFollowFallDirection = 0x2FC832BC;

    static constexpr float skfDistanceInterpolationSpeed = 0.5f;
    static constexpr float skfWantedDistance = 2.5f;
    static constexpr float skfInterpolationTime = 1.0f;
    static constexpr float skfMaxInterpolationSpeed = 2.0f;
    static constexpr float skfWantedPitch = -0.9599311f;

    explicit CameraFall(const BaseArgs* args);
    ~CameraFall() override;

    uint32_t HandleMessage(uint32_t id, void* data) override;
    void EnterActive() override;
    void UpdateActive(float dt) override;
    void ExitActive() override;
    void EnterTransition(CamTransition* transition) override;

    // What tests read back.
    ResourceHandle GetPitchCurve() const { return mhPitchCurve; }
    float GetFallTimer() const { return mfFallTimer; }
    bool IsInputSeen() const { return mbInputSeen != 0; }
    bool IsVelocityMode() const { return mbVelocityMode != 0; }

private:
    void SteerPitch(float dt);

    ResourceHandle mhPitchCurve = kNoResourceHandle;
    float mfFallTimer = 0.0f;
    uint8_t mbInputSeen = 0;
    uint8_t mbVelocityMode = 0;
};

BaseObject* GLInstanciateCameraFall(const BaseArgs* args, uint32_t* first, uint32_t* second);
