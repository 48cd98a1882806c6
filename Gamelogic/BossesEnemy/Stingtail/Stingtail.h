// The Stingtail: a creature mini boss under the creature bosses' fixed
// tree. Two health thresholds open its special attack and its stun
// grenade; below the second it alternates between melee and hiding. It
// keeps the counters of its leap-sequence attack, switches its physics off
// around the hero's scripted web rush and takes that rush's damage, blasts
// the area around it, and while it lives the web-rush tap zone covers the
// whole screen.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyHumanNavigationModule.h"
#include "Gamelogic/BaseEnemies/NPC/Boss/BaseMiniBoss.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitDamageData.h"
#include "Gamelogic/BossesEnemy/Skink/CreatureBossTree.h"

struct AnimEvent_MsgData;

class Stingtail : public BaseMiniBoss {
public:
    enum States_e : uint32_t {
        STATE_MELEE = 3,
        STATE_HIDING = 4,
        STATE_COUNT = 5,
    };
    static constexpr uint32_t kSlotCount = 5;
    static constexpr uint32_t kSlotPhase = 4;

    // The Stingtail's parameter block.
    static constexpr uint32_t kParamsHidingRecheckTime = 16;
    static constexpr uint32_t kParamsNoWebShotTarget = 20;
    static constexpr uint32_t kParamsWebRushObject = 24;
    static constexpr uint32_t kParamsWebRushDamage = 28;
    static constexpr uint32_t kParamsMeleeTime = 32;
    static constexpr uint32_t kParamsHidingTime = 36;
    static constexpr uint32_t kParamsSecondThreshold = 40;
    static constexpr uint32_t kParamsFirstThreshold = 44;
    static constexpr uint32_t kParamsBlast = 48;
    // Block 0 of the combat-zone resource names the hiding zone.
    static constexpr uint32_t kZoneBlockName = 12;
    // The physics block's gravity.
    static constexpr uint32_t kPhysicsGravity = 0x0C;

    static constexpr uint32_t kActionSwallowed = 0x62A64EDD;
    static constexpr uint32_t kActionWebRushStart = 0x685099F2;
    static constexpr uint32_t kActionWebRushEnd = 0x68D39504;
    static constexpr uint32_t kAnimEventNoStunGrenade = 0x26375CC9;
    static constexpr uint32_t kAnimEventBlast = 0x58529A65;
    static constexpr uint32_t kAnimEventNoSpecial = 0x6102774E;
    static constexpr uint32_t kAnimEventHide = 0x720CF2B2;
    static constexpr uint32_t kAnimEventHidden = 0x013473E5;
    static constexpr uint32_t kAnimEventVulnerable = 0x9D3C8DBD;
    static constexpr uint32_t kAnimEventInvulnerable = 0xD0D4F772;
    static constexpr uint32_t kAnimEventPauseAndMove = 0xBC0B49D5;
    static constexpr uint32_t kMsgPromptRefused = 0xF887BF9F;

    // The phase effect: a material animation of one material.
    static constexpr uint32_t kPhaseMaterial = 0x2576E60A;
    static constexpr uint32_t kPhaseMaterialAnim = 0xC31B5422;
    static constexpr uint32_t kBlastMask = 0x40;
    static constexpr uint32_t kBlastRequestKind = 5;
    static constexpr uint32_t kScriptedContext = 1;
    static constexpr float kfActiveFriction = 0.75f;
    // The web rush's tap zone while the Stingtail lives, and the default.
    static constexpr uint32_t kTapPriority = 3;
    static constexpr float kfDefaultZoneSize = 0.1f;
    static constexpr float kfDefaultZoneMinY = 0.45f;
    static constexpr float kfDefaultZoneMaxY = 0.55f;
    // The pause-and-move target below its body point.
    static constexpr uint32_t kBoneBody = 2;
    static constexpr float kfPauseDrop = 1.3f;
    static constexpr uint8_t kPauseTransition = 4;
    static constexpr float kfPauseTime = 1000000.0f;
    static constexpr uint32_t kMainCue = 0x4E7D63B4;

    explicit Stingtail(const BaseArgs* args);
    ~Stingtail() override;

    void Init() override;
    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;
    bool HandleAnimEvent(AnimEvent_MsgData* event) override;
    bool CanCounterCombatJump() override { return true; }
    void NotifyTauntOpportunity(unsigned int) override {}
    void FillRequestedCombatData(CombatHelperData& data, bool withReset) override;
    void InitBehavior() override;
    void PlayAdditiveHurt(const void* move) override;

    void EnterMelee(uint32_t previous);
    void UpdateMelee(float dt);
    void EnterHiding(uint32_t previous);
    void UpdateHiding(float dt);
    void UpdatePhaseChange();
    void ActivatePhysics();
    void DeactivatePhysics();
    void ApplyWebrushDamage();
    void DoAoeBlast();
    void PauseAndMoveAnim();

    const BaseArgs* GetStingParams() const { return mpStingParams; }
    GameObjHandle GetHidingZone() const { return mhHidingZone; }
    GameObjHandle GetWebRushObject() const { return mhWebRushObject; }
    float GetPhaseTimer() const { return mfPhaseTimer; }
    bool IsPhysicsActive() const { return mbPhysicsActive != 0; }
    bool IsPhaseEffectPlayed() const { return mbPhaseEffectPlayed != 0; }

    EnemyHumanNavigationModule mStingNavigation;
    CreatureBossTree mTree;

private:
    float Param(uint32_t offset) const;
    bool IsBeaten() const;
    bool IsWebShotTarget() const;
    void FindHidingZone();
    void PlacePerch(const void* frame);
    void PlayPhaseEffect();

    const BaseArgs* mpStingParams = nullptr;
    float mfPhaseTimer = 0.0f;
    GameObjHandle mhHidingZone = kNoGameObjHandle;
    GameObjHandle mhWebRushObject = kNoGameObjHandle;
    int32_t miLeapResult = 0;
    int32_t miLeapCount = 0;
    int32_t miLeapLimit = 0;
    int32_t miLastLeapNode = 0;
    uint8_t mbPhysicsActive = 1;
    float mfPreviousLife = EnemyCombatKnowledgeBank::kfFullPercentage;
    uint8_t mbPhaseEffectPlayed = 0;
    uint32_t muiSavedContext = 0;
};
