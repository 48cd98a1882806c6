/*
 * Supplies the question and the outcome for a restart, while YesNoFlowCommand runs the window and
 * calls Open and then Closed. A yes releases the requester first and then posts the activation to
 * the restart object; a no hands control back and touches nothing else.
 */
#include "Gamelogic/BaseGameplay/Control/RestartLevel.h"

#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/Common/Camera/BaseCameraController.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Main/GLInstanciate.h"

BaseObject* GLInstanciateRestartLevel(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<RestartLevel>(args, first, second);
}

RestartLevel::RestartLevel(const BaseArgs* args) : YesNoFlowCommand(args) {}

void RestartLevel::Open()
{
    // The flow type is read at each opening, so the wording follows its current value.
    if (GameManager::smkFlowType == kAlternativeFlowType)
        Ask(kAlternativeText, kAlternativeTitle);
    else
        Ask(kText, kTitle);
}

void RestartLevel::Closed(bool yes)
{
    // Comes before the branch because both answers need the window gone.
    HideWindow();
    if (!yes) {
        GiveBackControl();
        return;
    }
    SendDone();
    const GameObjHandle restart = gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_BASE, kRestartObject);
    gpAPILogic->PostMessage(restart, nullptr, kMsgActivate, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
    BaseCameraController::ResetAlternateInput();
}
