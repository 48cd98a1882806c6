// The third destroyer's camera module: registers the fight camera during
// phase 1 and, whenever the player leaves the camera stick alone for a
// second, pans the camera back towards a point on the boss.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseModule.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class Destroyer03;

class Destroyer03CameraModule : public BaseModule {
public:
    enum State_e : uint32_t { STATE_FORCE_LOOK_AT = 0, STATE_COUNT = 1 };

    static constexpr uint32_t kCameraPriority = 6;
    static constexpr uint32_t kCameraLayer = 0;
    static constexpr uint32_t kCameraTransition = 3;
    static constexpr uint32_t kDropPriority = 14;
    static constexpr uint32_t kDropLayer = 3;
    static constexpr float kfIdleDelay = 1.0f;
    static constexpr float kfPanSpeed = 3.14159265f;
    // Within this squared distance of the target the camera keeps its up.
    static constexpr float kfNearSquared = 70.0f;
    // Stick inputs: the camera stick, the second stick, and the stick while
    // the web-rush selector is open.
    static constexpr uint32_t kStickX = 0x43;
    static constexpr uint32_t kStickY = 0x44;
    static constexpr uint32_t kStickMask = 0x480;
    static constexpr uint32_t kAltStickX = 0x4A;
    static constexpr uint32_t kAltStickY = 0x4B;
    static constexpr uint32_t kAltStickMask = 0x40;
    static constexpr uint32_t kSelectorStickX = 0x41;
    static constexpr uint32_t kSelectorStickY = 0x42;

    explicit Destroyer03CameraModule(Destroyer03& boss);

    void Activate(LogicModuleEnabled_MsgData& data) override;
    void StartPhase1();
    void SetFightCamera(GameObjHandle camera) { mhFightCamera = camera; }
    void SetLookAtBone(uint32_t bone) { muiLookAtBone = bone; }
    void SetLookAtBoneFlag(bool on) { mbLookAtBone = on ? 1 : 0; }
    void SetLookAtObjectFlag(bool on) { mbLookAtObject = on ? 1 : 0; }

    bool GetLookAtBoneFlag() const { return mbLookAtBone != 0; }
    float GetIdleTimer() const { return mfIdleTimer; }
    GameObjHandle GetFightCamera() const { return mhFightCamera; }

private:
    void EnterForceLookAt(uint32_t previous);
    void UpdateForceLookAt(float dt);
    void ExitForceLookAt(uint32_t next);
    // The signed squares of the stick, zero without manual camera control.
    void ReadStick(float& x, float& y) const;
    bool Target(BXVector3& target) const;

    Destroyer03& mBoss;
    GameObjHandle mhLookAt = kNoGameObjHandle;
    float mfIdleTimer = 0.0f;
    GameObjHandle mhFightCamera = kNoGameObjHandle;
    uint32_t muiLookAtBone = 0;
    uint8_t mbLookAtObject = 0;
    uint8_t mbLookAtBone = 0;
};
