// The single-projectile attack: the enemy waits for its range token (or
// leave to attack), checks its target can be hit and is in the line of
// fire, plays a throw, makes a copy of a projectile template in its hand
// when an animation event says so and launches it at the target when
// another does. While an optional loop animation plays it throws again at
// a fixed interval.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/AttackModule.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Common/Helper/MoveHelper.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class BaseEnemy;

class SingleProjectileAttack : public AttackModule {
public:
    static constexpr uint32_t kStateWait = 0;
    static constexpr uint32_t kStateThrow = 1;
    static constexpr uint32_t kStateCount = 2;
    static constexpr uint32_t kLayerCount = 1;
    static constexpr uint32_t kNoName = 0xFFFFFFFFu;
    static constexpr uint32_t kNoTingle = 0xFFFFFFFFu;
    static constexpr uint32_t kNoBone = 0xFFFFFFFFu;

    // Leaf block.
    static constexpr uint32_t kArgAnimBlock = 16;
    static constexpr uint32_t kArgProjectileBlock = 20;
    // Animation block.
    static constexpr uint32_t kAnimThrowStart = 12;
    static constexpr uint32_t kAnimThrowLoop = 16;
    static constexpr uint32_t kAnimThrowEnd = 20;
    static constexpr uint32_t kAnimHandObject = 24;
    static constexpr uint32_t kAnimThrowSpeed = 28;
    // Projectile block.
    static constexpr uint32_t kProjObject = 12;
    static constexpr uint32_t kProjHandBone = 16;
    static constexpr uint32_t kProjCue = 20;
    static constexpr uint32_t kProjNotifyOwner = 24;
    static constexpr uint32_t kProjAimAtPosition = 28;
    static constexpr uint32_t kProjLeadFactor = 32;
    static constexpr uint32_t kProjSkipValidation = 36;
    static constexpr uint32_t kProjAimAtTarget = 40;
    static constexpr uint32_t kProjRepeatDelay = 44;
    // The range limit in the enemy's combat parameters.
    static constexpr uint32_t kCombatRangeLimit = 52;

    // The enemy's bank flags read and written here.
    static constexpr uint32_t kBankThrowing = 0x4;
    static constexpr uint32_t kBankMayAttack = 0x8;
    static constexpr uint32_t kBankAttackForbidden = 0x10000;
    // The hero's combat-state bit that lets him be attacked.
    static constexpr uint8_t kHeroAttackable = 0x1;
    // The second word of a stun-hold template's logic arguments.
    static constexpr uint32_t kStunTemplateType = 0xDA8AA62B;

    // A launch deferred out of an event handler turns by this much.
    static constexpr float skfLaunchOffset = 0.0872665f;
    // Below this a lead factor or a length counts as none.
    static constexpr float kfMinLength = 1e-6f;

    // Messages handled.
    static constexpr uint32_t kMsgCreate = 0x1714B851;
    static constexpr uint32_t kMsgCreateAndLaunch = 0x775757AF; // f32 angle
    // To the projectile: its thrower.
    static constexpr uint32_t kMsgProjectileOwner = 0xD56A519F;
    // Animation events.
    static constexpr uint32_t kEventCreate = 0xA1618FB9;
    static constexpr uint32_t kEventCreateAndLaunch = 0xB491BCA6;
    static constexpr uint32_t kEventLaunch = 0xC20E2900;
    static constexpr uint32_t kEventStopRepeats = 0x7FD33F97;
    // The projectile's own animation tree and the slot its cue plays in.
    static constexpr uint32_t kProjectileTree = 0xAC0AE35E;
    static constexpr uint32_t kProjectileSlot = 0x5E26D394;
    // The taunt chance a finished throw gives.
    static constexpr unsigned int kTauntOpportunityThrow = 3;

    explicit SingleProjectileAttack(Enums::EnemyCombatModule_e kind);
    ~SingleProjectileAttack() override;

    uint32_t HandleMessage(uint32_t id, void* data) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    void InitData(const BaseArgs* args) override;
    bool CanNavigate() override;
    bool HandleAnimEnd(AnimCueEnd_MsgData* data) override;
    bool HandleAnimEvent(AnimEvent_MsgData* data) override;

    bool ValidateHeroAttackable();
    void CompleteThrow();
    void CreateProjectile();
    void LaunchProjectile(float angle);
    void StartTingle();

    bool IsConfigured() const { return mhProjectileTemplate != kNoGameObjHandle && mpProjectileBlock != nullptr; }
    bool IsStunTemplate() const { return mbStunTemplate; }
    bool IsRepeatActive() const { return mbRepeatActive; }
    GameObjHandle GetProjectile() const { return mhProjectile; }
    GameObjHandle GetHeldObject() const { return mhHeldObject; }
    const BXVector3& GetLeadOffset() const { return mvLeadOffset; }
    float GetRepeatTimer() const { return mfRepeatTimer; }

private:
    AnimTreeHelper& CombatAnims() const;
    bool IsTargetHero() const;
    bool MayAct() const;
    bool ReadFlag(uint32_t field) const;
    float ReadFloat(uint32_t field) const;
    float ThrowSpeed() const;
    BXVector3 AimPoint() const;
    void GiveBackToken();
    void KillProjectile();
    void KillHeldObject();
    void StopTingle();
    void Finish();
    uint8_t AnswerTokenOffer() const;

    void UpdateWait(float dt);
    void EnterThrow(uint32_t previous);
    void UpdateThrow(float dt);
    void ExitThrow(uint32_t next);

    ResourceHandle mhThrowStartCue = kNoResourceHandle;
    ResourceHandle mhThrowLoopCue = kNoResourceHandle;
    ResourceHandle mhThrowEndCue = kNoResourceHandle;
    ResourceHandle mhProjectileCue = kNoResourceHandle;
    GameObjHandle mhProjectileTemplate = kNoGameObjHandle;
    GameObjHandle mhProjectile = kNoGameObjHandle;
    GameObjHandle mhHeldObject = kNoGameObjHandle;
    GameObjHandle mhHeldTemplate = kNoGameObjHandle;
    uint32_t muiHandBone = kNoBone;
    bool mbStunTemplate = false;
    const BaseArgs* mpProjectileBlock = nullptr;
    const BaseArgs* mpAnimBlock = nullptr;
    MoveHelper mLook;
    AnimTreeHelper mProjectileAnims;
    uint32_t muiTingle = kNoTingle;
    float mfLeadFactor = 0.0f;
    BXVector3 mvLeadOffset{0.0f, 0.0f, 0.0f};
    bool mbSkipValidation = false;
    bool mbRepeatActive = false;
    float mfRepeatTimer = 0.0f;
};
