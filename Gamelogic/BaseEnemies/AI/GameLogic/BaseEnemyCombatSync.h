// The enemy's side of the hero's synchronised combat moves. The hero's
// combat sends a synchronisation request, then asks phase by phase for the
// reaction animation; the module plays the enemy's own hurt animations for
// them, places and turns the enemy, lets it fall out of step on a timer,
// blocks, turns around after enough hits, counters a combat jump, reacts to
// collisions with other enemies, and at the end hands the enemy back to its
// web stun or its behaviour. A finishing phase can slam the enemy into a
// wall (state 3: a recovery to the ground, or a fatal impact; the wall-thread
// moves web it there), and the hero's web grab holds, swings and throws it
// (state 1).
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/BaseEnemyCombatSyncTables.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemyModule.h"
#include "Gamelogic/Common/Helper/MoveHelper.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXVector3.h"

struct BaseArgs;
struct HitData;
class BaseEnemy;

// Payload of the combat-sync request 0xE7B089FD and the module's copy.
struct CombatSyncRequest {
    static constexpr uint32_t kNoAttackType = 32;
    static constexpr uint32_t kNoNode = 547;
    // The hero's environment result behind the enemy: nothing.
    static constexpr uint8_t kNoEnvironment = 4;
    static constexpr uint32_t kSize = 20;

    uint8_t mbIsSecondTarget = 0;
    uint32_t muiAttackType = kNoAttackType;
    uint32_t muiCombatNode = kNoNode;
    uint8_t mucPosition = kNoEnvironment;
    float mfAnimSpeed = 1.0f;

    // Reads the payload field by field (the first field as its low byte).
    static CombatSyncRequest Read(const void* data);
};

// Payload of 0x84CBF525: where the web grab holds the enemy.
struct CombatFollowPosData {
    BXVector3 mvPosition;
    BXVector3 mvRight;
    BXVector3 mvUp;
    BXVector3 mvAt;
};
static_assert(sizeof(CombatFollowPosData) == 48, "CombatFollowPosData is a 48-byte message payload");

// Payload of 0xD9FD416E: the hero's bone holding the enemy and the throw
// target (-1 none).
struct CombatWebGrabPlayAndMoveData {
    uint32_t muiBone;
    GameObjHandle mhThrowTarget;
};
static_assert(sizeof(CombatWebGrabPlayAndMoveData) == 8, "CombatWebGrabPlayAndMoveData is an 8-byte payload");

class BaseEnemyCombatSync : public BaseEnemyModule {
public:
    enum State_e : uint32_t {
        STATE_EXTERNALLY_CONTROLLED = 0,
        STATE_EXTERNALLY_CONTROLLED_WEB_GRAB = 1,
        STATE_EXTERNALLY_CONTROLLED_GENERIC_BLOCK = 2,
        STATE_EXTERNALLY_CONTROLLED_COLLIDED_WITH_WALL = 3,
        STATE_COUNT = 4,
    };
    static constexpr uint32_t kNoStateOnActivate = 0xFFFF;
    static constexpr uint32_t kPhaseCount = 7;
    static constexpr uint32_t kNoPhase = 7;
    static constexpr uint32_t kWebGrabAnimCount = 11;

    // Messages handled whether active or not.
    static constexpr uint32_t kMsgSyncRequest = 0xE7B089FD;
    static constexpr uint32_t kMsgPlayCombatAnimation = 0x8F069B13;
    static constexpr uint32_t kMsgPlayWebGrabAnimation = 0xD7F1D8D0;
    static constexpr uint32_t kMsgCurrentAttackAborted = 0x4E4D64BC;
    static constexpr uint32_t kMsgTryComplete = 0x1FA3B796;
    static constexpr uint32_t kMsgMoveExcluded = 0x65C9C2F5;
    static constexpr uint32_t kMsgKilledByMove = 0x863CA1E0;
    static constexpr uint32_t kMsgFaceHero = 0xB3EB77B5;
    static constexpr uint32_t kMsgToMasterBase = 0xC043D773;
    static constexpr uint32_t kMsgPlayAndMoveTarget = 0x6CD91512;
    static constexpr uint32_t kMsgAskFalse = 0x696D86EC;
    // Messages handled while active.
    static constexpr uint32_t kMsgFollowPosition = 0x84CBF525;
    static constexpr uint32_t kMsgMoveScale = 0x9B52505D;
    static constexpr uint32_t kMsgWantedPosition = 0x56B68178;
    static constexpr uint32_t kMsgCeilingHeight = 0x3008E62C;
    static constexpr uint32_t kMsgKilledDuringThread = 0x9E307078;
    static constexpr uint32_t kMsgCompleteLater = 0xCE66C86A;
    static constexpr uint32_t kMsgWebGrabPlayAndMove = 0xD9FD416E;
    static constexpr uint32_t kMsgWallImpactEnd = 0x7BD215EA;
    static constexpr uint32_t kMsgHasTurnAround = 0x2CF0F76D;
    static constexpr uint32_t kMsgWebToWall = 0x11709398;
    static constexpr uint32_t kMsgTimer = 5;
    static constexpr uint32_t kMsgCollision = 7;
    static constexpr uint32_t kMsgEnvironmentCollision = 32;
    static constexpr uint32_t kMsgEnvironmentContact = 125;
    // Messages sent.
    static constexpr uint32_t kMsgDropWeapons = 0xDF5BE681;
    static constexpr uint32_t kMsgHaloOff = 0x6F1BFA78;
    static constexpr uint32_t kMsgIsAttacking = 0x53620370;
    static constexpr uint32_t kMsgCounterRecord = 0x6B2E0DE5;
    static constexpr uint32_t kMsgSwitchCombatTree = 0xA9CA0BB8;
    static constexpr uint32_t kMsgPostUpdateWebbedEffectBones = 0x7B5623DD;
    static constexpr uint32_t kMsgHeroCollision = 0x06C494C7;
    static constexpr uint32_t kMsgAskHeroTarget = 0x9F46FFB0;
    static constexpr uint32_t kMsgAskHeroHold = 0x08DAC593;
    static constexpr uint32_t kActionToMasterBase = 0xA81F88DA;

