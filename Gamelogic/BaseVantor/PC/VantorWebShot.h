// The hero's web shot: a concurrent module that fires web projectiles at
// web-shot targets while another module moves the hero. A request plays a
// short shooting layer over the body, the shot leaves a hand at the
// animation's shooting event and flies to the best target, the camera
// frames it, and after a while the hero plays a recharge.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseGameplay/Objects/SimpleProjectileData.h"
#include "Gamelogic/BaseVantor/PC/VantorBaseModule.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Common/Helper/PositionHelper.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/Math/Curve.h"
#include "Gamelogic/Main/Util/StaticArray.h"

struct AnimEvent_MsgData;
struct BaseArgs;
template <class T>
class BaseArray;
namespace ParamDescBlocks {
struct ShootWebShotArgs;
}

class VantorWebShot : public VantorBaseModule {
public:
    enum States_e : uint32_t {
        STATE_WEBSHOT = 0,
        STATE_TRANSITIONWAITTIMER = 1,
        STATE_RECHARGE = 2,
        STATE_IDLE = 3,
        STATE_COUNT = 4,
    };

    // Aim sets: the shot pose per situation.
    enum AimSet_e : uint8_t {
        AIMSET_STANDING = 0,
        AIMSET_SPARE = 1,
        AIMSET_WALLIDLE = 2,
        AIMSET_VERTICALPERCH = 3,
        AIMSET_RECHARGING = 4,
        AIMSET_COUNT = 5,
    };

    static constexpr uint32_t kModuleType = 33;
    static constexpr uint32_t kMaxTargets = 5;
    static constexpr uint32_t kMaxShotListeners = 1;
    static constexpr uint32_t kTargetCount = 1;

    // Messages handled at any time.
    static constexpr uint32_t kMsgCameraAllowed = 0x50D8B2F6;   // u8
    static constexpr uint32_t kMsgIsShooting = 0x6C67B59E;      // u8 out
    static constexpr uint32_t kMsgIsShootingAlso = 0xFF7C19B7;  // u8 out
    static constexpr uint32_t kMsgHasTarget = 0x731CCD31;       // u8 out
    static constexpr uint32_t kMsgAddShotListener = 0x923FE945; // GameObjHandle
    static constexpr uint32_t kMsgRemoveShotListener = 0xF0B031B7;
    // Messages handled while active.
    static constexpr uint32_t kMsgShootWebShot = 0xC44F2622; // u32 bone
    static constexpr uint32_t kMsgAnimCueEnd = 0;
    static constexpr uint32_t kMsgAnimEvent = 6;
    static constexpr uint32_t kEventShootWebShot = 0x144BB36D;
    // Messages sent.
    static constexpr uint32_t kMsgWebShooterFiring = 0xC6F896A1; // u8, to the hero
    static constexpr uint32_t kMsgTargetFramed = 0x39EC92CB;     // u8, to the target
    static constexpr uint32_t kMsgGetAimPoint = 0x06377557;      // PositionHelper in/out
    static constexpr uint32_t kMsgProjectileTarget = 0x2F1AAABC; // GameObjHandle
    static constexpr uint32_t kMsgProjectilePrepare = 0x35EBC35C;
    static constexpr uint32_t kMsgLaunchProjectile = SimpleProjectileData::kMsgLaunchProjectile;
    static constexpr uint32_t kMsgProjectileThrown = 0x91B8AAD3; // GameObjHandle, to listeners

    // Names.
    static constexpr uint32_t kParamsName = 0x1C33B030;
    static constexpr uint32_t kSpeedParamsName = 0x8C4750CA;
    static constexpr uint32_t kTreeCueName = 0x08CA3CEE;
    static constexpr uint32_t kRechargeCueName = 0x8423CA40;
    static constexpr uint32_t kShotTemplateName = 0x6CDBE3D3;
    static constexpr uint32_t kShotTemplateType = 258;
    static constexpr uint32_t kBlenderHost = 0x87D83BC4;
    static constexpr uint32_t kBlenderShotPose = 0x94239874;
    static constexpr uint32_t kBlenderAim = 0x7C86A93F;
    static constexpr uint32_t kBlenderWebShot = 0x6BD30351;
    static constexpr uint32_t kAimSetCues[AIMSET_COUNT] = {0xD64706C9, 0x7A8F46E8, 0xA2B046F7, 0x7A8F46E8,
                                                           kNoResourceHandle};

    // The hero's bone-table entries: the aim reference, the two arms and
    // the two hands.
    static constexpr uint32_t kReferenceBone = 1;
    static constexpr uint32_t kFirstArmBone = 14;
    static constexpr uint32_t kSecondArmBone = 15;
    static constexpr uint32_t kFirstHandBone = 16;
    static constexpr uint32_t kSecondHandBone = 17;

