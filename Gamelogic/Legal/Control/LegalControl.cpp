/*
 * Loads the front end's package behind the legal pages and then swaps it in. Entering the only
 * state starts the load and the legal screen; each update polls the package and reports it to the
 * screen. The screen answers with a message when its pages are over, and that message, not the end
 * of the load, triggers HandOver.
 */
#include "Gamelogic/Legal/Control/LegalControl.h"

#include "Engine/GameLogic/GLAPI3DS.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPackage.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Legal/HUD/LegalScreen.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kMainSlot = 0;
constexpr unsigned int kActivateOff = 0;
constexpr uint32_t kLoadOption = 0;
constexpr bool kActivateOption = false;

} // namespace

BaseObject* GLInstanciateLegalControl(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<LegalControl>(args, first, second);
}

LegalControl::LegalControl(const BaseArgs* args) : BaseObject(STATE_COUNT, args, false, 1)
{
    SetStateFn(STATE_LOADING, static_cast<StepFn>(&LegalControl::UpdateLoading),
               static_cast<TransitionFn>(&LegalControl::EnterLoading), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetNextState(STATE_LOADING, kMainSlot);
    // The state is already requested, so without a HUD the load still runs; only the loading
    // window is left out.
    if (gpAPIHUD == nullptr)
        return;
    mhLoadingWindow = gpAPIHUD->FindHUDWndFromCRC(kLoadingWindowName);
    gpAPIHUD->Activate(mhLoadingWindow, true);
}

void LegalControl::SendToScreen(uint32_t id)
{
    const GameObjHandle screen = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, LegalScreen::kObjectName);
    if (screen != kNoGameObjHandle && gpAPILogic != nullptr)
        gpAPILogic->SendMessage(screen, nullptr, id, nullptr);
}

uint32_t LegalControl::HandleMessage(uint32_t id, void* data)
{
    // The id sent to the screen as a report comes back from it as the request to hand over.
    if (id != kMsgLoaded)
        return BaseObject::HandleMessage(id, data);
    HandOver();
    return 1;
}

void LegalControl::EnterLoading(uint32_t)
{
    muiPackage = kFrontEndPackage;
    if (gpAPIPackage != nullptr)
        gpAPIPackage->Load(muiPackage, kLoadOption, LOADING_PRIORITY_NORMAL);
    SendToScreen(kMsgStart);
    if (gpAPI3DS != nullptr)
        gpAPI3DS->SetStereoActive(false);
}

void LegalControl::UpdateLoading(float)
{
    // Sent again on each update once the package is in. The screen only sets a flag, so repeats
    // change nothing.
    if (gpAPIPackage != nullptr && gpAPIPackage->IsLoaded(muiPackage))
        SendToScreen(kMsgLoaded);
}

// The new package is activated before the start-up one goes. The unload comes last, after this
// object has finished with its window and switched itself off.
void LegalControl::HandOver()
{
    if (gpAPIPackage != nullptr)
        gpAPIPackage->Activate(muiPackage, true, kActivateOption);
    if (gpAPIHUD != nullptr)
        gpAPIHUD->Activate(mhLoadingWindow, false);
    GLAPIGameObj::Activate(kSelf, nullptr, kActivateOff);
    if (gpAPIPackage != nullptr)
        gpAPIPackage->Unload(kStartupPackage);
}
