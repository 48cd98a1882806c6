// The hero's staggering walk, driven by root motion: a stumble-in
// animation, then an idle stagger and, when allowed, stagger steps forward,
// left or right in the stick's direction. Ground movement asks for it and
// it ends on message or action 0x5BE286C3, back to ground movement.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseVantor/PC/VantorModule.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class VantorStumble : public VantorModule {
public:
    static constexpr uint32_t kModuleType = 20;
    enum State_e : uint32_t {
        STATE_STUMBLEIN = 0,
        STATE_STUMBLEIDLE = 1,
        STATE_STEPPING = 2,
        STATE_COUNT = 3,
    };
    static constexpr uint32_t kAlternateState = 7;
    static constexpr uint32_t kCameraType = 25;
    static constexpr uint32_t kCueStumbleIn = 0xF1C56B31;
    static constexpr uint32_t kCueBodyIn = 0x47C0F640;
    static constexpr uint32_t kCueIdle = 0x319B7786;
    static constexpr uint32_t kCueStepTurnA = 0x28008E85;
    static constexpr uint32_t kCueStepTurnB = 0x2D8490D2;
    static constexpr uint32_t kCueStepStraight = 0xE4357313;
    static constexpr uint32_t kCueSilentEndA = 0x758B7CA5;
    static constexpr uint32_t kCueSilentEndB = 0x2B9DE9B4;
    static constexpr uint32_t kCueCamera = 0x49547FCC;
    static constexpr uint32_t kOwnLayer = 0x3617D9B6;
    // Message and action: the stagger is over.
    static constexpr uint32_t kMsgEndStumble = 0x5BE286C3;
    // f32* to the camera rig: how long it takes the camera back.
    static constexpr uint32_t kMsgCameraRelease = 0x4BF7B941;
    static constexpr float kfMinStick = 0.25f;
    static constexpr float kfStepTurnAngle = 0.5235988f;

    static const float skfIntlTime;

    VantorStumble();

    uint32_t GetModuleType() const override { return kModuleType; }
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    void InitAnimHandle() override;
    uint32_t HandleAnimEnd(AnimCueEnd_MsgData* data) override;
    uint32_t HandlePhysicPreUpdate(PSRedirector_Base_MsgData* data) override;
    uint32_t HandlePhysicUpdate(PSRedirector_Update_MsgData* data) override;
    uint32_t HandlePhysicPostUpdate(PSRedirector_Base_MsgData* data) override;
    uint32_t GetAlternateState() override { return kAlternateState; }

    // The entry settings ground movement writes before switching here:
    // whether steps are allowed and, when aligning, the object's position
    // and its up and forward rows.
    void SetEntrySettings(bool allowMove, bool align, const BXVector3& position, const BXVector3& up,
                          const BXVector3& at);
    bool IsMoveAllowed() const { return mbAllowMove != 0; }
    bool IsAligning() const { return mbAlign != 0; }
    GameObjHandle GetCamera() const { return mhCamera; }
    float GetSavedFriction() const { return mfSavedFriction; }

    // Picks the idle or a step from the stick; with an anim-end message the
    // step is chained through it.
    void UpdateMoveAnim(AnimCueEnd_MsgData* data);

private:
    void EnterStumbleIn(uint32_t previous);
    void UpdateStumbleIdle(float dt);
    void EndStumble();
    void InitPhysic();
    void PlayBodyIn();
    void PlayOnOwnLayer(ResourceHandle cue, uint32_t flags);
    ResourceHandle PickStep(const BXVector3& dir) const;

    GameObjHandle mhCamera = kNoGameObjHandle;
    ResourceHandle muiStumbleInCue = kNoResourceHandle;
    ResourceHandle muiBodyInCue = kNoResourceHandle;
    ResourceHandle muiIdleCue = kNoResourceHandle;
    ResourceHandle mauiStepCues[3] = {kNoResourceHandle, kNoResourceHandle, kNoResourceHandle};
    ResourceHandle mauiSilentEndCues[2] = {kNoResourceHandle, kNoResourceHandle};
    ResourceHandle muiCameraCue = kNoResourceHandle;
    AnimTreeHelper mOwnTree;
    float mfSavedFriction = 0.0f;
    uint8_t mbAllowMove = 0;
    uint8_t mbAlign = 0;
    BXVector3 mAlignPos;
    BXVector3 mAlignUp;
    BXVector3 mAlignAt;
};
