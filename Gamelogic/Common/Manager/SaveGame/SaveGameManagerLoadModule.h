// Loads "KVR300_Save.wsv" into the save image: device selection, the list
// of saves refreshed, the file read and checked, and the file deleted when
// the player agrees to drop a damaged one. A missing file is no error: all
// slots are marked empty.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager_Module.h"

class SaveGameManagerLoadModule : public SaveGameManager_Module {
public:
    enum State_e : uint32_t {
        STATE_SELECTDEVICE = 0,
        STATE_CHECKEXISTING = 1,
        STATE_LOAD = 2,
        STATE_LOADDONE = 3,
        STATE_DELETE = 4,
        STATE_WAIT = 5,
        STATE_COUNT = 6,
    };

    static constexpr uint32_t kMsgLoadDoneAutoSave = 0x240E7175;

    SaveGameManagerLoadModule(SaveGameManager& manager, SaveGameManager_SelectDeviceModule& selectDevice);

    void OnSelectDeviceDone(DeviceStates_e state) override;
    // Takes a request's parameters before the module is switched on.
    void SetLoadParams(const SaveGameMgrMsgParameters& params) { SetParams(params); }

protected:
    void OnServiceNotice(uint32_t id, uint8_t result, uint8_t deviceState) override;
    void OnAnswer(bool yes, uint32_t kind) override;
    uint32_t DoneState() const override { return STATE_LOADDONE; }
    uint32_t WaitState() const override { return STATE_WAIT; }
    uint32_t AutoSaveNotice() const override { return kMsgLoadDoneAutoSave; }

private:
    void EnterSelectDevice(uint32_t previous);
    void EnterCheckExisting(uint32_t previous);
    void EnterLoad(uint32_t previous);
    void EnterLoadDone(uint32_t previous);
    void EnterDelete(uint32_t previous);
    // The service's answer to the load: the image checked and taken in.
    void HandleGameLoaded(uint8_t result);
    void HandleLoadError(uint8_t result, uint8_t deviceState);
    // Back to device selection with the menu forced.
    void RetrySelection();
};
