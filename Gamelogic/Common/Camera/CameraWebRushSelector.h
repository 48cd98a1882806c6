// The web-rush target-selection camera: it orbits the hero's camera bone in
// spherical coordinates, starting from the view on screen. The player turns
// it with the camera stick, the camera buttons or the gyroscope; when the
// selector frames a target the camera glides in half a second to a view over
// the hero's shoulder toward it and tells the hero when it has arrived.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Camera/BaseCameraController.h"

class CameraWebRushSelector : public BaseCameraController {
public:
    // The hero's model and its camera bone.
    static constexpr uint32_t kHeroModelName = 0xEC133359;
    static constexpr uint32_t kCameraBoneName = 0xA710E6BB;
    // From the selector: frame this world point (BXVector3).
    static constexpr uint32_t kMsgFocusPoint = 0x7A496F14;
    // To the hero: the focus glide has arrived.
    static constexpr uint32_t kMsgHeroFocusArrived = 0x76D8F63E;

    static constexpr uint32_t kInputActivateGyro = 87;
    static constexpr uint32_t kInputCamMoveLeft = 85;
    static constexpr uint32_t kInputCamMoveRight = 86;

    // Free orbit: turn rate per unit of input (rad/s) and pitch bound.
    static constexpr float kTurnSpeed = 3.14159265f;
    static constexpr float sfkMaxPitchAngle = 1.3962634f;
    // A turn above this (radians per frame) fades the start offset at
    // kOffsetFadeGain and pushes the camera out to kMinDistance at
    // kPushOutGain, both times the turn.
    static constexpr float kTurnEpsilon = 0.001f;
    static constexpr float kOffsetFadeGain = 30.0f;
    static constexpr float kPushOutGain = 5.0f;
    static constexpr float kMinDistance = 2.0f;
    // Focus view: 2 units from the bone, 15 degrees off the line to the
    // target; the glide lasts 1 / kFocusRate seconds.
    static constexpr float kFocusDistance = 2.0f;
    static constexpr float kFocusAngle = 0.2617994f;
    static constexpr float kFocusRate = 2.0f;
    static constexpr float kFocusCurveControl = 0.5f;
    static constexpr float kYawBiasGain = 30.0f;

    explicit CameraWebRushSelector(const BaseArgs* args);
    ~CameraWebRushSelector() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    void EnterActive() override;
    void UpdateActive(float dt) override;
    void ExitActive() override;
    void EnterTransition(CamTransition* transition) override;
    bool UpdateTransition(float dt, CamTransition* transition) override;
    void ExitTransition() override;

    void CalculateLookAt();
    static BXVector3 GetSphericalPos(const BXVector3& v);

    // What tests read back.
    const BXVector3& GetSpherical() const { return mSpherical; }
    const BXVector3& GetFocusSpherical() const { return mFocusSpherical; }
    float GetYawBias() const { return mfYawBias; }
    bool IsFocusActive() const { return mbFocusActive != 0; }
    float GetFocusTime() const { return mfFocusTime; }
    uint32_t GetCameraBone() const { return muiCameraBone; }

private:
    void FindCameraBone();
    void RefreshPivot();
    void Place(const BXMatrix3& frame, const BXVector3& pos) const;

    uint32_t muiCameraBone = 0;
    BXVector3 mSpherical;
    BXMatrix3 mOrientationOffset = BXMatrix3::sZero;
    BXVector3 mFocusPoint;
    BXVector3 mFocusSpherical;
    float mfYawBias = 0.0f;
    uint8_t mbFocusActive = 0;
    BXVector3 mPivot;
    BXMatrix3 mFocusFrame = BXMatrix3::sZero;
    BXVector3 mFocusPos;
    BXMatrix3 mStartFrame = BXMatrix3::sZero;
    BXVector3 mStartPos;
    float mfFocusTime = 0.0f;
};

BaseObject* GLInstanciateCameraWebRushSelector(const BaseArgs* args, uint32_t* first, uint32_t* second);