    static constexpr float kfShotWindow = 0.5f;
    static constexpr float kfRechargeDelay = 4.0f;
    static constexpr float kfWallIdleWait = 0.1f;
    static constexpr float kfFadeOutTime = 0.25f;
    static constexpr uint32_t kFadeOutFlags = 0x10000000;
    static constexpr float kfShotLayerReady = 0.9f;
    static constexpr float kfDefaultSpeed = 0.75f;
    // Upgrade flags of a launch.
    static constexpr uint32_t kLaunchFlagTech21 = 0x400;
    static constexpr uint32_t kLaunchFlagTech20 = 0x200;
    static constexpr uint32_t kLaunchFlagTech17 = 0x1000;
    static constexpr uint32_t kLaunchFlagTech16 = 0x800;
    static constexpr uint32_t kLaunchKind = 9;

    VantorWebShot();
    ~VantorWebShot() override;

    uint32_t GetModuleType() const override { return kModuleType; }
    uint32_t HandleMessage(uint32_t id, void* data) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;

    // Entries other modules call.
    void RequestNewWebShot(GameObjHandle target, bool withCamera, bool keepTargets);
    void Recharge(bool whenDue);
    void ForceStopWebShot();
    void ForceStopRecharge();

    // Targets, aiming and the throw.
    void GetBestTargets(BaseArray<GameObjHandle>& previous, BaseArray<GameObjHandle>& out, unsigned int count);
    void GetVectorToTarget(GameObjHandle target, BXVector3& dir, BXVector3& boneFront, BXVector3& boneUp,
                           BXVector3& boneRight);
    void ComputeWantedAngles(float& yaw, float& pitch);
    void UpdateGridTarget(float dt);
    bool ArmsPathClear();
    void HandleShootWebShot(unsigned int bone);
    void AimAndThrowWebShot(GameObjHandle projectileTemplate, unsigned int bone, const BXVector3& aimPoint,
                            GameObjHandle target);
    void SetupAnimTreeAndCue(bool fromRecharge);
    void PlayWebShotAnim();
    void UpdateAnims();
    void FadeBlender();
    void UpdateCamera(bool unused);
    void ComputeLookAtPoint(BXVector3& point);

    // The aim cue for a yaw: the centre up to 22.5 degrees either way, then
    // by quarter turns to each side.
    static uint32_t GetDirectionCue(float yaw);
    // The launch's upgrade flags from the unlocked web-tech upgrades.
    static uint32_t GetUpgradeFlags();

    GameObjHandle GetTarget(uint32_t index) const { return mTargets[index]; }
    uint32_t GetListenerCount() const { return mahShotListeners.GetCount(); }
    uint8_t GetAimSet() const { return muiAimSet; }
    GameObjHandle GetCamera() const { return mhCamera; }
    bool IsCameraAllowed() const { return mbCameraAllowed != 0; }

private:
    void EnterWebShot(uint32_t previous);
    void UpdateWebShot(float dt);
    void ExitWebShot(uint32_t next);
    void EnterTransitionWaitTimer(uint32_t previous);
    void UpdateTransitionWaitTimer(float dt);
    void ExitTransitionWaitTimer(uint32_t next);
    void EnterRecharge(uint32_t previous);
    void UpdateRecharge(float dt);
    void EnterIdle(uint32_t previous);
    void UpdateIdle(float dt);

    void InitVars();
    void ResetTargets();
    bool HasFirstTarget() const { return mTargets[0] != kNoGameObjHandle; }
    // Recharge when due from the standing aim set, else Idle.
    void LeaveShot();
    void FadeOutShot();
    void RegisterCamera();
    void UnregisterCamera();
    void HandleShootWebShotAnimEvent(const ParamDescBlocks::ShootWebShotArgs* args);
    // The target's aim point; a target that answers nothing or the origin
    // aims at its object.
    BXVector3 GetAimPoint(GameObjHandle target) const;
    float GetShotSpeed() const;
    uint32_t GetMainModuleType() const;

    const BaseArgs* mpParams = nullptr;
    StaticArray<GameObjHandle, kMaxShotListeners> mahShotListeners;
    ResourceHandle mhTreeCue = kNoResourceHandle;
    AnimTreeHelper mAnimTree;
    ResourceHandle mhRechargeCue = kNoResourceHandle;
    float mfTimeSinceRecharge = 0.0f;
    StaticArray<GameObjHandle, kMaxTargets> mTargets;
    StaticArray<GameObjHandle, kMaxTargets> mPrevTargets;
    GameObjHandle mhShotTemplate = kNoGameObjHandle;
    GameObjHandle mhCamera = kNoGameObjHandle;
    Curve mLookAtCurve;
    float mfShotTime = 0.0f;
    float mfYaw = 0.0f;
    float mfAnimYaw = 0.0f;
    float mfPitch = 0.0f;
    BXVector3 mvAimDir;
    ResourceHandle mahAimSetCues[AIMSET_COUNT];
    uint8_t muiAimSet = AIMSET_STANDING;
    const BaseArgs* mpSpeedParams = nullptr;
    uint8_t mbCameraAllowed = 1;
    uint8_t mbCameraOnShot = 0;
    float mfWaitTime = 0.0f;
    float mfWaitDuration = 0.0f;
    uint32_t muiTargetCount = kTargetCount;
};
