// The fall of an enemy that lost the ground under it (event 12): a start
// and a loop animation while it falls, a landing when it touches the
// ground again.
#pragma once

#include <cstdint>

#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemyModule.h"

class BaseEnemy;
struct PhysicPrimCollisionWithEnv_MsgData;

class EnemyFall : public BaseEnemyModule {
public:
    static constexpr uint32_t kStateFalling = 0;

    static constexpr float kfFallingGroundDistance = 11.0f;
    static constexpr float kfLandedGroundDistance = 0.1f;
    // A contact this far above the enemy's origin or higher is no floor.
    static constexpr float kfLandingContactHeight = 1.0f;

    EnemyFall();

    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    bool HandleAnimEnd(AnimCueEnd_MsgData* data) override;
    void InitAnimHandle() override;

    void EnterFalling(uint32_t previous);
    void UpdateFalling(float dt);
    void ExitFalling(uint32_t next);

    ResourceHandle mhFallStartAnim = kNoResourceHandle;
    ResourceHandle mhFallLoopAnim = kNoResourceHandle;
    ResourceHandle mhFallLandAnim = kNoResourceHandle;

private:
    BaseEnemy& Enemy() const;
    void CheckLanding(const PhysicPrimCollisionWithEnv_MsgData& collision);
};
