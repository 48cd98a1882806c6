// The block: while the hero attacks this enemy and the combat tree picks
// this module, the hero's combat is handed the enemy's blocking data, so
// that his blows are blocked. The enemy's block counters follow the
// blocked hits.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/AttackModule.h"

class BaseEnemy;

namespace ParamDescBlocks {
// The attack types an enemy blocks (array at +0x0c).
struct CombatBlockDataArgs : BaseArgs {};
} // namespace ParamDescBlocks

class BlockAttack : public AttackModule {
public:
    static constexpr uint32_t kStateCount = 1;
    static constexpr uint32_t kLayerCount = 1;
    static constexpr uint32_t kNoName = 0xFFFFFFFFu;
    // Leaf block field: the name of the blocking data.
    static constexpr uint32_t kLeafBlockDataId = 0x10;
    // The animation kind of the block animation in the enemy's list.
    static constexpr uint32_t kAnimKindBlock = 18;

    static constexpr uint32_t kMsgBlocked = 0xD17D68CE;
    static constexpr uint32_t kMsgBlockOver = 0xEE2D4D9A;
    static constexpr uint32_t kMsgIsBlocking = 0x1CA388C6; // u8 out

    explicit BlockAttack(Enums::EnemyCombatModule_e kind);

    uint32_t HandleMessage(uint32_t id, void* data) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData&) override {}
    void InitData(const BaseArgs* args) override;
    void InitAnimHandle() override;

    // The blocking data when the enemy blocks the hero's attack now; out
    // is left alone otherwise.
    void GetBlockData(const ParamDescBlocks::CombatBlockDataArgs** out);

    ResourceHandle GetBlockAnim() const { return mhBlockAnim; }

private:
    const BaseArgs* mpLeaf = nullptr;
    ResourceHandle mhBlockAnim = kNoResourceHandle;
};
