/*
 * Tests a slot's present content before each write to the shared table, so registering the same
 * valid handle twice answers false the second time.
 */
#include "Gamelogic/Common/Util/Managers.h"

#include "BaseUtils/Debug/BUAssert.h"

bool Managers::Register(ManagerSlot_e slot, GameObjHandle handle)
{
    BU_ASSERT(slot < MANAGER_COUNT, "manager slot outside the registry");
    if (smManagers[slot] != kNoGameObjHandle)
        return false;
    smManagers[slot] = handle;
    return true;
}

void Managers::Unregister(ManagerSlot_e slot, GameObjHandle handle)
{
    BU_ASSERT(slot < MANAGER_COUNT, "manager slot outside the registry");
    if (smManagers[slot] == handle)
        smManagers[slot] = kNoGameObjHandle;
}
