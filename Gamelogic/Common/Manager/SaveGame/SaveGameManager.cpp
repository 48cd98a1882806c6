/*
 * Holds the save image and runs load and save operations one at a time. A request arrives through
 * HandleMessage and either starts its module in the single module slot or waits in mPendingLoad or
 * mPendingSave. When an operation ends, OnOperationDone leads to the idle state, whose enter
 * function starts what is waiting. The static functions work on the shared image and the current
 * slot, and leave moving live state in and out of the records to SaveDataManager.
 */
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"

#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPISaveGame.h"
#include "Engine/GameLogic/GLAPIString.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GOTimer.h"
#include "Gamelogic/Common/HUD/HUDManager.h"
#include "Gamelogic/Common/HUD/HUDSaving.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveDataManager.h"
#include "Gamelogic/Common/Util/TimeStamp.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kStateCount = 1;
constexpr uint32_t kIdleState = 0;
constexpr uint32_t kSlot = 0;
constexpr uint32_t kPackagePausableNone = 0;

SaveGameSlot* CurrentSlot()
{
    if (SaveGameManager::smuiCurrentSaveSlot >= SaveGameData::kSlotCount)
        return nullptr;
    return &SaveGameManager::smSaveGameData.mSlots[SaveGameManager::smuiCurrentSaveSlot];
}

} // namespace

SaveGameData SaveGameManager::smSaveGameData;

AllGameSaveData* SaveGameManager::GetCurSlotData()
{
    SaveGameSlot* slot = CurrentSlot();
    return slot != nullptr ? &slot->mData : nullptr;
}

// Replaces the records and marks the slot as holding a game; its date and play time stay as they
// were.
void SaveGameManager::SetCurSlotData(const AllGameSaveData& data)
{
    SaveGameSlot* slot = CurrentSlot();
    if (slot == nullptr)
        return;
    slot->mData = data;
    slot->muiState = SaveGameSlot::kStateGame;
}

// Stamps the image header, and the slot with the current date and play time. The records are not
// touched, so live state has to be committed separately through SaveDataManager.
void SaveGameManager::UpdateSaveDataForCurrentSlot()
{
    smSaveGameData.muiVersion = SaveGameData::kVersion;
    smSaveGameData.muiSize = SaveGameData::kSize;
    SaveGameSlot* slot = CurrentSlot();
    if (slot == nullptr)
        return;
    gpAPIEngine->GetSysClock(&slot->mSaveTime);
    slot->muiPlayHours = TimeStamp::smPlayTime.muiHours;
    slot->muiPlayMinutes = TimeStamp::smPlayTime.muiMinutes;
    slot->mfPlaySeconds = TimeStamp::smPlayTime.mfSeconds;
}

// Only the state byte changes. The records stay in memory, and a later commit makes the slot count
// as a game again.
void SaveGameManager::ClearSaveGame()
{
    for (SaveGameSlot& slot : smSaveGameData.mSlots)
        slot.muiState = SaveGameSlot::kStateEmpty;
}

void SaveGameManager::SetSaveData(const SaveGameData* data)
{
    // Passing the live image itself does nothing at all: the cheat flag stays and the managers are
    // not reloaded.
    if (data == nullptr || data == &smSaveGameData)
        return;
    // Only the slots are taken over; the header words and the pass-by flag of the live image
    // remain.
    for (uint32_t i = 0; i < SaveGameData::kSlotCount; ++i)
        smSaveGameData.mSlots[i] = data->mSlots[i];
    smbSaveDisabledByCheat = false;
    // The live managers take the loaded game of the current slot.
    SaveDataManager::LoadCommittedSaveData();
}

void SaveGameManager::FormatDisplayName(char16_t* out, uint32_t units)
{
    if (out == nullptr || units == 0)
        return;
    // Left empty when the text cannot be formatted into the buffer.
    out[0] = 0;
    if (gpAPIString != nullptr)
        gpAPIString->FormatWString(out, units, HUDManager::smhGameName);
}

void SaveGameManager::ShowSavingMsg()
{
    HUDSaving::SetActive(true);
}

