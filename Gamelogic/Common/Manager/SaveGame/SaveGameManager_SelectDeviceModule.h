// Confirms the storage device for the load or save module that registered
// itself as its owner, running in that module's slot. The storage is always
// there on this platform, so selection succeeds at once; a reported
// selection (message 24) goes on to check the existing save and the free
// room, asking before an overwrite.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Base/BaseModule.h"

class SaveGameManager_Module;

class SaveGameManager_SelectDeviceModule : public BaseModule {
public:
    enum State_e : uint32_t { STATE_SELECTDEVICE = 0, STATE_CHECKEXISTING = 1, STATE_COUNT = 2 };

    SaveGameManager_SelectDeviceModule();

    void Activate(LogicModuleEnabled_MsgData& data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;

    // Registers under the module whose slot runs this one; Release lets go.
    void SetOwner(SaveGameManager_Module* owner);
    void Release();
    SaveGameManager_Module* GetOwnerModule() const { return mpOwnerModule; }
    void SetRequiredBytes(uint32_t bytes) { muiRequiredBytes = bytes; }

protected:
    // The list of saves has been read: room and overwrite checks.
    virtual void OnListRefreshed();
    // Overwrite and room are fine: selection done.
    void Selected();
    // Selection starts again, asking before an overwrite.
    void Reselect();

    SaveGameManager_Module* mpOwnerModule = nullptr;
    // Free bytes a save needs; 0 when loading.
    uint32_t muiRequiredBytes = 0;
    // The answered pop-up on screen; only its answer is taken.
    uint32_t muiAsked;

private:
    void EnterSelectDevice(uint32_t previous);
    void EnterCheckExisting(uint32_t previous);
    void OnAnswer(uint32_t answer, uint32_t kind);
    void ShowAnswered(uint32_t kind);
};
