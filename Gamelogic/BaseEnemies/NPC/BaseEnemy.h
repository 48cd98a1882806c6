// The logic object every enemy derives from: its parameter blocks, banks,
// health, reaction modules, patrol, path and avoidance, and the life of an
// enemy from construction through initialisation, activation, reset,
// deactivation and destruction. Each concrete class builds its own main
// tree. An enemy whose required parameters are missing removes itself.
#pragma once

#include <cfloat>
#include <cstdint>

#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/BaseEnemies/AI/EnemyCombatKnowledgeBank.h"
#include "Gamelogic/BaseEnemies/AI/EnemyKnowledgeBank.h"
#include "Gamelogic/BaseEnemies/Helper/EnemyParamsHelper.h"
#include "Gamelogic/BaseEnemies/Helper/HealthHelper.h"
#include "Gamelogic/BaseEnemies/NPC/EnemyReactionModuleStandIn.h"
#include "Gamelogic/BaseGameplay/AI/GameLogic/HumanPatrol.h"
#include "Gamelogic/BaseGameplay/BT/Behavior/SendMessageBehavior.h"
#include "Gamelogic/BaseGameplay/BT/BehaviorTreeModule.h"
#include "Gamelogic/BaseGameplay/BT/KnowledgeBank/AIBaseKnowledgeBank.h"
#include "Gamelogic/BaseGameplay/Helper/ModelVariationHelper.h"
#include "Gamelogic/BaseGameplay/Manager/WebshotTargetModuleStandIn.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Common/Pathfinding/VelocityObstacleAvoidance.h"
#include "Gamelogic/Common/Util/PathfindingStandIn.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/Util/StaticArray.h"

class BaseEnemy : public BaseLogic {
public:
    enum State_e : uint32_t {
        STATE_INVALID_PARAMS = 0,
        STATE_ACTIVE = 1,
        STATE_COUNT = 2,
    };
    // Layer 0 runs what the main tree chose, layer 1 the active state,
    // layer 2 the detection module.
    static constexpr uint32_t kLayerBehavior = 0;
    static constexpr uint32_t kLayerMain = 1;
    static constexpr uint32_t kLayerDetection = 2;
    static constexpr uint32_t kLayerCount = 3;

    enum BaseEnemyEvent_e : uint8_t {
        EVENT_NONE = 0,
        EVENT_DEATH = 24,
    };

    // Messages to the enemy itself.
    static constexpr uint32_t kMsgInitAnimHandle = BaseEnemyModule::kMsgInitAnimHandle;
    static constexpr uint32_t kMsgInitSFXHandle = BaseEnemyModule::kMsgInitSFXHandle;
    static constexpr uint32_t kMsgPostActivate = 0xA9983A2B;
    static constexpr uint32_t kMsgPostDeactivate = 0x637F023B;
    static constexpr uint32_t kMsgRemoveInvalid = 0x4F9B9739;
    static constexpr uint32_t kMsgSideActivated = 0xB70C7DA0;
    static constexpr uint32_t kMsgSpawnedCopyGone = 0x5FE7BEA4;

    // Argument record offsets.
    static constexpr uint32_t kArgPatrolGraph = 0x10;
    static constexpr uint32_t kArgSecondPatrolGraph = 0x14;
    static constexpr uint32_t kArgAlertPatrolGraph = 0x18;
    static constexpr uint32_t kArgInterludes = 0x20;
    static constexpr uint32_t kArgSquads = 0x24;
    static constexpr uint32_t kArgRootParams = 0x28;
    static constexpr uint32_t kArgCombatZone = 0x2C;
    static constexpr uint32_t kArgSide = 0x30;
    static constexpr uint32_t kArgActivationActions = 0x5C;
    static constexpr uint32_t kArgVariationSeed = 0x60;

