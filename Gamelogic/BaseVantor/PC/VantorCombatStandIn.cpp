// Stand-ins for the combat module's behaviour that has not landed yet:
// the action lists, the signature chain and the web-shot and mini-boss
// targets.
// Checks answer false, queries answer none, operations do nothing beyond
// keeping what the tests of the module need to see.
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorCombat.h"
#include "Gamelogic/Common/Util/PlayerData.h"

void VantorCombat::EnterStandIn(uint32_t) {}

void VantorCombat::UpdateStandIn(float) {}

void VantorCombat::ExitStandIn(uint32_t) {}

void VantorCombat::FireActionList(CombatActionList_e list)
{
    if (!mFiredActionLists.IsFull())
        mFiredActionLists.PushBack(list);
}

bool VantorCombat::MayChainSignature() const
{
    return false;
}

GameObjHandle VantorCombat::GetWebShotTarget() const
{
    return kNoGameObjHandle;
}

GameObjHandle VantorCombat::GetDodgeMiniBoss() const
{
    return kNoGameObjHandle;
}
