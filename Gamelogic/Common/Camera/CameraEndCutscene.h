// The view a cutscene ends on: when it becomes active the camera takes the
// world frame of the camera bone of the cutscene camera rig and stays there,
// anchored on the hero. Blends into and out of it are not pushed out of
// obstacles.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Camera/BaseCameraController.h"

class CameraEndCutscene : public BaseCameraController {
public:
    // The rig: the 3D object of this name that cutscenes move, and its
    // camera bone.
    static constexpr uint32_t kRigName = 0x27D4B1BB;
    static constexpr uint32_t kCameraBoneName = 0xC2B2E5BF;
    // Rig := the handle given, until the camera leaves the active state.
    static constexpr uint32_t kMsgSetRig = 0x47F4B016;
    static constexpr uint32_t kMsgUnregister = 0x560FFEDE;
    // Told to the hero with the camera's handle once active; not answered.
    static constexpr uint32_t kMsgHeroCameraActive = 0x283FC0B6;

    explicit CameraEndCutscene(const BaseArgs* args);
    ~CameraEndCutscene() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    void UpdateInfo() override;
    void EnterActive() override;
    void ExitActive() override;
    bool HandleTransitionPhysicCollision(float dt, const BXVector3& from, BXVector3& pos) override;

    GameObjHandle GetRig() const { return mhRig; }

private:
    static GameObjHandle FindRig();

    GameObjHandle mhRig = kNoGameObjHandle;
};

BaseObject* GLInstanciateCameraEndCutscene(const BaseArgs* args, uint32_t* first, uint32_t* second);
