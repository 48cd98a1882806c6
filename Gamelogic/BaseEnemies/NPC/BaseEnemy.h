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
#include "Engine/Physic/PSPhysicParams.h"
#include "Engine/Physic/SoftBodyHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/BaseEnemies/AI/EnemyCombatKnowledgeBank.h"
#include "Gamelogic/BaseEnemies/AI/EnemyKnowledgeBank.h"
#include "Gamelogic/BaseEnemies/AI/EnemyTargetSensor.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/AttackModule.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/BaseEnemyCombatSync.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/BaseEnemyNavigationModule.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyAlert.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyCombatModule.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyDeath.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyDetection.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyEventMoveModule.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyFall.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyForceAnim.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyGroundVulnerable.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyHurt.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyKnockback.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyLaunch.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyReaction.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyScan.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemySpawn.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyTaunt.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyWakeUp.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyWebStun.h"
#include "Gamelogic/BaseEnemies/Helper/EnemyParamsHelper.h"
#include "Gamelogic/BaseEnemies/Helper/HealthHelper.h"
#include "Gamelogic/BaseGameplay/AI/GameLogic/HumanPatrol.h"
#include "Gamelogic/BaseGameplay/BT/Behavior/ExecuteAndWaitForCompletedBehavior.h"
#include "Gamelogic/BaseGameplay/BT/Behavior/SendMessageBehavior.h"
#include "Gamelogic/BaseGameplay/BT/BehaviorTreeModule.h"
#include "Gamelogic/BaseGameplay/BT/BehaviorTreeModuleUpdateInfo.h"
#include "Gamelogic/BaseGameplay/BT/KnowledgeBank/AIBaseKnowledgeBank.h"
#include "Gamelogic/BaseGameplay/BT/Sensor/AIDefaultSensor.h"
#include "Gamelogic/BaseGameplay/Helper/ModelVariationHelper.h"
#include "Gamelogic/BaseGameplay/Objects/WebshotTargetModule.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Common/Pathfinding/PathfindingModule.h"
#include "Gamelogic/Common/Pathfinding/VelocityObstacleAvoidance.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/Util/StaticArray.h"