    // The combat-sync parameter block: its two turn-around factors.
    static constexpr uint32_t kParamsName = 0xF55190FD;
    static constexpr size_t kParamTurnAroundFactorUpgrade5 = 12;
    static constexpr size_t kParamTurnAroundFactorUpgrade6 = 16;
    static constexpr uint32_t kUpgradeTypeCombat = 1;
    static constexpr uint32_t kUpgradeTurnAround5 = 5;
    static constexpr uint32_t kUpgradeTurnAround6 = 6;

    static constexpr float skfNoInterpolation = 0.0f;
    static constexpr float skfSlowInterpolation = 0.3f;
    static constexpr float skfVerySlowInterpolation = 0.4f;
    static constexpr float sfMinVelDistanceSquared = 6.25f;
    static constexpr float sfVelLength = 2.5f;
    static constexpr float sfCos45 = 0.7071f;
    static constexpr float sfValidWallHeight = 0.85f;
    static constexpr float sfMaxRatioToCollideWithWall = 0.25f;
    // WallSide: the wall normal against the enemy's forward axis, along it,
    // or not decided yet.
    static constexpr uint8_t kWallSideAgainst = 0;
    static constexpr uint8_t kWallSideAlong = 1;
    static constexpr uint8_t kWallSideUndecided = 2;
    // Blocks counted by all enemies since the block prompt was last removed.
    static inline uint32_t suiNumberBlockDone = 0;

    // The owner's out-of-sync delays (seconds, three difficulty values each).
    struct OutOfSyncParams {
        float mafHardAttack[3];
        float mafOther[3];
    };

    BaseEnemyCombatSync();
    ~BaseEnemyCombatSync() override;

    uint32_t HandleMessage(uint32_t id, void* data) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;
    bool HandleAnimEnd(AnimCueEnd_MsgData* data) override;
    bool HandleAnimEvent(AnimEvent_MsgData* data) override;
    bool HandlePostAnimEvent(AnimEvent_MsgData*) override { return false; }
    void InitAnimHandle() override;
    void InitSFXHandle() override;

    bool MustIgnoreRagdoll() const;
    bool IsInGenericBlock() const { return GetCurrentState(0) == STATE_EXTERNALLY_CONTROLLED_GENERIC_BLOCK; }
    void StartSync(const CombatSyncRequest& request);
    void PlayCombatAnimation(uint32_t phase);
    void TryCompleteSync();
    void CheckMustTurnAround();
    // The delay the out-of-sync timer gets for the current move (no timer: < 0).
    float OutOfSyncDelay() const;
    // The owner's turn-around value for the difficulty (-1: none), and the
    // number of hits that turns the enemy around (-1: never).
    int32_t TurnAroundValue() const;
    int32_t TurnAroundThreshold() const;

    void EnterExternallyControlled(uint32_t previous);
    void UpdateExternallyControlled(float dt);
    void ExitExternallyControlled(uint32_t next);
    // The wall test of an environment collision; true when it took the wall.
    bool HandleGenericColWithEnv(const BXVector3& normal, const BXVector3& point);
    // Null collision: the web-to-the-wall message, for any move.
    void WebEnemyToWall(const BXVector3* normal, const BXVector3* point);
    bool HandleCheckWallRecovery(ResourceHandle ended);
    void HandleWallImpactEnd(bool complete);
    void HandleWantedFollowPos(const CombatFollowPosData& data);
    void PlayWebGrabAnimation(uint32_t phase, const CombatWebGrabPlayAndMoveData* record);