void SaveGameManager::EndSavingMsg()
{
    HUDSaving::SetActive(false);
}

void SaveGameManager::TakeSaveService()
{
    TakeSaveService(kSelf);
}

void SaveGameManager::TakeSaveService(GameObjHandle receiver)
{
    // The receiver changes only while the service is in STATE_NONE, so an operation under way
    // keeps the receiver it has.
    if (gpAPISaveGame != nullptr && gpAPISaveGame->GetCurrentState() == SGSaveGameMgrBC::STATE_NONE)
        gpAPISaveGame->SetLogicSaveGameMgr(receiver, nullptr);
}

void SaveGameManager::RestorePlayTime()
{
    const SaveGameSlot* slot = CurrentSlot();
    if (slot == nullptr)
        return;
    uint32_t hours = slot->muiPlayHours;
    uint32_t minutes = slot->muiPlayMinutes;
    float seconds = slot->mfPlaySeconds;
    // Works on local copies: the clock gets values in range while the slot keeps the stored ones.
    NormalisePlayTime(hours, minutes, seconds);
    TimeStamp::smPlayTime = {hours, minutes, seconds};
}

BaseObject* GLInstanciateSaveGameManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<SaveGameManager>(args, first, second);
}

// Both modules are given the same mSelectDeviceModule. They share the one module slot, so load and
// save take turns.
SaveGameManager::SaveGameManager(const BaseArgs* args)
    : BaseLogic(kStateCount, args), mLoadModule(*this, mSelectDeviceModule), mSaveModule(*this, mSelectDeviceModule)
{
    // The one state exists for its enter function: EnterIdle is where waiting requests are picked
    // up.
    SetStateFn(kIdleState, nullptr, static_cast<TransitionFn>(&SaveGameManager::EnterIdle), nullptr, nullptr, nullptr,
               nullptr, kNoState);
    smhSaveManager = GLAPIGameObj::GetGameObj(kSelf, nullptr);
}

SaveGameManager::~SaveGameManager()
{
    smhSaveManager = kNoGameObjHandle;
}

void SaveGameManager::Init()
{
    gpAPISaveGame->SetLogicSaveGameMgr(kSelf, nullptr);
    GLAPIGameObj::SetPackagePausableMask(kSelf, nullptr, kPackagePausableNone);
    mLoadModule.RegisterOwner(this, nullptr, kSelf);
    mSaveModule.RegisterOwner(this, nullptr, kSelf);
    SetNextState(kNoState, kSlot);
    // New-slot records; the slot's state, date, play time and guard word
    // stay as they are.
    for (SaveGameSlot& slot : smSaveGameData.mSlots) {
        // The guard word sits inside mData, so it must be carried across the reset that replaces
        // the whole record.
        const uint32_t guard = slot.mData.muiGuard;
        slot.mData = AllGameSaveData{};
        slot.mData.muiGuard = guard;
    }
}

// Returns 1 for messages dealt with here and 0 for those left to the running module. A load or
// save message without parameters is dropped but still answers 1.
uint32_t SaveGameManager::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgLoad:
    case kMsgSave:
        if (data != nullptr)
            Request(id == kMsgLoad ? OPERATION_LOAD : OPERATION_SAVE,
                    *static_cast<const SaveGameMgrMsgParameters*>(data));
        return 1;
    case kMsgNewGameKeepOptions:
    case kMsgNewGame:
        // The order matters: Clear has to reset the slot before LoadCommittedSaveData copies it
        // into the live managers, or the old game would come back. Only kMsgNewGame resets options
        // and suit as well.
        GameManager::NewGame();
        SaveDataManager::Clear(id == kMsgNewGame);
        SaveDataManager::LoadCommittedSaveData();
        return 1;
    case kMsgRestorePlayTime:
        RestorePlayTime();
        return 1;
    case kMsgDeviceUnselected:
    case kMsgDeviceUnselected2:
        smbDeviceSelected = false;
        return 1;
    case SaveGameManager_Module::kMsgDone:
    case SaveGameManagerLoadModule::kMsgLoadDoneAutoSave:
    case SaveGameManagerSaveModule::kMsgSaveDoneAutoSave:
        return 1;
    // The running operation's: its module takes them.
    case GOTimer::kMsgTimerFired:
    case SaveGameManager_Module::kMsgCancel:
    case SaveGameManager_Module::kMsgPopupAnswer:
    case SaveGameManager_Module::kMsgServiceSaved:
    case SaveGameManager_Module::kMsgServiceLoaded:
    case SaveGameManager_Module::kMsgServiceDeleted:
    case SaveGameManager_Module::kMsgServiceListed:
    case SaveGameManager_Module::kMsgDeviceSelectionDone:
        return 0;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

