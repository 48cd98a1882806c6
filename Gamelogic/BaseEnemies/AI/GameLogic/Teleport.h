// The teleport: the enemy takes the range token, vanishes without its
// physics, stays unseen while it picks where to come back (a random node of
// its teleport graph, a node hidden from the hero, or the ground under its
// target when its health is low), warns twice with effects and a tingle,
// then reappears facing the target and hurts what it touches. Boss scripts
// can force an early reappearance.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/AttackModule.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/MeleeAttack.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/Util/StaticArray.h"

class AnimTreeHelper;
class BaseEnemy;
struct PhysicPrimCollision_MsgData;

namespace ParamDescBlocks {
// The teleport's tuning block.
struct EnemyTeleportParamsArgs : BaseArgs {};
} // namespace ParamDescBlocks

class Teleport : public AttackModule {
public:
    enum State_e : uint32_t {
        kStateRest = 0,
        kStateTeleportIn = 1,
        kStateTeleportHidden = 2,
        kStateTeleportOut = 3,
        kStateTeleportForcedOut = 4,
        kStateWaitForToken = 5,
        kStateCount = 6,
    };
    static constexpr uint32_t kLayerCount = 1;
    static constexpr uint32_t kNoState = 0xFFFF;
    static constexpr uint32_t kNoName = 0xFFFFFFFFu;
    static constexpr uint32_t kNoTingle = 0xFFFFFFFFu;
    static constexpr uint32_t kNoPrimitive = 0xFFFFFFFFu;
    static constexpr uint32_t kMaxActiveCollisions = 3;
    static constexpr uint32_t kMaxHiddenCandidates = 32;

    // Module arguments.
    static constexpr uint32_t kArgParamsId = 0x10;
    static constexpr uint32_t kArgAnimsId = 0x14;
    // Animation block.
    static constexpr uint32_t kAnimsIn = 0x0C;
    static constexpr uint32_t kAnimsOut = 0x10;
    static constexpr uint32_t kAnimsForcedOut = 0x14;
    // Tuning block.
    static constexpr uint32_t kParamsHitParams = 0x0C;
    static constexpr uint32_t kParamsHiddenTime = 0x10;
    static constexpr uint32_t kParamsHealthThreshold = 0x14;
    static constexpr uint32_t kParamsHiddenMode = 0x18;
    static constexpr uint32_t kParamsMinDistanceFromStart = 0x1C;
    static constexpr uint32_t kParamsMinDistanceFromTarget = 0x20;
    static constexpr uint32_t kParamsSecondWarningFX = 0x24;
    static constexpr uint32_t kParamsFirstWarningFX = 0x28;
    static constexpr uint32_t kParamsFirstWarningTime = 0x2C;
    static constexpr uint32_t kParamsSecondWarningTime = 0x30;
    static constexpr uint32_t kParamsReappearOffset = 0x34;
    static constexpr uint32_t kParamsNearTargetOnly = 0x40;
    static constexpr uint32_t kParamsNearTargetDistance = 0x44;
    static constexpr uint32_t kParamsForceDontSyncValue = 0x48;
    static constexpr uint32_t kParamsTeleportInvulnerable = 0x4C;
    static constexpr uint32_t kParamsSpawnWarningFX = 0x50;
    static constexpr uint32_t kParamsKeepPhysics = 0x54;
    // Switch-on and switch-off event payload: primitive and object names.
    static constexpr uint32_t kColArgsPrimitive = 0x0C;
    static constexpr uint32_t kColArgsObject = 0x10;

    static constexpr float kfTokenWait = 0.1f;
    static constexpr float kfPercent = 0.01f;
    static constexpr float kfGroundRayRise = 1.0f;
    static constexpr float kfGroundRayDepth = 20.0f;
    static constexpr float kfForcedRayRise = 1.0f;
    static constexpr float kfForcedRayDepth = 50.0f;
    static constexpr float kfHiddenRayRise = 1.0f;
    // Below this horizontal squared distance the target stands on the spot.
    static constexpr float kfOnSpotSq = 4.0f;
    // The enemy's physics while it is gone.
    static constexpr uint32_t kKeyPhysicFlag = 0x100;
    static constexpr uint32_t kHiddenContext = 3;
    // A range-token request of one.
    static constexpr uint32_t kRangeTokenList = 1;
    static constexpr uint32_t kHitFlags = 1;
    static constexpr uint32_t kHitFlagMove = 0x40000;
    // What a switched-on primitive takes, and loses when switched off.
    static constexpr uint32_t kPrimFlagsHitting = 0x11;
    static constexpr uint32_t kObjFlagsHero = 0x40;
    static constexpr uint32_t kObjFlagsOther = 0x80;
    static constexpr uint32_t kPrimFlagsOff = 0x51;
    static constexpr uint32_t kObjFlagsOff = 0x182;
    // A result that lets the message go on to others.
    static constexpr uint32_t kResultPass = 2;

    // To the enemy itself: move a warning emitter there (BXVector3).
    static constexpr uint32_t kMsgMoveSecondWarning = 0xAC53F180;
    static constexpr uint32_t kMsgMoveFirstWarning = 0xF2B69C11;
    static constexpr uint32_t kMsgStop = 0x8381A397;
    // Animation events.
    static constexpr uint32_t kEventInvulnerable = 0xD0D4F772;
    static constexpr uint32_t kEventVulnerable = 0x9D3C8DBD;
    static constexpr uint32_t kEventRemovePhysic = 0xBAA42C9B;
    static constexpr uint32_t kEventCollisionOn = 0x30900F2F;
    static constexpr uint32_t kEventCollisionOff = 0xD7339BDD;

