/*
 * Runs what a load and a save have in common: the busy flag, message filtering, device selection,
 * the indicator timer, pop-up questions and the ending. SetParams comes before Activate, which
 * enters state 0 of the derived module; messages then drive it through OnServiceNotice and
 * OnAnswer. Finish leads to the done state, by way of the wait state while the indicator timer
 * runs, and the done state calls EndOperation. That call cleans up, tells the requester and hands
 * control back to the manager.
 */
#include "Gamelogic/Common/HUD/HUDPopupManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager_Module.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPISaveGame.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GOTimer.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager_SelectDeviceModule.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// Marks that no busy flag is held; Activate, Deactivate and the destructor test for it.
constexpr uint32_t kNoBusyKey = 0;
constexpr uint32_t kForgetDevice = 1;
constexpr uint32_t kForgetDeviceShowMenu = 2;
constexpr uint32_t kSlot = 0;

// What the service, the pop-ups and the requester send to a running
// operation.
bool IsOperationMessage(uint32_t id)
{
    switch (id) {
    case SaveGameManager_Module::kMsgCancel:
    case SaveGameManager_Module::kMsgPopupAnswer:
    case SaveGameManager_Module::kMsgServiceSaved:
    case SaveGameManager_Module::kMsgServiceLoaded:
    case SaveGameManager_Module::kMsgServiceDeleted:
    case SaveGameManager_Module::kMsgServiceListed:
    case SaveGameManager_Module::kMsgDeviceSelectionDone:
        return true;
    default:
        return false;
    }
}

} // namespace

SaveGameManager_Module::SaveGameManager_Module(uint32_t stateCount, SaveGameManager& manager,
                                               SaveGameManager_SelectDeviceModule& selectDevice)
    : BaseModule(stateCount), mManager(manager), mSelectDevice(selectDevice)
{}

// Covers a module destroyed in the middle of an operation, when neither Deactivate nor
// EndOperation has cleaned up.
SaveGameManager_Module::~SaveGameManager_Module()
{
    if (muiBusyKey != kNoBusyKey)
        GameStateManager::RemoveBusyFlag(muiBusyKey);
    ReleaseBuffer();
}

void SaveGameManager_Module::SetParams(const SaveGameMgrMsgParameters& params)
{
    mParams = params;
    mhRequester = params.mhRequester;
    // Behaviour 1 forgets the selected device, 2 also forces the selection menu, and other values
    // leave both flags as they are.
    if (params.muiDeviceBehaviour == kForgetDevice || params.muiDeviceBehaviour == kForgetDeviceShowMenu)
        SetDeviceSelected(false);
    if (params.muiDeviceBehaviour == kForgetDeviceShowMenu)
        SetForceDisplaySelectDeviceMenu(true);
}

// The derived module's state 0 must be its first step, as each operation starts there. Questions
// left from an earlier run are dropped, so an old answer cannot match.
void SaveGameManager_Module::Activate(LogicModuleEnabled_MsgData&)
{
    if (muiBusyKey == kNoBusyKey)
        muiBusyKey = GameStateManager::AddBusyFlag(GameStateManager::BUSYFLAG_SAVEGAME);
    muiPendingError = kNoPopup;
    muiAsked = kNoPopup;
    SetNextState(0, kSlot);
}

void SaveGameManager_Module::Deactivate(LogicModuleDisabled_MsgData&)
{
    if (muiBusyKey == kNoBusyKey)
        return;
    GameStateManager::RemoveBusyFlag(muiBusyKey);
    // Cleared so that the destructor does not remove the same flag again and the next Activate
    // adds a new one.
    muiBusyKey = kNoBusyKey;
}

// Returns 1 for a message it has dealt with or deliberately dropped, 0 for one it leaves alone.
// The order of the checks matters: the timer comes before the finishing test because a module in
// its wait state still needs it.
uint32_t SaveGameManager_Module::HandleMessageWhenActive(uint32_t id, void* data)
{
    // Between its end and its switch-off the module takes nothing more.
    const uint32_t state = CurrentState();
    if (state == DoneState() || state >= GetStateCount())
        return 0;
    if (id == GOTimer::kMsgTimerFired) {
        auto* timer = static_cast<GOTimer::Message*>(data);
        if (timer == nullptr || timer->id != kIndicatorTimerId)
            return 0;
        // The reply has the timer deleted, so it must no longer count as running, or StopIndicator
        // would try to kill it.
        mbTimerRunning = false;
        timer->reply = GOTimer::kReplyDelete;
        // In an earlier state the operation is still working; Finish will then find no timer
        // running and skip the wait.
        if (state == WaitState())
            SetNextState(DoneState(), kSlot);
        return 1;
    }
    // Once it is finishing, late notices and answers cannot take it back,
    // nor reach the device selection it is leaving.
    const uint32_t next = GetNextState(kSlot);
    if (next == DoneState() || next == WaitState())
        return IsOperationMessage(id) ? 1 : 0;
    // While device selection runs in this slot, its messages are its own,
    // a cancel too: it gives the selection up and this module ends.
    if (GetCurrentModule(kSlot) != nullptr)
        return 0;
    if (id == kMsgCancel) {
        // The requester hears of the end now and nothing later.
        if (mhRequester != kNoGameObjHandle)
            gpAPILogic->SendMessage(mhRequester, nullptr, kMsgDone, nullptr);
        // Cleared so that EndOperation does not send this requester a second notice.
        mhRequester = kNoGameObjHandle;
        muiAsked = kNoPopup;
        FinishFailed();
        return 1;
    }
    switch (id) {
    case kMsgServiceSaved:
    case kMsgServiceLoaded:
    case kMsgServiceDeleted:
    case kMsgServiceListed: {
        if (data == nullptr)
            return 1;
        // The notice starts with two bytes: the result, then the device state.
        const auto* info = static_cast<const uint8_t*>(data);
        OnServiceNotice(id, info[0], info[1]);
        return 1;
    }
    case kMsgPopupAnswer: {
        if (data == nullptr)
            return 1;
        const auto* answer = static_cast<const PopupAnswer*>(data);
        // An answer to a pop-up other than the one last asked is dropped.
        if (muiAsked == kNoPopup || answer->muiKind != muiAsked)
            return 1;
        // Cleared before OnAnswer, which may ask the next question and set it again.
        muiAsked = kNoPopup;
        OnAnswer(answer->muiAnswer == kAnswerYes, answer->muiKind);
        return 1;
    }
    default:
        return 0;
    }
}

