// Base of the save game manager's load and save modules: one operation
// over the engine's save service, from device selection to the notice to
// its requester. It keeps the operation's buffer, requester, indicator
// timer, busy flag and the pop-up waiting for its answer, and the pieces
// both operations share (indicator, finish through the wait state, the end
// of the operation). Device selection runs in the module's slot as the
// select-device module, which reports back through OnSelectDeviceDone.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/SaveGame/SGSaveGameMgrBC.h"
#include "Gamelogic/Common/Base/BaseModule.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager_SelectDeviceModule.h"

class SaveGameManager;

class SaveGameManager_Module : public BaseModule, public SaveGameManager_SelectDeviceModule::Owner {
public:
    // Payload of a load or save request.
    struct SaveGameMgrMsgParameters {
        GameObjHandle mhRequester;
        uint32_t muiUnused;
        // 0 keep the device; 1 forget it; 2 forget it and show the menu.
        uint32_t muiDeviceBehaviour;
    };

    // Pop-up answers: {u32 answer (0 yes), u32 kind}.
    struct PopupAnswer {
        uint32_t muiAnswer;
        uint32_t muiKind;
    };

    static constexpr uint32_t kMsgCancel = 0xD60B0CC9;
    static constexpr uint32_t kMsgPopupAnswer = 0xB760215C;
    // Engine notices of the save service: {u8 result, u8 device state}.
    static constexpr uint32_t kMsgServiceSaved = 9;
    static constexpr uint32_t kMsgServiceLoaded = 10;
    static constexpr uint32_t kMsgServiceDeleted = 23;
    static constexpr uint32_t kMsgServiceListed = 26;
    // Device selection finished: {u8 0 selected, else failed}.
    static constexpr uint32_t kMsgDeviceSelectionDone = 24;
    // Notices to the requester.
    static constexpr uint32_t kMsgDone = 0x14990F7A;
    static constexpr uint32_t kIndicatorTimerId = 0x5A7E;
    static constexpr float kIndicatorSeconds = 1.0f;

    // Answers of the service's requests.
    static constexpr uint32_t kRequestDone = 0;
    static constexpr uint32_t kRequestQueued = 1;
    static constexpr uint32_t kAnswerYes = 0;
    // Results the modules tell apart.
    static constexpr uint8_t kResultFailed = 2;
    static constexpr uint8_t kResultCorrupt = 3;
    static constexpr uint8_t kResultNeedsFormat = 4;
    static constexpr uint8_t kResultDeviceError = 5;
    static constexpr uint8_t kResultNoDevice = 6;
    static constexpr uint8_t kResultNotFound = 7;
    static constexpr uint8_t kResultSucceededWithWarning = 8;
    // Device states of OnSelectDeviceDone and of the service.
    static constexpr uint8_t kDeviceSelected = 0;
    static constexpr uint8_t kDeviceSelectionCancelled = 1;
    static constexpr uint8_t kDeviceStateNotAccessible = 1;
    static constexpr uint8_t kDeviceSelectionFailed = 3;

    // Pop-up kinds.
    static constexpr uint32_t kPopupDeviceSelection = 0;
    static constexpr uint32_t kPopupFailure = 2;
    static constexpr uint32_t kPopupAccessFailure = 3;
    static constexpr uint32_t kPopupNoDevice = 7;
    static constexpr uint32_t kPopupDeviceState3 = 8;
    static constexpr uint32_t kPopupRetrySelection = 10;
    static constexpr uint32_t kPopupConfirmOverwrite = 11;
    static constexpr uint32_t kPopupLoadWarning = 12;
    static constexpr uint32_t kPopupCorrupt = 13;
    static constexpr uint32_t kPopupWrongImage = 15;
    static constexpr uint32_t kPopupNeedsFormat = 16;
    static constexpr uint32_t kPopupNoSpace = 17;
    static constexpr uint32_t kPopupConfirmDelete = 22;
    static constexpr uint32_t kNoPopup = 0xFFFFFFFF;

    SaveGameManager_Module(uint32_t stateCount, SaveGameManager& manager,
                           SaveGameManager_SelectDeviceModule& selectDevice);
    ~SaveGameManager_Module() override;

    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;

    // Device selection ended: 0 selected, 3 failed, else given up.
    void OnSelectDeviceDone(DeviceStates_e state) override = 0;
    // The manager's static flags.
    void SetDeviceSelected(bool selected) override;
    void SetForceDisplaySelectDeviceMenu(bool force) override;
    void SetMustConfirmOverwrite(bool confirm) override;
    bool IsMustConfirmOverwrite() const override;

    GameObjHandle GetRequester() const { return mhRequester; }
    bool IsTimerRunning() const { return mbTimerRunning; }

protected:
    // Takes a request's parameters before the module is switched on.
    void SetParams(const SaveGameMgrMsgParameters& params);
    // The service's notice of an ended job, or a pop-up's answer.
    virtual void OnServiceNotice(uint32_t id, uint8_t result, uint8_t deviceState) = 0;
    virtual void OnAnswer(bool yes, uint32_t kind) = 0;
    // The state the module ends in, and the one that waits for the timer.
    virtual uint32_t DoneState() const = 0;
    virtual uint32_t WaitState() const = 0;
    // The notice for the requester when saving goes on automatically.
    virtual uint32_t AutoSaveNotice() const = 0;

    // Switches to the select-device module, which asks for bytes of room
    // (0: none); the flag is left alone unless confirm is given.
    void SelectDevice(uint32_t requiredBytes);
    // Indicator on and its one-second timer started, unless running.
    void StartIndicator();
    // Indicator off and its timer stopped.
    void StopIndicator();
    // A pop-up with no answer; one whose answer comes back to this module.
    static void ShowPopup(uint32_t kind);
    void ShowAnswered(uint32_t kind);
    // To the done state, or to the wait state while the timer runs.
    void Finish();
    void FinishFailed();
    // The done state: the select-device module let go, the indicator off,
    // the requester told, the buffer released, module and manager idle.
    void EndOperation();
    void ReleaseBuffer();
    uint32_t CurrentState() const { return GetCurrentState(0); }

    SaveGameManager& mManager;
    SaveGameManager_SelectDeviceModule& mSelectDevice;
    SaveGameMgrMsgParameters mParams{};
    // The image buffer obtained from the save service, or null.
    void* mpBuffer = nullptr;
    GameObjHandle mhRequester = kNoGameObjHandle;
    uint32_t muiTimer = 0;
    bool mbTimerRunning = false;
    uint32_t muiBusyKey = 0;
    // The pop-up shown again after a refused confirmation.
    uint32_t muiPendingError = kNoPopup;
    // The answered pop-up on screen; only its answer is taken.
    uint32_t muiAsked = kNoPopup;
};
