// Confirms the storage device for the load or save module that registered
// itself as its owner, running in that module's slot. The storage is always
// there on this platform, so selection succeeds at once; a reported
// selection (message 24) goes on to check the existing save and the free
// room, asking before an overwrite. The file manager runs a twin of it.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/SaveGame/SGSaveGameMgrBC.h"
#include "Gamelogic/Common/Base/BaseModule.h"

class SaveGameManager_SelectDeviceModule : public BaseModule {
public:
    enum State_e : uint32_t { STATE_SELECTDEVICE = 0, STATE_CHECKEXISTING = 1, STATE_COUNT = 2 };

    // What a module that runs device selection in its slot is told, and
    // the flags it keeps for it.
    class Owner {
    public:
        // Device selection ended: 0 selected, 3 failed, else given up.
        virtual void OnSelectDeviceDone(DeviceStates_e state) = 0;
        virtual void SetDeviceSelected(bool selected) = 0;
        virtual void SetForceDisplaySelectDeviceMenu(bool force) = 0;
        virtual void SetMustConfirmOverwrite(bool confirm) = 0;
        virtual bool IsMustConfirmOverwrite() const = 0;

    protected:
        ~Owner() = default;
    };

    SaveGameManager_SelectDeviceModule();

    void Activate(LogicModuleEnabled_MsgData& data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;

    // Registers under the module whose slot runs this one; Release lets go.
    void SetOwner(BaseModule* module, Owner* owner);
    template <class OwnerModule>
    void SetOwner(OwnerModule* module)
    {
        SetOwner(module, module);
    }
    void Release();
    Owner* GetOwnerModule() const { return mpOwnerModule; }
    void SetRequiredBytes(uint32_t bytes) { muiRequiredBytes = bytes; }

protected:
    // The list of saves has been read: room and overwrite checks.
    virtual void OnListRefreshed();
    // The object the answers of this module's pop-ups go to.
    virtual GameObjHandle AnswerHandle() const;
    // Overwrite and room are fine: selection done.
    void Selected();
    // Selection starts again, asking before an overwrite.
    void Reselect();
    void ShowAnswered(uint32_t kind);

    Owner* mpOwnerModule = nullptr;
    // Free bytes a save needs; 0 when loading.
    uint32_t muiRequiredBytes = 0;
    // The answered pop-up on screen; only its answer is taken.
    uint32_t muiAsked;

private:
    void EnterSelectDevice(uint32_t previous);
    void EnterCheckExisting(uint32_t previous);
    void OnAnswer(uint32_t answer, uint32_t kind);
};
