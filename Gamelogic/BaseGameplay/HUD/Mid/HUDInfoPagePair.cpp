/*
 * Gives a two-window page that loads no content: opening always succeeds and activates the object,
 * and closing sends ACTIVATE to the opener, then hides the windows and deactivates the object.
 */
#include "Gamelogic/BaseGameplay/HUD/Mid/HUDInfoPagePair.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/Main/SelfHandle.h"

HUDInfoPagePair::HUDInfoPagePair(const BaseArgs* args, uint32_t upper, uint32_t lower)
    : HUDInfoPage(args, STATE_WAIT, upper, lower, false)
{}

bool HUDInfoPagePair::Open(void*)
{
    ActivateSelf();
    return true;
}

void HUDInfoPagePair::OutroDone()
{
    Send(mhHandBack, kMsgActivate, nullptr);
    LeaveToNoState();
}

void HUDInfoPagePair::ExitOutro(uint32_t next)
{
    HUDInfoPage::ExitOutro(next);
    GLAPIGameObj::Activate(kSelf, nullptr, 0);
}
