// Hands over to the mini boss's own evade: on selection it asks for a chain
// of evades of random length; switched off, it tells the tree that the
// special evade is complete.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseEnemies/AI/GameLogic/AttackModule.h"

class Evade : public AttackModule {
public:
    static constexpr uint32_t kStateCount = 0;
    static constexpr uint32_t kLayerCount = 1;
    // Leaf block: the chain length's bounds, both included.
    static constexpr uint32_t kLeafMinEvadeChain = 0x10;
    static constexpr uint32_t kLeafMaxEvadeChain = 0x14;

    explicit Evade(Enums::EnemyCombatModule_e kind);

    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    void InitData(const BaseArgs* args) override;

    const BaseArgs* GetLeaf() const { return mpLeaf; }

private:
    const BaseArgs* mpLeaf = nullptr;
};
