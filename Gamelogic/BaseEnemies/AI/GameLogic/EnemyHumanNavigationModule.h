// The movement module of human enemies, drones and mini bosses. A
// navigation helper on the enemy's path module does the walking; this
// module decides each update where the enemy should stand (its combat slot,
// kept inside its combat zone), whether it walks or runs and how fast, when
// it turns round on the spot to face its target, which movement animation
// suits the angle between facing and velocity, and pauses the enemy's main
// tree while a navigation jump plays. Web slow-downs scale its speed for a
// while; a synchronised combat move freezes it.
#pragma once

#include <cstdint>

#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/BaseEnemyNavigationModule.h"
#include "Gamelogic/BaseGameplay/Helper/NavigationHelper.h"

class PathfindingModule;
class VelocityObstacleAvoidance;

class EnemyHumanNavigationModule : public BaseEnemyNavigationModule {
public:
    static constexpr uint32_t kParamsType = 0x7E9E7BF5;
    static constexpr uint32_t kMsgHoldMovement = 0xD8848FB5;
    static constexpr uint32_t kMsgReleaseMovement = 0xEE2DF904;
    // {f32 factor, f32 duration}.
    static constexpr uint32_t kMsgSlowDown = 0x3F231C81;
    static constexpr uint32_t kAnimCue = 0x4E7D63B4;

    enum NavigationMode_e : uint8_t {
        MODE_RUN = 0,
        MODE_WALK = 1,
        MODE_UNDECIDED = 2,
    };

    struct SlowDown_MsgData {
        float mfFactor;
        float mfDuration;
    };

    EnemyHumanNavigationModule(PathfindingModule& pathfinding, VelocityObstacleAvoidance& avoidance);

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

    void EnterNavigation(uint32_t previous);
    void UpdateNavigation(float dt);
    void ChooseNavigationMode(const BXVector3& position, const BXVector3& destination, const BXVector3& target);
    void SetMovementSpeed(const BXVector3& position, const BXVector3& destination);
    // The combat slot, or (FLT_MAX, 0, 0) without one; the zone's fallback
    // point when it lies outside the combat zone.
    BXVector3 ComputeDestination() const;

    NavigationHelper mNavigation;
    uint8_t mucNavigationMode = MODE_UNDECIDED;
    ResourceHandle mhForwardAnim = kNoResourceHandle;
    ResourceHandle mhSideAnimNegative = kNoResourceHandle;
    ResourceHandle mhSideAnimPositive = kNoResourceHandle;
    float mfAvoidanceClock = 0.0f;
    BXVector3 mvDestination;
    float mfTurnRate = 0.0f;
    float mfTurnDuration = 0.0f;
    float mfRepathDistanceSq = 0.0f;
    float mfDestinationDriftSq = 0.0f;
    float mfWalkRadiusSq = 0.0f;
    float mfTargetWalkRadiusSq = 0.0f;
    float mfWalkAcceleration = 0.0f;
    float mfRunAcceleration = 0.0f;
    ResourceHandle mhSpeedCurve = kNoResourceHandle;
    float mfDefaultSpeed = 0.0f;
    bool mbTurning = false;
    bool mbHeld = false;
    bool mbVelocityOwned = true;
    uint32_t muiSpeedTimer = 0;
    float mfSpeedFactor = 1.0f;
    float mfTurnClock = 0.0f;

private:
    static constexpr uint32_t kStateNavigation = 0;
    bool HelperStopped() const;
    void LookAt(const BXVector3& point);
    void ApplyMode(NavigationMode_e mode, float acceleration);
    void StopVelocity();
    void PickMovementAnim(float dt);
};
