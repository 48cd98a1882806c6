// The hero's ordinary hurt: decides whether a hit counts, books its damage
// with the health manager, fires the hurt actions, effects and sounds and,
// for a strong enough hit, takes over the hero with a reaction chosen from
// the hit type, the hero's state and the side the hit came from (flinch,
// bullet flinch, knock-back, wall or ceiling hurt, stun, repulse, stumble),
// then hands the hero back to ground movement or a ledge run. The custom
// and shockwave hurts receive their messages through it first.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/BaseVantor/Helper/HeroAnimTreeHelper.h"
#include "Gamelogic/BaseVantor/PC/VantorModule.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"

struct BaseArgs;

class VantorHurt : public VantorModule {
public:
    enum VNHurtAnims_e : uint8_t {
        VNHURTANIM_FLINCH_BACK = 0,
        VNHURTANIM_FLINCH_FRONT = 3,
        VNHURTANIM_BULLET_FIRST = 4,
        VNHURTANIM_KNOCKBACK = 9,
        VNHURTANIM_KNOCKBACK_LOOP = 10,
        VNHURTANIM_KNOCKBACK_LAND = 11,
        VNHURTANIM_STRONG_KNOCKBACK = 12,
        VNHURTANIM_STRONG_KNOCKBACK_LOOP = 13,
        VNHURTANIM_STRONG_KNOCKBACK_LAND = 14,
        VNHURTANIM_RECOVERY_FROM_LOOP = 15,
        VNHURTANIM_RECOVERY_FROM_LAND = 16,
        VNHURTANIM_WALL_UP = 17,
        VNHURTANIM_WALL_DOWN = 18,
        VNHURTANIM_CEILING = 19,
        VNHURTANIM_STUN = 21,
        VNHURTANIM_STUN_ELEMENT = 22,
        VNHURTANIM_REPULSE = 23,
        VNHURTANIM_STUMBLE = 24,
        VNHURTANIM_COUNT = 25,
    };
    enum VNHurtStates_e : uint32_t {
        VNHURT_GENERIC = 0,
        VNHURT_BULLET = 1,
        VNHURT_KNOCKBACK = 2,
        VNHURT_WALL = 3,
        VNHURT_CEILING = 4,
        VNHURT_STUNNED = 5,
        VNHURT_REPULSE = 6,
        VNHURT_STUMBLE = 7,
        VNHURT_RECOVERY = 8,
        VNHURT_COUNT = 9,
    };
    enum Timers_e : uint32_t {
        TIMER_BULLET_COOLDOWN = 0,
        TIMER_DOT_SOUND = 1,
        TIMER_BLUR = 2,
        TIMER_STUN = 3,
        TIMER_COUNT = 4,
    };
    // The hit types the reactions are chosen by.
    enum HitTypes_e : uint32_t {
        HIT_KNOCKBACK = 3,
        HIT_DOT = 6,
        HIT_BULLET = 7,
        HIT_STUN = 8,
        HIT_REPULSE = 9,
        HIT_STRONG = 10,
        HIT_DOT_OTHER = 11,
        HIT_WALL_BULLET = 12,
    };

    static constexpr uint32_t kModuleType = 12;
    static constexpr uint32_t kNoHurtState = 0xFFFF;
    // The states a new hit may interrupt: generic flinch, bullet flinch, stun.
    static constexpr uint32_t kVNHurtInterruptible = 35;
    static constexpr uint32_t kDirectionClassCount = 4;
    // The reaction animations' names (animation cues), by VNHurtAnims_e.
    static constexpr uint32_t skuiAnimNames[VNHURTANIM_COUNT] = {
        0x15DC7309, 0xE221AED8, 0x3146ED91, 0xCC350BA7, 0x15DC7309, 0xE221AED8, 0x3146ED91, 0xCC350BA7, 0x64E6504A,
        0x379DE500, 0x3A14B9AF, 0x0E37D74C, 0xCE669D79, 0xCD70DBE8, 0x2717E5AC, 0xFA111133, 0x9EE1CC0A, 0x8C84B42D,
        0x74A11D54, 0xB017AF12, 0xBB41E8C2, 0xCC350BA7, 0x15DC7309, 0x96A27D3A, 0xDCBF87BD,
    };
    // The reactions by hit direction class.
    static constexpr uint8_t skmuiGenericAnim[kDirectionClassCount] = {0, 3, 1, 2};
    static constexpr uint8_t skmuiBulletAnim[kDirectionClassCount] = {4, 7, 5, 6};

    static constexpr uint32_t kMsgHit = HitData::kMsgHit;
    static constexpr uint32_t kMsgCustomHit = 0x191B9DA4;
    static constexpr uint32_t kMsgShockwaveHurt = 0xC6A69E10;
    static constexpr uint32_t kMsgIsDamageSurfaceHit = 0x67EB8EAF;
    static constexpr uint32_t kMsgIsNotBulletHurt = 0xC2FED796;
    static constexpr uint32_t kMsgBlur = 0x776B293D;
    static constexpr uint32_t kMsgHandleHit = 0xE4749102;
    static constexpr uint32_t kHandleHitObjectName = 0xC35B3EEE;
    static constexpr uint32_t kEventTransition = 0x06C6B6C3;
    static constexpr uint32_t kTuningBlockName = 0x3906DBFC;
    static constexpr uint32_t kResistanceBlockName = 0x0BA98BCA;
    static constexpr uint32_t kDifficultyBlockName = 0x0462F64F;
    static constexpr uint32_t kHurtCue = 0xA1701AA3;
    static constexpr uint32_t kOverlayName = 0x639E4EAD;

    VantorHurt();

