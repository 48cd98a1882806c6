// The Skink: a creature mini boss that fights as an ordinary enemy under
// the creature bosses' fixed tree. It strikes the hero on the ground and
// every enemy around with an area blast, paces the attack tokens, moves to
// the closest combat ring once it fights alone, keeps two drone fallback
// points between itself and the hero, accepts only the hero's interlude
// synchronisation, and owns a leap grab.
#pragma once

#include <cstdint>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyHumanNavigationModule.h"
#include "Gamelogic/BaseEnemies/NPC/Boss/BaseMiniBoss.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitDamageData.h"
#include "Gamelogic/BossesEnemy/Skink/CreatureBossTree.h"
#include "Gamelogic/BossesEnemy/Skink/SkinkLeapGrab.h"

struct AnimEvent_MsgData;

class Skink : public BaseMiniBoss {
public:
    enum States_e : uint32_t {
        STATE_MAIN = 3,
        STATE_LEAPGRAB = 4,
        STATE_COUNT = 5,
    };
    static constexpr uint32_t kSlotCount = 5;
    static constexpr uint32_t kSlotMain = 4;

    // The Skink's parameter block and its fields.
    static constexpr uint32_t kParamsType = 0xE5071CCA;
    static constexpr uint32_t kParamsFirstPoint = 24;
    static constexpr uint32_t kParamsSecondPoint = 28;
    static constexpr uint32_t kParamsHalfSpacing = 32;
    static constexpr uint32_t kParamsEnemyBlast = 36;
    static constexpr uint32_t kFallbackPointCount = 2;

    // Questions of its attack modules, each answered with one byte.
    static constexpr uint32_t kMsgCollateralHits = 0x6F63416E;
    static constexpr uint32_t kMsgPromptRefused = 0xF887BF9F;
    static constexpr uint32_t kMsgFrontOnly = 0xDFF839F4;
    // Animation events.
    static constexpr uint32_t kAnimEventReleaseTokenHold = 0x3980E739;
    static constexpr uint32_t kAnimEventBlast = 0x58529A65;
    static constexpr uint32_t kAnimEventTokenPause = 0x64DD12AF;

    static constexpr uint32_t kEnemyRingAlone = 1;
    static constexpr uint32_t kAloneCount = 1;
    static constexpr float kfTokenPauseOnEvent = 3.1f;
    static constexpr float kfTokenPauseOnRequest = 5.33f;
    static constexpr float kfFallbackCentreShare = 0.8f;
    // The hero takes the blast only within a unit of the ground.
    static constexpr float kfGroundRayStart = 1.0f;
    static constexpr float kfGroundRayLength = 2.0f;
    static constexpr uint32_t kHeroBlastMask = 0x40;
    static constexpr uint32_t kEnemyBlastMask = 0x80;
    static constexpr uint32_t kBlastRequestKind = 0x8000005;

    explicit Skink(const BaseArgs* args);
    ~Skink() override;

    void Init() override;
    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    bool HandleAnimEvent(AnimEvent_MsgData* event) override;
    void NotifyTauntOpportunity(unsigned int) override {}
    void InitBehavior() override;
    bool CheckIsLastEnemyInCombat() override { return true; }
    // The leap-grab event starts the leap grab; the module ends the event.
    void CatchEvent(BaseEnemyEvent_e event) override;
    void PlayAdditiveHurt(const void* move) override;

    void EnterLeapGrab(uint32_t previous);
    void UpdateMain(float dt);
    void PlaceDroneFallbackPoints();
    void DoAoeBlastOnHero(const ParamDescBlocks::HitDamageArgs* block);
    void DoAoeBlastOnEnemies();

    const BaseArgs* GetSkinkParams() const { return mpSkinkParams; }
    GameObjHandle GetFallbackPoint(uint32_t index) const
    {
        BU_ASSERT(index < kFallbackPointCount, "fallback point index out of range");
        return mahFallbackPoints[index];
    }
    bool IsAlone() const { return mbAlone != 0; }
    bool IsHeroUnreachable() const { return mbHeroUnreachable != 0; }

    SkinkLeapGrab mLeapGrab;
    CreatureBossTree mTree;
    EnemyHumanNavigationModule mSkinkNavigation;
    // Set once the Skink has moved to the closest ring.
    uint32_t muiRingOneMarker = 0;
    // Set while the Skink holds the attack tokens back; an animation event
    // clears it.
    uint32_t muiTokenHoldMarker = 0;
    // Set by the enemy framework when the Skink is to call its drones.
    uint32_t muiRequest = 0;

private:
    const BaseArgs* FindSkinkParams() const;

    const BaseArgs* mpSkinkParams = nullptr;
    GameObjHandle mahFallbackPoints[kFallbackPointCount] = {kNoGameObjHandle, kNoGameObjHandle};
    uint8_t mbAlone = 0;
    uint8_t mbHeroUnreachable = 0;
};
