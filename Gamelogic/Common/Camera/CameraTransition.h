// The level's transition camera. When a blend is interrupted by another
// switch, the manager hands it the view now on screen: it freezes the
// holder's frame at that moment, then follows its anchor with that offset
// and keeps the orientation. The next blend starts from it.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Camera/BaseCameraController.h"

class CameraTransition : public BaseCameraController {
public:
    explicit CameraTransition(const BaseArgs* args);
    ~CameraTransition() override;

    uint32_t HandleMessage(uint32_t id, void* data) override;
    void UpdateInfo() override;
    void EnterActive() override;
    void UpdateActive(float dt) override;
    void EnterTransition(CamTransition* transition) override;
    bool UpdateTransition(float dt, CamTransition* transition) override;

private:
    BXVector3 mFrozenRight;
    BXVector3 mFrozenUp;
    BXVector3 mFrozenFront;
    BXVector3 mFrozenPos;
};
