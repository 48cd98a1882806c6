/*
 * Ties the hiding of one HUD manager entry to a game-object timer that lives as long as this
 * object. Init creates the timer stopped, so nothing is hidden until the timer is started by its
 * handle; the fired message then hides the entry and resets the timer.
 */
#include "Gamelogic/Common/HUD/HUDCheckpoint.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GOTimer.h"
#include "Gamelogic/Common/HUD/HUDManager.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// The value the timer's messages carry.
constexpr unsigned int kTimerValue = 0;

} // namespace

BaseObject* GLInstanciateHUDCheckpoint(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<HUDCheckpoint>(args, first, second);
}

HUDCheckpoint::~HUDCheckpoint()
{
    // An object destroyed before Init has no timer to kill.
    if (muiTimer != kNoTimer)
        gpAPIGameObj->TimerKill(muiTimer);
}

void HUDCheckpoint::Init()
{
    BaseHUDElement::Init();
    muiTimer = gpAPIGameObj->TimerCreate(kSelf, nullptr, kTimerValue);
    gpAPIGameObj->TimerSetInterval(muiTimer, kNoticeSeconds);
    gpAPIGameObj->TimerStop(muiTimer);
}

uint32_t HUDCheckpoint::HandleMessage(uint32_t id, void* data)
{
    if (id != GOTimer::kMsgTimerFired)
        return BaseHUDElement::HandleMessage(id, data);
    HUDManager::ShowHUDElement(kNoticeEntry, false, true);
    gpAPIGameObj->TimerReset(muiTimer);
    return 1;
}
