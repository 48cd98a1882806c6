/*
 * Completes a device choice once the save list is read: enough room passes it on, too little asks
 * the no-space question and clears the owner's device flag.
 */
#include "Gamelogic/Common/Manager/FileManager/FileManager_SelectDeviceModule.h"

#include "Engine/GameLogic/GLAPISaveGame.h"
#include "Gamelogic/Common/Manager/FileManager/FileManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager_Module.h"

void FileManager_SelectDeviceModule::OnListRefreshed()
{
    if (!gpAPISaveGame->HasEnoughRoomFor(muiRequiredBytes)) {
        ShowAnswered(SaveGameManager_Module::kPopupNoSpace);
        mpOwnerModule->SetDeviceSelected(false);
        return;
    }
    Selected();
}

GameObjHandle FileManager_SelectDeviceModule::AnswerHandle() const
{
    return FileManager::smhFileManager;
}
