// Stand-ins for the combat module's behaviour that has not landed yet:
// the hero's combat action lists (recorded, not fired: where they sit in
// the hero's arguments is not known) and the dodged mini boss (none).
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorCombat.h"
#include "Gamelogic/Common/Util/PlayerData.h"

void VantorCombat::FireActionList(CombatActionList_e list)
{
    if (!mFiredActionLists.IsFull())
        mFiredActionLists.PushBack(list);
}

GameObjHandle VantorCombat::GetDodgeMiniBoss() const
{
    return kNoGameObjHandle;
}
