#include "Gamelogic/Common/Util/UtilityAPIStandIn.h"

#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/Input/INInputMgr.h"

namespace {

template <class Fn>
void ForEachObject(GameObjHandle handle, Fn fn)
{
    if (gpGameObjMgrPtr != nullptr)
        gpGameObjMgrPtr->ForEachObj(handle, nullptr, GAMEOBJ_ALL, false, fn);
}

} // namespace

void UtilityAPIStandIn::GameObjSetPackagePausableMask(GameObjHandle object, uint32_t mask)
{
    ForEachObject(object, [mask](GOGameObj* found) { found->pausableMask = mask; });
}

void UtilityAPIStandIn::GameObjSetScaleWithEngine(GameObjHandle object, bool scale)
{
    ForEachObject(object, [scale](GOGameObj* found) {
        if (scale)
            found->flags &= ~GOGameObj::kFlagNoEngineTimeScale;
        else
            found->flags |= GOGameObj::kFlagNoEngineTimeScale;
    });
}

bool UtilityAPIStandIn::GameObjIsKilled(GameObjHandle object)
{
    if (object == 0 || object == GOGameObj::kNoHandle || gpGameObjMgrPtr == nullptr)
        return true;
    GOGameObj* found = gpGameObjMgrPtr->GetObj(object, nullptr, nullptr, GAMEOBJ_ALL, true, false);
    return found == nullptr || (found->flags & GOGameObj::kFlagKilled) != 0;
}

const INInputMgrBase* UtilityAPIStandIn::Input()
{
    return spInputForTest != nullptr ? spInputForTest : gpInputMgrPtr;
}

float UtilityAPIStandIn::InputGetInput(uint32_t input, uint32_t mask)
{
    const INInputMgrBase* manager = Input();
    return manager != nullptr ? manager->GetLogicInput(input, mask) : 0.0f;
}

bool UtilityAPIStandIn::InputIsInputDown(uint32_t input, uint32_t mask)
{
    const INInputMgrBase* manager = Input();
    return manager != nullptr && manager->IsLogicInputPressed(input, mask);
}

void UtilityAPIStandIn::HUDShowWindow(uint32_t) {}

void UtilityAPIStandIn::HUDSetText(uint32_t, uint32_t, const char16_t* text)
{
    sLastHUDText = text;
}

void UtilityAPIStandIn::ActivateLevelAtCheckpoint(const LevelRequest& request)
{
    sLastLevelRequest = request;
    ++suiLevelRequests;
}

void UtilityAPIStandIn::ResetForTest()
{
    sbBusy = false;
    suiLevelRequests = 0;
    sLastLevelRequest = {};
    sLastHUDText.clear();
    spInputForTest = nullptr;
}