void SaveGameManager_Module::SetDeviceSelected(bool selected)
{
    SaveGameManager::smbDeviceSelected = selected;
}

void SaveGameManager_Module::SetForceDisplaySelectDeviceMenu(bool force)
{
    SaveGameManager::smbForceDisplaySelectDeviceMenu = force;
}

void SaveGameManager_Module::SetMustConfirmOverwrite(bool confirm)
{
    SaveGameManager::smbMustConfirmOverwrite = confirm;
}

bool SaveGameManager_Module::IsMustConfirmOverwrite() const
{
    return SaveGameManager::smbMustConfirmOverwrite;
}

// Owner and size are set before the switch. The outcome comes back through OnSelectDeviceDone.
void SaveGameManager_Module::SelectDevice(uint32_t requiredBytes)
{
    if (mSelectDevice.GetOwnerModule() != this)
        mSelectDevice.SetOwner(this);
    mSelectDevice.SetRequiredBytes(requiredBytes);
    SetNextModule(&mSelectDevice, kSlot);
}

// May be called several times in one operation, as before a listing and again before a delete. The
// timer keeps its first start, so the minimum display time is not extended.
void SaveGameManager_Module::StartIndicator()
{
    SaveGameManager::ShowSavingMsg();
    if (mbTimerRunning)
        return;
    muiTimer = GLAPIGameObj::TimerSingleShot(kSelf, nullptr, kIndicatorTimerId, kIndicatorSeconds, false);
    mbTimerRunning = true;
}

// Hides the indicator at once, even if its minimum time has not passed.
void SaveGameManager_Module::StopIndicator()
{
    SaveGameManager::EndSavingMsg();
    if (!mbTimerRunning)
        return;
    GLAPIGameObj::TimerKill(muiTimer);
    mbTimerRunning = false;
}

// Passes no receiver, so the operation goes on without waiting for an answer.
void SaveGameManager_Module::ShowPopup(uint32_t kind)
{
    HUDPopupManager::ShowError(kind, kNoGameObjHandle);
}

void SaveGameManager_Module::ShowAnswered(uint32_t kind)
{
    // Set before the pop-up is shown, so that even an immediate answer would match.
    muiAsked = kind;
    HUDPopupManager::ShowError(kind, SaveGameManager::smhSaveManager);
}

// While the timer runs the module waits, which keeps the indicator up for its minimum time;
// otherwise it goes straight to its done state.
void SaveGameManager_Module::Finish()
{
    SetNextState(mbTimerRunning ? WaitState() : DoneState(), kSlot);
}

// With auto-save off, IsAutoSave is false in EndOperation, so the requester gets kMsgDone instead
// of the auto-save notice.
void SaveGameManager_Module::FinishFailed()
{
    SaveGameManager::smbAutoSave = false;
    Finish();
}

// Called on entering the done state. Device selection is released just if this module still owns
// it, as the other one may have taken it over.
void SaveGameManager_Module::EndOperation()
{
    if (mSelectDevice.GetOwnerModule() == this)
        mSelectDevice.Release();
    StopIndicator();
    ReleaseBuffer();
    muiAsked = kNoPopup;
    // Copied and cleared before sending, so the module no longer holds the requester while it
    // handles the message.
    const GameObjHandle requester = mhRequester;
    mhRequester = kNoGameObjHandle;
    if (requester != kNoGameObjHandle)
        gpAPILogic->SendMessage(requester, nullptr, SaveGameManager::IsAutoSave() ? AutoSaveNotice() : kMsgDone,
                                nullptr);
    SetNextState(kNoState, kSlot);
    // Comes last: the manager may start a waiting request here, so this operation must have let go
    // of everything.
    mManager.OnOperationDone();
}

// Can be called repeatedly, since the pointer is cleared after the release.
void SaveGameManager_Module::ReleaseBuffer()
{
    if (mpBuffer == nullptr)
        return;
    gpAPISaveGame->ReleaseGameData(mpBuffer);
    mpBuffer = nullptr;
}
