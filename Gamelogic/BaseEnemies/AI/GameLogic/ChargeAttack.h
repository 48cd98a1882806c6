// The charge: a heavy enemy lowers its head, builds up and runs at its
// target in a steered straight line, hitting what it meets. The run ends by
// braking past the target, by a close-range strike, by a wall (stunned, or
// out of breath after several charges) or in a trap, where the hero can
// web-rush onto the enemy and land scripted blows until it is defeated.
// The run moves by its animations: the module only steers.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/AttackModule.h"
#include "Gamelogic/BaseGameplay/Helper/HaloHelper.h"
#include "Gamelogic/Common/Helper/MoveHelper.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class AnimTreeHelper;
class BaseEnemy;
struct PhysicPrimCollision_MsgData;

namespace ParamDescBlocks {
// The charge's tuning block.
struct EnemyChargeAttackParamsArgs : BaseArgs {};
} // namespace ParamDescBlocks

class ChargeAttack : public AttackModule {
public:
    enum State_e : uint32_t {
        kStateCombat = 0,
        kStateAttackBuildUp = 1,
        kStateLaunchedAttack = 2,
        kStateTrapped = 3,
        kStateDizzy = 4,
        kStateBlinded = 5,
        kStateWebRushScripted = 6,
        kStateBreathless = 7,
        kStateCount = 8,
    };
    static constexpr uint32_t kLayerCount = 1;
    static constexpr uint32_t kNoState = 0xFFFF;
    static constexpr uint32_t kNoName = 0xFFFFFFFFu;
    static constexpr uint32_t kNoTingle = 0xFFFFFFFFu;
    static constexpr uint32_t kNoTrap = 0xFFFFFFFFu;
    static constexpr uint8_t kNoBone = 255;
    static constexpr uint32_t kNoPrimitive = 0xFFFFFFFFu;
    static constexpr uint32_t kMaxTrapObjects = 8;
    static constexpr uint32_t kMaxTrapBones = 5;

    // Module arguments.
    static constexpr uint32_t kArgParamsId = 0x10;
    static constexpr uint32_t kArgAnimsId = 0x14;
    // Animation block: fifteen cues from here, one word each.
    enum Anim_e : uint32_t {
        ChargeStartAnim,
        ChargeLoopAnim,
        ChargeStopAnim,
        StrikeAnim,
        BuildUpAnim,
        TrappedAnim,
        TrappedLoopAnim,
        TrappedExitAnim,
        DizzyAnim,
        StrikeRecoverAnim,
        WallHitAnim,
        BlindedAnim,
        BlindedWallHitAnim,
        BlindedLoopAnim,
        BreathlessAnim,
        AnimCount,
    };
    static constexpr uint32_t kAnimsFirst = 0x0C;
    // Tuning block.
    static constexpr uint32_t kParamsTurnSpeed = 0x0C;
    static constexpr uint32_t kParamsOvershootTime = 0x10;
    static constexpr uint32_t kParamsBuildUpTime = 0x14;
    static constexpr uint32_t kParamsRunAnimSpeed = 0x18;
    static constexpr uint32_t kParamsHitParams = 0x1C;
    static constexpr uint32_t kParamsDizzyBonusTime = 0x20;
    static constexpr uint32_t kParamsStrikeRange = 0x24;
    static constexpr uint32_t kParamsTrappedTime = 0x28;
    static constexpr uint32_t kParamsDizzyTime = 0x2C;
    static constexpr uint32_t kParamsTingleRange = 0x30;
    static constexpr uint32_t kParamsBlastRadius = 0x38;
    static constexpr uint32_t kParamsCarryBone = 0x3C;
    static constexpr uint32_t kParamsWebRushPointA = 0x40;
    static constexpr uint32_t kParamsWebRushReference = 0x44;
    static constexpr uint32_t kParamsWebRushDistance = 0x48;
    static constexpr uint32_t kParamsWebRushPointB = 0x4C;
    static constexpr uint32_t kParamsTrapObjects = 0x50;
    static constexpr uint32_t kParamsBreathlessTime = 0x54;
    static constexpr uint32_t kParamsTrapBones = 0x58;
    static constexpr uint32_t kParamsMaxCharges = 0x5C;
    static constexpr uint32_t kParamsWebRushHitsToDefeat = 0x60;
    static constexpr uint32_t kParamsHoldBone = 0x64;
    static constexpr uint32_t kParamsHoldPrimitive = 0x68;
    // Trap-bone record.
    static constexpr uint32_t kTrapBoneEnemy = 0x0C;
    static constexpr uint32_t kTrapBoneObject = 0x10;
    static constexpr uint32_t kTrapBoneFlag = 0x14;
    static constexpr uint32_t kTrapBoneSize = 0x18;
    // Trap block and trap record.
    static constexpr uint32_t kTrapsRecords = 0x0C;
    static constexpr uint32_t kTrapsContactOnly = 0x10;
    static constexpr uint32_t kTrapsHitAnim = 0x14;
    static constexpr uint32_t kTrapObject = 0x0C;
    static constexpr uint32_t kTrapReleaseActions = 0x10;
    static constexpr uint32_t kTrapHitObjects = 0x14;
    static constexpr uint32_t kTrapNeighbours = 0x18;
    static constexpr uint32_t kTrapRecordSize = 0x1C;
    // The enemy's own parameter block that marks a charger with a halo.
    static constexpr uint32_t kMarkerBlockType = 0x1E2B0786;
    static constexpr uint32_t kChargerGroupMask = 0x80000000u;

