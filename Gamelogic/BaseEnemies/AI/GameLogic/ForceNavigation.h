// While the combat tree keeps it selected, the enemy takes its combat slot
// on another ring; its navigation module does the moving. It never
// completes: the tree chooses another branch to end it.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseEnemies/AI/GameLogic/AttackModule.h"

class ForceNavigation : public AttackModule {
public:
    static constexpr uint32_t kStateNavigation = 0;
    static constexpr uint32_t kStateCount = 1;
    static constexpr uint32_t kLayerCount = 1;
    // Leaf block: the ring to use.
    static constexpr uint32_t kLeafForcedSlotRing = 0x10;

    explicit ForceNavigation(Enums::EnemyCombatModule_e kind);

    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    void InitData(const BaseArgs* args) override;

    void EnterNavigation(uint32_t previous);

    const BaseArgs* GetLeaf() const { return mpLeaf; }

private:
    const BaseArgs* mpLeaf = nullptr;
};
