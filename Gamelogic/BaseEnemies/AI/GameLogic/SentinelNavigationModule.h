// The movement module of the sentinels. On the ground it walks to the
// enemy's combat slot as the human module does; when hovering is enabled
// and the combat position is far away it decides how to get airborne
// (straight away when the line is free and level enough, else along the
// first long segment of a path), takes off, flies straight to its goal with
// gravity off and a hover sound playing, and lands. While airborne the
// enemy's main tree is off and the combat bank says it hovers.
#pragma once

#include <cfloat>
#include <cstdint>

#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/BaseEnemyNavigationModule.h"
#include "Gamelogic/BaseGameplay/Helper/NavigationHelper.h"
#include "Gamelogic/Common/Audio/VariableSFX.h"

class PathfindingModule;
class VelocityObstacleAvoidance;

class SentinelNavigationModule : public BaseEnemyNavigationModule {
public:
    enum State_e : uint32_t {
        STATE_WALKING = 0,
        STATE_MOVE_TO_HOVER = 1,
        STATE_TAKING_OFF = 2,
        STATE_HOVERING = 3,
        STATE_LANDING = 4,
        STATE_COUNT = 5,
    };

    static constexpr uint32_t kParamsType = 0x31361D49;
    static constexpr uint32_t kMsgHoldMovement = 0xD8848FB5;
    static constexpr uint32_t kMsgReleaseMovement = 0xEE2DF904;
    static constexpr uint32_t kMsgSlowDown = 0x3F231C81; // {f32 factor, f32 duration}
    static constexpr uint32_t kMsgPlayTakeOff = 0x2DFF26A6;
    static constexpr uint32_t kAnimCue = 0x4E7D63B4;

    // Parameter fields of the sentinel layout.
    static constexpr uint32_t kParamRepathDistance = 12;
    static constexpr uint32_t kParamDestinationDrift = 16;
    static constexpr uint32_t kParamTurnRate = 24;
    static constexpr uint32_t kParamTakeOffDistance = 28;
    static constexpr uint32_t kParamWalkSpeedCurve = 40;
    static constexpr uint32_t kParamHoverSpeedCurve = 44;
    static constexpr uint32_t kParamHoverAcceleration = 48;
    static constexpr uint32_t kParamWalkAcceleration = 52;
    static constexpr uint32_t kParamHoverSound = 56;
    static constexpr uint32_t kParamMinFlightSegment = 60;
    static constexpr uint32_t kParamHoverEnabled = 80;
    // Hover sound block fields.
    static constexpr uint32_t kSoundBone = 12;
    static constexpr uint32_t kSoundStart = 16;
    static constexpr uint32_t kSoundStop = 20;
    static constexpr uint32_t kSoundVariable = 24;
    // Action lists of the enemy's typed action block (parameter slot 13).
    static constexpr uint32_t kActionsHoverStart = 0x1C;
    static constexpr uint32_t kActionsHoverEnd = 0x20;
    static constexpr uint32_t kActionsTakeOffStart = 0x30;
    static constexpr uint32_t kActionsTakeOffEnd = 0x34;
    static constexpr uint32_t kActionsLandingStart = 0x38;
    static constexpr uint32_t kActionsLandingEnd = 0x3C;

    static constexpr float kfDefaultWalkSpeed = 3.5f;
    static constexpr float kfDefaultHoverSpeed = 12.0f;
    static constexpr float kfDefaultOvershootRadius = 4.0f;
    // A goal further above or below than this is reached through a path.
    static constexpr float kfMaxDirectHeight = 0.5f;

    struct SlowDown_MsgData {
        float mfFactor;
        float mfDuration;
    };

    SentinelNavigationModule(PathfindingModule& pathfinding, VelocityObstacleAvoidance& avoidance);

    using BaseEnemyNavigationModule::Init;
    void Init(const BaseArgs& anims, unsigned int count) override;
    void ChangeAnims(const BaseArgs&, unsigned int) override {}
    void SetParams(const BaseArgs& params) override;
    bool IsDoneMoving() override;
    void MoveToPos(const BXVector3& position) override;
    void SwitchAnimHelper(AnimTreeHelper helper) override;
    void SetAnimCue(unsigned int cue) override;

    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;

