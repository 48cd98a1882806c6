// The web-rush target-selection camera while the hero clings to a wall: an
// orbit camera whose angles are measured around the wall (reference forward
// out of the wall's up row), that keeps the hero's
// wall-idle camera running underneath so it can take over seamlessly when
// the selection ends. It does not move while it is being replaced.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Camera/CameraWebRushSelectorOval.h"

class CameraWebRushSelectorWallIdle : public CameraWebRushSelectorOval {
public:
    // The hero's wall-idle camera (a plain object) and its set-up messages.
    static constexpr uint32_t kWallIdleCameraName = 0x798CB4FC;
    static constexpr uint32_t kMsgWallIdleStartCentred = 0x057B96E6;
    static constexpr uint32_t kMsgWallIdleReportUnblended = 0x7C04B12E;
    static constexpr uint32_t kMsgWallIdleSetBlendTime = 0xD0DDE073;
    static constexpr uint32_t kMsgWallIdleStartAtWallView = 0xB0DACE32;
    static constexpr float kWallIdleBlendTime = 0.2f;
    // Asked of the hero: its wall frame (BXMatrix3).
    static constexpr uint32_t kMsgHeroGetWallFrame = 0x48799FF9;
    // The holder looks along the reference forward past this cosine: no yaw.
    static constexpr float kAlignedCosine = 0.99f;

    explicit CameraWebRushSelectorWallIdle(const BaseArgs* args);
    ~CameraWebRushSelectorWallIdle() override;

    void UpdateInfo() override;
    void EnterActive() override;
    void UpdateActive(float dt) override;
    void UpdateBeforeCameraSwitch(float dt) override;
    void UpdateActiveOut(float dt) override;
    void EnterTransition(CamTransition* transition) override;
    using Camera3rd::UpdateTransition;
    bool UpdateTransition(float dt, CamTransition* transition) override;
    void AttachToTarget() override;
    void ManageUpReference() override;

    // What tests read back.
    GameObjHandle GetWallIdleCamera() const { return mhWallIdle; }

private:
    BXMatrix3 mSourceAxes = BXMatrix3::sZero;
    BXVector3 mSourcePos;
    GameObjHandle mhWallIdle = kNoGameObjHandle;
};

BaseObject* GLInstanciateCameraWebRushSelectorWallIdle(const BaseArgs* args, uint32_t* first, uint32_t* second);
