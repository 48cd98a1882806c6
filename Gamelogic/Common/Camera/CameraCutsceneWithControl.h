// The orbit camera of cutscenes in which the player keeps the camera stick:
// its angles are measured in its anchor object's own frame, which it follows
// exactly, its yaw is held between absolute lower and upper limits, and it
// refuses to pan toward points.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Camera/Camera3rd.h"

class CameraCutsceneWithControl : public Camera3rd {
public:
    explicit CameraCutsceneWithControl(const BaseArgs* args);
    ~CameraCutsceneWithControl() override;

    uint32_t HandleMessage(uint32_t id, void* data) override;
    bool ClampAngleX() override;
    void ManageUpReference() override;
};

BaseObject* GLInstanciateCameraCutsceneWithControl(const BaseArgs* args, uint32_t* first, uint32_t* second);
