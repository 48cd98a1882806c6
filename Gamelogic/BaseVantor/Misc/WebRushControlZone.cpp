/*
 * Keeps a class-wide list of the objects that carry this logic. PostInit adds the object's handle
 * and the destructor removes it; the list itself is public and can be read directly.
 */
#include "Gamelogic/BaseVantor/Misc/WebRushControlZone.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kStateCount = 0;

} // namespace

StaticArray<GameObjHandle, WebRushControlZone::kuiMaxZones> WebRushControlZone::smZoneList;

BaseObject* GLInstanciateWebRushControlZone(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<WebRushControlZone>(args, first, second);
}

WebRushControlZone::WebRushControlZone(const BaseArgs* args)
    : BaseLogic(kStateCount, args), mhSelf(GLAPIGameObj::GetGameObj(kSelf, nullptr))
{}

WebRushControlZone::~WebRushControlZone()
{
    UnregisterZone(mhSelf);
}

void WebRushControlZone::PostInit()
{
    // UnregisterZone takes out one entry only, so a handle listed twice would stay behind after
    // its zone is destroyed.
    for (GameObjHandle listed : smZoneList)
        BU_ASSERT(listed != mhSelf, "a control zone listed twice");
    if (!smZoneList.IsFull())
        smZoneList.PushBack(mhSelf);
}

void WebRushControlZone::UnregisterZone(GameObjHandle zone)
{
    smZoneList.EraseFirstUnordered(zone);
}