    // One switched-on attack primitive: the melee attack's record, which
    // also carries the deferred switch-offs.
    using ActiveCollision = MeleeAttack::ActiveCollision;

    explicit Teleport(Enums::EnemyCombatModule_e kind);

    uint32_t HandleMessage(uint32_t id, void* data) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    void InitData(const BaseArgs* args) override;
    bool CanNavigate() override;
    bool IsReachable() override;
    bool HandleAnimEnd(AnimCueEnd_MsgData* data) override;
    bool HandleAnimEvent(AnimEvent_MsgData* data) override;

    void InitTeleportData(const ParamDescBlocks::EnemyTeleportParamsArgs* params);
    // A node out of the hero's sight; pos and dir are written only when
    // the graph has nodes.
    void GetHiddenPosition(const BXVector3& from, const BXVector3& target, BXVector3& pos, BXVector3& dir);
    // A random node's position; 0 (out untouched) when the graph has none.
    uint32_t GetRandomPosition(BXVector3& out, BXVector3 unused);
    void RemovePhysic();
    void ReplacePhysic(bool full);
    void TryGiveBackToken();
    void DisableAttackCollision();
    bool HandleCollision(const PhysicPrimCollision_MsgData& collision);

    const BXVector3& GetSpot() const { return mvSpot; }
    const BXVector3& GetVanishPosition() const { return mvVanishPosition; }
    float GetTimer() const { return mfTimer; }
    bool IsFirstWarningDone() const { return mbFirstWarningDone != 0; }
    bool IsSecondWarningDone() const { return mbSecondWarningDone != 0; }
    bool IsPhysicsRemoved() const { return mbPhysicsRemoved; }
    bool IsHitActive() const { return mbHitActive != 0; }
    uint32_t GetTingle() const { return muiTingle; }
    uint32_t GetActiveCollisionCount() const { return maActiveCollisions.GetCount(); }
    GameObjHandle GetGraph() const { return mhGraph; }

private:
    AnimTreeHelper& CombatAnims() const;
    GameObjHandle Target() const;
    BXVector3 TargetPosition() const;
    float HealthRatio() const;
    bool IsPending(uint32_t state) const;
    void StartProtection();
    void EndTeleport();
    void StopTingle();
    void FireList(uint32_t list) const;
    bool RayDown(const BXVector3& from, float depth, BXVector3& hit) const;
    float TravelHeight(ResourceHandle cue) const;
    void Warn(GameObjHandle emitter, uint32_t moveMessage, const BXVector3& aim);
    uint32_t NodeCount() const;
    BXVector3 NodePosition(uint32_t index, BXVector3* axisZ) const;
    bool ReadCollisionArgs(const AnimEvent_MsgData& event, ActiveCollision& entry) const;
    void SwitchOn(const ActiveCollision& entry);
    void SwitchOff(const ActiveCollision& entry);
    void SwitchOffNow(const ActiveCollision& entry) const;
    void ApplySwitchOn(const ActiveCollision& entry) const;
    int FindCollision(const ActiveCollision& entry) const;
    bool ModulesAllowToken() const;

    void EnterTeleportIn(uint32_t previous);
    void EnterTeleportHidden(uint32_t previous);
    void UpdateTeleportHidden(float dt);
    void EnterTeleportOut(uint32_t previous);
    void EnterTeleportForcedOut(uint32_t previous);
    void UpdateTeleportForcedOut(float dt);
    void EnterWaitForToken(uint32_t previous);
    void UpdateWaitForToken(float dt);

    GameObjHandle mhHitList = kNoGameObjHandle;
    StaticArray<ActiveCollision, kMaxActiveCollisions> maActiveCollisions;
    const BaseArgs* mpHitBlock = nullptr;
    float mfHiddenTime = 0.0f;
    float mfHealthThreshold = 0.0f;
    BXVector3 mvVanishPosition;
    const BaseArgs* mpParams = nullptr;
    ResourceHandle mhTeleportInAnim = kNoResourceHandle;
    ResourceHandle mhTeleportOutAnim = kNoResourceHandle;
    ResourceHandle mhForcedOutAnim = kNoResourceHandle;
    float mfTimer = 0.0f;
    uint32_t muiSavedEnvFlags = 0;
    BXVector3 mvSavedGravity;
    GameObjHandle mhGraph = kNoGameObjHandle;
    GameObjHandle mhFirstWarningFX = kNoGameObjHandle;
    GameObjHandle mhSecondWarningFX = kNoGameObjHandle;
    float mfFirstWarningTime = 0.0f;
    float mfSecondWarningTime = 0.0f;
    uint8_t mbSecondWarningDone = 0;
    uint8_t mbFirstWarningDone = 0;
    BXVector3 mvReappearOffset;
    uint8_t mbNearTargetOnly = 0;
    float mfNearTargetDistanceSq = 0.0f;
    uint8_t mbForceDontSyncValue = 1;
    uint8_t mbTeleportInvulnerable = 0;
    uint8_t mbSpawnWarningFX = 0;
    uint8_t mbKeepPhysics = 0;
    BXVector3 mvSpot;
    uint32_t muiTingle = kNoTingle;
    uint8_t mbHitActive = 0;
    // Set while the body is without its physics: a teleport cut off then
    // still gives them back.
    bool mbPhysicsRemoved = false;
};
