// The hero's main module for running up a wall, or diagonally up and along
// it, while WEBSWING is held: entered from a swing into a wall, a crawl with
// the input held or a rush landing on a wall. The run hoists over obstacles,
// turns onto other walls, floors and ceilings, drops onto a surface just
// below, tops out over the edge, and returns to the crawl on release.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseVantor/PC/VantorModule.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXVector3.h"

struct LogicModuleDisabled_MsgData;
struct LogicModuleEnabled_MsgData;
struct PSContactPoint_Info;

class VantorWallRun : public VantorModule {
public:
    enum States_e : uint32_t {
        STATE_SWINGTOWALLRUN = 0,
        STATE_WALLRUN = 1,
        STATE_OBSTACLEHOIST = 2,
        STATE_WALLTOPOUT = 3,
        STATE_CHANGESURFACE = 4,
        STATE_COUNT = 5,
    };
    enum Anims_e : uint32_t {
        AnimTree = 0,
        AnimSwingInLevel,
        AnimSwingInUp,
        AnimLoop,
        AnimLoopVariant,
        AnimTopOut,
        AnimLowHoist,
        AnimHighHoist,
        AnimLowHoistEnd,
        AnimHighHoistEnd,
        AnimHighHoistRecover,
        AnimDrop,
        AnimChangeEnd,
        AnimWallToWall,
        AnimFromCrawl,
        AnimToCrawl,
        AnimWallToFloor,
        AnimWallToCeiling,
        AnimCount,
    };
    static constexpr uint32_t kauiAnimNames[AnimCount] = {
        0x2D900EEB, 0x261C35C3, 0x5FE9FF76, 0xBC87F0E8, 0xFBC3CCC5, 0x0DE63C56, 0x1C637122, 0x380EF059, 0xBFD0A30B,
        0xFB9D8ADA, 0x5F58417C, 0x1AC7CA85, 0xA574BC46, 0x3D5FA21A, 0xA20D6A01, 0x1523A6E5, 0x6D62F059, 0x1063F899};

    enum ObstacleKind : uint32_t {
        None = 0,
        TooFar = 1,
        Low = 2,
        High = 3,
        Wall = 4,
        Floor = 5,
        Ceiling = 6,
    };
    struct ObstacleInfo {
        float fHeightScale = 1.0f;
        float fDepthScale = 1.0f;
        BXVector3 vNormal = BXVector3::sZero;
        BXVector3 vPoint = BXVector3::sZero;
    };

    static constexpr uint32_t kModuleType = 9;
    static constexpr uint32_t kStateFlagRunning = 0x2000;
    static constexpr uint32_t kStateFlagAirborne = 0x8;
    static constexpr uint32_t kParamsName = 0x8989EE09;
    // WallRunParams: after the 12-byte header.
    static constexpr uint32_t kRunSpeedOffset = 12;
    static constexpr uint32_t kTurnSpeedOffset = 16;
    static constexpr uint32_t kLowObstacleReachOffset = 20;
    static constexpr uint32_t kObstacleReachOffset = 24;

    // The hero's main blender and the wall-run tree's layers.
    static constexpr uint32_t kBlenderMain = 0xB37092DC;
    static constexpr uint32_t kLayerRun = 0x68756D62;
    static constexpr uint32_t kLayerOverlay = 0xD85D95AD;
    static constexpr uint32_t kBlenderFade = 0x82F25C81;

