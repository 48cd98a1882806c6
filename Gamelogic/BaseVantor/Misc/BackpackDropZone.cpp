/*
 * Keeps the shared list of drop zones in step with the zone objects' lifetimes. Adding and
 * removing both identify the zone through the current-logic handle, so both must run while the
 * zone's own object is the current one.
 */
#include "Gamelogic/BaseVantor/Misc/BackpackDropZone.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Main/GLInstanciate.h"

StaticArray<GameObjHandle, BackpackDropZone::kuiMaxZones> BackpackDropZone::smZoneList;

BaseObject* GLInstanciateBackpackDropZone(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<BackpackDropZone>(args, first, second);
}

BackpackDropZone::BackpackDropZone(const BaseArgs* args) : BaseLogic(0, args, 1) {}

BackpackDropZone::~BackpackDropZone()
{
    UnregisterZone(GLAPIGameObj::GetGameObj(GOGameObjMgrBC::kHandleCurrentLogic, nullptr));
}

void BackpackDropZone::PostInit()
{
    // The list holds 32 zones; a 33rd stays unlisted, and its destructor then finds nothing to
    // remove.
    if (smZoneList.IsFull())
        return;
    smZoneList.PushBack(GLAPIGameObj::GetGameObj(GOGameObjMgrBC::kHandleCurrentLogic, nullptr));
}

void BackpackDropZone::UnregisterZone(GameObjHandle zone)
{
    smZoneList.EraseFirstUnordered(zone);
}
