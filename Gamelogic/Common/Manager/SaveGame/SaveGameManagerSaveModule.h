// Writes the save image to "KVR300_Save.wsv": device selection, the list
// of saves refreshed, the room checked, the current slot brought up to date
// and the whole image handed to the save service. A save never writes over
// a file whose contents the image in memory does not hold.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager_Module.h"

class SaveGameManagerSaveModule : public SaveGameManager_Module {
public:
    enum State_e : uint32_t {
        STATE_PRESELECTDEVICE = 0,
        STATE_SELECTDEVICE = 1,
        STATE_CHECKEXISTING = 2,
        STATE_SAVE = 3,
        STATE_SAVEDONE = 4,
        STATE_DELETE = 5,
        STATE_WAIT = 6,
        STATE_COUNT = 7,
    };

    static constexpr uint32_t kMsgSaveDoneAutoSave = 0xC0A260D3;

    SaveGameManagerSaveModule(SaveGameManager& manager, SaveGameManager_SelectDeviceModule& selectDevice);

    void OnSelectDeviceDone(DeviceStates_e state) override;
    // Takes a request's parameters before the module is switched on.
    void SetSaveParams(const SaveGameMgrMsgParameters& params) { SetParams(params); }

protected:
    void OnServiceNotice(uint32_t id, uint8_t result, uint8_t deviceState) override;
    void OnAnswer(bool yes, uint32_t kind) override;
    uint32_t DoneState() const override { return STATE_SAVEDONE; }
    uint32_t WaitState() const override { return STATE_WAIT; }
    uint32_t AutoSaveNotice() const override { return kMsgSaveDoneAutoSave; }

private:
    void EnterPreSelectDevice(uint32_t previous);
    void EnterSelectDevice(uint32_t previous);
    void EnterCheckExisting(uint32_t previous);
    void EnterSave(uint32_t previous);
    void EnterSaveDone(uint32_t previous);
    void EnterDelete(uint32_t previous);
    void HandleSaveError(uint8_t result, uint8_t deviceState);
};