    static constexpr uint32_t kNoName = 0xFFFFFFFFu;
    static constexpr uint32_t kNoSide = 0xFFFFFFFFu;
    static constexpr uint32_t kNoPrimitive = 0xFFFFFFFFu;
    static constexpr uint8_t kNoBone = 255;
    static constexpr uint32_t kBoneCount = 12;
    static constexpr uint32_t kReactionModuleCount = 16;
    static constexpr uint32_t kMaxInterludes = 4;
    static constexpr uint32_t kObjectGroup = 15;
    static constexpr uint32_t kEnemyGroupMask = 0x108000;
    static constexpr float kfTreeInterval = 0.2f;
    static constexpr float kfStartStunDuration = 5.0f;
    static constexpr float kfStartStunHealthRatio = 0.5f;
    // Archetypes from here up are always moved by contextual combat moves.
    static constexpr uint32_t kArchetypeCount = 33;
    static constexpr uint32_t kFakeSyncHurtCount = 6;
    // The animation cue slot the patrol plays in.
    static constexpr uint32_t kPatrolAnimSlot = 0x4E7D63B4;
    static constexpr uint32_t kStunEffectTemplate = 0x5D6826E3;
    static constexpr uint32_t kSoundBlockType = 0xC700F314;

    // Which action list of an interlude step GetInterludeEvent gives.
    enum BaseEnemyInterludeActionType : uint32_t {
        INTERLUDE_ACTION_START = 0,
        INTERLUDE_ACTION_SECOND = 1,
        INTERLUDE_ACTION_THIRD = 2,
    };

    // Reaction modules, in the order they are constructed.
    enum Reaction_e : uint32_t {
        REACTION_COMBAT_SYNC,
        REACTION_WEB_STUN,
        REACTION_DEATH,
        REACTION_HURT,
        REACTION_KNOCKBACK,
        REACTION_FORCE_ANIM,
        REACTION_TAUNT,
        REACTION_GROUND_VULNERABLE,
        REACTION_DETECTION,
        REACTION_LAUNCH,
        REACTION_WAKE_UP,
        REACTION_SCAN,
        REACTION_SPAWN,
        REACTION_REACTION,
        REACTION_FALL,
        REACTION_ALERT,
    };

    struct BaseEnemyInterludeCondition {
        uint32_t muiHealthThreshold;
        uint32_t muiStep;
    };

    BaseEnemy(unsigned int stateCount, const BaseArgs* args, BaseEnemyNavigationModuleStandIn& navigation,
              unsigned int layerCount);
    ~BaseEnemy() override;

    void Init() override;
    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    virtual void SetupForWebGrab() {}
    virtual uint32_t GetTeleportGraphCRC() { return kNoName; }
    virtual uint32_t GetTrapParamsCRC() { return kNoName; }
    virtual void DisableTrap(unsigned int) {}
    virtual float GetAvoidanceRadiusModifier() { return -1.0f; }
    virtual void Activate();
    virtual void EndSleep() {}
    virtual void DropAllWeapons();
    virtual void DeactivateObjCol();
    virtual void EnableForcefield() {}
    virtual void DisableForcefield(bool) {}
    virtual void ActivatingForcefield() {}
    virtual bool CanCounterCombatJump() { return false; }
    virtual bool IsAffectedByContextualCombatMove();
    virtual void SetForceDontSync(bool) {}
    virtual bool GetForceDontSync() { return false; }
    virtual void SetForceSync(bool) {}
    virtual void ResetHealthToFull() {}
    virtual bool CheckStunAbsorption() { return false; }
    virtual bool CheckWallProximityEnabled() { return true; }
    virtual void PostActivate();
    virtual void Deactivate();
    virtual void PostDeactivate();
    virtual void ResetPhysic();
    virtual void Reset();
    virtual void PostReset();
    virtual void InitPhysic();
    // Each concrete class builds its main tree.
    virtual void InitBehavior() = 0;
    virtual bool InitParams();
    virtual void InitAnim();
    virtual void InitAnimHandle();
    virtual void UnregisterFromAll();
    virtual void PostUnregisterFromAll();
    virtual bool CheckShouldTriggerInterlude();
    virtual bool CheckIsLastEnemyInCombat();
    virtual bool CheckEnemyAcceptInterlude() { return true; }
    virtual bool WillBlockWebGrab();
    virtual bool IsForceFieldActive() { return false; }
    virtual bool CheckMustDisarm(unsigned int) { return false; }

