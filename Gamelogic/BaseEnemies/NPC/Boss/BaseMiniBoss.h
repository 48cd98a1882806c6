// The common base of the mini bosses: an enemy that dodges the hero's
// attacks, taunts on opportunities, fires designer action lists as its
// health falls through 75, 50 and 25 percent, shows a danger-sense tingle
// around its attacks, launches projectiles from a bone, and can forbid or
// force the hero's synchronised moves on it. Each boss picks its navigation
// module and builds its own main tree and analysis logic.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyEvade.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/MinibossTaunt.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"

struct CombatFXPosition;

class BaseMiniBoss : public BaseEnemy {
public:
    static constexpr uint32_t kStateAnalyse = 2;
    static constexpr uint32_t kLayerAnalyse = 3;
    // Events only a mini boss handles.
    static constexpr BaseEnemyEvent_e kEventEvade = static_cast<BaseEnemyEvent_e>(20);
    static constexpr BaseEnemyEvent_e kEventBossDeath = EVENT_TOO_FAR_FROM_GROUND;

    static constexpr uint32_t kNoTingle = 0xFFFFFFFFu;
    // Construction-argument words.
    static constexpr uint32_t kArgEvadeGraph = 0x64;
    static constexpr uint32_t kArgTrapParams = 0x68;
    static constexpr uint32_t kArgTeleportGraph = 0x6C;

    // Messages.
    static constexpr uint32_t kMsgEvadeWebShot = 0x06377557; // PositionHelper* to fill
    static constexpr uint32_t kMsgBumped = 0x0C6ADE5B;
    // Charge counters a charging boss keeps itself; answered with nothing here.
    static constexpr uint32_t kMsgChargeCount = 0x70E47E07;
    static constexpr uint32_t kMsgChargeCountUp = 0xDECF3E7B;
    static constexpr uint32_t kMsgHeroWebRushedAway = 0xD01163FB;
    static constexpr uint32_t kMsgLaunchProjectile = 0x6A0F877F; // u32 object name
    static constexpr uint32_t kMsgFXSpawnPosition = 0x74E77CBD;
    static constexpr uint32_t kMsgWebShotAimHeight = 0x7903849D;
    static constexpr uint32_t kMsgStopTingle = 0xF13DA8C5;
    static constexpr uint32_t kMsgProjectileOwner = 0xD56A519F;
    static constexpr uint32_t kMsgBossDeathXP = 0xD27F3CE4;
    static constexpr float kfWebShotAimHeight = 1.5f;
    // Actions.
    static constexpr uint32_t kActionStopTingle = 0x15424310;
    static constexpr uint32_t kActionNothing = 0xCDA16A1E;
    static constexpr uint32_t kActionDie = 0xBDC4EAAC;
    static constexpr uint32_t kActionGiveDeathXP = 0xD3734F01;
    // Animation events.
    static constexpr uint32_t kAnimEventDieWhenDead = 0x8B0C5521;
    static constexpr uint32_t kAnimEventStartTingle = 0xA12A08EA;
    static constexpr uint32_t kAnimEventStopTingle = 0x2D534B79;
    static constexpr uint32_t kAnimEventEvade = 0x436D7A40;
    // Evade types.
    static constexpr EnemyEvade::EvadeType_e kEvadeFromAnim = EnemyEvade::EVADETYPE_AWAY;
    static constexpr EnemyEvade::EvadeType_e kEvadeWebShot = EnemyEvade::EVADETYPE_SIDE;
    // The bone slot a web shot is dodged from and the evade's way is checked to.
    static constexpr uint32_t kBoneEvade = 2;
    // The evade action record: the list fired on each evade.
    static constexpr uint32_t kEvadeActionsList = 0x0C;

    // The health-threshold block: the action lists fired when health falls
    // through 75, 50 and 25 percent.
    static constexpr uint32_t kThresholdLists[3] = {0x0C, 0x10, 0x14};
    static constexpr float kfThresholdPercents[3] = {75.0f, 50.0f, 25.0f};

    BaseMiniBoss(const BaseArgs* args, BaseEnemyNavigationModule& navigation, unsigned int states, unsigned int layers);
    ~BaseMiniBoss() override;

    void Init() override;
    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;
    uint32_t GetTeleportGraphCRC() override;
    uint32_t GetTrapParamsCRC() override;
    bool HandleAnimEvent(AnimEvent_MsgData* event) override;
    bool CanCounterCombatJump() override { return false; }
    bool IsAffectedByContextualCombatMove() override { return false; }
    void SetForceDontSync(bool value) override { mbForceDontSync = value ? 1 : 0; }
    bool GetForceDontSync() override { return mbForceDontSync != 0; }
    void SetForceSync(bool value) override { mbForceSync = value ? 1 : 0; }
    void NotifyTauntOpportunity(unsigned int kind) override;
    void TriggerTooFarFromGroundDeath() override {}
    void Reset() override;
    void PostReset() override;
    void FillRequestedCombatData(CombatHelperData& data, bool withReset) override;
    bool HandleHit(HitData* hit) override;
    void HandleWebShotHit(HitData* hit) override;
    bool InitParams() override;
    void CatchEvent(BaseEnemyEvent_e event) override;
    void PostThinkUpdate(float dt) override;
    void UnregisterFromAll() override;
    bool CheckShouldTriggerInterlude() override;
    bool CheckIsLastEnemyInCombat() override { return true; }
    void GiveDeathXP() override;
    virtual bool HandleHitViaDamping(const BXVector3&) { return false; }

    // The blocks a boss reads beyond the enemy's own: its taunt parameters
    // and its health-threshold lists; null without them.
    virtual const BaseArgs* GetTauntParams() const { return nullptr; }
    virtual const BaseArgs* GetHealthThresholdParams() const { return nullptr; }
    // The evade action record; null without one.
    virtual const BaseArgs* GetEvadeActions() const { return nullptr; }

    void AnalyseUpdate(float) {}
    uint32_t GetEvadePrimitive() const
    {
        return muiEvadePrimitive != kNoPrimitive ? muiEvadePrimitive : muiKeyPrimitive;
    }
    void StartTingle();
    void StopTingle();
    void LaunchProjectile(uint32_t objectName);
    void GetFXSpawnPosition(CombatFXPosition* position);

    BaseEnemyNavigationModule& mBossNavigation;
    EnemyEvade mEvade;
    MinibossTaunt mMinibossTaunt;
    // Evade activations since the alternate evade last played.
    uint32_t muiEvadeCount = 0;
    // The primitive that stops colliding while the boss evades; the key
    // primitive unless a boss names another.
    uint32_t muiEvadePrimitive = kNoPrimitive;
    uint8_t mbWebShotHitsEnabled = 1;
    uint32_t muiTingle = kNoTingle;
    uint8_t mbForceDontSync = 0;
    uint8_t mbForceSync = 0;

private:
    // Fires the list of the highest threshold crossed from before to after.
    void FireThresholdList(float before, float after);
    void PostEvent(uint32_t event);
};
