#include "Gamelogic/API/GLAPIStandIn.h"

#include "BaseUtils/BUCRC.h"
#include "Engine/GEEngineMgr.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"

namespace {

template <class Fn>
void ForEachObject(GameObjHandle handle, GetObjParams* query, Fn fn)
{
    if (gpGameObjMgrPtr != nullptr)
        gpGameObjMgrPtr->ForEachObj(handle, query, GAMEOBJ_ALL, false, fn);
}

} // namespace

void GLAPIStandIn::GameObjKill(GameObjHandle object, GetObjParams* query)
{
    ForEachObject(object, query, [](GOGameObj* found) { found->Kill(); });
}

void GLAPIStandIn::GameObjKillWithChildren(GameObjHandle object, GetObjParams* query)
{
    ForEachObject(object, query, [](GOGameObj* found) { found->KillWithChildren(); });
}

void GLAPIStandIn::GameObjActivate(GameObjHandle object, GetObjParams* query, uint32_t on)
{
    const unsigned kind = on ? GOGameObjMgrBC::kRequestActivate : GOGameObjMgrBC::kRequestDeactivateUnregister;
    ForEachObject(object, query, [kind](GOGameObj* found) { gpGameObjMgrPtr->PushObjActivateRequest(found, kind); });
}

bool GLAPIStandIn::GameObjIsActive(GameObjHandle object, GetObjParams* query)
{
    if (gpGameObjMgrPtr == nullptr)
        return false;
    const GOGameObj* found = gpGameObjMgrPtr->GetObj(object, query, nullptr, GAMEOBJ_ALL, false, false);
    return found != nullptr && found->IsActive();
}

GameObjHandle GLAPIStandIn::GameObjGetGameObj(GameObjHandle object, GetObjParams* query)
{
    if (gpGameObjMgrPtr == nullptr)
        return GOGameObj::kNoHandle;
    GOGameObj* found = gpGameObjMgrPtr->GetObj(object, query, nullptr, GAMEOBJ_ALL, false, false);
    return found != nullptr ? found->GetHandle() : GOGameObj::kNoHandle;
}

GameObjHandle GLAPIStandIn::GameObjFindGameObjFromCRC(uint32_t type, uint32_t nameId)
{
    if (gpGameObjMgrPtr == nullptr)
        return GOGameObj::kNoHandle;
    return gpGameObjMgrPtr->FindGameObjFromCRC(static_cast<GameObjectTypes_e>(type), nameId, false);
}

float GLAPIStandIn::EngineGetDeltaTime(uint32_t)
{
    return gpEngineMgrPtr ? gpEngineMgrPtr->GetStep() : 0.0f;
}

bool GLAPIStandIn::EngineIsInSingleThreadedState()
{
    return true;
}

uint32_t GLAPIStandIn::StringGenerateCRC(const char* text, uint32_t maxLength)
{
    return BUCRCGenerate(text, maxLength);
}