    // sin(60): a push or a travel within 30 degrees of the inverse normal.
    static const float skfWallRunEnterInputAngle;
    static const float skfWallRunEnterVelocityAngle;
    // Normal y band of a wall; beyond it a floor or a ceiling.
    static constexpr float kfWallMaxNormalY = 0.6f;
    static constexpr float kfWallMinNormalY = -0.77f;
    static constexpr uint32_t kuiWallMaterialFlags = 0xC04;
    static constexpr float kfMinSpeedSq = 1.0e-6f;
    static constexpr float kfNoStick = 1.0e-6f;
    // The start point stands off the wall by this much.
    static constexpr float kfWallOffset = 0.25f;
    // A crawl on a surface whose up is below this is on a ceiling.
    static constexpr float kfCrawlCeilingUpY = -0.3f;
    // The run's angle off vertical: up to 60 degrees for a parallel arrival.
    static constexpr float kfHeadOnDot = 0.8f;
    static constexpr float kfMaxRunAngle = 1.0471976f;
    // Top-out: contacts ignored before kfTopOutIgnoreTime, a new run after
    // kfTopOutNewRunTime, the front straightened over kfTopOutStraightenTime.
    static constexpr float kfTopOutIgnoreTime = 0.3f;
    static constexpr float kfTopOutNewRunTime = 0.35f;
    static constexpr float kfTopOutStraightenTime = 0.7f;
    static constexpr float kfTopOutSpeed = 12.0f;
    static constexpr float kfTopOutUpSpeed = 20.0f;
    static constexpr float kfTopOutFrontUpY = 0.2f;
    static constexpr float kfSmallStepHeight = 0.55f;

    // Logic inputs.
    static constexpr uint32_t kInputJump = 53;
    static constexpr uint32_t kInputWebSwing = 54;
    static constexpr uint32_t kInputMask = 128;
    // Hero camera types.
    static constexpr uint32_t kCameraRun = 16;
    static constexpr uint32_t kCameraFloor = 18;
    // Messages.
    static constexpr uint32_t kMsgOwnsCamera = 0xB7260BDC;
    static constexpr uint32_t kMsgWaitForGround = 0xF1CF28D8;
    static constexpr uint32_t kMsgCamTopOut = 0x54EFC85F;
    static constexpr uint32_t kMsgCamToFloor = 0x9C6F65F3;
    static constexpr uint32_t kEventFollowRootMotion = 0x60F83FF1;

    VantorWallRun();
    ~VantorWallRun() override;

    uint32_t HandleMessage(uint32_t id, void* data) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    uint32_t GetModuleType() const override { return kModuleType; }
    void InitAnimHandle() override;
    uint32_t HandleAnimEnd(AnimCueEnd_MsgData* data) override;
    uint32_t HandleAnimEvent(AnimEvent_MsgData* data) override;
    uint32_t HandlePhysicPreUpdate(PSRedirector_Base_MsgData* data) override;
    uint32_t HandlePhysicUpdate(PSRedirector_Update_MsgData* data) override;
    uint32_t HandlePhysicPostUpdate(PSRedirector_Base_MsgData* data) override;
    uint32_t GetStateFlag() override { return muiStateFlags; }
    void CreateWebRope(const ParamDescBlocks::StartWebRopeArgs* args, WebRopeData& data) override;
    void DestroyWebRope(const ParamDescBlocks::StopWebRopeArgs* args) override;

    // Entries.
    void ForceWallRun(const BXVector3& pos, const BXVector3& normal);
    // How far a surface change has turned the hero, 0..1, from the change
    // cue's time and length; a cue without animation turns him at once.
    static float SurfaceChangeRatio(float time, float duration);
    // The run's direction up a wall of normal n for a hero arriving with
    // this front: straight up head-on, up to kfMaxRunAngle off vertical on
    // the side he travels when arriving along the wall.
    static BXVector3 StartRunDirection(const BXVector3& front, const BXVector3& n);
    bool CheckWallRun(const PSContactPoint_Info* contacts, uint32_t count);
    bool CheckCrawlToWallRun(float dt);
    bool CheckWallRunToCrawl(float dt);
    bool CheckWallRunToSwing(float dt);
    bool CheckCeilling(const PSContactPoint_Info* contacts, uint32_t count);

    void UpdateRunDirection(float dt, const BXVector3& wantedUp, BXVector3& outFront, const BXVector3* forcedFront);
    void AdjustStickToWallVel(float dt);
    void UpdateSurfaceDetection();
    void InitAnimTree(const BXVector3* pos, const BXMatrix3* ori);

