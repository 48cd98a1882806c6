// An orbit camera at an eye bone of another object: the stick turns the
// view (held inside an oval through the yaw and pitch limits) while the
// position is the eye's. The viewed object is told when the view starts,
// where it looks every frame, and when it ends.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Gamelogic/Common/Camera/Camera3rd.h"

class CameraSubjectiveView : public Camera3rd {
public:
    static constexpr size_t kArgViewedObjectName = 352;
    static constexpr size_t kArgEyeBoneName = 356;

    // To the viewed object: the view starts (no payload), it ends (no
    // payload), and where it looks {f32 yaw, f32 pitch}.
    static constexpr uint32_t kMsgViewStarted = 0xAAAA45B2;
    static constexpr uint32_t kMsgViewEnded = 0xADD28151;
    static constexpr uint32_t kMsgViewAngles = 0xBA114622;
    // Angles this small in both directions are left alone.
    static constexpr float kOvalDeadAngle = 0.001f;

    struct ViewAnglesData {
        float mfYaw;
        float mfPitch;
    };

    explicit CameraSubjectiveView(const BaseArgs* args);
    ~CameraSubjectiveView() override;

    void EnterActive() override;
    void UpdateActive(float dt) override;
    void ExitActive() override;
    bool UpdateInput(float dt) override;
    void ManageUpReference() override;
    // Pulls yaw and pitch back onto the ellipse through the four limits
    // when they lie outside it.
    void ClampAnglesOval();

    GameObjHandle GetViewedObject() const { return mhViewedObject; }
    uint32_t GetEyeBone() const { return muiEyeBone; }

private:
    void SendToViewed(uint32_t id, void* data) const;

    GameObjHandle mhViewedObject = kNoGameObjHandle;
    uint32_t muiEyeBone = kNoBone;
};

BaseObject* GLInstanciateCameraSubjectiveView(const BaseArgs* args, uint32_t* first, uint32_t* second);
