// The idle loop an enemy's owner places on its main layer.
#pragma once

#include <cstdint>

#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemyModule.h"

class BaseEnemy;

class BaseEnemyIdle : public BaseEnemyModule {
public:
    static constexpr uint32_t kStateIdle = 0;
    static constexpr uint32_t kAnimKind = 71;

    BaseEnemyIdle();

    void Activate(LogicModuleEnabled_MsgData& data) override;
    void InitAnimHandle() override;

    void EnterIdle(uint32_t previous);

    ResourceHandle mhIdleAnim = kNoResourceHandle;

private:
    BaseEnemy& Enemy() const;
};