struct AnimEvent_MsgData;
struct CombatHelperData;
struct HitData;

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

    // The number is the priority.
    enum BaseEnemyEvent_e : uint8_t {
        EVENT_NONE = 0,
        EVENT_TAUNT = 1,
        EVENT_MINIBOSS_TAUNT = 2,
        EVENT_KEEP_FLAG_A = 3,
        EVENT_SCAN = 4,
        EVENT_FORCE_ANIM = 5,
        EVENT_WAKE_UP = 6,
        EVENT_FORCEFIELD_ANIM = 7,
        EVENT_REACTION = 8,
        EVENT_SCRIPTED_MOVE = 9,
        EVENT_IDLE_ANIM = 10,
        EVENT_FALL = 12,
        EVENT_HURT = 13,
        EVENT_COMBAT_SYNC = 14,
        EVENT_GROUND_VULNERABLE = 15,
        EVENT_WEB_STUN = 16,
        EVENT_KNOCKBACK = 19,
        EVENT_LAUNCH = 22,
        EVENT_TOO_FAR_FROM_GROUND = 23,
        EVENT_DEATH = 24,
        EVENT_SPAWN = 25,
        EVENT_TREE_OFF = 26,
        EVENT_COUNT = 27,
    };

    // Messages to the enemy itself.
    static constexpr uint32_t kMsgInitAnimHandle = BaseEnemyModule::kMsgInitAnimHandle;
    static constexpr uint32_t kMsgInitSFXHandle = BaseEnemyModule::kMsgInitSFXHandle;
    static constexpr uint32_t kMsgPostActivate = 0xA9983A2B;
    static constexpr uint32_t kMsgPostDeactivate = 0x637F023B;
    static constexpr uint32_t kMsgRemoveInvalid = 0x4F9B9739;
    static constexpr uint32_t kMsgSideActivated = 0xB70C7DA0;
    static constexpr uint32_t kMsgSpawnedCopyGone = 0x5FE7BEA4;
    static constexpr uint32_t kMsgThrowEvent = 0x882C1935;
    static constexpr uint32_t kMsgStartAttackingHero = 0x5E79B39D;
    static constexpr uint32_t kMsgStopAttackingHero = 0xA0C4C19D;
    static constexpr uint32_t kMsgAddAttackModule = 0xA1AF4F1E;
    static constexpr uint32_t kMsgFillCombatModules = 0x77F98D21;
    static constexpr uint32_t kMsgWhomAttacking = 0x9F46FFB0;
    static constexpr uint32_t kMsgSquadAware = 0xA26B0AE3;
    static constexpr uint32_t kMsgSquadAlarm = 0x2E4B4836;
    static constexpr uint32_t kMsgReleaseMovement = 0xEE2DF904;
    static constexpr uint32_t kMsgWebShotReaction = 0x447483BE;
    static constexpr uint32_t kMsgStartCombatCountdown = 0x4DBB45BA;
    static constexpr uint32_t kMsgEndStun = 0x64D47592;
    static constexpr uint32_t kMsgTooFarFromGround = 0x271FCF18;
    static constexpr uint32_t kMsgResetAttackFactor = 0x506DF178; // f32 factor
    static constexpr uint32_t kMsgResetCombatBrain = 0x5C9B61F6;
    static constexpr uint32_t kMsgFlagAwareOfHero = 0x9B0B77A4;
    static constexpr uint32_t kMsgResetSearch = 0xB660EF3D;
    static constexpr uint32_t kMsgRestartPatrol = 0x843F2027;
    // The health query (a u32 answer); also how a death reaches the
    // enemy's linked object.
    static constexpr uint32_t kMsgAskHealth = 0x524C9DA5;
    // To the hero.
    static constexpr uint32_t kMsgHeroHitEnemy = 0x006F6F4B;
    static constexpr uint32_t kMsgHeroTold = 0xC9AF6973;
    static constexpr uint32_t kMsgHeroStunPower = 0x0F5776E7;
    static constexpr uint32_t kMsgHeroPromptAllowed = 0x86353CA5;
    static constexpr uint32_t kMsgHeroWebShotHit = 0xF66B050C;
    static constexpr uint32_t kMsgHeroEnemyDied = 0xAA980F18;
    // To the stun effect: switch it off.
    static constexpr uint32_t kMsgEffectOff = 0x5CC2F746;
    // Character state flag: the ground-vulnerable module holds an object.
    static constexpr uint32_t kCharHoldsObject = 0x80;
    // Button prompt of the signature move.
    static constexpr uint32_t kPromptPriority = 1;
    static constexpr uint32_t kPromptText = 0x4877649E;
    static constexpr uint32_t kPromptSecondText = 0xF952AA3F;

    // Argument record offsets.
    // The animation event of a death: the enemy falls if his health is gone.
    static constexpr uint32_t kAnimEventDeath = 0x0E8E5467;
    static constexpr uint32_t kArgPatrolGraph = 0x10;
    static constexpr uint32_t kArgSecondPatrolGraph = 0x14;
    static constexpr uint32_t kArgAlertPatrolGraph = 0x18;
    static constexpr uint32_t kArgInterludes = 0x20;
    static constexpr uint32_t kArgSquads = 0x24;
    static constexpr uint32_t kArgRootParams = 0x28;
    static constexpr uint32_t kArgCombatZone = 0x2C;
    static constexpr uint32_t kArgSide = 0x30;
    static constexpr uint32_t kArgStartAttackActions = 0x1C;
    static constexpr uint32_t kArgStopAttackActions = 0x34;
    static constexpr uint32_t kArgHitActions = 0x3C;
    static constexpr uint32_t kArgActivationActions = 0x5C;
    static constexpr uint32_t kArgVariationSeed = 0x60;

    static constexpr uint32_t kNoName = 0xFFFFFFFFu;
    static constexpr uint32_t kNoSide = 0xFFFFFFFFu;
    // Three-way-fight sides.
    static constexpr uint32_t kSideFirst = 0;
    static constexpr uint32_t kSideSecond = 1;
    // Vision states of the detection module.
    static constexpr Enums::VisionState_e kVisionCombat = Enums::VISIONSTATE_COMBAT;
    static constexpr Enums::VisionState_e kVisionPatrol = Enums::VISIONSTATE_PATROL;
    static constexpr Enums::VisionState_e kVisionWakeUp = Enums::VISIONSTATE_WAKEUP;
    static constexpr Enums::VisionState_e kVisionScan = Enums::VISIONSTATE_SCAN;
    static constexpr Enums::VisionState_e kVisionOff = Enums::VISIONSTATE_OFF;
    static constexpr uint32_t kNoPrimitive = 0xFFFFFFFFu;
    static constexpr uint32_t kNoTimer = 0xFFFFFFFFu;
    // Id the stun timer reports with.
    static constexpr uint32_t kStunTimerId = 0;
    static constexpr uint8_t kNoBone = 255;
    static constexpr uint32_t kBoneCount = 12;
    // The bone slot the cocoon hangs from.
    static constexpr uint32_t kBoneSlotCocoon = 10;
    static constexpr uint32_t kReactionModuleCount = 16;
    static constexpr uint32_t kMaxAttackModules = 16;
    // Allocation tag of the attack modules.
    static constexpr unsigned short kAttackModuleTag = 0;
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

    // Prompt of the signature move.
    enum PromptState_e : uint8_t {
        PROMPT_NONE = 0,
        PROMPT_HIDDEN = 1,
        PROMPT_SHOWN = 2,
    };

    // Payload of ActivateEnemyCopy (0x2F6114F8).
    struct ActivateEnemyCopyInfo {
        GameObjHandle mhSpawner;
        GameObjHandle mhTarget;
        uint8_t mbHasDestination;
        uint8_t mbAwareOfHero;
        float mafDestination[3];
    };

    // Payload of 0x459B2735: a copy that fights inside a combat zone (the
    // spawn point's parameter block, read as a combat-zone block; null: none).
    struct ActivateInZoneInfo {
        ActivateEnemyCopyInfo mCopy;
        const BaseArgs* mpCombatZone;
    };

    // Payload of AddAttackModule (0xA1AF4F1E): the module comes back.
    struct AttackBehaviorSetupInfo {
        AttackModule* mpModule;
        Enums::EnemyCombatModule_e meKind;
    };

    struct BaseEnemyInterludeCondition {
        uint32_t muiHealthThreshold;
        uint32_t muiStep;
    };

    BaseEnemy(unsigned int stateCount, const BaseArgs* args, BaseEnemyNavigationModule& navigation,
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
    virtual void CatchEventEnd(BaseEnemyEvent_e event);
    virtual void EnableForcefield() {}
    virtual void DisableForcefield(bool) {}
    virtual void ActivatingForcefield() {}
    virtual bool CanCounterCombatJump() { return false; }
    virtual bool IsAffectedByContextualCombatMove();
    virtual void SetForceDontSync(bool) {}
    virtual bool GetForceDontSync() { return false; }
    virtual void SetForceSync(bool) {}
    // A hit of the enemy's gave the hero a chance to be taunted.
    virtual void NotifyTauntOpportunity(unsigned int) {}
    virtual void ResetHealthToFull() {}
    virtual bool CheckStunAbsorption() { return false; }
    virtual void TriggerTooFarFromGroundDeath();
    virtual bool CheckWallProximityEnabled() { return true; }
    virtual void PostActivate();
    virtual void Deactivate();
    virtual void PostDeactivate();
    virtual void ResetPhysic();
    virtual void Reset();
    virtual void PostReset();
    virtual void FillRequestedCombatData(CombatHelperData& data, bool withReset);
    virtual void PlayFakeSyncHurt();
    virtual bool HandleHit(HitData* hit);
    virtual void HandleWebShotHit(HitData* hit);
    virtual void InitPhysic();
    // Each concrete class builds its main tree.
    virtual void InitBehavior() = 0;
    virtual bool InitParams();
    virtual void InitAnim();
    virtual void InitAnimHandle();
    virtual void AddAttackModule(AttackBehaviorSetupInfo& info);
    virtual void CatchEvent(BaseEnemyEvent_e event);
    virtual void PostThinkUpdate(float dt);
    virtual void UnregisterFromAll();
    virtual void PostUnregisterFromAll();
    virtual bool CheckShouldTriggerInterlude();
    virtual bool CheckIsLastEnemyInCombat();
    virtual bool CheckEnemyAcceptInterlude() { return true; }
    virtual bool WillBlockWebGrab();
    virtual bool IsForceFieldActive() { return false; }
    virtual bool CheckMustDisarm(unsigned int) { return false; }
    virtual bool ModuleNeedsDetection(BaseModule* module);
    virtual void ActivateEnemyCopy(ActivateEnemyCopyInfo* info);
    virtual bool HandleAnimEvent(AnimEvent_MsgData* event);
    virtual void PlayAdditiveHurt(const void* move);
    uint32_t HandleAction(const ActionContext* context) override;

    // The reaction module built for the slot, else its stand-in.
    BaseEnemyModule& ReactionModule(Reaction_e reaction);

    // Events.
    bool ThrowEvent(BaseEnemyEvent_e event, bool keepPending);
    bool HandleUpdateBehavior(const UpdateBehaviorMsgData& msg, bool again);
    uint32_t RetrieveCharacterStateFlag();

    // Targets.
    void FlagAwareOfHero();
    void FlagInCombat();
    void AssignTarget(GameObjHandle target);

    // Attack modules.
    AttackModule* GetAttackModule(Enums::EnemyCombatModule_e kind) const;
    void FreeCombatMemory();
    uint32_t GetAttackModuleCount() const { return maAttackModules.GetCount(); }

    // Hits, stun and death.
    bool CheckMustTriggerStun(unsigned int flags, unsigned int damage);
    bool CheckDamageAbsorption(const HitData& hit);
    void ClearStun();
    // Hits raise no reaction while invulnerable; the combat table is told,
    // and with webshot the web-shot target list too.
    void SetInvulnerable(bool invulnerable, bool webshot);
    void DisplayStunFX(bool on);
    void DisplaySignatureMovePrompt(bool show, bool setEnabled);
    void CheckVulnerablePromptState();
    void HandleDeath(unsigned int& deathKind);
    virtual void GiveDeathXP();
    void TriggerGenericRagdoll();
    void ActivateRagdoll();
    void ApplyAnimScaling(float scale);
    bool IsStunned() const { return (mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagStunned) != 0; }
    // Which fake-sync hurt animation fits where the target stands.
    uint32_t PickFakeSyncHurt();
    BehaviorTreeModuleUpdateInfo MakeTreeInfo(bool withCombatBank);

    void EnterInvalidParams(uint32_t previous);
    void ExitInvalidParams(uint32_t next);
    void InitInterludeData();
    void InitCombatZoneData();
    // The navigation module's zone and anchor from a combat-zone block.
    void SetCombatZone(const BaseArgs& zone);
    void InitSFX();
    void InitVision();
    void InitModelVariation(const ParamDescBlocks::EnemyModelParamsArgs& entry);
    // The animation list of the current interlude step; null without one.
    const void* GetInterludeAnims() const;
    // The current step's action list for the type (1 and 2: the second and
    // third lists, which move on to the next step when advance is set);
    // null without a step.
    const GLArgBlockArray<GLActionArgs>* GetInterludeEvent(BaseEnemyInterludeActionType type, bool advance);
    static bool CompareInterludeCondition(const BaseEnemyInterludeCondition& a, const BaseEnemyInterludeCondition& b);

    // Wraps the enemy in its cocoon (once), made from the template the flags
    // block names.
    void SpawnCocoon();
    GameObjHandle GetCocoonHandle() const { return mhCocoon; }
    // Ties the enemy with a web rope to what lies above one of its bones.
    void WebEnemyToEnv();
    SoftBodyHandle GetWebRope() const { return mhWebRope; }
    // Word +0x0c of the references block; 0 without it.
    uint32_t GetArchetype() const;
    const EnemyParamsHelper& GetParams() const { return mParams; }

    BXVector3 mavWorldTransform[4];
    BehaviorTreeModule mMainTree;
    SendMessageBehavior<unsigned int> mPatrolGraphNode;
    ResourceHandle muiMainAnimation = kNoResourceHandle;
    // The physics modules made by InitPhysic; the first moves the body by animation.
    static constexpr uint32_t kPhysicModuleMoveByAnim = 0;
    uint32_t mauiPhysicModules[4] = {};
    // The body's settings as Init found them; ResetPhysic writes them back.
    PSPhysicParams mPhysicParams;
    uint32_t muiSoundType = 0;
    uint32_t muiSoundParameter = 0;
    GameObjHandle mhSelf = kNoGameObjHandle;
    EnemyParamsHelper mParams;
    uint32_t muiKeyPrimitive = kNoPrimitive;
    uint8_t mauiBones[kBoneCount];
    AIBaseKnowledgeBank mAIBank;
    EnemyKnowledgeBank mEnemyBank;
    EnemyCombatKnowledgeBank mCombatBank;
    AIDefaultSensor mDefaultSensor;
    EnemyTargetSensor* mpTargetSensor = nullptr;
    float mfCombatCountdown = 0.0f;
    float mfCombatRandomFactor = 1.0f;
    BaseEnemyCombatSync mCombatSync;
    EnemyDetection mDetection;
    EnemyWakeUp mWakeUp;
    EnemyScan mScan;
    // Set while the enemy blocks; its synchronised reactions then block too.
    uint8_t mbBlocking = 0;
    // Cleared while a leaping attack commits the enemy; set again when it
    // lands.
    uint8_t mbSyncHold = 1;
    // Set while a scripted sequence keeps the enemy from reacting to hits.
    uint8_t mbHitReactionLock = 0;
    // While non-zero an attack that lands gives the hero no taunt chance.
    uint32_t muiTauntBlock = 0;
    // The bone the synchronised moves put the enemy's master base at, and
    // the bone the enemies' sight looks at while it fights in step.
    uint8_t muiMasterBaseIndex = kNoBone;
    uint8_t muiDetectionBone = kNoBone;
    EnemyWebStun mWebStun;
    EnemyHurt mHurt;
    EnemyKnockback mKnockback;
    EnemyLaunch mLaunch;
    EnemyFall mFall;
    EnemyGroundVulnerable mGroundVulnerable;
    EnemyDeath mDeath;
    EnemyForceAnim mForceAnim;
    EnemyTaunt mTaunt;
    EnemyReaction mReaction;
    EnemySpawn mSpawn;
    // Set while a fall or a wall impact keeps the enemy out of the hero's reach.
    uint8_t mbOutOfReach = 0;
    HumanPatrol mPatrol;
    EnemyCombatModule mCombat;
    EnemyEventMoveModule mScriptedMove{&mPathfinding};
    VelocityObstacleAvoidance mAvoidance;
    PathfindingModule mPathfinding;
    // After the path module: the alert sets its look-ahead.
    EnemyAlert mAlert{mPathfinding, mAvoidance};
    BaseEnemyNavigationModule& mNavigation;
    StaticArray<AttackModule*, kMaxAttackModules> maAttackModules;
    // Main-tree leaves the concrete classes link into their trees.
    ExecuteAndWaitForCompletedBehavior mPatrolNode{&mPatrol, BTBaseNode::kNoStateId};
    ExecuteAndWaitForCompletedBehavior mAlertNode{&mAlert, BTBaseNode::kNoStateId};
    SendMessageBehavior<void*> mSearchResetNode;
    SendMessageBehavior<void*> mPatrolRestartNode;
    AnimTreeHelper mAnimHelper;
    HealthHelper mHealth;
    uint8_t mbIgnoringHits = 0;
    uint8_t mbHarmedByOthers = 0;
    ResourceHandle mhGeometryVariant = kNoResourceHandle;
    ResourceHandle mhAuxGeometryVariant = kNoResourceHandle;
    uint32_t muiVariationSeed = 0;
    uint8_t muiCurrentEvent = EVENT_NONE;
    uint8_t muiPendingEvent = EVENT_NONE;
    WebshotTargetModule mWebshotTarget;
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
    uint32_t muiStunTimer = kNoTimer;
    GameObjHandle mhStunEffectTemplate = kNoGameObjHandle;
    GameObjHandle mhStunEffect = kNoGameObjHandle;
    float mfStunHealthRatio = kfStartStunHealthRatio;
    float mfPromptCountdown = FLT_MAX;
    uint8_t mbStunUsed = 0;
    uint8_t mbHitStunnedTheWeb = 0;
    uint8_t mbStunAbsorbed = 0;
    float mfStunDuration = kfStartStunDuration;
    uint8_t mbExperienceGiven = 0;
    uint32_t muiHitsAllowedWhileStunned = 0;
    uint32_t muiHitsTakenWhileStunned = 0;
    uint8_t muiPromptState = PROMPT_NONE;
    uint8_t mbPromptEnabled = 0;
    uint8_t mbNoModelVariation = 0;
    uint8_t mbAnimationsInitialised = 0;
    GameObjHandle mhCocoon = kNoGameObjHandle;
    SoftBodyHandle mhWebRope = kNoSoftBodyHandle;
    uint8_t mbInvalidParamsLeft = 0;

    // Every enemy takes the sound variant this counter names; it goes back
    // to 0 after each use.
    static inline uint32_t smuiSoundTypeCounter = 0;

private:
    void HandleKillNearOrigin(uint8_t registering);
    void HandleFallDeath();
    // Fills a hanging rope's request with the cocoon's bone it starts from:
    // the ledge bone or the ceiling bone of the flags block.
    void AnswerHangingRopeBone(void* data) const;
    void RecordCheckpoint();
    void ApplyAutoDeactivationAfterRespawn();
    // Tells the three-way fight manager the enemy is back on the hero.
    void TellSideOnHero();
    void StartForcedAnimation(uint32_t resource, bool flag);
    uint8_t AttackRangeAnswer() const;
    void SetPatrolGraphByAction(uint32_t graphName, uint32_t mode);
    void ForgetHero(bool calmDown);
    void SetUpBlobShadow();
    // The key primitive's collision filters as a live enemy has them.
    void ResetKeyPrimitive();
    // Gravity, friction and mass from the physics block, over what Init read.
    void ApplyPhysicsBlock();
    // Move-by-animation follows the animation at full scale.
    void ResetMoveByAnimationScales();
    // Activation or deactivation of every child object.
    void SwitchChildren(unsigned int mode);
    const BaseArgs* CurrentInterludeStep() const;
    void PickModelVariation();
    void ApplyAutoDeactivation();
    void SetAnimationSlot(HumanPatrol::HumanPatrolParams& patrol, uint32_t type, ResourceHandle animation);
    void ReadWorldTransform();
    void DrawStunValues();
    void FireActivationActions();
    bool CanCallDirectly() const;
    void LeaveSquads(bool countDeath);
};
