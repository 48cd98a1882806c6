/*
 * Keeps one list of zone handles, shared by all objects of this class, and tests whether a point
 * lies in a listed zone. An object enters the list in PostInit or on the enable action, and leaves
 * it on the disable action or on destruction.
 */
#include "Gamelogic/BaseGameplay/Objects/AntiWebRushZone.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIZone.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// Activate mode that switches the object off.
constexpr unsigned int kActivateOff = 0;

GameObjHandle OwnHandle()
{
    return GLAPIGameObj::GetGameObj(kSelf, nullptr);
}

} // namespace

// A zone needs no updates: its object is switched off as soon as it is
// built. The zone API still answers for a switched-off zone.
BaseObject* GLInstanciateAntiWebRushZone(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    BaseObject* zone = GLInstanciate<AntiWebRushZone>(args, first, second);
    if (zone != nullptr)
        GLAPIGameObj::Activate(kSelf, nullptr, kActivateOff);
    return zone;
}

AntiWebRushZone::AntiWebRushZone(const BaseArgs* args) : BaseLogic(0, args) {}

AntiWebRushZone::~AntiWebRushZone()
{
    // The list outlives the object, so its handle must be taken out here or later queries would
    // still test it.
    Unregister(OwnHandle());
}

void AntiWebRushZone::PostInit()
{
    Register(OwnHandle());
}

uint32_t AntiWebRushZone::HandleAction(const ActionContext* context)
{
    switch (TriggerHelper::ActionId(context)) {
    case kActionEnable:
        Register(OwnHandle());
        return 1;
    case kActionDisable:
        Unregister(OwnHandle());
        return 1;
    default:
        return BaseLogic::HandleAction(context);
    }
}

void AntiWebRushZone::Register(GameObjHandle zone)
{
    // When the list is full, the zone is left out without any report.
    if (zone == kNoGameObjHandle || smRegisteredZones.IsFull())
        return;
    // Enabling a listed zone again changes nothing; a second entry would survive Unregister, which
    // erases just one.
    for (GameObjHandle listed : smRegisteredZones)
        if (listed == zone)
            return;
    smRegisteredZones.PushBack(zone);
}

void AntiWebRushZone::Unregister(GameObjHandle zone)
{
    // Order may change freely, since IsInZone accepts a hit from any entry.
    smRegisteredZones.EraseFirstUnordered(zone);
}

bool AntiWebRushZone::IsInZone(const BXVector3* point)
{
    if (smRegisteredZones.IsEmpty() || gpAPIZone == nullptr)
        return false;
    // A null point means the hero's position is tested.
    const BXVector3 tested = point != nullptr ? *point : PlayerData::smHeroPos.GetTranslation();
    for (GameObjHandle zone : smRegisteredZones)
        if (gpAPIZone->IsPointInZone(zone, nullptr, tested))
            return true;
    return false;
}
