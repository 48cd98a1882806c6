// Puts back every static that committing or restoring save data touches:
// the save image, the checkpoint registry, the player data, the owners'
// registrations and the static owners' state.
#pragma once

#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/Common/Checkpoint/CheckpointUtil.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/GlobalLevelController.h"
#include "Gamelogic/Common/Manager/LevelStreamingManager.h"
#include "Gamelogic/Common/Manager/Persistance/PersistanceManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveDataManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"
#include "Gamelogic/Common/Manager/UnlockablesManager.h"
#include "Gamelogic/Common/Manager/Upgrade/UpgradeManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"

// Meant to run between tests, so that no object handle or saved value of one test is seen by the
// next.
inline void ResetSaveDataStatics()
{
    // A fresh image takes its subtitle default from the current language, so it depends on the
    // language set at this moment, ahead of GameManager::ResetAll below.
    SaveGameManager::smSaveGameData = SaveGameData{};
    SaveGameManager::smuiCurrentSaveSlot = 0;
    SaveGameManager::smbAutoSave = false;
    SaveGameManager::smbSaveDisabledByCheat = false;
    SaveGameManager::smhSaveManager = kNoGameObjHandle;
    SaveDataManager::ResetAll();
    CheckpointUtil::ResetAll();
    GameManager::ResetAll();
    PlayerData::smPlayerInfo = {};
    PersistanceManager::smhMyHandle = kNoGameObjHandle;
    LevelStreamingManager::smuiSavedSectionIndex = 0;
    // The idle value here is kNoSection, unlike the plain 0 of the streaming index above.
    GlobalLevelController::smuiLastSectionReady = GlobalLevelController::kNoSection;
    // The upgrade and unlockable state is reset by loading a default-constructed record, the same
    // path a restore takes.
    UpgradeManager::SetLoadedData(UpgradeManagerSaveData{});
    UpgradeManager::smhUpgradeManager = kNoGameObjHandle;
    UnlockablesManager::SetLoadedData(UnlockablesManagerSaveData{});
    UnlockablesManager::smhMyHandle = kNoGameObjHandle;
    UnlockablesManager::smuiNotifiedName = 0;
    // The table is shared engine state outside the managers' own resets, so it is cleared entry by
    // entry.
    for (uint32_t i = 0; i < GLAPILogic::kMultiValueStateCount; ++i)
        GLAPILogic::suiMultiValueStateTable[i] = 0;
}
