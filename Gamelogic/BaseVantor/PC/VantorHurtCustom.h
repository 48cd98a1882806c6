// The hero's custom hurt: a reaction the attacker describes (launch speed,
// launch, flight-loop and landing animations, an override camera and
// collision flags for the hero's body for a moment). The hurt module books
// the damage and hands the record over.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseVantor/Helper/HeroAnimTreeHelper.h"
#include "Gamelogic/BaseVantor/PC/VNCustomHitData.h"
#include "Gamelogic/BaseVantor/PC/VantorModule.h"

struct BaseArgs;

class VantorHurtCustom : public VantorModule {
public:
    enum States_e : uint32_t { STATE_HURT = 0, STATE_COUNT = 1 };
    enum Timers_e : uint32_t { TIMER_BLUR = 0, TIMER_COLLISION_FLAGS = 1, TIMER_COUNT = 2 };

    static constexpr uint32_t kModuleType = 13;
    static constexpr uint32_t kNoHurtState = 0xFFFF;
    static constexpr uint32_t kMsgSetOverrideCamera = 0xB6E55EFC;
    static constexpr uint32_t kMsgClearOverrideCamera = 0xEDF5CDB4;
    static constexpr uint32_t kEventHurtFlag = 0x4E2790C3;
    static constexpr float kCollisionFlagsTime = 0.25f;

    // Payload of kMsgSetOverrideCamera.
    struct OverrideCamera_MsgData {
        uint32_t muiCameraType;
        GameObjHandle mhCamera;
    };

    VantorHurtCustom();

    uint32_t HandleMessage(uint32_t id, void* data) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    uint32_t GetModuleType() const override;
    void InitAnimHandle() override;
    void InitAudioHandle() override;
    void InitVFXHandle() override;
    uint32_t HandleAnimEnd(AnimCueEnd_MsgData* data) override;
    uint32_t HandleAnimEvent(AnimEvent_MsgData* data) override;
    uint32_t GetStateFlag() override;

    // Takes the hit over unless death is current or next.
    void SetHurtCustomData(const VNCustomHitData& data);
    const VNCustomHitData& GetCustomData() const { return mData; }
    uint32_t GetHurtNextState() const { return muiNextState; }

private:
    void EnterHurt(uint32_t previous);
    void UpdateHurt(float dt);
    void ExitHurt(uint32_t next);
    void CheckLand();
    void PlayHurtSFX();
    void SpawnHurtFXOnContact();
    void RemoveCollisionFlags();
    uint32_t HandleTimer(void* data);
    void RestartTimer(uint32_t timer, float interval);
    void PlayCustom(ResourceHandle anim, uint32_t flags, float blend, float weight, uint32_t lastWord);

    ResourceHandle mhOverlay = kNoResourceHandle;
    // Plays the overlay on the hero's main layer and the custom animations
    // inside the tree it started.
    HeroAnimTreeHelper mAnimTree;
    uint32_t muiCamera = 0xFFFFFFFFu;
    GameObjHandle mhContactFX = kNoGameObjHandle;
    uint32_t muiHurtVO = 0xFFFFFFFFu;
    uint32_t muiHurtSound = 0xFFFFFFFFu;
    uint32_t muiNextState = kNoHurtState;
    uint32_t mauiTimers[TIMER_COUNT] = {};
    const BaseArgs* mpTuning = nullptr;
    VNCustomHitData mData;
};
