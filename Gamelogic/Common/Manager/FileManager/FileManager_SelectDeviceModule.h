// The file manager's device selection: the save game manager's, except that
// a read list is checked only for room, whether or not a save exists, and
// no overwrite question is asked.
#pragma once

#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager_SelectDeviceModule.h"

class FileManager_SelectDeviceModule : public SaveGameManager_SelectDeviceModule {
protected:
    void OnListRefreshed() override;
    GameObjHandle AnswerHandle() const override;
};
