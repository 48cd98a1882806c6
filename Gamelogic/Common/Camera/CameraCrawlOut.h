// The orbit camera of the hero leaving a crawl: it starts from the view on
// screen with the roll it had on the surface and turns the roll back to
// upright, faster the more there is left.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Camera/Camera3rd.h"

class CameraCrawlOut : public Camera3rd {
public:
    // The roll returns at least this fast (2 degrees per second), below
    // this much roll (1 degree).
    static constexpr float kMinRollSpeed = 0.0349066f;
    static constexpr float kSmallRoll = 0.0174533f;
    // The span from the small roll to a half turn, over which the speed
    // ramps up to a half turn per half blend time.
    static constexpr float kRollRamp = 3.1241395f;

    explicit CameraCrawlOut(const BaseArgs* args);
    ~CameraCrawlOut() override;

    void UpdateActive(float dt) override;
    void HandleCameraControllerSwitchPending(ActiveCameraChangedData* data) override;
    void AttachToTarget() override;

private:
    void ReturnRoll(float dt);
};

BaseObject* GLInstanciateCameraCrawlOut(const BaseArgs* args, uint32_t* first, uint32_t* second);