    // Timings and shapes of the run.
    static constexpr float kfHitListTime = 0.75f;
    static constexpr float kfWarningTime = 0.2f;
    static constexpr float kfStrikeMaxRise = 2.0f;
    static constexpr float kfLaterChargeScale = 1.5f;
    static constexpr float kfDeflectAngle = 0.4712389f;
    static constexpr float kfDeflectDot = 0.3f;
    static constexpr float kfWallMaxUp = 0.25f;
    static constexpr float kfWallMaxForward = -0.2f;
    static constexpr float kfTrapBoxX = 8.0f;
    static constexpr float kfTrapBoxY = 1.0f;
    static constexpr float kfTrapBoxZ = 2.0f;
    static constexpr float kfReleasedTimer = 1000.0f;
    static constexpr float kfScriptedMoveTime = 0.5f;
    static constexpr float kfPointBShorter = 2.0f;
    static constexpr float kfMinLength = 1e-6f;
    // Hit flags of a charge contact.
    static constexpr uint32_t kHitFlags = 0x04080002;
    static constexpr uint32_t kHitFlagMove = 0x40000;
    // The launch-at-once and engaged bits of the enemy's state flags.
    static constexpr uint32_t kBankLaunchAtOnce = 0x100;
    static constexpr uint32_t kBankEngaged = 0x200;
    static constexpr uint32_t kChargeContext = 3;
    static constexpr uint32_t kChargePhysicFlag = 4;
    static constexpr uint32_t kCarriedPhysicFlag = 0x20;
    // Disable-collision flag that keeps two objects apart.
    static constexpr uint32_t kNoCollisionFlag = 0x40;
    // What the hold primitive takes while the enemy is stuck.
    static constexpr uint32_t kHoldPrimFlags = 0x11;
    static constexpr uint32_t kHoldEnvFlags = 1;
    static constexpr uint32_t kHoldObjFlags = 0x28117;
    // Kinds of heavy objects that stop a charge.
    static constexpr int32_t kHeavyKindA = 6;
    static constexpr int32_t kHeavyKindB = 10;
    static constexpr unsigned int kTauntOpportunityCharge = 2;
    // The area blast in a trap.
    static constexpr uint32_t kBlastMask = 0x40;
    static constexpr uint32_t kBlastHitKind = 5;

    // To the owner: its charge count (i32 in/out) and web-rush hit count.
    static constexpr uint32_t kMsgGetChargeCount = 0x70E47E07;
    static constexpr uint32_t kMsgSetChargeCount = 0xDECF3E7B;
    static constexpr uint32_t kMsgGetWebRushHits = 0x30CD4A0B;
    static constexpr uint32_t kMsgSetWebRushHits = 0x31E36DD4;
    // To another object: its kind (i32 out).
    static constexpr uint32_t kMsgGetObjectKind = 0x3E1C07BF;
    // Messages of the module to itself and from outside.
    static constexpr uint32_t kMsgWebbedLastStage = 0x6F424908;
    static constexpr uint32_t kMsgHideTraps = 0x16669099;
    static constexpr uint32_t kMsgShowTraps = 0x25AADB51;
    static constexpr uint32_t kMsgFollowTrapBones = 0x555865C2;
    static constexpr uint32_t kMsgTrapHit = 0xC5EDDE19;
    static constexpr uint32_t kMsgDropCarried = 0xE693DD10;
    static constexpr uint32_t kMsgPickUp = 0xAFF7B6AC;
    static constexpr uint32_t kMsgTurnToCarried = 0x2F53DF9B;
    static constexpr uint32_t kMsgHaloOff = 0x3A5B5AB7;
    static constexpr uint32_t kMsgStop = 0x8381A397;
    static constexpr uint32_t kMsgResume = 0x901E7990;
    static constexpr uint32_t kMsgChargeHeroNow = 0x2B057C6A;
    static constexpr uint32_t kMsgDizzyBonus = 0x2B8D1432;
    static constexpr uint32_t kMsgSpecial = 0xF9BE0CFA;
    static constexpr uint32_t kMsgWebRushHit = 0xFBE71C37;
    static constexpr uint32_t kMsgEndAttack = 0xA8B3EBEB;
    static constexpr uint32_t kMsgEnvCollision = 32;
    // To a carried object: it is held.
    static constexpr uint32_t kMsgHeld = 0xA0D02FA8;
    // To the hero: the charger's halo on and off.
    static constexpr uint32_t kMsgHeroHaloOn = 0x6E74B6CE;
    static constexpr uint32_t kMsgHeroHaloOff = 0xC1B25C39;
    // To the combat table: invulnerable, vulnerable again.
    static constexpr uint32_t kMsgInvulnerable = 0x7409E1DA;
    static constexpr uint32_t kMsgVulnerable = 0xDE63BC69;
    // Animation events.
    static constexpr uint32_t kEventTrapHit = 0x934C96E7;
    static constexpr uint32_t kEventScriptedMove = 0xBC0B49D5;
    static constexpr uint32_t kEventBlast = 0x3361DA30;
    // A result that lets the message go on to others.
    static constexpr uint32_t kResultPass = 2;

