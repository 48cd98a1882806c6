// A forced animation (events 5, 7 and 10, or any event its owner sets up):
// one animation chosen by kind plays on the reaction layer, and its end ends
// the event the owner named.
#pragma once

#include <cstdint>

#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemyModule.h"

class BaseEnemy;

class EnemyForceAnim : public BaseEnemyModule {
public:
    static constexpr uint32_t kStateForceAnim = 0;
    static constexpr uint32_t kDefaultEventToEnd = 5;
    static constexpr uint32_t kNoKind = 0;

    EnemyForceAnim();
    ~EnemyForceAnim() override = default;

    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    bool HandleAnimEnd(AnimCueEnd_MsgData* data) override;

    void EnterForceAnim(uint32_t previous);

    uint32_t muiAnimKind = kNoKind;
    ResourceHandle mhAnim = kNoResourceHandle;
    bool mbLoop = false;
    uint32_t muiEventToEnd = kDefaultEventToEnd;

private:
    BaseEnemy& Enemy() const;
};
