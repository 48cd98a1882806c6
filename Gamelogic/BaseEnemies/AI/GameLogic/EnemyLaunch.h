// The flight of a thrown enemy (event 22): on the ballistic velocity of the
// hero's throw, or homing onto a throw target; then it lands, gets up or
// dies.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemyModule.h"
#include "Gamelogic/Common/Helper/PositionHelper.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class BaseEnemy;
struct PhysicPrimCollision_MsgData;

// Payload of the hero's throw (0xE4BFB869).
struct CombatLaunchEnemyData {
    // Only its position at the moment the message arrives is used; the throw does not follow it
    // later.
    GameObjHandle mhTarget;
    float mfHorizontalSpeed;
    float mfVerticalSpeed;
};
// HandleMessage casts the raw payload to this struct, so its layout has to match the sender's:
// three fields of 4 bytes.
static_assert(sizeof(CombatLaunchEnemyData) == 12, "CombatLaunchEnemyData is a 12-byte message payload");

class EnemyLaunch : public BaseEnemyModule {
public:
    static constexpr uint32_t kStateLaunch = 0;

    static constexpr uint32_t kMsgThrowTarget = 0xAB9101F5; // PositionHelper
    static constexpr uint32_t kMsgLaunchData = 0xE4BFB869;  // CombatLaunchEnemyData
    static constexpr uint32_t kMsgLaunched = 0x83C5B094;
    static constexpr uint32_t kMsgHomingOnTarget = 0xFB3C348F; // owner handle
    static constexpr uint32_t kMsgImpact = 0xD22B8F55;
    static constexpr uint32_t kMsgThrownHit = 0x06C494C7;

    // Checks in a row, not seconds; CheckLand counts them down.
    static constexpr uint32_t kStillChecks = 3;
    static constexpr float kfLandDelay = 0.5f;
    static constexpr float kfLaunchGravity = -30.0f;
    static constexpr float kfDefaultThrowSpeed = 20.0f;
    static constexpr float kfDefaultThrowLift = 3.5f;
    static constexpr float kfHomingSpeed = 20.0f;
    static constexpr float kfFastHomingSpeed = 60.0f;
    // A squared distance; change it as the square of the wanted one, so 2 units would be 4.
    static constexpr float kfHomingEndDistanceSq = 1.0f;
    static constexpr float kfHomingLandDistance = 1.0f;
    static constexpr float kfAirborneGroundDistance = 10.0f;

    EnemyLaunch();

    uint32_t HandleMessage(uint32_t id, void* data) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    bool HandleAnimEnd(AnimCueEnd_MsgData* data) override;
    void InitAnimHandle() override;

    void ComputeVelocity(const CombatLaunchEnemyData& data);
    void CheckLand();
    // True when the target was reached, by distance or by the given contact, and the launch has
    // been completed. The contact may be null.
    bool CheckHomingEnd(const PhysicPrimCollision_MsgData* collision);
    // Ends the flight, not always the event: with a landing animation the event lasts until
    // HandleAnimEnd closes it.
    void CompleteLaunch();

    void EnterLaunch(uint32_t previous);
    void UpdateLaunch(float dt);
    void ExitLaunch(uint32_t next);

    bool HasLaunchVelocity() const;

    // Infinite while no throw has given one; set back to infinite once a ballistic flight has used
    // it.
    BXVector3 mvLaunchVelocity;
    ResourceHandle mhLaunchAnim = kNoResourceHandle;
    ResourceHandle mhLandAnim = kNoResourceHandle;
    ResourceHandle mhGetUpAnim = kNoResourceHandle;
    uint32_t muiStillFrames = kStillChecks;
    // Counts down from kfLandDelay; landing is tested once it has run out.
    float mfLandTimer = kfLandDelay;
    // Set with mHomingTarget by kMsgThrowTarget, and cleared on leaving the launch state or on a
    // contact that ends the homing.
    bool mbHoming = false;
    // Doubles as a flag: 0 means gravity is untouched.
    float mfSavedGravity = 0.0f;
    // A copy of the throw target: the hero's record does not outlive its
    // message. No object: no target.
    PositionHelper mHomingTarget;

private:
    BaseEnemy& Enemy() const;
    void ApplyHomingVelocity();
    void StartBallisticFlight();
    void StartHoming();
    void PlayAdditive(ResourceHandle anim, uint32_t flags);
    void HandleObjectCollision(const PhysicPrimCollision_MsgData& collision);
    void HandleEnvironmentCollision();
    void ForgetHomingTarget();
    void SendImpact();
    bool HasImpactFlag() const;
};
