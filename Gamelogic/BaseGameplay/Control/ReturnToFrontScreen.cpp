/*
 * Leaves for the front screen in one or two steps, depending on automatic saving. Without it, a
 * yes goes straight from Closed to Leave. With it, Closed sets mbWaitingForSave and sends a save
 * request, and Leave runs later from HandleMessage when a save report arrives. Window and
 * requester handling come from YesNoFlowCommand.
 */
#include "Gamelogic/BaseGameplay/Control/ReturnToFrontScreen.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/Common/Camera/BaseCameraController.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveDataManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManagerSaveModule.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager_Module.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr bool kQuiet = true;

} // namespace

BaseObject* GLInstanciateReturnToFrontScreen(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<ReturnToFrontScreen>(args, first, second);
}

ReturnToFrontScreen::ReturnToFrontScreen(const BaseArgs* args) : YesNoFlowCommand(args) {}

uint32_t ReturnToFrontScreen::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case SaveGameManager_Module::kMsgDone:
    case SaveGameManagerSaveModule::kMsgSaveDoneAutoSave:
        // The flag is cleared before Leave, so a second report for the same save does not leave
        // twice. Reports that arrive while nothing is awaited are consumed without effect.
        if (mbWaitingForSave) {
            mbWaitingForSave = false;
            Leave();
        }
        return 1;
    default:
        return YesNoFlowCommand::HandleMessage(id, data);
    }
}

void ReturnToFrontScreen::Open()
{
    Ask(kText, kTitle);
}

void ReturnToFrontScreen::Closed(bool yes)
{
    if (!yes) {
        // Hiding belongs to the no branch; after a yes the window's visibility is not changed
        // here, even while the save runs.
        HideWindow();
        GiveBackControl();
        return;
    }
    if (!SaveGameManager::IsAutoSave()) {
        Leave();
        return;
    }
    // Set before the request goes out, so that a report arriving during the send already finds the
    // command waiting.
    mbWaitingForSave = true;
    // Committed ahead of the request, so the save is asked for after the persistent data has been
    // brought up to date.
    SaveDataManager::CommitPersitentData();
    SaveGameManager::TakeSaveService(SaveGameManager::smhSaveManager);
    SaveGameManager::SaveGameMgrMsgParameters request{GLAPIGameObj::GetGameObj(kSelf, nullptr), 0, 0};
    gpAPILogic->SendMessage(SaveGameManager::smhSaveManager, nullptr, SaveGameManager::kMsgSave, &request);
}

void ReturnToFrontScreen::Leave()
{
    // The requester is told before the game starts to leave, while this command can still reach
    // it.
    SendDone();
    GameManager::ReturnToFrontScreen(kQuiet);
    BaseCameraController::ResetAlternateInput();
}
