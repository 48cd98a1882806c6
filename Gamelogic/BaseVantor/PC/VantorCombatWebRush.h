// The hero's combat web rush (concurrent slot 4): offers the enemies around
// the hero as web-rush targets, one ghost per enemy a web-rush move fits,
// and when the player picks one tells the combat module which move to
// perform on arrival.
#pragma once

#include <cstdint>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseGameplay/Manager/CombatTableManager.h"
#include "Gamelogic/BaseVantor/Helper/CombatData.h"
#include "Gamelogic/BaseVantor/Helper/CombatHelper.h"
#include "Gamelogic/BaseVantor/Helper/CombatHelperData.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhost.h"
#include "Gamelogic/BaseVantor/PC/VantorBaseModule.h"
#include "Gamelogic/BaseVantor/PC/VantorCombat.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRushSelector.h"
#include "Gamelogic/Main/Util/StaticArray.h"

struct BaseArgs;
struct GetWebRushGhosts_MsgData;

class VantorCombatWebRush : public VantorBaseModule {
public:
    static constexpr uint32_t kModuleType = 32;
    enum States_e : uint32_t { STATE_NONE = 0, STATE_ACTIVE = 1, STATE_COUNT = 2 };
    static constexpr uint32_t kMaxGhosts = CombatHelper::kMaxWebRush;

    static constexpr uint32_t kWebRushListName = 0x1271159A;
    static constexpr uint32_t kCostBlockName = CombatHelper::kCombatParamsName;
    // The streak cost word of the cost block, and its value without one.
    static constexpr uint32_t kCostOffset = 24;
    static constexpr uint32_t kDefaultCost = 15;

    static constexpr uint32_t kMsgGetCombatTapGhost = 0x75E15C67; // WebRushGhost* to fill
    static constexpr uint32_t kMsgPlayerContextChanged = 0xF52E8358;
    static constexpr uint32_t kMsgIgnored = 0x1E11C90F;

    // Ghost types by a move's combat node.
    static constexpr uint32_t kGhostTypeEngagement = 0;
    static constexpr uint32_t kGhostTypeStealth = 1;
    static constexpr uint32_t kGhostTypeCombat = 6;
    static uint32_t GetGhostType(uint32_t node);

    VantorCombatWebRush();

    uint32_t GetModuleType() const override { return kModuleType; }
    uint32_t HandleMessage(uint32_t id, void* data) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;

    void CreateWantedWebRushGhost(GetWebRushGhosts_MsgData& request);
    bool GetCombatTapGhost(WebRushGhost& ghost);
    void HandleGhostSelected(WebRushGhost& ghost);

    uint8_t GetAttackKindMask() const { return mucAttackKindMask; }
    const WebRushGhost& GetGhost(uint32_t index) const
    {
        BU_ASSERT(index < kMaxGhosts, "ghost index past the table");
        return maGhosts[index];
    }
    const VantorCombat::NextMoveData& GetNextMove() const { return mNextMove; }
    CombatHelper& GetCombatHelper() { return mCombatHelper; }

private:
    using EnemyList = StaticArray<CombatTargettingData, CombatTableManager::kMaxEnemies>;

    void UpdateActive(float dt);
    bool CheckForMove(const BXVector3& direction);
    void FindAllValidWebRush();
    bool IsUsable(uint32_t index) const;
    void FillGhost(WebRushGhost& ghost, uint32_t index, const BXVector3& direction) const;
    void PostUnreachable(const WebRushUnreachableTargetsData& unreachable) const;
    void TellGhostManager(uint32_t id) const;
    void ReloadWebRushList();
    VantorCombat* GetCombat() const;

    CombatHelper mCombatHelper;
    StaticArray<CombatData, kMaxGhosts> mMoves;
    EnemyList mEnemies;
    VantorCombat::NextMoveData mNextMove;
    StaticArray<CombatHelperData, kMaxGhosts> mTargets;
    WebRushGhost maGhosts[kMaxGhosts];
    const BaseArgs* mpCostBlock = nullptr;
    // 1: the last ghost request found the hero out of combat, 2: in combat.
    uint8_t mucAttackKindMask = 0;
};