    void EnterInvalidParams(uint32_t previous);
    void ExitInvalidParams(uint32_t next);
    void InitInterludeData();
    void InitCombatZoneData();
    void InitSFX();
    void InitModelVariation(const ParamDescBlocks::EnemyModelParamsArgs& entry);
    // The animation list of the current interlude step; null without one.
    const void* GetInterludeAnims() const;
    // The current step's action list for the type (1 and 2: the second and
    // third lists, which move on to the next step when advance is set);
    // null without a step.
    const GLArgBlockArray<GLActionArgs>* GetInterludeEvent(BaseEnemyInterludeActionType type, bool advance);
    static bool CompareInterludeCondition(const BaseEnemyInterludeCondition& a, const BaseEnemyInterludeCondition& b);

    GameObjHandle GetCocoonHandle() const { return mhCocoon; }
    const EnemyParamsHelper& GetParams() const { return mParams; }

    BXVector3 mavWorldTransform[4];
    BehaviorTreeModule mMainTree;
    SendMessageBehavior<unsigned int> mPatrolGraphNode;
    ResourceHandle muiMainAnimation = kNoResourceHandle;
    uint32_t mauiPhysicModules[4] = {};
    uint32_t muiSoundType = 0;
    uint32_t muiSoundParameter = 0;
    GameObjHandle mhSelf = kNoGameObjHandle;
    EnemyParamsHelper mParams;
    uint32_t muiKeyPrimitive = kNoPrimitive;
    uint8_t mauiBones[kBoneCount];
    AIBaseKnowledgeBank mAIBank;
    EnemyKnowledgeBank mEnemyBank;
    EnemyCombatKnowledgeBank mCombatBank;
    float mfCombatCountdown = 0.0f;
    EnemyReactionModuleStandIn maReactions[kReactionModuleCount];
    HumanPatrol mPatrol;
    EnemyCombatModuleStandIn mCombat;
    VelocityObstacleAvoidance mAvoidance;
    PathfindingModuleStandIn mPathfinding;
    BaseEnemyNavigationModuleStandIn& mNavigation;
    AnimTreeHelper mAnimHelper;
    HealthHelper mHealth;
    uint8_t mbIgnoringHits = 0;
    ResourceHandle mhGeometryVariant = kNoResourceHandle;
    ResourceHandle mhAuxGeometryVariant = kNoResourceHandle;
    uint32_t muiVariationSeed = 0;
    uint8_t muiCurrentEvent = EVENT_NONE;
    WebshotTargetModuleStandIn mWebshotTarget;
    uint32_t muiInterludeStep = 0;
    const BaseArgs* mpInterludeBlock = nullptr;
    StaticArray<BaseEnemyInterludeCondition, kMaxInterludes> mInterludes;
    BXVector3 mvEventDestination{FLT_MAX, FLT_MAX, FLT_MAX};
    GameObjHandle mhSpawner = kNoGameObjHandle;
    uint8_t mbPostInitialised = 0;
    // Created with -1 entries by the first animation that needs it.
    bool mbFakeSyncHurtsCreated = false;
    ResourceHandle mahFakeSyncHurts[kFakeSyncHurtCount] = {};
    ResourceHandle mhAdditiveHurt = kNoResourceHandle;
    GameObjHandle mhStunEffectTemplate = kNoGameObjHandle;
    float mfStunHealthRatio = kfStartStunHealthRatio;
    float mfStunDuration = kfStartStunDuration;
    uint8_t mbStunUsed = 0;
    uint32_t muiHitsAllowedWhileStunned = 0;
    uint32_t muiHitsTakenWhileStunned = 0;
    uint8_t mbNoModelVariation = 0;
    uint8_t mbAnimationsInitialised = 0;
    GameObjHandle mhCocoon = kNoGameObjHandle;
    uint8_t mbInvalidParamsLeft = 0;

    // Every enemy takes the sound variant this counter names; it goes back
    // to 0 after each use.
    static inline uint32_t smuiSoundTypeCounter = 0;

private:
    void SetUpBlobShadow();
    const BaseArgs* CurrentInterludeStep() const;
    void PickModelVariation();
    void ApplyAutoDeactivation();
    void SetAnimationSlot(HumanPatrol::HumanPatrolParams& patrol, uint32_t type, ResourceHandle animation);
    void PostThinkUpdate(float dt);
    void ReadWorldTransform();
    void DrawStunValues();
    void FireActivationActions();
    bool CanCallDirectly() const;
    void LeaveSquads(bool countDeath);
};
