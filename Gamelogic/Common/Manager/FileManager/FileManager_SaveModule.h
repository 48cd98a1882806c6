// The file manager's writing job: the picture in the file record written
// as a stored file through the save service (header and image data) or as
// a picture of the album through the graphics service, whose final name
// goes into the name table.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Manager/FileManager/FileManager_Module.h"

class FileManager_SaveModule : public FileManager_Module {
public:
    enum State_e : uint32_t {
        STATE_PRESELECTDEVICE = 0,
        STATE_SELECTDEVICE = 1,
        STATE_CHECKEXISTING = 2,
        STATE_SAVE = 3,
        STATE_SAVEDONE = 4,
        STATE_WAIT = 5,
        STATE_COUNT = 6,
    };

    // Notice to the requester while auto-save is on: {u32 file index, u8 error}.
    static constexpr uint32_t kMsgSaved = 0xC6F8D6B6;

    // The notice's payload.
    struct SavedNotice {
        uint32_t muiIndex;
        uint8_t muiError;
    };

    FileManager_SaveModule(FileManager& manager, FileManager_SelectDeviceModule& selectDevice);

    void OnSelectDeviceDone(DeviceStates_e state) override;
    // Takes a request's parameters before the module is switched on.
    void SetSaveParams(const FileMgrMsgParameters& params);

protected:
    void OnServiceNotice(uint32_t id, uint8_t result, uint8_t deviceState) override;
    void OnImageDone(uint8_t operation, uint8_t result) override;
    void OnImageFileName(const char* name) override;
    void OnAnswer(bool yes, uint32_t kind) override;
    uint32_t DoneState() const override { return STATE_SAVEDONE; }
    uint32_t WaitState() const override { return STATE_WAIT; }

private:
    void EnterPreSelectDevice(uint32_t previous);
    void EnterSelectDevice(uint32_t previous);
    void EnterCheckExisting(uint32_t previous);
    void EnterSave(uint32_t previous);
    void EnterSaveDone(uint32_t previous);
    // The stored file: header and data handed to the save service.
    void SaveToService();
    void SaveError(uint32_t error);
    uint32_t MapServiceResult(uint8_t result, uint8_t deviceState) const;
    void Notify();
};
