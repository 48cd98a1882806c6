// The hero module a web-rush prop hands the hero when a rush lands on it:
// the hero stands frozen and unattackable, plays the prop's interaction
// animation at the prop's target with ropes to the prop, starts the prop's
// own animation, and once the animation opens the exit (or ends) leaves by
// a transition, the selector's activity or the prop's end mode.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseVantor/PC/WebRushModule.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class WebRushPropsModule;
struct LogicModuleEnabled_MsgData;
struct LogicModuleDisabled_MsgData;

class VantorWebRushInteraction : public WebRushModule<WebRushPropsModule> {
public:
    enum States_e : uint32_t {
        STATE_INTERACT = 0,
        STATE_INTERACTDONE = 1,
        STATE_COUNT = 2,
    };
    // How the hero leaves, from the prop's settings.
    enum EndMode_e : uint32_t {
        ENDMODE_AIR = 0,
        ENDMODE_GROUND = 1,
    };

    static constexpr uint32_t kModuleType = 34;
    static constexpr uint32_t kStateFlag = 2;
    static constexpr uint32_t kInteractRopeCount = 4;
    static constexpr uint32_t kRushCameraName = 0xE63392C4;
    static constexpr uint32_t kHeroCue = 0xB37092DC;
    static constexpr uint32_t kEventCanLeave = 0xF4271E12;
    // Sent by an enemy the prop hit; answered with one award per activation.
    static constexpr uint32_t kMsgEnemyHit = 0xC9AF6973;
    static constexpr uint32_t kAwardAmount = 1;
    static constexpr uint32_t kMsgMayRegenerate = 0x6C67B59E;
    static constexpr uint32_t kMsgHolderPosition = 0xC8079B21;
    // The hero's bone-table entries: tracked, exit-pose bone, hands.
    static constexpr uint32_t kTrackedBone = 1;
    static constexpr uint32_t kExitPoseBone = 18;
    static constexpr uint32_t kFirstHandBone = 16;
    static constexpr uint32_t kSecondHandBone = 17;
    // The hero bone carried to the camera holder's transform at the start.
    static constexpr uint32_t kTransBone = 0x5284488D;
    static constexpr uint32_t kPlayFlags = 16;
    static constexpr uint8_t kPlayTransition = 2;
    static constexpr float kfPlayBlend = 0.2f;
    static constexpr uint32_t kPlayLastWord = 0;
    static constexpr uint32_t kCameraPriority = 7;
    static constexpr uint32_t kCameraLayer = 0;
    static constexpr uint32_t kCameraUnregisterPriority = 14;
    static constexpr uint32_t kCameraUnregisterLayer = 3;
    static constexpr uint32_t kCameraTransition = 3;
    static constexpr float kfGravity = -30.0f;
    // The rope's fade time when it ends at the block's own target.
    static constexpr float kfTargetRopeFadeTime = 0.5f;
    // Exit pose: a ground exit looks this far down for the floor, any other
    // exit drops by kfExitDrop.
    static constexpr float kfGroundRayLength = 2.0f;
    static constexpr float kfExitDrop = 1.0f;
    static constexpr uint32_t kGroundRayObjectMask = 0x42;
    static constexpr uint32_t kGroundRayEnvironmentMask = 1;
    static constexpr float kfWantedLandDistance = 1.5f;
    // The fall's start after an airborne exit.
    static constexpr float kfFallEntryBlend = 0.3f;

    VantorWebRushInteraction();

    // Called by the prop when a rush chooses it.
    void Init(WebRushPropsModule* owner, GameObjHandle ownerObject);

    uint32_t GetModuleType() const override { return kModuleType; }
    uint32_t GetStateFlag() override { return kStateFlag; }
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    uint32_t HandleAnimEnd(AnimCueEnd_MsgData* data) override;
    uint32_t HandleAnimEvent(AnimEvent_MsgData* event) override;
    void CreateWebRope(const ParamDescBlocks::StartWebRopeArgs* args, WebRopeData& rope) override;
    void DestroyWebRope(const ParamDescBlocks::StopWebRopeArgs* args) override;

    // The selector's activity or a transition of the list picks the exit;
    // returns whether one was picked.
    bool CheckControlTransitions(float dt, Vantor::CheckStates_e list);
    void TransitionToNextModule();

    GameObjHandle GetRushCamera() const { return mhRushCamera; }
    GameObjHandle GetInteractRope(uint32_t slot) const { return mahInteractRopes[slot]; }
    BaseObject* GetNextModule() const { return mpNextModule; }
    bool CanLeave() const { return mbCanLeave; }
    bool IsAwardSent() const { return mbAwardSent; }
    ResourceHandle GetHeroAnim() const { return mhHeroAnim; }
    const BXVector3& GetPropPos() const { return mvPropPos; }
    const BXVector3& GetBoneVelocity() const { return mvBoneVelocity; }

private:
    void EnterInteract(uint32_t previous);
    void UpdateInteract(float dt);
    void EnterInteractDone(uint32_t previous);
    void UpdateInteractDone(float dt);
    void FreezeHero();
    void StartCameras(const BXVector3& holderPos);
    void TakeExitPose();
    BXVector3 GetTrackedBonePos() const;
    uint32_t GetEndMode() const;
    void KillInteractRopes();

    GameObjHandle mhRushCamera = kNoGameObjHandle;
    GameObjHandle mahInteractRopes[kInteractRopeCount] = {kNoGameObjHandle, kNoGameObjHandle, kNoGameObjHandle,
                                                          kNoGameObjHandle};
    BXVector3 mvLastBonePos;
    BXVector3 mvBoneVelocity;
    bool mbCanLeave = false;
    BaseObject* mpNextModule = nullptr;
    ResourceHandle mhHeroAnim = kNoResourceHandle;
    BXVector3 mvPropPos;
    bool mbAwardSent = false;
};