    // Obstacles.
    ObstacleKind GetObstacleInRange(ObstacleInfo* info);
    float GetObstacleHeight(const BXVector3& base, const BXVector3& faceNormal, const BXVector3& up);
    void CheckObstacleTransitions();
    void PlayHoistAnim(ResourceHandle cue, const ObstacleInfo& info);
    bool ShouldDrop();
    BXVector3 AdjustObstacleLandingScale(uint32_t boneIndex);
    void ChangeSurface(ResourceHandle cue, bool toFloor, const ObstacleInfo& info);

    // What tests read.
    ResourceHandle GetAnim(Anims_e anim) const { return mahAnims[anim]; }
    uint32_t GetStartState() const { return muiStartState; }
    const BXVector3& GetWallNormal() const { return mvWallNormal; }
    const BXVector3& GetWallPoint() const { return mvWallPoint; }
    const BXVector3& GetSurfacePoint() const { return mvSurfacePoint; }
    float GetTopOutTime() const { return mfTopOutTime; }
    uint32_t GetLoopCount() const { return muiLoopCount; }
    bool IsJumpedOff() const { return mbJumpedOff; }
    bool IsFromCrawl() const { return mbFromCrawl; }
    GameObjHandle GetWebRopeHandle(uint32_t hand) const { return mahWebRopes[hand]; }
    const BXMatrix3& GetTargetOri() const { return mTargetOri; }
    float GetRunSpeed() const;

private:
    void EnterSwingToWallRun(uint32_t previous);
    void UpdateSwingToWallRun(float dt);
    void EnterWallRun(uint32_t previous);
    void UpdateWallRun(float dt);
    void ExitWallRun(uint32_t next);
    void EnterObstacleHoist(uint32_t previous);
    void UpdateObstacleHoist(float dt);
    void EnterWallTopOut(uint32_t previous);
    void UpdateWallTopOut(float dt);
    void EnterChangeSurface(uint32_t previous);
    void UpdateChangeSurface(float dt);

    // Takes the hero to the state: at once when running, else at the next
    // switch unless death is current or next.
    void RequestState(uint32_t state);
    void EndRunToCrawlOrTopOut(ResourceHandle crawlCue);
    void FallUnlessAerial();
    void KillWebRopes(uint32_t flags);
    void ResetGroundLanding();
    void SetRootMotion(const BXVector3& scale, uint32_t flags);
    void SendToCamera(uint32_t id, uint8_t value) const;
    void UnregisterCamera();
    float ReadParam(uint32_t offset) const;
    float CueFirstAnimDuration(ResourceHandle cue) const;
    void ChainFromHalfLoop(AnimCueEnd_MsgData* data);
    void PlayOnRunLayer(ResourceHandle cue, uint32_t flags, float blend, bool procAdditive);
    uint32_t CurrentState() const { return GetCurrentState(kExecutingSlot); }

    AnimTreeHelper mTreeHelper;
    const BaseArgs* mpParams = nullptr;
    uint32_t muiStartState = kNoState;
    GameObjHandle mhCamera = kNoGameObjHandle;
    BXVector3 mvWallNormal = BXVector3::sUnitZ;
    BXVector3 mvWallPoint = BXVector3::sZero;
    float mfTopOutTime = 0.0f;
    ResourceHandle mhOverlayAnim = kNoResourceHandle;
    // The weight of the overlay layer's fade blender.
    float mfOverlayWeight = 0.0f;
    ResourceHandle mahAnims[AnimCount] = {};
    BXVector3 mvSurfaceNormal = BXVector3::sUnitY;
    BXVector3 mvSurfacePoint = BXVector3::sZero;
    BXMatrix3 mStartOri = BXMatrix3::sIdentity;
    BXMatrix3 mTargetOri = BXMatrix3::sIdentity;
    BXVector3 mvTargetPos = BXVector3::sZero;
    bool mbToFloor = false;
    bool mbSteerInHoist = false;
    bool mbFromCrawl = false;
    bool mbJumpedOff = false;
    ResourceHandle mhChangeAnim = kNoResourceHandle;
    GameObjHandle mahWebRopes[kRopeCount] = {kNoGameObjHandle, kNoGameObjHandle};
    uint32_t muiStateFlags = kStateFlagRunning;
    uint32_t muiLoopCount = 0;
};
