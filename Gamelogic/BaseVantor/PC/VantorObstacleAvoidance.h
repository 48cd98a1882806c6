// The hero's traversal of what blocks his run: with the stick held firmly
// toward an obstacle (or on the drop command) the probes of
// ObstacleAvoidanceHelper classify it, and the module plays the matching
// pair of animations (in, then out) driven by root motion scaled to the
// measured distance: a vault, a step around a wall edge, a hop off a
// ledge, or a drop over an obstacle with nothing behind it. It ends in
// ground movement, the fall or the aerial fall.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseVantor/Helper/ObstacleAvoidanceHelper.h"
#include "Gamelogic/BaseVantor/PC/VantorModule.h"

class BXVector3;

class VantorObstacleAvoidance : public VantorModule {
public:
    static constexpr uint32_t kModuleType = 19;
    enum State_e : uint32_t {
        STATE_AVOID = 0,
        STATE_AVOIDOUT = 1,
        STATE_COUNT = 2,
    };
    // Even indexes are in cues, each followed by its out cue.
    static constexpr uint32_t kAnimCount = 20;
    static constexpr uint8_t kNoAnim = 20;
    static constexpr uint32_t kCameraModeDefault = 1;
    static constexpr uint32_t kCameraModeOpen = 2;
    static constexpr uint32_t kParamsName = 0x297A3E58;
    // Byte of the block naming its air-control block.
    static constexpr uint32_t kAirControlNameOffset = 12;
    // Byte of an in cue's hero animation block naming its camera cue.
    static constexpr uint32_t kCameraCueOffset = 12;
    static constexpr uint32_t kEventCheckGround = 0xFF927133;
    // f32 answer, preset FLT_MAX: at most 1.0 accepts the traversal.
    static constexpr uint32_t kMsgCanTraverse = 0xF1280D29;
    static constexpr uint32_t kInputDrop = 80;
    static constexpr uint32_t kInputContextMask = 128;
    // A main module's state flag that forbids avoiding.
    static constexpr uint32_t kStateFlagNoAvoid = 0x800;
    static constexpr uint32_t kStateFlagOnGround = 0x1;
    static constexpr uint32_t kStateFlagInAir = 0x8;

    static constexpr float kfDetectionDistance = 2.5f;
    static constexpr float kfMinStick = 0.1f;
    static constexpr float kfFullStick = 0.975f;
    static constexpr float kfHoldTime = 0.15f;
    static constexpr float kfMaxObstacleAngle = 1.3089969f;
    static constexpr ResourceHandle skauiCueNames[kAnimCount] = {
        0x7682C6CD, 0xEBA37662, 0x4A9CDBC3, 0x0C274578, 0x64E4FA50, 0x650FFFA7, 0xED59B83A,
        0xC8E1CAA3, 0xE88C21C5, 0xE5E6F0B7, 0xD418631D, 0x6DD23E13, 0xB00C60FD, 0xCDBCC868,
        0x5D1AEC28, 0x3BE8F8BF, 0x183811C2, 0x7B72D124, 0xB92561CA, 0x75084466};
    static bool sbDebugDraw;

    VantorObstacleAvoidance();

    uint32_t GetModuleType() const override { return kModuleType; }
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    void InitAnimHandle() override;
    uint32_t HandleAnimEnd(AnimCueEnd_MsgData* data) override;
    uint32_t HandleAnimEvent(AnimEvent_MsgData* data) override;
    uint32_t HandlePhysicPreUpdate(PSRedirector_Base_MsgData* data) override;
    uint32_t HandlePhysicUpdate(PSRedirector_Update_MsgData* data) override;
    uint32_t HandlePhysicPostUpdate(PSRedirector_Base_MsgData* data) override;
    uint32_t GetStateFlag() override;

    // Transition checks: running into an obstacle, and the drop command.
    bool CheckAvoid(float dt);
    bool CheckDrop(float dt);
    // Starts a drop along dir (null: the hero's forward axis); false, and
    // nothing started, when its animations are missing.
    bool Drop(const BXVector3* dir);

    uint8_t GetAnimIndex() const { return muiAnimIndex; }
    uint32_t GetCameraMode() const { return muiCameraMode; }
    GameObjHandle GetCamera() const { return mhCamera; }
    float GetHoldTimer() const { return mfHoldTimer; }
    bool IsStandingOnFlagged() const { return mbStandingOnFlagged != 0; }
    ObstacleAvoidanceHelper::ObstacleDetectionData& GetDetectionData() { return mDetectionData; }
    const ObstacleAvoidanceHelper::ObstacleDetectionResult& GetResult() const { return mResult; }
    ResourceHandle GetCue(uint32_t index) const { return mauiCues[index]; }

private:
    void EnterAvoid(uint32_t previous);
    void UpdateAvoid(float dt);
    void UpdateAvoidOut(float dt);
    void UpdateAvoidOutPhysic(Vantor& hero, float dt);

    bool CheckAvoidance(float dt);
    bool HandleObstacle();
    void SetAnimAnimAndCamForObstacle();
    void PlayCameraAnimation(ResourceHandle cue);
    void StartOrRestart();
    void LoadAirControl();
    void EndOutCue(uint32_t index);
    bool EndInCue(AnimCueEnd_MsgData* data, uint32_t index);
    uint32_t FindCueIndex(ResourceHandle cue) const;
    bool IsGroundClose(float distance);
    bool HasCues() const;

    uint8_t muiAnimIndex = kNoAnim;
    uint32_t muiCameraMode = kCameraModeDefault;
    GameObjHandle mhCamera = kNoGameObjHandle;
    uint8_t mbStandingOnFlagged = 0;
    float mfHoldTimer = 0.0f;
    const BaseArgs* mpParams = nullptr;
    ObstacleAvoidanceHelper::ObstacleDetectionData mDetectionData;
    ObstacleAvoidanceHelper::ObstacleDetectionResult mResult;
    ResourceHandle mauiCues[kAnimCount];
};
