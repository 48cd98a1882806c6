/*
 * Keeps two class-wide lists of zone handles and answers whether a point lies in an active zone of
 * either kind. PostInit reads the kind from the argument record and lists the zone; the destructor
 * takes it out again. Both queries run the same search over their own list, so a zone that found
 * its list full has no effect on them.
 */
#include "Gamelogic/BaseVantor/Misc/SwingControlZone.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIZone.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kStateCount = 0;

bool IsInActiveZone(const StaticArray<GameObjHandle, SwingControlZone::kuiMaxZones>& zones, const BXVector3* point)
{
    // The hero's position is read once per query, not once per zone.
    const BXVector3 where = point != nullptr ? *point : PlayerData::GetHeroPos().GetTranslation();
    for (GameObjHandle zone : zones) {
        // The active test comes first, so a switched-off zone costs no geometry test.
        if (GLAPIGameObj::IsActive(zone, nullptr) && gpAPIZone->IsPointInZone(zone, nullptr, where))
            return true;
    }
    return false;
}

} // namespace

StaticArray<GameObjHandle, SwingControlZone::kuiMaxZones> SwingControlZone::smZoneList;
StaticArray<GameObjHandle, SwingControlZone::kuiMaxZones> SwingControlZone::smForcedZoneList;

BaseObject* GLInstanciateSwingControlZone(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<SwingControlZone>(args, first, second);
}

SwingControlZone::SwingControlZone(const BaseArgs* args)
    : BaseLogic(kStateCount, args), mhSelf(GLAPIGameObj::GetGameObj(kSelf, nullptr))
{}

SwingControlZone::~SwingControlZone()
{
    UnregisterZone(mhSelf);
}

void SwingControlZone::PostInit()
{
    const BaseArgs* args = GetArgs();
    // Without an argument record the zone counts as a no-swing zone.
    const bool forced = args != nullptr && args->ReadField<uint32_t>(kArgForcedZone, 0) != 0;
    RegisterZone(mhSelf, forced);
}

void SwingControlZone::RegisterZone(GameObjHandle zone, bool forced)
{
    StaticArray<GameObjHandle, kuiMaxZones>& list = forced ? smForcedZoneList : smZoneList;
    if (!list.IsFull())
        list.PushBack(zone);
}

void SwingControlZone::UnregisterZone(GameObjHandle zone)
{
    // The zone keeps no note of its kind, so the forced list is searched only when the first
    // search misses.
    if (!smZoneList.EraseFirstUnordered(zone))
        smForcedZoneList.EraseFirstUnordered(zone);
}

bool SwingControlZone::IsSwingPermitted(const BXVector3* point)
{
    return !IsInActiveZone(smZoneList, point);
}

bool SwingControlZone::IsInForcedZone(const BXVector3* point)
{
    return IsInActiveZone(smForcedZoneList, point);
}
