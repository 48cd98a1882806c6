// The hero's long free fall: a spread pose eased in over time, a lean with
// the stick, steering by the air control or straight toward a given point,
// and a terminal speed. A prediction of the next moments of the flight, or
// forced zones in the second player context, choose it over the plain fall.
#pragma once

#include <cstdint>

#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseVantor/PC/VantorModule.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Common/Helper/MoveHelper.h"
#include "Gamelogic/Common/Helper/PositionHelper.h"

struct BaseArgs;

class VantorAerialFall : public VantorModule {
public:
    static constexpr uint32_t kModuleType = 17;
    static constexpr uint32_t kStateFall = 0;
    static constexpr uint32_t kNoInitialState = 0xFFFF;
    static constexpr uint32_t kStateFlags = 0x8208;

    static constexpr float kfTerminalSpeed = -80.0f;
    static constexpr float kfDefaultGravity = -30.0f;
    static constexpr float kfGravityRate = 50.0f;
    static constexpr float kfLeanNeutral = 0.5f;
    static constexpr float kfLeanSpeed = 0.2f;
    // sin 15 degrees: the stick must lean further than this from the facing.
    static constexpr float skfLeanThreshold = 0.258819f;
    static constexpr float kfFastFallSpeed = -10.0f;
    // The flight prediction: steps, duration, and the floor depth below its
    // start.
    static constexpr float kfPredictionStep = 0.25f;
    static constexpr float kfPredictionTime = 1.25f;
    static constexpr float kfFloorSearchDepth = 45.0f;
    static constexpr float kfNormalOffset = 0.2f;
    static constexpr uint32_t kuiFloorRayEnvironmentMask = 0x21;
    static constexpr uint32_t kMsgHold = 0x949DE825;
    static constexpr uint32_t kMsgOrientByVel = 0x9978F996;
    static constexpr uint32_t kMsgSteerTarget = 0x760DFFB7;
    static constexpr uint32_t kMsgFastFall = 0xEBA79DCA;
    static constexpr uint32_t kMsgCameraStart = 0xC3EF30E0;
    static constexpr uint32_t kMsgCameraMode = 0x2AAA6442;
    static constexpr uint32_t kMsgStartBlends = 0xC29E71CE;
    static constexpr uint32_t kMsgHeld = 0xB7260BDC;
    static constexpr uint32_t kParamsName = 0x8D5C6E33;
    // The block's fields, by byte offset from the record start.
    static constexpr uint32_t kStartActionsOffset = 12;
    static constexpr uint32_t kEndActionsOffset = 16;
    static constexpr uint32_t kStartSoundOffset = 20;
    static constexpr uint32_t kPoseCurveOffset = 24;
    static constexpr uint32_t kEndSoundOffset = 28;
    static constexpr uint32_t kMainLayer = 0xB37092DC;
    static constexpr uint32_t kCueBody = 0x07D7B3C5;
    static constexpr uint32_t kBlendPartCount = 6;
    // Each blend part: its cue and the blend-tree layer it plays on.
    static constexpr uint32_t kaBlendParts[kBlendPartCount][2] = {
        {0x596CA62F, 0xB9A02286}, {0x679994B7, 0x73FB46AD}, {0x673F8AAE, 0xC8D55D66},
        {0x3D3EEBDF, 0x22A92614}, {0x042AA804, 0x2A3DA7D6}, {0xDAE62AFF, 0xD64FA60A},
    };
    static constexpr uint32_t kBlenderPose = 0xDE1ADA32;
    static constexpr uint32_t kBlenderLeanA = 0xD168B362;
    static constexpr uint32_t kBlenderLeanB = 0xF2257F78;
    static constexpr float kfPoseBlendTime = 0.25f;
    static constexpr float kfIntroBlend = 0.1f;
    static constexpr float kfExtremePose = 0.5f;
    // The landing that ends an aerial fall.
    static constexpr uint32_t kCueLandRecord = 0xDA9EB481;
    static constexpr uint32_t kCueLand = 0xB6B1FCCB;

    // How the next aerial fall starts; the module that hands over writes
    // them, Deactivate resets them.
    struct EntryParams {
        uint8_t mbEaseIntoPose = 1;
        uint8_t mbNoIntro = 0;
        ResourceHandle muiIntroCue = kNoResourceHandle;
        uint8_t mbIntroRootMotion = 0;
    };

    VantorAerialFall();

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
    uint32_t GetStateFlag() override { return kStateFlags; }

    // Transition check, also asked by the jump and the ground movement.
    bool CheckAerialFall();
    // The pose blender is past half-way.
    bool IsInExtremePose();
    // The body cue (aligned with the hero's root bone, or blended in) with
    // the blend parts under it, the pose blender at its start and the lean
    // neutral.
    void StartBlendAnims(bool aligned, bool easeIntoPose, float blendTime);
    // Plays the cue placed where the hero's root bone stands.
    void PlayAndMove(ResourceHandle cue, unsigned int flags, float blendTime);

    // The lean the stick asks for: 1 toward the hero's +X side, 0 toward -X.
    static float GetLeanTarget(float dotWithRight);
    // The lean one step of dt later.
    static float MoveLean(float lean, float target, float dt);
    // The gravity one step of dt later.
    static float MoveGravity(float gravity, float dt);
    // The velocity that reaches target in dt, its horizontal part no faster
    // than maxSpeed, its vertical part never below the terminal speed.
    static BXVector3 GetSteerVelocity(const BXVector3& position, const BXVector3& target, const BXVector3& velocity,
                                      float dt, float maxSpeed);

    float GetLean() const { return mfLean; }
    float GetGravityValue() const { return mfGravity; }
    EntryParams& GetEntryParams() { return mEntry; }
    GameObjHandle GetCamera() const { return mhCamera; }
    const PositionHelper& GetSteerTarget() const { return mSteerTarget; }

private:
    void EnterFall(uint32_t previous);
    void UpdateFall(float dt);
    void UpdateLean(float dt);
    void UpdatePose(float dt);
    void BlendTowardSwingAirControl(Vantor& hero, float dt);
    void StartCamera(Vantor& hero);
    void StartIntro(Vantor& hero, VantorModule* previous);
    bool IsBodyCuePlaying();
    void SendCamera(uint32_t id, uint8_t value);
    // The steer target's object is gone: steer no more.
    void DropLostSteerTarget();

    uint32_t muiInitialState = kNoInitialState;
    AnimTreeHelper mBlendTree;
    ResourceHandle muiBodyCue = kNoResourceHandle;
    ResourceHandle mauiBlendCues[kBlendPartCount] = {};
    ResourceHandle muiPlayingIntro = kNoResourceHandle;
    MoveHelper mInAirMove;
    GameObjHandle mhCamera = kNoGameObjHandle;
    uint32_t muiSoundLoop = 0xFFFFFFFFu;
    float mfGravity = kfDefaultGravity;
    float mfLean = kfLeanNeutral;
    uint8_t mbFastFallNotified = 0;
    EntryParams mEntry;
    PositionHelper mSteerTarget;
    float mfPoseBlendTime = kfPoseBlendTime;
    float mfPoseTime = 0.0f;
    uint8_t mbHold = 0;
    uint8_t mbOrientByVel = 1;
};