    // One trap object and whether the enemy hid it.
    struct TrapObjectEntry {
        GameObjHandle mhObject;
        uint8_t mbWasActive;
    };
    // An enemy bone a trap object's bone follows while stuck.
    struct TrapBonePair {
        int32_t miEnemyBone;
        int32_t miTrapBone;
        uint8_t mbFlag;
    };

    explicit ChargeAttack(Enums::EnemyCombatModule_e kind);
    ~ChargeAttack() override;

    uint32_t HandleMessage(uint32_t id, void* data) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    void InitData(const BaseArgs* args) override;
    bool CanNavigate() override;
    bool HandleAnimEnd(AnimCueEnd_MsgData* data) override;
    bool HandleAnimEvent(AnimEvent_MsgData* data) override;
    virtual void InitAttackData(const ParamDescBlocks::EnemyChargeAttackParamsArgs* params);

    void DoAttack(bool again);
    void SendChargeHit(GameObjHandle target, const BXVector3& point);
    void DoAoeBlast();
    void CheckTingle();
    void StopTingle();
    bool CheckTrap();
    void DisableNeighbourTraps();
    void PostUpdateChargeTrapBones();
    void StopWebRushScripted();
    // True when the contact was the charge's to judge.
    bool HandleCombatCollision(const PhysicPrimCollision_MsgData& collision, GameObjHandle object);
    bool HandlePhysicPrimColWithEnv(const PhysicPrimCollision_MsgData& collision);

    // The hit direction for a target in that direction from the enemy,
    // turned aside when it is struck head-on.
    static BXVector3 DeflectedDirection(const BXVector3& toTarget, const BXVector3& axisX);

    ResourceHandle GetAnim(Anim_e anim) const { return mahAnims[anim]; }
    GameObjHandle GetHitList() const { return mhHitList; }
    float GetOvershootTimer() const { return mfOvershootTimer; }
    float GetStunTimer() const { return mfStunTimer; }
    uint32_t GetTrapIndex() const { return muiTrapIndex; }
    uint32_t GetTrapObjectCount() const { return muiTrapObjectCount; }
    uint32_t GetTrapBoneCount() const { return muiTrapBoneCount; }
    const TrapObjectEntry& GetTrapObject(uint32_t i) const { return maTrapObjects[i]; }
    GameObjHandle GetCarried() const { return mhCarried; }
    bool IsStopping() const { return mbStopping != 0; }
    bool IsWallHit() const { return mbWallHit != 0; }
    bool IsStrikeDone() const { return mbStrikeDone != 0; }
    uint32_t GetTingle() const { return muiTingle; }
    const BXVector3& GetSavedGravity() const { return mvSavedGravity; }

private:
    AnimTreeHelper& CombatAnims() const;
    GameObjHandle Target() const;
    bool IsHeroTarget() const;
    bool IsPlayingOnCombatCue(ResourceHandle animation) const;
    bool IsPending(uint32_t state) const;
    void Play(Anim_e anim, uint32_t flags, float blend, float speed, uint32_t last = 3);
    void EndAttack(bool fromAnimEnd);
    void SendWarningOver();
    void LookAt(float dt, const BXVector3& target);
    int32_t AskOwner(uint32_t id) const;
    void TellOwner(uint32_t id, int32_t value) const;
    int32_t DifficultyInt(uint32_t offset) const;
    float DifficultyFloat(uint32_t offset) const;
    void SetCollisionsWith(GameObjHandle other, bool on) const;
    void SetGravity(const BXVector3& gravity) const;
    void FireSecondList(uint32_t list) const;
    const BaseArgs* TrapRecord(uint32_t index) const;
    uint32_t TrapIndexOf(GameObjHandle object) const;
    void HideTrapObjects();
    void ShowTrapObjects();
    void SetHoldFlags(bool on);
    void DropCarried();
    void TurnToCarried();
    void PickUpCarried();
    void TrapHit();
    void WebRushHit();
    uint32_t HandleRedirected(void* data);
    uint32_t AnswerTokenOffer(uint8_t* answer);
    void SwitchCollisionOn(GameObjHandle object, uint32_t primitive);
    void ChargeHeroNow();
    bool HandleWallAnimEnd();
    void InitHalo();

