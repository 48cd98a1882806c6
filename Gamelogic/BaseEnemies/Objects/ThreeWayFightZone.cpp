/*
 * Keeps the fight manager's static zone array in step with the zones that exist: PostInit adds the
 * handle taken in the constructor, and the destructor removes it.
 */
#include "Gamelogic/BaseEnemies/Objects/ThreeWayFightZone.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/BaseEnemies/Manager/ThreeWayFightManager.h"
#include "Gamelogic/Main/GLInstanciate.h"

BaseObject* GLInstanciateThreeWayFightZone(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<ThreeWayFightZone>(args, first, second);
}

ThreeWayFightZone::ThreeWayFightZone(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    mhMyHandle = GLAPIGameObj::GetGameObj(GOGameObjMgrBC::kHandleCurrentLogic, nullptr);
}

ThreeWayFightZone::~ThreeWayFightZone()
{
    auto& zones = ThreeWayFightManager::smZoneArray;
    zones.EraseFirstUnordered(mhMyHandle);
}

void ThreeWayFightZone::PostInit()
{
    auto& zones = ThreeWayFightManager::smZoneArray;
    // A zone that finds the array full stays out of it and does not activate the fight object
    // either.
    if (zones.IsFull())
        return;
    zones.PushBack(mhMyHandle);
    GLAPIGameObj::Activate(ThreeWayFightManager::smhThreeWayFight, nullptr, GLAPIGameObj::kActivateOn);
}
