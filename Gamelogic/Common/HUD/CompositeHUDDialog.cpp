/*
 * Ties a composite's element to a spoken dialogue. The show action stores the dialogue id and
 * brings up element and composite; the finished message for that id hides the composite and clears
 * it. An id still stored at destruction makes the element post a stop request.
 */
#include "Gamelogic/Common/HUD/CompositeHUDDialog.h"

#include <cstring>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Manager/Audio/DialogManager.h"

namespace {

constexpr size_t kOffCRC = 12;
constexpr size_t kOffDialogId = 16;

} // namespace

CompositeHUDDialog::~CompositeHUDDialog()
{
    // Without a dialogue manager there is nobody to stop.
    if (muiDialogId == kNoDialog || gpAPILogic == nullptr || DialogManager::smhMyHandle == kNoGameObjHandle)
        return;
    const uint32_t id = muiDialogId;
    gpAPILogic->PostMessage(DialogManager::smhMyHandle, nullptr, DialogManager::kMsgStop, &id, sizeof(id),
                            ENGINE_STATE_CURRENT_PHASE);
}

uint32_t CompositeHUDDialog::HandleMessage(unsigned int id, void* payload)
{
    if (id == DialogManager::kMsgDialogFinished && payload != nullptr && muiDialogId != kNoDialog) {
        uint32_t ended;
        std::memcpy(&ended, payload, sizeof(ended));
        // The end of another dialogue changes nothing here and goes on to the base class.
        if (ended == muiDialogId) {
            SignalInactive();
            ShowComposite(false);
            // Cleared so that the destructor does not ask to stop a dialogue that has ended.
            muiDialogId = kNoDialog;
            return 1;
        }
    }
    return CompositeHUDElem::HandleMessage(id, payload);
}

uint32_t CompositeHUDDialog::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr || context->mpAction->muiTypeId != kActShowDialog)
        return CompositeHUDElem::HandleAction(context);
    const BaseArgs* action = context->mpAction;
    // An action naming another window is still answered with 1, but leaves this element unchanged.
    if (action->ReadField<uint32_t>(kOffCRC, kNoCRC) == GetHUDCRC()) {
        SignalActive();
        muiDialogId = action->ReadField<uint32_t>(kOffDialogId, kNoDialog);
        ShowHUD(true);
        ShowComposite(true);
    }
    return 1;
}