    void UpdateCombat(float dt);
    void EnterAttackBuildUp(uint32_t previous);
    void UpdateAttackBuildUp(float dt);
    void ExitAttackBuildUp(uint32_t next);
    void EnterLaunchedAttack(uint32_t previous);
    void UpdateLaunchedAttack(float dt);
    void ExitLaunchedAttack(uint32_t next);
    void EnterTrapped(uint32_t previous);
    void UpdateTrapped(float dt);
    void ExitTrapped(uint32_t next);
    void EnterDizzy(uint32_t previous);
    void UpdateDizzy(float dt);
    void ExitDizzy(uint32_t next);
    void EnterBlinded(uint32_t previous);
    void ExitBlinded(uint32_t next);
    void EnterWebRushScripted(uint32_t previous);
    void UpdateWebRushScripted(float dt);
    void ExitWebRushScripted(uint32_t next);
    void EnterBreathless(uint32_t previous);
    void UpdateBreathless(float dt);

    HaloHelper mHalo;
    ResourceHandle mahAnims[AnimCount];
    MoveHelper mLook;
    GameObjHandle mhHitList = kNoGameObjHandle;
    float mfWarningTimer = 0.0f;
    float mfHitListTimer = 0.0f;
    const BaseArgs* mpHitBlock = nullptr;
    const BaseArgs* mpParams = nullptr;
    uint8_t mbWallHit = 0;
    uint8_t mbStopping = 0;
    uint8_t mbStrikeDone = 0;
    uint8_t mbTargetHit = 0;
    BXVector3 mvSavedGravity;
    float mfTurnSpeed = 0.0f;
    float mfOvershootTime = 0.0f;
    float mfRunAnimSpeed = 1.0f;
    float mfBuildUpTime = 0.0f;
    float mfDizzyBonusTime = 0.0f;
    float mfStrikeRangeSq = 0.0f;
    float mfTingleRangeSq = 0.0f;
    float mfDizzyTime = 0.0f;
    float mfBlastRadius = 0.0f;
    float mfOvershootTimer = 0.0f;
    const BaseArgs* mpTrapBlock = nullptr;
    GameObjHandle mhWebRushPointA = kNoGameObjHandle;
    GameObjHandle mhWebRushPointB = kNoGameObjHandle;
    GameObjHandle mhWebRushPoint = kNoGameObjHandle;
    uint8_t muiHoldBone = kNoBone;
    uint32_t muiHoldPrimitive = kNoPrimitive;
    float mfStunTimer = 0.0f;
    uint32_t muiTrapIndex = kNoTrap;
    uint32_t muiTingle = kNoTingle;
    GameObjHandle mhCarried = kNoGameObjHandle;
    uint8_t muiCarryBone = kNoBone;
    BXVector3 mvContactNormal;
    const BaseArgs* mpMarkerBlock = nullptr;
    uint8_t mbScriptedRunning = 0;
    float mfScriptedTimer = 0.0f;
    float mfScriptedTurn = 0.0f;
    BXVector3 mvScriptedEnd;
    BXVector3 mvScriptedForward;
    BXVector3 mvScriptedStart;
    GameObjHandle mhReference = kNoGameObjHandle;
    float mfWebRushDistance = 0.0f;
    uint8_t mbEndOnAnyAnimEnd = 0;
    float mfBreathlessTimer = 0.0f;
    uint8_t mbHoldActive = 0;
    TrapBonePair maTrapBones[kMaxTrapBones] = {};
    uint32_t muiTrapBoneCount = 0;
    TrapObjectEntry maTrapObjects[kMaxTrapObjects] = {};
    uint32_t muiTrapObjectCount = 0;
};
