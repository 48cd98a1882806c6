// A small spherical camera around a bone of the hero: it keeps a local frame
// that follows the hero's up axis, sits on a sphere around the bone by yaw,
// pitch and distance in that frame, turns with the camera stick, swings back
// behind the hero when the stick is let go and the hero moves, and looks at
// the bone with the frame's up.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Camera/BaseCameraController.h"
#include "Gamelogic/Common/Helper/PositionHelper.h"

class CameraCrawl : public BaseCameraController {
public:
    static constexpr uint32_t kHeroModelName = 0xEC133359;
    static constexpr uint32_t kBoneReference = 0x0FEA0ACF;
    // Start position := the position of the PositionHelper sent.
    static constexpr uint32_t kMsgSetStartPos = 0xFA424F75;
    // Start position := zero (the default start).
    static constexpr uint32_t kMsgClearStartPos = 0x5FA7FAC1;

    static constexpr float kfFov = 0.7853982f;
    static constexpr float kfPitchMin = 0.17453292f;
    static constexpr float kfPitchMax = 1.3962634f;

    explicit CameraCrawl(const BaseArgs* args);
    ~CameraCrawl() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    void EnterActive() override;
    void UpdateActive(float dt) override;
    void ExitActive() override;

    void InitCamPos();
    void SetStartCamPos(const PositionHelper* helper);
    void UpdateLocalOri(float dt);
    void UpdateCamInput(float dt);
    void UpdateAutoRotate(float dt, const BXVector3& direction);
    void UpdateCamPos(float dt);
    void UpdateCamOri(float dt);

    float GetYaw() const { return mfYaw; }
    float GetPitch() const { return mfPitch; }
    float GetDistance() const { return mfDistance; }
    const BXMatrix3& GetLocalOri() const { return mLocalOri; }

private:
    void FindTarget();
    BXMatrix3 TargetAxes() const;

    BXVector3 mStartPos;
    BXMatrix3 mLocalOri;
    BXVector3 mPrevTargetPos;
    float mfYaw = 0.0f;
    float mfPitch = 0.0f;
    float mfDistance = 0.0f;
    PositionHelper mTarget;
};

BaseObject* GLInstanciateCameraCrawl(const BaseArgs* args, uint32_t* first, uint32_t* second);