    void EnterWalking(uint32_t previous);
    void ExitWalking(uint32_t next);
    void UpdateWalking(float dt);
    void EnterMoveToHover(uint32_t previous);
    void ExitMoveToHover(uint32_t next);
    void UpdateMoveToHover(float dt);
    void EnterTakingOff(uint32_t previous);
    void ExitTakingOff(uint32_t next);
    void EnterHovering(uint32_t previous);
    void ExitHovering(uint32_t next);
    void UpdateHovering(float dt);
    void EnterLanding(uint32_t previous);
    void ExitLanding(uint32_t next);

    // The combat slot, or (FLT_MAX, 0, 0) without one; the zone's fallback
    // point when it lies outside the combat zone.
    BXVector3 GetWantedCombatPos() const;
    // Moves the goal beside the target by the overshoot radius when the
    // nav mesh there allows it; true when the flight line is blocked.
    bool ComputeOverShootPoint(BXVector3& goal);
    // The first path segment longer than the minimum flight segment; true
    // when it starts at the path's first node.
    bool ComputeHoverPoint(BXVector3& start, BXVector3& end) const;
    void ComputeWalkSpeed(const BXVector3& from, const BXVector3& to, float multiplier);
    void ComputeHoverSpeed();

    bool mbHeld = false;
    bool mbVelocityOwned = true;
    NavigationHelper mWalker;
    NavigationHelper mFlyer;
    ResourceHandle mhForwardAnim = kNoResourceHandle;
    ResourceHandle mhSideAnimNegative = kNoResourceHandle;
    ResourceHandle mhSideAnimPositive = kNoResourceHandle;
    BXVector3 mvDestination{FLT_MAX, FLT_MAX, FLT_MAX};
    float mfTurnRate = 0.0f;
    float mfTurnDuration = 0.0f;
    PathfindingModule& mPathModule;
    bool mbPathRequestPending = false;
    ResourceHandle mhTakeOffAnim = kNoResourceHandle;
    ResourceHandle mhLandingAnim = kNoResourceHandle;
    BXVector3 mvHoverPoint{0.0f, 0.0f, 0.0f};
    float mfTakeOffDistanceSq = FLT_MAX;
    float mfMinFlightSegment = 0.0f;
    float mfRepathDistanceSq = FLT_MAX;
    float mfDestinationDriftSq = FLT_MAX;
    float mfOvershootRadius = kfDefaultOvershootRadius;
    const BaseArgs* mpParams = nullptr;
    BXVector3 mvSavedGravity{0.0f, 0.0f, 0.0f};
    // Hovering took the gravity away and keeps it to give back.
    bool mbGravitySaved = false;
    VariableSFX mHoverSound;
    uint32_t muiSpeedTimer = 0;
    float mfWalkSpeed = kfDefaultWalkSpeed;
    float mfHoverSpeed = kfDefaultHoverSpeed;
    float mfSpeedFactor = 1.0f;
    float mfHoverAcceleration = 0.0f;
    float mfWalkAcceleration = 0.0f;
    ResourceHandle mhWalkSpeedCurve = kNoResourceHandle;
    ResourceHandle mhHoverSpeedCurve = kNoResourceHandle;
    bool mbTurning = false;
    float mfTurnClock = 0.0f;
    uint32_t muiAnimCue = kAnimCue;
    // The state last entered; tells deactivation where the module stood.
    uint32_t muiLastState = STATE_WALKING;

private:
    static bool Stopped(const NavigationHelper& helper);
    // An attack module queued on the enemy's attack layer forbids moving.
    bool AttackForbidsNavigation() const;
    void StopVelocity();
    void FireActions(uint32_t offset) const;
    void PlayOwnAnim(ResourceHandle anim);
    void SetHovering(bool hovering);
    void FlyTo(const BXVector3& goal);
    void PickWalkingAnim(float dt);
};