SaveGameManager::Operation_e SaveGameManager::GetOperation() const
{
    const BaseObject* module = GetCurrentModule(kSlot);
    // A module about to be switched on outranks the current one, so a request that has just
    // started is already reported as the operation.
    if (GetNextModule(kSlot) != nullptr)
        module = GetNextModule(kSlot);
    if (module == &mLoadModule)
        return OPERATION_LOAD;
    if (module == &mSaveModule)
        return OPERATION_SAVE;
    return OPERATION_NONE;
}

// Looks at the current module only. Until a newly started module has become current the step is
// kNoState, although GetOperation already names it.
uint32_t SaveGameManager::GetStep() const
{
    const BaseObject* module = GetCurrentModule(kSlot);
    return module != nullptr ? module->GetCurrentState(kSlot) : kNoState;
}

bool SaveGameManager::IsBusy() const
{
    // The next module counts too; otherwise a second request arriving before the switch would
    // replace the first.
    return GetCurrentModule(kSlot) != nullptr || GetNextModule(kSlot) != nullptr;
}

// Suppose a save is running and B, then C, ask for a save. B waits, then C takes its place and B
// is sent kMsgDone without having been served. A requester that asks twice only updates its
// parameters and gets no message.
void SaveGameManager::Request(Operation_e operation, const SaveGameMgrMsgParameters& params)
{
    Pending& pending = operation == OPERATION_LOAD ? mPendingLoad : mPendingSave;
    // An older waiting request of the same kind also blocks a direct start, so a newcomer cannot
    // run ahead of the waiting entry.
    if (!IsBusy() && !pending.mbWaiting) {
        Start(operation, params);
        return;
    }
    // One request of each kind waits for the running one; a requester it
    // replaces is told at once so that nobody waits for ever.
    if (pending.mbWaiting && pending.mParams.mhRequester != params.mhRequester &&
        pending.mParams.mhRequester != kNoGameObjHandle)
        gpAPILogic->SendMessage(pending.mParams.mhRequester, nullptr, SaveGameManager_Module::kMsgDone, nullptr);
    pending.mbWaiting = true;
    pending.mParams = params;
}

void SaveGameManager::Start(Operation_e operation, const SaveGameMgrMsgParameters& params)
{
    if (operation == OPERATION_LOAD) {
        // The parameters are set before the module is switched on, so they are in place when it
        // begins.
        mLoadModule.SetLoadParams(params);
        SetNextModule(&mLoadModule, kSlot);
        return;
    }
    mSaveModule.SetSaveParams(params);
    SetNextModule(&mSaveModule, kSlot);
}

void SaveGameManager::OnOperationDone()
{
    // Through the idle state, so that a waiting request of the same kind
    // switches its module on again.
    SetNextState(kIdleState, kSlot);
}

void SaveGameManager::EnterIdle(uint32_t)
{
    // A request that came meanwhile runs now, loads first.
    if (mPendingLoad.mbWaiting) {
        // The flag is cleared before the start, so the next entry into idle does not run the same
        // request again.
        mPendingLoad.mbWaiting = false;
        Start(OPERATION_LOAD, mPendingLoad.mParams);
        // A waiting save keeps its flag here. It starts when the load has finished and idle is
        // entered again.
        return;
    }
    if (mPendingSave.mbWaiting) {
        mPendingSave.mbWaiting = false;
        Start(OPERATION_SAVE, mPendingSave.mParams);
    }
}
