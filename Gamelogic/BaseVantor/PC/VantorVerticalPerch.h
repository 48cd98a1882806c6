// The hero's main module for clinging to a vertical perch: a fixed pose at
// the perch point, facing where the vertical-perch camera looks, with
// additive head cues following the camera controls. It leaves only through
// its check list.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseVantor/PC/VantorModule.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Common/Helper/PositionHelper.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"

struct LogicModuleDisabled_MsgData;
struct LogicModuleEnabled_MsgData;

class VantorVerticalPerch : public VantorModule {
public:
    enum States_e : uint32_t {
        STATE_IDLE = 0,
        STATE_COUNT = 1,
    };

    static constexpr uint32_t kModuleType = 15;
    static constexpr uint32_t kStateFlag = 0x8800;
    static constexpr uint32_t kCameraType = 21;

    // Cues (type 23).
    static constexpr uint32_t kPoseAnimName = 0xABEC1A3F;
    static constexpr uint32_t kIdleAnimName = 0x88FAD650;
    static constexpr uint32_t kPitchNegAnimName = 0x60514C94;
    static constexpr uint32_t kPitchPosAnimName = 0x4994BFD0;
    static constexpr uint32_t kYawPosAnimName = 0x4EE04B2E;
    static constexpr uint32_t kYawNegAnimName = 0x0F9856B6;
    static constexpr uint32_t kBaseAnimName = 0x7CBE42F2;
    // Blenders of the hero's tree and of the vertical-perch tree.
    static constexpr uint32_t kBlenderMain = 0xB37092DC;
    static constexpr uint32_t kBlenderIdle = 0xE1B4718D;
    static constexpr uint32_t kBlenderBase = 0x94695E6E;
    static constexpr uint32_t kBlenderHeadYaw = 0xE0D55497;
    static constexpr uint32_t kBlenderHeadPitch = 0x3E829D34;

    // Head cues: a stick beyond kfStrongInput starts one, blending in over
    // kfStartBlend from rest or kfSwitchBlend from the other cue; its
    // weight sinks at w / kfFadeTime per second.
    static constexpr float kfStrongInput = 0.3f;
    static constexpr float kfStartBlend = 0.05f;
    static constexpr float kfSwitchBlend = 0.2f;
    static constexpr float kfFadeTime = 0.2f;
    // Weight per radian of camera angle (1.0 at 120 degrees), at least
    // kfMinWeight.
    static constexpr float kfWeightPerRadian = 0.47746482f;
    static constexpr float kfMinWeight = 0.35f;
    static constexpr uint32_t kuiHeadCueFlags = 8;

    // Logic input CAMMOVEY and its mask.
    static constexpr uint32_t kInputCamMoveY = 68;
    static constexpr uint32_t kInputCamMoveYMask = 0x480;

    // Messages handled while active.
    static constexpr uint32_t kMsgCameraFrame = 0xC7B4647F;
    static constexpr uint32_t kMsgGetPerchObject = 0xAFF97C45;
    static constexpr uint32_t kMsgOwnsCamera = 0xB7260BDC;

    // The record of kMsgCameraFrame.
    struct CameraFrame_MsgData {
        BXMatrix3 mFrame;
        float mfYaw;
        float mfPitch;
    };

    VantorVerticalPerch();
    ~VantorVerticalPerch() override;

    uint32_t HandleMessage(uint32_t id, void* data) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    uint32_t GetModuleType() const override { return kModuleType; }
    void InitAnimHandle() override;
    uint32_t HandleAnimEnd(AnimCueEnd_MsgData*) override { return 0; }
    uint32_t GetStateFlag() override { return kStateFlag; }

    void InitPhysics();
    // The perch at the hero's root bone, facing the other way, held there by
    // a procedural transition.
    void SetPerchPosFromMasterPosAndOri();
    void UpdateYawHead(float dt, float yaw);
    void UpdatePitchHead(float dt, float pitch);
    void UpdateHeadCue(float dt, uint32_t blender, float input, bool& active, ResourceHandle negativeCue,
                       ResourceHandle positiveCue, float weight);

    // What the web rush sets before handing over.
    void SetPerch(const PositionHelper& point, const BXMatrix3& ori)
    {
        mPerchPoint = point;
        mPerchOri = ori;
    }

    // What tests read.
    GameObjHandle GetCamera() const { return mhCamera; }
    bool IsHeadYawActive() const { return mbHeadYawActive; }
    bool IsHeadPitchActive() const { return mbHeadPitchActive; }
    const BXMatrix3& GetPerchOri() const { return mPerchOri; }
    const PositionHelper& GetPerchPoint() const { return mPerchPoint; }

private:
    void EnterIdle(uint32_t previous);
    void UpdateIdle(float dt);
    static float HeadWeight(float angle);

    ResourceHandle mhPoseAnim = kNoResourceHandle;
    ResourceHandle mhIdleAnim = kNoResourceHandle;
    ResourceHandle mhPitchNegAnim = kNoResourceHandle;
    ResourceHandle mhPitchPosAnim = kNoResourceHandle;
    ResourceHandle mhYawPosAnim = kNoResourceHandle;
    ResourceHandle mhYawNegAnim = kNoResourceHandle;
    PositionHelper mPerchPoint;
    BXMatrix3 mPerchOri = BXMatrix3::sZero;
    GameObjHandle mhCamera = kNoGameObjHandle;
    AnimTreeHelper mPerchTree;
    ResourceHandle mhBaseAnim = kNoResourceHandle;
    bool mbHeadYawActive = false;
    bool mbHeadPitchActive = false;
};
