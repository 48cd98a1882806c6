// The hero's jump from the ground: a take-off animation, a ballistic rise
// whose height follows the power state and, with full powers, how long the
// button is held (a short hop or a high jump), an apex phase with stronger
// gravity, and the hand-over to the aerial fall or the fall module as soon
// as the hero moves downward. The jump itself never lands.
#pragma once

#include <cstdint>

#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseVantor/PC/VantorModule.h"

class VantorJump : public VantorModule {
public:
    static constexpr uint32_t kModuleType = 1;
    enum State_e : uint32_t {
        STATE_JUMPIN = 0,
        STATE_JUMP = 1,
        STATE_JUMPOUT = 2,
        STATE_COUNT = 3,
    };
    static constexpr uint32_t kNoInitialState = 0xFFFF;

    static constexpr float skfGravity = -65.0f;
    static constexpr float skfGravityHuman = -25.0f;
    static constexpr float skfTimeToReachNullVel = 0.35f;
    static constexpr float skfMinJumpFallGravity = -55.0f;
    static constexpr float skfMaxJumpFallGravity = -55.0f;
    static constexpr float kfJumpHeight = 3.75f;
    static constexpr float kfJumpHeightHuman = 2.0f;
    static constexpr float kfHighJumpHeight = 30.0f;
    // Held this long, at full powers, the jump becomes a high jump.
    static constexpr float kfHighJumpDelay = 0.05f;
    static constexpr uint32_t kuiHighJumpPowerState = 2;

    static constexpr uint32_t kInputJump = 53;
    static constexpr uint32_t kInputContextMask = 128;
    static constexpr uint32_t kJumpParamsName = 0xABFD4894;
    // Byte of the jump block's data naming its air-control block.
    static constexpr uint32_t kAirControlNameOffset = 12;
    static constexpr uint32_t kMsgLowHealth = 0x08FDA142;
    static constexpr uint32_t kMsgBlockHighJump = 0x5B846924;
    static constexpr uint32_t kMsgQueryProgress = 0x56F616D5;
    static constexpr uint32_t kMsgHighJumpCamera = 0x2EA1969D;
    static constexpr uint32_t kMsgJumpStarted = 0x8B3274D8;
    static constexpr uint32_t kCueTakeOff = 0x2A778001;
    static constexpr uint32_t kCueDefaultAir = 0xB468060C;
    static constexpr uint32_t kCueAerialFallIntro = 0xD58B105E;
    static constexpr uint32_t kStateFlagInAir = 0x8;
    // The ceiling look-ahead: from this far above the body, over this time
    // in steps of this.
    static constexpr float kfCeilingLookRaise = 1.0f;
    static constexpr float kfCeilingLookTime = 0.3f;
    static constexpr float kfCeilingLookStep = 0.15f;

    // A scripted set of jump animations.
    struct JumpAnimOverwrite {
        ResourceHandle muiAirCue;
        ResourceHandle muiLandCue;
    };

    VantorJump();

    uint32_t GetModuleType() const override { return kModuleType; }
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    void InitAnimHandle() override;
    uint32_t HandleAnimEnd(AnimCueEnd_MsgData* data) override;
    uint32_t HandlePhysicPreUpdate(PSRedirector_Base_MsgData* data) override;
    uint32_t HandlePhysicUpdate(PSRedirector_Update_MsgData* data) override;
    uint32_t HandlePhysicPostUpdate(PSRedirector_Base_MsgData* data) override;
    uint32_t GetStateFlag() override { return kStateFlagInAir; }
    uint32_t GetAerialFallIntroAnim() override;
    bool IsHeadTrackingPermitted() override { return true; }

    // Transition check: the jump button was pressed this frame.
    bool CheckJump(float dt);

    void SetHumanJump(bool on) { mbHumanJump = on ? 1 : 0; }
    bool IsHumanJump() const { return mbHumanJump != 0; }

    // The vertical take-off speed for a rise of height under gravity; the
    // time to the apex into apexTime.
    static float GetTakeOffSpeed(float gravity, float height, float& apexTime);
    // The gravity that stops a rise at vy within skfTimeToReachNullVel, at
    // least the jump's own gravity.
    static float GetJumpOutGravity(float vy, float jumpGravity);
    // The descent's gravity between the minimum rise time and the apex time.
    static float GetJumpFallGravity(float jumpTime, float minRiseTime, float apexTime);
    // The take-off turn: the facing one step of dt later, turning toward the
    // input so as to face it when the take-off has remaining seconds left.
    static BXVector3 TurnTowardInput(const BXVector3& forward, const BXVector3& inputDir, float remaining, float dt);
    // The rise left to a hero rising at vy when stopped within
    // skfTimeToReachNullVel.
    static float GetRiseLeft(float vy) { return 0.5f * vy * skfTimeToReachNullVel; }

    float GetJumpTime() const { return mfJumpTime; }
    float GetApexTime() const { return mfApexTime; }
    float GetMinRiseTime() const { return mfMinRiseTime; }
    float GetTakeOffVel() const { return mfTakeOffSpeed; }
    uint8_t GetVariant() const { return muiVariant; }
    bool IsHighJumpStarted() const { return mbHighJumpStarted != 0; }
    uint32_t GetInitialState() const { return muiInitialState; }
    GameObjHandle GetJumpCamera() const { return mhJumpCamera; }
    // The air-control block the jump block names; kept when missing.
    void LoadAirControl();

private:
    void EnterJumpIn(uint32_t previous);
    void EnterJump(uint32_t previous);
    void UpdateJump(float dt);
    void EnterJumpOut(uint32_t previous);
    void UpdateJumpOut(float dt);

    void InitPhysic();
    void StartJumpCamera();
    void TryHighJump();
    void BlendTowardSwingAirControl(float dt);
    void SteerInAir(Vantor& hero, float dt);
    void HandToFall();
    void UpdateJumpInOri(float dt);
    float GetTakeOffTimeLeft();
    bool CheckCeiling();
    float GetJumpGravity() const { return mbHumanJump ? skfGravityHuman : skfGravity; }
    float GetCurrentGravity() const;
    bool IsDeathCurrentOrNext() const;

    uint8_t muiVariant = 0;
    uint32_t muiInitialState = kNoInitialState;
    const uint8_t* mpJumpParams = nullptr;
    ResourceHandle muiTakeOffCue = kNoResourceHandle;
    ResourceHandle muiDefaultAirCue = kNoResourceHandle;
    ResourceHandle muiFallEntryCue = kNoResourceHandle;
    JumpAnimOverwrite maOverwrites[2] = {{kNoResourceHandle, kNoResourceHandle},
                                         {kNoResourceHandle, kNoResourceHandle}};
    GameObjHandle mhJumpCamera = kNoGameObjHandle;
    float mfMinRiseTime = 0.0f;
    float mfApexTime = 0.0f;
    float mfJumpTime = 0.0f;
    float mfProgress = 0.0f;
    uint8_t mbHumanJump = 0;
    uint8_t mbHighJumpBlocked = 0;
    uint8_t mbLowHealth = 0;
    float mfTakeOffSpeed = 0.0f;
    uint8_t mbHighJumpStarted = 0;
    uint8_t mbButtonReleased = 0;
};
