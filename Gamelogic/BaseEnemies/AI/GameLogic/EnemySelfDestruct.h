// A sentinel's last resort: it charges up, counts down in three steps and
// explodes with two area blasts, one on everything around and one on the
// hero, dying in the process. A hit while it charges sets it off at once.
#pragma once

#include <cstdint>

#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemyModule.h"

class BaseEnemy;
struct BaseArgs;

class EnemySelfDestruct : public BaseEnemyModule {
public:
    enum State_e : uint32_t {
        STATE_SELF_DESTRUCT = 0,
        STATE_COUNT = 1,
    };
    // Animation kinds of the enemy's animation list.
    static constexpr uint32_t kChargeUpKind = 94;
    static constexpr uint32_t kChargeLoopKind = 95;
    static constexpr uint32_t kExplosionKind = 96;
    // Parameter fields.
    static constexpr uint32_t kCountdownTime = 12;
    static constexpr uint32_t kAreaMinDamage = 16;
    static constexpr uint32_t kAreaMaxDamage = 20;
    static constexpr uint32_t kExplosionRadius = 24;
    static constexpr uint32_t kHeroMinDamage = 28;
    static constexpr uint32_t kHeroMaxDamage = 32;
    // Action lists of the sentinel's action record, by offset.
    static constexpr uint32_t kExplosionActions = 0x24;
    static constexpr uint32_t kSelfDestructStartActions = 0x28;
    static constexpr uint32_t kCountdownActions1 = 0x2C;
    static constexpr uint32_t kCountdownActions2 = 0x30;

    static constexpr uint32_t kTicks = 3;
    // The id the countdown timer reports with.
    static constexpr uint32_t kCountdownTimerId = 0x5DC0;
    static constexpr uint32_t kNoTimer = 0xFFFFFFFFu;
    // Where the charge-up plays, and the main node stopped at the start.
    static constexpr uint32_t kAdditiveCue = 0x36D8AACA;
    static constexpr uint32_t kMainCue = 0x4E7D63B4;
    // The two blasts: everything around, and the hero.
    static constexpr uint32_t kAreaMask = 64;
    static constexpr uint32_t kAreaHitKind = 5;
    static constexpr uint32_t kHeroMask = 384;
    static constexpr uint32_t kHeroHitKind = 0x200005;
    static constexpr uint32_t kAoeCastTag = 0x4E3F000F;
    // Area flags: the owner judges each hit, and walls block too unless the
    // hero's self-destruct flag is up.
    static constexpr uint32_t kAreaFlagsHeroFlag = 1;
    static constexpr uint32_t kAreaFlagsDefault = 3;
    // The combat-table mask bit cleared at the start.
    static constexpr uint8_t kCombatMaskBit = 0;

    static constexpr uint32_t kMsgKillCountdown = 0x83C5B094;
    static constexpr uint32_t kMsgExplodeNow = 0xCF8F2ABC;

    EnemySelfDestruct();
    ~EnemySelfDestruct() override;

    uint32_t HandleMessage(uint32_t id, void* data) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    bool HandleAnimEnd(AnimCueEnd_MsgData* data) override;
    void InitAnimHandle() override;

    // The sentinel was hit: explode now unless the explosion already plays.
    void HitWhileChargingUp();
    void HandleExplosion();

    void EnterSelfDestruct(uint32_t previous);

    uint32_t GetCountdownTicks() const { return muiCountdownTicks; }
    uint32_t GetCountdownTimer() const { return muiCountdownTimer; }

    ResourceHandle mhChargeUpAnim = kNoResourceHandle;
    ResourceHandle mhChargeLoopAnim = kNoResourceHandle;
    ResourceHandle mhExplosionAnim = kNoResourceHandle;
    // Set by the sentinel; null: no self-destruct.
    const BaseArgs* mpSelfDestructParams = nullptr;
    // The sentinel's action record; null fires nothing.
    const BaseArgs* mpSentinelActions = nullptr;

private:
    BaseEnemy& Enemy() const;
    void KillCountdown();
    void CountdownTick();
    void FireList(uint32_t list) const;
    void Blast(uint32_t mask, uint32_t hitKind, uint32_t minField, uint32_t maxField) const;
    void PlayAdditive(ResourceHandle anim, uint32_t flags);

    uint32_t muiCountdownTimer = kNoTimer;
    uint32_t muiCountdownTicks = 0;
};