    void EnterWebGrab(uint32_t previous);
    void UpdateWebGrab(float dt);
    void ExitWebGrab(uint32_t next);
    void EnterCollidedWithWall(uint32_t previous);
    void ExitCollidedWithWall(uint32_t next);
    void EnterGenericBlock(uint32_t previous);
    void UpdateGenericBlock(float dt);
    void ExitGenericBlock(uint32_t next);

    uint32_t muiLastPhase = kNoPhase;
    bool mbLookAtHeroWhileBlocking = false;
    bool mbTurnedAround = false;
    bool mbOutOfSync = false;
    uint32_t muiHitsTaken = 0;
    bool mbHasWeapons = false;
    CombatSyncRequest mRequest;
    uint32_t muiStateOnActivate = kNoStateOnActivate;
    float mfSavedFriction = 0.0f;
    ResourceHandle mahPhaseAnims[kPhaseCount];
    ResourceHandle mhBlockStartAnim = kNoResourceHandle;
    ResourceHandle mhBlockLoopAnim = kNoResourceHandle;
    ResourceHandle mhBlockHitPositiveAnim = kNoResourceHandle;
    ResourceHandle mhBlockHitNegativeAnim = kNoResourceHandle;
    ResourceHandle mhBlockHitSideAnim = kNoResourceHandle;
    uint32_t muiHurtVO = 0xFFFFFFFFu;
    uint32_t muiSyncFrame = 0xFFFFFFFFu;
    MoveHelper mMove;
    BXVector3 mvPlayAndMovePos;
    BXMatrix3 mPlayAndMoveOri;
    ResourceHandle mahWebGrabAnims[kWebGrabAnimCount];
    CombatSyncTables::NodeSet mNoLookMoves;
    BXVector3 mvWantedPos;
    float mfCeilingHeight = 0.0f;
    const BaseArgs* mpParams = nullptr;
    bool mbWallCollisionAllowed = false;
    bool mbJumpCounterTriggered = false;
    bool mbWasAttacking = false;
    bool mbKilledDuringThread = false;
    bool mbLaunchThrown = false;
    bool mbWebbedToWall = false;
    BXVector3 mvWallNormal;
    BXVector3 mvWallPoint;
    uint8_t mucWallSide = kWallSideUndecided;
    // The gravity the web grab switched off, given back when it ends.
    float mfWebGrabSavedGravity = 0.0f;
    uint32_t muiOutOfSyncTimer = 0;
    // Set when the web stun takes a hit; suspends the turn-around count until
    // the next phase-1 animation.
    uint8_t mbSuspendTurnAround = 0;
    // The owner's data this module reads (null: the feature is off): its
    // out-of-sync delays and its turn-around hit count per difficulty.
    const OutOfSyncParams* mpOutOfSyncParams = nullptr;
    const int32_t* mpTurnAroundValues = nullptr;
    // The owner's jump-counter hit (attacker, target, origin and direction
    // are filled in when it fires).
    const HitData* mpJumpCounterHit = nullptr;

private:
    BaseEnemy& Enemy() const;
    bool IsNode(const CombatSyncTables::NodeSet& set) const { return set.TestBit(mRequest.muiCombatNode); }
    bool IsType(uint32_t mask) const { return CombatSyncTables::TestAttackType(mask, mRequest.muiAttackType); }
    bool IsPlaying(ResourceHandle anim) const;
    bool IsWebStuckAtTorso() const;
    void TryUpdateWeaponData();
    void TellCombatTable();
    void ChoosePhaseAnims();
    void SetLookUpdates();
    void LookAtHero(bool atOnce);
    void SetStandardMoveByAnimation();
    void SetMoveByAnimationScale(const BXVector3& scale);
    void SetPlayAndMoveTargetFromHero(bool fromSelf);
    void PlayAndMove(ResourceHandle anim, float blend);
    void PlayInPlace(ResourceHandle anim, uint32_t flags, float blend, float speed);
    void ChooseHowToPlay(uint32_t phase, ResourceHandle anim, float blend);
    void TryStartOutOfSyncTimer();
    bool TryTriggerCombatJumpCounter();
    void HandleOutOfSyncTimer(void* data);
    void HandleHit(const HitData& hit);
    void HandleCollision(const void* data);
    void HandleAbort();
    void HandleWantedPosition(const float* xyz);
    void SetDeathInfo(bool mode2, uint8_t physics);
    void KillByMove();
    void SetFriction(float friction, bool save);
    void SetGravityZero();
    void StopReactionAnimation();
    void PostToOwner(uint32_t id);
    void PostWallImpactEnd();
    void BecomeReachable();
};
