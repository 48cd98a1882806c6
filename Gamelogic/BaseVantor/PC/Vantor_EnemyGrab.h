// The hero held by an enemy's grab attack: the hero plays the grab's
// animations facing the enemy and breaks free by pressing one button again
// and again. Each press pushes the progress up; between presses it sinks
// back. At 1.0 the hero escapes. The enemy hears of the progress every
// frame, of the escape, and of how the grab ended.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseVantor/PC/GrabAttackData.h"
#include "Gamelogic/BaseVantor/PC/VantorModule.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Common/Helper/MoveHelper.h"

class Vantor_EnemyGrab : public VantorModule {
public:
    enum States_e : uint32_t {
        STATE_WAIT = 0,
        STATE_GRABBED = 1,
        STATE_ESCAPE = 2,
        STATE_COUNT = 3,
    };

    static constexpr uint32_t kModuleType = 45;
    static constexpr uint32_t kStateFlag = 1024;
    static constexpr uint32_t kModuleCue = 0x84885424;
    static constexpr uint32_t kOverlayName = 0x09F62BF9;
    static constexpr uint32_t kCameraName = 0x6F248B2C;
    static constexpr uint32_t kCameraPriority = 4;
    // To the enemy.
    static constexpr uint32_t kMsgGrabActivated = 0x9AC340DC;
    static constexpr uint32_t kMsgGrabProgress = 0xEBCA322E;
    static constexpr uint32_t kMsgGrabEscaped = 0x171B885E;
    static constexpr uint32_t kMsgGrabEndedByDeath = 0xCF8F2ABC;
    static constexpr uint32_t kMsgGrabEnded = 0xA33C719E;
    // To the hero: {u32 0} on activation, {u32 1} on deactivation.
    static constexpr uint32_t kMsgHeroGrabbed = 0x120FBE2F;
    static constexpr uint32_t kGrabStarted = 0;
    static constexpr uint32_t kGrabOver = 1;
    // The logic inputs of the button kinds.
    static constexpr uint32_t kInputKind1 = 80;
    static constexpr uint32_t kInputKind2 = 53;
    static constexpr uint32_t kInputKind3 = 81;
    static constexpr uint32_t kInputDefault = 79;
    static constexpr uint32_t kInputLayer = 128;
    static constexpr float kfProgressDone = 1.0f;

    Vantor_EnemyGrab();

    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t GetModuleType() const override { return kModuleType; }
    uint32_t HandleAnimEnd(AnimCueEnd_MsgData* data) override;
    uint32_t GetStateFlag() override { return kStateFlag; }
    void InitAnimHandle() override;

    // Takes the grab attack the enemy sent: its animations and tuning, the
    // look toward the enemy and the button to press.
    void Init(const GrabAttackData& data);
    // One struggle frame: the progress moves by its speed, a press resets
    // the speed to the impulse, else it sinks by the decay rate.
    void UpdateProgress(float dt, bool pressed);

    static uint32_t GetInputForButtonKind(uint32_t kind);

    GameObjHandle GetEnemy() const { return mhEnemy; }
    float GetProgress() const { return mfProgress; }
    float GetProgressSpeed() const { return mfProgressSpeed; }
    uint32_t GetInput() const { return muiInput; }
    GameObjHandle GetCamera() const { return mhCamera; }
    const MoveHelper& GetLook() const { return mLook; }

private:
    void UpdateWait(float dt);
    void UpdateGrabbed(float dt);
    void EnterEscape(uint32_t previous);
    void UpdateEscaped(float dt);

    void PlayOverlay();
    void PlayOnModuleCue(ResourceHandle anim, uint32_t flags);
    void ShowProgress();
    void SendToEnemy(uint32_t id, void* data);
    void SendToHero(uint32_t id, uint32_t value);
    bool IsPlaying(ResourceHandle anim);
    bool IsStatePending(uint32_t state) const;
    void LeaveToGroundMove();

    MoveHelper mLook;
    GameObjHandle mhEnemy = kNoGameObjHandle;
    ResourceHandle mhIntroAnim = kNoResourceHandle;
    ResourceHandle mhHoldAnim = kNoResourceHandle;
    ResourceHandle mhStruggleAnim = kNoResourceHandle;
    ResourceHandle mhEscapeAnim = kNoResourceHandle;
    ResourceHandle mhOverlay = kNoResourceHandle;
    GameObjHandle mhCamera = kNoGameObjHandle;
    AnimTreeHelper mAnimTree;
    float mfImpulse = 0.0f;
    float mfDecayRate = 0.0f;
    float mfProgress = 0.0f;
    float mfProgressSpeed = 0.0f;
    uint8_t muiInput = kInputDefault;
};
