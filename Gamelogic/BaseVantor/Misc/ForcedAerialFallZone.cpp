/*
 * Answers whether a point lies in a forced-fall zone by walking a shared list that the zone
 * objects fill and empty themselves. The query is static and needs no zone instance; with an empty
 * list it returns false.
 */
#include "Gamelogic/BaseVantor/Misc/ForcedAerialFallZone.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIZone.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/BXVector3.h"

StaticArray<GameObjHandle, ForcedAerialFallZone::kuiMaxZones> ForcedAerialFallZone::smZoneList;

BaseObject* GLInstanciateForcedAerialFallZone(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<ForcedAerialFallZone>(args, first, second);
}

ForcedAerialFallZone::ForcedAerialFallZone(const BaseArgs* args) : BaseLogic(0, args, 1) {}

ForcedAerialFallZone::~ForcedAerialFallZone()
{
    UnregisterZone(GLAPIGameObj::GetGameObj(GOGameObjMgrBC::kHandleCurrentLogic, nullptr));
}

void ForcedAerialFallZone::PostInit()
{
    // A ninth zone is not listed, so IsInZone never tests it.
    if (smZoneList.IsFull())
        return;
    smZoneList.PushBack(GLAPIGameObj::GetGameObj(GOGameObjMgrBC::kHandleCurrentLogic, nullptr));
}

void ForcedAerialFallZone::UnregisterZone(GameObjHandle zone)
{
    smZoneList.EraseFirstUnordered(zone);
}

bool ForcedAerialFallZone::IsInZone(const BXVector3* point)
{
    const BXVector3 where = point != nullptr ? *point : PlayerData::smHeroPos.GetTranslation();
    for (GameObjHandle zone : smZoneList) {
        // Inactive zones stay listed and are skipped here, so switching a zone off or on takes
        // effect at the next query. If the first zone is inactive and the second is active and
        // holds the point, the loop passes the first and returns true at the second.
        if (GLAPIGameObj::IsActive(zone, nullptr) && gpAPIZone->IsPointInZone(zone, nullptr, where))
            return true;
    }
    return false;
}
