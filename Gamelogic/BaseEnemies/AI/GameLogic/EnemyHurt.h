// The enemy's hurt reaction (event 13): a short hurt animation in place for
// a hit that is not synchronised with the hero's moves, an additive flinch
// on top of whatever the enemy does, and the alarm an unaware enemy raises
// when it is attacked by surprise.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemyModule.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/Common/Helper/MoveHelper.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class BaseEnemy;

class EnemyHurt : public BaseEnemyModule {
public:
    enum Anim_e : uint8_t {
        ANIM_HURT_FIRST = 0,
        ANIM_HURT_SECOND = 1,
        ANIM_ADDITIVE_BACK = 2,
        ANIM_ADDITIVE_FRONT = 3,
        ANIM_ADDITIVE_LEFT = 4,
        ANIM_ADDITIVE_RIGHT = 5,
        ANIM_HURT_TO_GROUND = 6,
        ANIM_COUNT = 7,
    };
    static constexpr uint32_t kStateHurt = 0;
    static constexpr uint32_t kNoVO = 0xFFFFFFFFu;
    static constexpr uint32_t kMsgSetHitData = 0x90913012; // HitData
    static constexpr uint32_t kMsgRestart = 0x2F7692A5;
    static constexpr uint32_t kAnimEventIgnored = 0x8B0C5521;
    // The hit flag of a hurt that ends on the ground.
    static constexpr uint32_t kHitEndsOnGround = 0x8000000;
    static constexpr uint32_t kVOPriority = 255;
    static constexpr float kfWakeUpDelay = 1.0f;

    EnemyHurt();

    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    bool HandleAnimEnd(AnimCueEnd_MsgData* data) override;
    bool HandleAnimEvent(AnimEvent_MsgData* data) override;
    void InitAnimHandle() override;
    void InitSFXHandle() override {}

    void SetHitData(const HitData& hit) { mHit = hit; }
    void PlayAdditiveHurt();
    void HandleSneakAttack();
    // The flinch slot for a hit at that position of an enemy at position
    // facing forward with right as its right axis.
    static uint8_t ChooseWantedAdditiveHurtAnim(const BXVector3& position, const BXVector3& forward,
                                                const BXVector3& right, const BXVector3& hitPosition);

    void EnterHurt(uint32_t previous);
    void UpdateHurt(float dt);

    ResourceHandle mahHurtAnims[ANIM_COUNT];
    uint8_t mucLastAdditive = ANIM_ADDITIVE_BACK;
    HitData mHit;
    uint32_t muiHurtVO = kNoVO;
    MoveHelper mMove;
    // The object the look follows; the hero when unset.
    GameObjHandle mhMoveTarget = kNoGameObjHandle;

private:
    BaseEnemy& Enemy() const;
    bool Looks() const;
};

// Sets the look of a reaction to a hit: against the hit direction or at the
// hit position, turning about the vertical axis.
void SetHitLook(MoveHelper& move, const HitData& hit);
// The scale of the enemy's move-by-animation.
void SetMoveByAnimScale(const BaseEnemy& enemy, const BXVector3& scale);
