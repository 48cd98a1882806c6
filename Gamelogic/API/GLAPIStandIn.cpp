#include "Gamelogic/API/GLAPIStandIn.h"

#include "BaseUtils/BUCRC.h"
#include "Engine/GEEngineMgr.h"
#include "Engine/GameObj/GOGameObjMgr.h"

void GLAPIStandIn::GameObjActivate(GameObjHandle object, GetObjParams* query, uint32_t on)
{
    if (gpGameObjMgrPtr == nullptr)
        return;
    const unsigned kind = on ? GOGameObjMgrBC::kRequestActivate : GOGameObjMgrBC::kRequestDeactivateUnregister;
    gpGameObjMgrPtr->ForEachObj(object, query, GAMEOBJ_ALL, false,
                                [kind](GOGameObj* found) { gpGameObjMgrPtr->PushObjActivateRequest(found, kind); });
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
