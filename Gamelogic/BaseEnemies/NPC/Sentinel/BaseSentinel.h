// A sentinel: a ranged enemy that walks and flies, shields itself with a
// forcefield, can self-destruct, and may start asleep with a detector beam
// that wakes it. While it fights it moves between a near and a far
// combat-slot ring by the hero's distance, and a blast that switched its
// shield off turns it on again after a while. The concrete sentinels build
// the ranged main tree with their own idle module.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyForcefield.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemySelfDestruct.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/SentinelNavigationModule.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"

// Declares the shared sentinel class, which extends the common enemy with two states, a forcefield
// and a self-destruct module. The constants give the layout of its data and the messages it
// answers, and the fields carry values from one call to the next. Reset fills the ring settings,
// AnalyseUpdate uses them and runs the timers, and HandleHit starts the shield countdown. The beam
// copy lasts from entering sleep to leaving it.
struct CombatFXPosition;

class BaseSentinel : public BaseEnemy {
public:
    // States 2 and 3 are added here, so the count is 4; raise it with any new state.
    static constexpr unsigned int kStateCount = 4;
    static constexpr unsigned int kLayerCount = 6;
    static constexpr uint32_t kStateAnalyse = 2;
    static constexpr uint32_t kStateAsleep = 3;
    static constexpr uint32_t kLayerForcefield = 3;
    static constexpr uint32_t kLayerAnalyse = 4;
    // Events only a sentinel throws.
    static constexpr BaseEnemyEvent_e kEventWokenUp = static_cast<BaseEnemyEvent_e>(11);
    static constexpr BaseEnemyEvent_e kEventSelfDestruct = static_cast<BaseEnemyEvent_e>(21);

    // Construction-argument fields.
    static constexpr uint32_t kArgBeamSetting = 0x40;
    // Doubles as the switch for starting asleep: a name other than kNoName makes InitParams post
    // kMsgGoToSleep.
    static constexpr uint32_t kArgBeamObject = 0x44;
    static constexpr uint32_t kArgBeamBone = 0x48;
    static constexpr uint32_t kArgWakeOnDetection = 0x4C;
    static constexpr uint32_t kArgDetectionActions = 0x50;
    static constexpr uint32_t kArgBeamValue = 0x54;
    static constexpr uint32_t kArgBeamAngle = 0x58;
    // Navigation block fields read here.
    static constexpr uint32_t kNavNearRing = 64;
    static constexpr uint32_t kNavFarRing = 68;
    static constexpr uint32_t kNavNearDistance = 72;
    static constexpr uint32_t kNavReviewDelay = 76;
    // Typed parameter blocks.
    static constexpr uint32_t kTypeForcefieldParams = 0x406800B8;
    static constexpr uint32_t kTypeSelfDestructParams = 0x61ABB303;

    static constexpr uint32_t kMsgBumped = 0x0C6ADE5B;
    static constexpr uint32_t kMsgPlayAdditiveHurt = 0x4B153E35;
    static constexpr uint32_t kMsgRingThree = EnemyForcefield::kMsgReRegister;
    static constexpr uint32_t kMsgFXSpawnPosition = 0x74E77CBD;
    static constexpr uint32_t kMsgWebShotAimHeight = 0x7903849D;
    static constexpr uint32_t kMsgBeamDetected = 0xCB259159;
    static constexpr uint32_t kMsgHitWhileChargingUp = 0xD22B8F55;
    static constexpr uint32_t kMsgGoToSleep = 0xDC8BDB31;
    static constexpr uint32_t kMsgZeroAnswer = 0xE89F8480;
    static constexpr uint32_t kMsgBeamSetup = 0xE4C653A8;
    static constexpr uint32_t kMsgExplode = 0xCF8F2ABC;
    static constexpr uint32_t kActionSelfDestruct = 0xADD49080;
    static constexpr uint32_t kAnimEventExplode = 0xE65FAB4F;

    // The ring timer counts up to this; a start value below zero lengthens the wait.
    static constexpr float kfRingReviewInterval = 1.5f;
    static constexpr float kfDefaultReviewDelay = 5.0f;
    static constexpr float kfForcefieldRestartDelay = 5.0f;
    static constexpr float kfAvoidanceRadius = 0.93f;
    static constexpr uint32_t kRingThree = 3;
    static constexpr uint32_t kSleepAnimKind = 99;

    // Payload of kMsgBeamSetup.
    struct BeamSetup_MsgData {
        GameObjHandle mhSentinel;
        uint32_t muiBone;
        uint32_t muiSetting;
        uint8_t mbWakeOnDetection;
        float mfValue;
        // In radians; the construction argument is in degrees.
        float mfAngle;
    };

    explicit BaseSentinel(const BaseArgs* args);

    void Init() override;
    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;
    void SetupForWebGrab() override;
    float GetAvoidanceRadiusModifier() override { return kfAvoidanceRadius; }
    void EndSleep() override;
    void EnableForcefield() override;
    void DisableForcefield(bool enemyDied) override;
    void ActivatingForcefield() override;
    bool HandleAnimEvent(AnimEvent_MsgData* event) override;
    void Reset() override;
    void PostReset() override;
    void FillRequestedCombatData(CombatHelperData& data, bool withReset) override;
    bool HandleHit(HitData* hit) override;
    void HandleWebShotHit(HitData* hit) override;
    bool InitParams() override;
    void InitAnimHandle() override;
    void CatchEvent(BaseEnemyEvent_e event) override;
    void PostThinkUpdate(float dt) override;
    void UnregisterFromAll() override;
    bool WillBlockWebGrab() override;
    bool IsForceFieldActive() override { return IsShielded(); }
    void PlayAdditiveHurt(const void* move) override;

    bool IsShielded() const;
    void GetFXSpawnPosition(CombatFXPosition* position);

    void AnalyseUpdate(float dt);
    void EnterSleep(uint32_t previous);
    void ExitSleep(uint32_t next);

    SentinelNavigationModule mSentinelNavigation;
    // Counts up to kfRingReviewInterval while the sentinel attacks the hero, then stays there
    // until a move sets it back.
    float mfRingReviewTimer = 0.0f;
    float mfNearDistanceSq = 0.0f;
    // Wait after a move made by AnalyseUpdate: 5 makes the timer start at 1.5 - 5 = -3.5.
    float mfRingReviewDelay = kfDefaultReviewDelay;
    // Above zero while a shield switched off by a blast waits to return; zero or less means no
    // restart is pending.
    float mfForcefieldRestartCountdown = 0.0f;
    uint32_t muiNearRing = 0;
    // Dividing line of the ring choice: a wanted ring at or above it counts as far, one below it
    // as near.
    uint32_t muiFarRing = 0;
    EnemyForcefield mForcefield;
    EnemySelfDestruct mSelfDestruct;
    // Holds the sentinel's own copy after EnterSleep; ExitSleep kills it.
    GameObjHandle mhDetectorBeam = kNoGameObjHandle;
    // Stays without a handle when the animation block has no entry of kind kSleepAnimKind.
    ResourceHandle mhSleepAnim = kNoResourceHandle;

private:
    // timer is the new start value of mfRingReviewTimer, so a smaller one delays the next review
    // longer.
    void MoveToRing(uint32_t ring, float timer);
    void PlayFlinchAway(const HitData& hit);
};