    uint32_t HandleMessage(uint32_t id, void* data) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    uint32_t GetModuleType() const override;
    void InitAnimHandle() override;
    void InitAudioHandle() override;
    void InitVFXHandle() override;
    uint32_t HandleAnimEnd(AnimCueEnd_MsgData* data) override;
    uint32_t HandleAnimEvent(AnimEvent_MsgData* data) override;
    uint32_t HandlePostAnimEvent(AnimEvent_MsgData* data) override;
    uint32_t GetStateFlag() override;

    void DoStumbleHurt();
    void DoRepulseHurt();
    // Books the hit's damage without a reaction (nothing at zero health).
    void InflictDamage(const HitData& hit);
    // 1 when the hit was accepted.
    uint32_t HandleHit(const HitData& hit);
    // Hands the hero to the knock-back recovery when a recovery input
    // is pressed; true when it did.
    bool CheckRecovery();

    // Damage scaled by a factor, kept inside what a u32 holds (NaN: 0).
    static uint32_t ScaleDamage(uint32_t damage, float factor);
    // 1 from the front, 0 from behind, 2 from the side axis, 3 from the
    // other side, by the larger of the two components.
    static uint32_t GetDirectionClass(const BXVector3& direction, const BXMatrix3& heroOri);
    uint32_t CheckResistanceUpgradeModifyDamageValue(uint32_t damage, uint32_t type, uint32_t element) const;

    const HitData& GetLastHit() const { return mLastHit; }
    uint32_t GetHurtNextState() const { return muiNextState; }
    uint8_t GetAnimToPlay() const { return mucAnimToPlay; }
    uint32_t GetDirectionClassOfLastHit() const { return muiDirectionClass; }
    bool IsBulletCooldownOn() const { return mbBulletCooldown != 0; }
    // The per-context contact effect, hurt voice-over and hurt sound.
    GameObjHandle GetContactFX() const { return mhContactFX; }
    uint32_t GetHurtVO() const { return muiHurtVO; }
    uint32_t GetHurtSound() const { return muiHurtSound; }
    const BaseArgs* GetTuningBlock() const { return mpTuning; }

private:
    void InitVars();
    void InitTimer();
    uint32_t HandleTimer(void* data);
    bool ProcessHitData();
    void ConvertHitSource();
    void HandleHitType(uint32_t heroFlags);
    void HandleDefaultHit(uint32_t heroFlags);
    uint32_t HandleBulletHit(uint32_t heroFlags, bool wall);
    void HandleDoTHit();
    void TriggerHurtModule();
    void LaunchHurtTrigger(uint32_t type, uint32_t element);
    void SpawnHurtFXOnContact();
    void PlayHurtSFX();
    void TriggerBlur(bool on);
    void PostBlur(bool on);
    uint32_t ApplyDamageModifiers(const HitData& hit) const;
    void SendInflictDamage(uint32_t damage);
    uint32_t HandleCustomHit(void* data);
    uint32_t HandleShockwaveHurt(uint32_t id, void* data);

    void EnterGenericHurt(uint32_t previous);
    void EnterKnockbackHurt(uint32_t previous);
    void ExitKnockbackHurt(uint32_t next);
    void EnterWallHurt(uint32_t previous);
    void EnterCeilingHurt(uint32_t previous);
    void EnterStunnedHurt(uint32_t previous);
    void ExitStunnedHurt(uint32_t next);
    void EnterRepulseHurt(uint32_t previous);
    void EnterStumbleHurt(uint32_t previous);
    void EnterKnockbackRecovery(uint32_t previous);
    void UpdateTransitionHurt(float dt);
    void UpdateKnockbackHurt(float dt);
    void UpdateKnockbackRecovery(float dt);
    void CheckLand();
    void SwitchModule();
    void TriggerPlayAndMoveAnim(uint8_t anim, const BXVector3& target, const BXMatrix3& ori);
    void PlayOverlay();
    void PlayReaction(uint8_t anim, uint32_t flags);
    bool IsPlaying(uint8_t anim);
    // The tree the overlay started (the hero's own when it started none).
    AnimTreeHelper ReactionTree() const { return mAnimTree.GetPlayedTree(); }
    float ReadTuning(uint32_t offset, float fallback) const;
    void RestartTimer(uint32_t timer, float interval);

    ResourceHandle mahAnims[VNHURTANIM_COUNT];
    ResourceHandle mhOverlay = kNoResourceHandle;
    // Plays the overlay on the hero's main layer; the reactions play inside
    // the tree it started, so the next play there ends them with it.
    HeroAnimTreeHelper mAnimTree;
    uint8_t mucAnimToPlay = 0;
    uint32_t muiDirectionClass = 0;
    GameObjHandle mhContactFX = kNoGameObjHandle;
    uint32_t muiHurtVO = 0xFFFFFFFFu;
    uint32_t muiHurtSound = 0xFFFFFFFFu;
    HitData mLastHit;
    uint32_t muiNextState = kNoHurtState;
    uint32_t mauiTimers[TIMER_COUNT] = {};
    uint8_t mbDoTSoundReady = 1;
    uint8_t mbBulletCooldown = 0;
    const BaseArgs* mpTuning = nullptr;
    const BaseArgs* mpResistance = nullptr;
    const BaseArgs* mpDifficulty = nullptr;
    uint32_t muiCamera = 0xFFFFFFFFu;
    BaseObject* mpPreviousModule = nullptr;
    uint8_t mbFromWallIdle = 0;
    uint8_t mbTransition = 0;
    uint8_t mbRecoveryReleased = 0;
    float mfKnockbackTravel = 0.0f;
    float mfStrongKnockbackTravel = 0.0f;
    uint8_t mucRecoveryAnim = VNHURTANIM_RECOVERY_FROM_LOOP;
};
