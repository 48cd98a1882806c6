// The taunt (event 1) at a hero the enemy cannot reach. Taunts are limited
// by the token shared by all enemies: without a free token the event ends
// at once, and the token goes back when the taunt ends or the module goes.
#pragma once

#include <cstdint>

#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemyModule.h"
#include "Gamelogic/Common/Helper/MoveHelper.h"

class BaseEnemy;

class EnemyTaunt : public BaseEnemyModule {
public:
    static constexpr uint32_t kStateTaunting = 0;
    static constexpr uint32_t kAnimKind = 59;
    static constexpr uint32_t kMsgTakeToken = 0x3DB33450;

    EnemyTaunt();
    ~EnemyTaunt() override;

    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    bool HandleAnimEnd(AnimCueEnd_MsgData* data) override;
    void InitAnimHandle() override;

    void EnterTaunting(uint32_t previous);
    void UpdateTaunting(float dt);
    void ExitTaunting(uint32_t next);

    bool HoldsTauntToken() const { return mbHoldsTauntToken; }

    ResourceHandle mhTauntAnim = kNoResourceHandle;
    // The next taunt plays no animation; the combat module clears it before
    // the hero-unreachable taunt.
    bool mbSkipTauntAnim = true;

private:
    BaseEnemy& Enemy() const;
    void ReturnToken();

    MoveHelper mLook;
    bool mbHoldsTauntToken = false;
};
