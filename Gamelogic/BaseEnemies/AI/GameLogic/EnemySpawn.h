// The spawn reaction: the entrance or exit animation level actions ask an
// enemy to play (event 25). While it plays the enemy cannot be hurt or
// targeted by web shots; after an entrance the enemy falls when it ended
// up in the air, after an exit it is removed.
#pragma once

#include <cstdint>

#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemyModule.h"

class BaseEnemy;
struct BaseArgs;

class EnemySpawn : public BaseEnemyModule {
public:
    static constexpr uint32_t kStateSpawning = 0;
    static constexpr uint32_t kStateDespawning = 1;
    static constexpr uint32_t kStateCount = 2;
    static constexpr uint32_t kNoName = 0xFFFFFFFFu;

    // Level actions.
    static constexpr uint32_t kActionExit = 0xD0896FAE;
    static constexpr uint32_t kActionEntrance = 0x43E4C5A8;
    // Fields after the action header.
    static constexpr uint32_t kActionSkip = 16;
    static constexpr uint32_t kActionAnim = 20;
    // The enemy's animation kind of its spawn animation.
    static constexpr uint32_t kAnimKindSpawn = 100;
    // The ground probe of an entrance: from just above the enemy, down.
    static constexpr float kfProbeRaise = 0.2f;
    static constexpr float kfProbeLength = 1.5f;
    static constexpr uint32_t kProbeFlags = 0x40;
    static constexpr uint32_t kProbeMask = 0x10;
    // While spawning the enemy counts as this far above the ground.
    static constexpr float kfSpawnHeight = 10.0f;
    // Above this after an entrance the enemy falls.
    static constexpr float kfFallHeight = 1.5f;

    EnemySpawn();
    ~EnemySpawn() override;

    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleAction(const ActionContext* context) override;
    bool HandleAnimEnd(AnimCueEnd_MsgData* data) override;
    void InitAnimHandle() override;

    ResourceHandle GetSpawnAnim() const { return mhSpawnAnim; }
    uint32_t GetStateToEnter() const { return muiStateToEnter; }

private:
    BaseEnemy& Enemy() const;
    // The action's own animation, else the one kept; false without any.
    bool TakeAnimation(const BaseArgs& action);
    bool IsGroundBelow() const;
    void PlaySpawnAnim();

    void EnterSpawning(uint32_t previous);
    void EnterDespawning(uint32_t previous);

    ResourceHandle mhSpawnAnim = kNoResourceHandle;
    uint32_t muiStateToEnter = kStateSpawning;
};
