/*
 * Runs a menu-driven mission game as a state machine in one slot, with enter, update and exit
 * functions for the map, mission list, style list, result, skill point, coin and legend screens,
 * drawn through mScreens. Input comes by two routes, buttons and axes polled in the update
 * functions and messages or actions sent to the object, and both meet in the same Handle methods.
 * Those change the selection or mSaveData and ask for the next state through GoTo. Message windows
 * answer later through kMsgWindowClosed, and flags such as mbMessageOpen and mbQuitPending tell
 * which one was closed. Progress lives in mSaveData, is marked with mbDirty and handed on by
 * CheckSave.
 */
#include "Gamelogic/VNVigilante/Control/VigilanteControl.h"

#include <algorithm>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPI3DS.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/MsgTimeDelayTypes.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/HUD/BaseWindowComponent.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Common/Manager/LevelManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveDataManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"
#include "Gamelogic/Common/Util/AudioUtilStandIn.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

using Screens = VigilanteScreens;

constexpr uint32_t kMainSlot = 0;
constexpr uint32_t kFirstBlock = 0;
constexpr uint32_t kNoDelayFrames = 0;
constexpr float kNoDelay = 0.0f;
constexpr uint32_t kNoCancelMask = 0;
constexpr uint32_t kBitsPerByte = 8;
// Completion bits 0 to 126 go to and from the slot; bit 127 stays.
constexpr uint32_t kCopiedMissionBits = 127;

// Windows and texts of the flow.
constexpr uint32_t kOverlayWindow = 0x02CF3A8Eu;
constexpr uint32_t kHiddenAtInitWindow = 0x781AFAF8u;
constexpr uint32_t kQuitTitle = 0xEDB8E879u;
constexpr uint32_t kQuitText = 0x302050E6u;
constexpr uint32_t kTutorialTitle = 0x4E9FBB11u;
// Indexed by the tutorial step, so it needs an entry for each step from 0 to
// kTutorialIntroLastStep. Raising that constant without adding a text would read past the end of
// the array.
constexpr uint32_t kTutorialTexts[] = {0x012D56CAu, 0x76B3843Au, 0xED16C855u};
constexpr uint32_t kTutorialEndText = 0x75B5BF45u;
constexpr uint32_t kTutorialIntroLastStep = 2;
// Closing a message at one of these steps does not ask for another tutorial text. The step is 3
// once the three introduction texts have been shown, so the chain of windows ends there.
constexpr uint32_t kTutorialQuietSteps[] = {3, 4};
constexpr uint32_t kTutorialOffStep = 6;
constexpr uint32_t kAPWindow = 0x8EFCD3C7u;
constexpr uint32_t kAPBar = 0x49F8E5FBu;
constexpr uint32_t kTutorialAPText = 0x778AC28Cu;
constexpr float kFullBar = 1.0f;
constexpr uint32_t kFirstTextureWindow = 0x46ABDAB3u;
constexpr uint32_t kFirstTexture = 0xBB631E33u;
constexpr uint32_t kSecondTextureWindow = 0x2723D2E5u;
constexpr uint32_t kSecondTexture = 0x226A4F89u;
// Refusals and messages of the selections.
constexpr uint32_t kTextLevelTooLow = 0x140F20A6u;
constexpr uint32_t kTextAreaZeroFirst = 0x5400B58Cu;
constexpr uint32_t kTextMissionLocked = 0x9517E5DEu;
constexpr uint32_t kTextNotEnoughAP = 0x82852558u;
constexpr uint32_t kTextFreeMission = 0xA5A87612u;
constexpr uint32_t kFreeMissionTitle = 0x71272C92u;
// Row 0 belongs to kMinLootKind, because StartMission subtracts that value from the kind before
// indexing. It does so after IsLootKind has accepted the kind, so the table has to cover the full
// range that IsLootKind accepts.
constexpr uint32_t kTextMissingLoot[VigilanteMission::kMaxLootKind] = {0x36A26AD0u, 0xE015C0CDu, 0x43C7EDCFu,
                                                                       0x1665E4DEu, 0x34717448u, 0x731B8864u};
// Skill point screen.
constexpr uint32_t kSkillExplanationText = 0x022B6DB5u;
constexpr uint32_t kAPButtonName = 0xBD4FD2E6u;
constexpr uint32_t kXPButtonName = 0x75AB11CAu;

// Month and year do not enter the sum, so two results can be compared only within one month. Day 2
// at 01:00:05 gives 2 * 86400 + 3600 + 5 = 176405.
uint32_t SecondsOfMonth(const SysTime& time)
{
    return time.second + VigilanteControl::kSecondsPerMinute * time.minute +
           VigilanteControl::kSecondsPerHour * time.hour + VigilanteControl::kSecondsPerDay * time.day;
}

} // namespace

BaseObject* GLInstanciateVigilanteControl(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<VigilanteControl>(args, first, second);
}

// Leaves the object without an active state; Init asks for the first screen once the save block,
// curves and clock are ready. The stereo display is switched off here and on again in the
// destructor, so the two must stay paired.
VigilanteControl::VigilanteControl(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    // The cast is not checked, so the creator has to pass args that really are
    // VigilanteControlArgs.
    mpControlArgs = static_cast<const VigilanteControlArgs*>(args);
    mbFirstUpdate = true;
    miMission = kNoMission;
    RegisterStates();
    mSaveData.Reset();
    if (gpAPI3DS != nullptr)
        gpAPI3DS->SetStereoActive(false);
    SetNextState(kNoState, kMainSlot);
}

// Takes back what this object set up. The input mask is removed only if one was pushed, and the
// registration is dropped only if it still names this object, so another controller that has
// registered since then keeps its place.
VigilanteControl::~VigilanteControl()
{
    if (mbInputMaskPushed)
        GameStateManager::smInputMask.RemoveMask(muiInputMaskKey);
    if (gpAPI3DS != nullptr)
        gpAPI3DS->SetStereoActive(true);
    if (SaveDataManager::smhVigilanteControl == mhSelf)
        SaveDataManager::UnregisterVigilanteControl();
}

// Binds each state to its step, enter and exit functions, without parent states. Most screens
// share ExitScreens; the area map and the skill point screen have exits of their own because they
// must also reset the stick values or deactivate the buttons.
void VigilanteControl::RegisterStates()
{
    using Self = VigilanteControl;
    const uint32_t none = BaseObjectStateEntry::kNoParent;
    const auto exit = static_cast<TransitionFn>(&Self::ExitScreens);
    SetStateFn(STATE_AREA_SELECTION, static_cast<StepFn>(&Self::UpdateAreaSelection),
               static_cast<TransitionFn>(&Self::EnterAreaSelection),
               static_cast<TransitionFn>(&Self::ExitAreaSelection), nullptr, nullptr, nullptr, none);
    SetStateFn(STATE_AREA_COMPLETED, static_cast<StepFn>(&Self::UpdateAreaCompleted),
               static_cast<TransitionFn>(&Self::EnterAreaCompleted), exit, nullptr, nullptr, nullptr, none);
    SetStateFn(STATE_MISSION_SELECTION, static_cast<StepFn>(&Self::UpdateMissionSelection),
               static_cast<TransitionFn>(&Self::EnterMissionSelection), exit, nullptr, nullptr, nullptr, none);
    SetStateFn(STATE_STYLE_SELECTION, static_cast<StepFn>(&Self::UpdateStyleSelection),
               static_cast<TransitionFn>(&Self::EnterStyleSelection), exit, nullptr, nullptr, nullptr, none);
    SetStateFn(STATE_MISSION_PROGRESSION, static_cast<StepFn>(&Self::UpdateMissionProgression),
               static_cast<TransitionFn>(&Self::EnterMissionProgression), exit, nullptr, nullptr, nullptr, none);
    SetStateFn(STATE_SKILL_POINT, static_cast<StepFn>(&Self::UpdateSkillPoint),
               static_cast<TransitionFn>(&Self::EnterSkillPoint), static_cast<TransitionFn>(&Self::ExitSkillPoint),
               nullptr, nullptr, nullptr, none);
    SetStateFn(STATE_PLAY_COIN, static_cast<StepFn>(&Self::UpdatePlayCoin),
               static_cast<TransitionFn>(&Self::EnterPlayCoin), exit, nullptr, nullptr, nullptr, none);
    SetStateFn(STATE_LEGEND, static_cast<StepFn>(&Self::UpdateLegend), static_cast<TransitionFn>(&Self::EnterLegend),
               exit, nullptr, nullptr, nullptr, none);
}

void VigilanteControl::ExitScreens(uint32_t)
{
    mScreens.ExitState();
}

// The order matters. The handle is needed for the registration, the slot must be loaded before
// CheckSysTime reads mLastSave from it, and the first state is requested last, when its enter
// function can rely on all of this.
void VigilanteControl::Init()
{
    BaseLogic::Init();
    mhSelf = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    mScreens.Init();
    SaveDataManager::RegisterVigilanteControl(mhSelf);
    if (const VigilanteSaveData* slot = SaveDataManager::GetVigilanteSaveData())
        LoadDataInternal(*slot);
    if (const VigilanteControlArgs* args = Args()) {
        mXPCurve = Curve(args->GetCurve(VigilanteControlArgs::kXPCurveOffset), *args);
        mAPCurve = Curve(args->GetCurve(VigilanteControlArgs::kAPCurveOffset), *args);
    }
    // Fixed reference for the running session: UpdateCommon measures from this moment each time,
    // not from the previous frame, and the period counters remember what has already been counted.
    mStartClock = Now();
    // The AP of the time spent away; both counters stay at 0.
    CheckSysTime(mSaveData.mLastSave, mStartClock, false);
    // A loaded block may already hold enough experience for the next level. At kMaxLevel the
    // threshold is not looked up at all, since the level test comes first.
    if (mSaveData.muiLevel < kMaxLevel && mSaveData.muiExperience >= GetXPNeeded(mSaveData.muiLevel))
        LevelUp(false);
    mScreens.ShowWindow(kHiddenAtInitWindow, false);
    if (gpAPI3DS != nullptr)
        gpAPI3DS->GetGameCoinCount(muiPlayCoins);
    SetNextState(STATE_AREA_SELECTION, kMainSlot);
}

void VigilanteControl::PostInit()
{
    BaseLogic::PostInit();
    mpSoundSet = nullptr;
    if (gpAPIResource != nullptr) {
        const ResourceHandle resource = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_PARAM_BLOCK, kSoundSetName);
        const GLParamBlock* block =
            resource != kNoResourceHandle ? gpAPIResource->GetParamBlock(resource, kFirstBlock) : nullptr;
        const BaseArgs* data = block != nullptr ? block->GetData() : nullptr;
        // PlaySound reads this block by raw offsets, so a block of another type would deliver
        // unrelated numbers as sound events. If the type does not match, mpSoundSet stays null and
        // the screens run silently.
        if (data != nullptr && data->muiTypeId == kSoundSetType)
            mpSoundSet = data;
    }
    ComputeNextUnlock();
    // The object with this name is put to rest while this level runs; FinishReturnToFrontscreen
    // activates it again.
    SendToNamed(kObjectName, kMsgDeActivate, nullptr);
}

// ---- save block ---------------------------------------------------------------

void VigilanteControl::CopyBlock(const VigilanteSaveData& from, VigilanteSaveData& to)
{
    // Plain fields are overwritten, but mission bits are only added, so the target must be reset
    // beforehand, as LoadDataInternal and SaveDataInternal both do. Without that, missions
    // completed in the target's old contents would survive the copy. A field added to the save
    // block has to be added here too, or it is lost both on loading and on saving.
    to.muiLevel = from.muiLevel;
    to.muiActionPoints = from.muiActionPoints;
    to.muiExperience = from.muiExperience;
    to.muiExperienceTrack = from.muiExperienceTrack;
    to.muiActionPointTrack = from.muiActionPointTrack;
    to.muiStreakDays = from.muiStreakDays;
    to.muiAreaRewardPoints = from.muiAreaRewardPoints;
    to.mLastSave = from.mLastSave;
    std::copy(std::begin(from.muiLoot), std::end(from.muiLoot), std::begin(to.muiLoot));
    for (uint32_t bit = 0; bit < kCopiedMissionBits; ++bit) {
        // Bit 10, for example, lies in byte 10 / 8 = 1 under the mask 1 << 2 = 4. The last copied
        // bit, 126, lies in byte 15 under the mask 64.
        const uint8_t mask = static_cast<uint8_t>(1u << (bit % kBitsPerByte));
        if (from.maMissions[bit / kBitsPerByte] & mask)
            to.maMissions[bit / kBitsPerByte] |= mask;
    }
}

// Serves both Init and kMsgSetLoadedData, so a block may also replace the progress while a screen
// is open. Repairs are made on the copy in mSaveData; the slot itself stays as it was.
void VigilanteControl::LoadDataInternal(const VigilanteSaveData& slot)
{
    mSaveData.Reset();
    CopyBlock(slot, mSaveData);
    // The block is used as indices and divisors: level 0, overfull tracks and a long streak are brought back.
    mSaveData.Validate();
}

void VigilanteControl::SaveDataInternal(VigilanteSaveData& slot) const
{
    slot.Reset();
    CopyBlock(mSaveData, slot);
    // Must follow CopyBlock, which has just written the older time from mSaveData. The next Init
    // measures the time spent away from this stamp.
    slot.mLastSave = Now();
}

// ---- messages and actions ---------------------------------------------------------

uint32_t VigilanteControl::HandleMessage(uint32_t id, void* data)
{
    // The id decides how the untyped payload is read: a step for kMsgListMove, a save block for
    // the two data messages, a window result for kMsgWindowClosed. A list move or data message
    // without a payload is still reported as handled but changes nothing.
    switch (id) {
    // Answered here without any effect, which keeps it from reaching BaseLogic.
    case kMsgMoveHighlight:
        return 1;
    case kMsgListMove:
        if (data != nullptr)
            HandleListMove(*static_cast<const int32_t*>(data));
        return 1;
    case kMsgListSelect:
        HandleListSelection();
        return 1;
    case kMsgSetLoadedData:
        if (data != nullptr)
            LoadDataInternal(*static_cast<const VigilanteSaveData*>(data));
        return 1;
    case kMsgGetDataToSave:
        if (data != nullptr)
            SaveDataInternal(*static_cast<VigilanteSaveData*>(data));
        return 1;
    case kMsgWindowClosed:
        HandleWindowClosed(data);
        return 1;
    case kMsgSaveDone:
    case kMsgSaveDoneAutoSave:
        mbWaitingForSave = false;
        // Second half of a quit with autosave: ReturnToFrontscreen has set the flag and stopped
        // there, and the end of the save now lets the level change go ahead. After an ordinary
        // save the flag is clear and only the waiting ends.
        if (mbQuitPending) {
            mbQuitPending = false;
            FinishReturnToFrontscreen();
        }
        return 1;
    case kMsgFirstTexture:
        mScreens.SetTexture(kFirstTextureWindow, kFirstTexture);
        return 1;
    case kMsgSecondTexture:
        mScreens.SetTexture(kSecondTextureWindow, kSecondTexture);
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

// Unlike HandleMessage, this passes the action on to BaseLogic in every case, also when it was
// handled here, and returns the answer of the base class.
uint32_t VigilanteControl::HandleAction(const ActionContext* context)
{
    const BaseArgs* action = context != nullptr ? context->mpAction : nullptr;
    if (action != nullptr) {
        const int32_t parameter = action->ReadField<int32_t>(kActionParameterOffset, 0);
        switch (action->muiTypeId) {
        case kActionSkillAP:
            HandleSkillSelection(true);
            break;
        case kActionSkillXP:
            HandleSkillSelection(false);
            break;
        case kActionPlayCoins:
            PlaySound(SOUND_CONFIRM);
            GoTo(STATE_PLAY_COIN);
            break;
        case kActionLegend:
            OpenLegend();
            break;
        case kActionMissionGroup:
            HandleMissionGroupSelection(parameter);
            break;
        // The texture is not changed on the spot; a message is posted to this object with no
        // delay, and HandleMessage sets the texture when it arrives. Parameter 0 picks the first
        // window and texture, any other value the second.
        case kActionTexture:
            if (gpAPILogic != nullptr)
                gpAPILogic->PostDelayedMessage(mhSelf, nullptr, parameter == 0 ? kMsgFirstTexture : kMsgSecondTexture,
                                               nullptr, 0, kNoDelayFrames, MSG_TIME_DELAY_FRAMES_ONLY, kNoDelay,
                                               kNoCancelMask);
            break;
        default:
            break;
        }
    }
    return BaseLogic::HandleAction(context);
}

// The flags decide what the closed window was about, tested in a fixed order: notice, coin offer,
// quit question. A notice uses up the event and returns, while the coin branch goes on to the quit
// test. Without a payload the answer counts as 0.
void VigilanteControl::HandleWindowClosed(const void* data)
{
    const uint8_t result = data != nullptr ? static_cast<const BaseWindowComponentResult*>(data)->mucAnswer : 0;
    if (mbMessageOpen) {
        // Has to be cleared before CheckForTutorial, which may open the next text at once and set
        // the flag again. Clearing it afterwards would make the close of that next text look like
        // an answer to something else.
        mbMessageOpen = false;
        mScreens.ShowWindow(kOverlayWindow, false);
        if (mbTutorialOn && std::find(std::begin(kTutorialQuietSteps), std::end(kTutorialQuietSteps),
                                      muiTutorialStep) == std::end(kTutorialQuietSteps))
            CheckForTutorial();
        // HandleStyleSelection only announces a free mission; closing the notice is what starts
        // it. The flag must outlive StartMission, which hands it to ExecuteMission, so it is
        // cleared afterwards.
        if (GetCurrentState(kMainSlot) == STATE_STYLE_SELECTION && mbFreeMission) {
            StartMission();
            mbFreeMission = false;
        }
        return;
    }
    if (mbCoinChoicePending) {
        mbCoinChoicePending = false;
        if (result == kCoinsAccepted)
            BuyAP();
    }
    if (!mbQuitPending)
        return;
    // Any answer other than kQuitConfirmed, including the 0 of a missing payload, withdraws the
    // question and leaves the current screen running.
    if (result == kQuitConfirmed) {
        SetNextState(kNoState, kMainSlot);
        ReturnToFrontscreen();
    } else {
        mbQuitPending = false;
    }
}

// Message route into the same move handlers that the update functions call for the stick. The step
// is relative and may be larger than one, so the handlers clamp it. States without a case here
// ignore the message.
void VigilanteControl::HandleListMove(int32_t step)
{
    switch (GetCurrentState(kMainSlot)) {
    case STATE_MISSION_SELECTION:
        HandleMoveMissionList(step);
        return;
    case STATE_STYLE_SELECTION:
        HandleMoveStyleList(step);
        return;
    case STATE_AREA_SELECTION:
        HandleMoveAreaList(step);
        return;
    case STATE_PLAY_COIN:
        HandleMovePlayCoins(step);
        return;
    default:
        return;
    }
}

// Message route into the handlers that the update functions also call for kInputMenuSelect. A
// press can therefore arrive twice, and the area, mission and style handlers drop the second one
// by testing mbLeaving.
void VigilanteControl::HandleListSelection()
{
    switch (GetCurrentState(kMainSlot)) {
    case STATE_MISSION_SELECTION:
        HandleMissionSelection();
        return;
    case STATE_STYLE_SELECTION:
        HandleStyleSelection();
        return;
    case STATE_AREA_SELECTION:
        HandleAreaSelection();
        return;
    case STATE_PLAY_COIN:
        HandlePlayCoinsSelection();
        return;
    default:
        return;
    }
}

// ---- flow ----------------------------------------------------------------------------

void VigilanteControl::GoTo(uint32_t state)
{
    // From here until the enter function of the next state clears it, mbLeaving stops the update
    // functions from acting on input. Without it, a second press could request another state or
    // start a mission on top of the pending change.
    mbLeaving = true;
    SetNextState(state, kMainSlot);
}

void VigilanteControl::OpenLegend()
{
    const uint32_t current = GetCurrentState(kMainSlot);
    // Opening the legend from within the legend keeps the older return state. Otherwise the back
    // button would lead from the legend to the legend, with no way out.
    if (current != STATE_LEGEND)
        muiLegendReturnState = current;
    GoTo(STATE_LEGEND);
}

// The request carries the handle of this object along to the save manager. The waiting flag stays
// set until one of the two save-done messages reaches HandleMessage, and meanwhile the map refuses
// to ask about quitting.
void VigilanteControl::SendSave()
{
    SaveGameManager::TakeSaveService(SaveGameManager::smhSaveManager);
    SaveGameManager::SaveGameMgrMsgParameters request{mhSelf, 0, 0};
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(SaveGameManager::smhSaveManager, nullptr, SaveGameManager::kMsgSave, &request);
    mbWaitingForSave = true;
}

// Does nothing unless something was marked as changed, so it can be called at the end of any step.
// The data is committed in either case, but a save is requested from the save manager only with
// autosave on.
void VigilanteControl::CheckSave()
{
    if (!mbDirty)
        return;
    mbDirty = false;
    // Moves the next timed dirty mark of CheckSysTime back by one period. If the count is 2 after
    // ten minutes, a save makes it 3; minute 15 then gives 3 > 3 and marks nothing, and minute 20
    // gives 4 > 3 and marks the data again.
    ++muiFiveMinutePeriods;
    SaveDataManager::CommitPersitentData();
    if (SaveGameManager::IsAutoSave())
        SendSave();
}

// Leaves in two stages with autosave and at once without it. In the second case nothing is
// committed here.
void VigilanteControl::ReturnToFrontscreen()
{
    if (SaveGameManager::IsAutoSave()) {
        // The front end follows once the save manager reports the save's end.
        mbDirty = false;
        SaveDataManager::CommitPersitentData();
        // Must be set before SendSave, because the save-done message tests this flag to decide
        // whether the level change should follow.
        mbQuitPending = true;
        SendSave();
        return;
    }
    FinishReturnToFrontscreen();
}

// Swaps the levels, wakes the named object that PostInit deactivated and then sends the front end
// actions. It is reached directly without autosave, and from the save-done message with it.
void VigilanteControl::FinishReturnToFrontscreen()
{
    SetNextState(kNoState, kMainSlot);
    LevelManager::KillLevel(kVigilanteLevel, nullptr);
    LevelManager::ActivateLevel(kFrontEndLevel, nullptr);
    SendToNamed(kObjectName, kMsgActivate, nullptr);
    SendActions(VigilanteControlArgs::kFrontEndActionsOffset);
}

void VigilanteControl::AskQuit()
{
    PlaySound(SOUND_INFORMATION);
    // The answer comes later through HandleWindowClosed, which recognises it by this flag.
    mbQuitPending = true;
    mScreens.ShowMessage(Screens::WINDOW_YESNO, kQuitTitle, kQuitText, {});
}

// Counts whole periods between two times, for dirty marks and for regained AP. Each call measures
// the full span from last, and the two counters hold what was counted before, so repeated calls do
// not grant a period twice. With commit the counters move on, as during play; Init passes false
// for the time away and grants the whole amount in one go.
void VigilanteControl::CheckSysTime(const SysTime& last, const SysTime& now, bool commit)
{
    // Year 0 stands for a time that was not set, such as the one Now returns without an engine.
    // Counting from it would grant AP for a span that did not happen.
    if (last.year == 0)
        return;
    const uint32_t from = SecondsOfMonth(last);
    const uint32_t to = SecondsOfMonth(now);
    // A later point in the month as the start means that the month has changed or the clock was
    // set back. The unsigned subtraction below would wrap to a huge span, so nothing is counted.
    if (from > to)
        return;
    const uint32_t elapsed = to - from;
    const uint32_t fiveMinutes = elapsed / kFiveMinutes;
    if (fiveMinutes > muiFiveMinutePeriods) {
        // The first five minutes of a session only move the counter; from the second period on,
        // the data is marked for saving.
        if (muiFiveMinutePeriods != 0)
            mbDirty = true;
        if (commit)
            muiFiveMinutePeriods = fiveMinutes;
    }
    const int32_t minutes = Args() != nullptr ? Args()->GetMinutesPerAP() : 0;
    // Level data without a positive period regains no AP.
    if (minutes <= 0)
        return;
    // The product is formed in 64 bits because more than 71582788 minutes would overflow 32 bits
    // once multiplied by 60. The quotient fits into 32 bits again, as elapsed does.
    const uint64_t periodSeconds = uint64_t{static_cast<uint32_t>(minutes)} * kSecondsPerMinute;
    const uint32_t periods = static_cast<uint32_t>(elapsed / periodSeconds);
    if (periods <= muiAPPeriodsGranted)
        return;
    // With ten minutes per AP and 35 minutes away, Init gets 2100 / 600 = 3 and adds 3 AP. During
    // play the first count is only recorded: minute 10 sets the counter to 1 without a gain, and
    // minute 20 adds 2 - 1 = 1 AP.
    if (!(commit && muiAPPeriodsGranted == 0))
        AddAP(periods - muiAPPeriodsGranted);
    if (commit)
        muiAPPeriodsGranted = periods;
}

// Short form for a notice that keeps the window's title and has no values to insert. Callers that
// need either one show the window themselves and must then set mbMessageOpen too, or
// HandleWindowClosed will not treat the close as that of a notice.
void VigilanteControl::ShowMessage(uint32_t text)
{
    PlaySound(SOUND_INFORMATION);
    mScreens.ShowMessage(Screens::WINDOW_GENERAL, Screens::kKeepText, text, {});
    mbMessageOpen = true;
}

// Shows at most one text per call; HandleWindowClosed calls it again when that text is closed,
// which chains steps 0, 1 and 2. A block at the lowest level without experience counts as a new
// game and switches the tutorial on, and as long as that holds each call also refills the AP to
// the maximum.
void VigilanteControl::CheckForTutorial()
{
    if (mSaveData.muiLevel == VigilanteSaveData::kMinLevel && mSaveData.muiExperience == 0) {
        mbTutorialOn = true;
        const uint32_t max = GetAPMax(mSaveData.muiLevel);
        mSaveData.muiActionPoints = static_cast<uint16_t>(std::min<uint32_t>(max, UINT16_MAX));
        mScreens.SetBar(kAPBar, kFullBar);
        mScreens.SetText(kAPWindow, kTutorialAPText, {mSaveData.muiActionPoints, mSaveData.muiActionPoints});
    }
    if (muiTutorialStep == kTutorialOffStep)
        mbTutorialOn = false;
    if (!mbTutorialOn)
        return;
    uint32_t text;
    // The end text comes before the step texts and switches the tutorial off, so that closing its
    // window does not lead to another one.
    if (mbTutorialEndPending) {
        text = kTutorialEndText;
        mbTutorialEndPending = false;
        mbTutorialOn = false;
    } else if (muiTutorialStep <= kTutorialIntroLastStep) {
        text = kTutorialTexts[muiTutorialStep];
        // With the last introduction text shown, EnterAreaSelection stops calling this method on
        // later visits to the map.
        if (muiTutorialStep == kTutorialIntroLastStep)
            mbIntroShown = true;
    } else {
        return;
    }
    PlaySound(SOUND_INFORMATION);
    mScreens.ShowMessage(Screens::WINDOW_GENERAL, kTutorialTitle, text, {});
    // Raised after the text was picked, so the step names the next text while a window is open.
    // HandleWindowClosed compares this raised value with the quiet steps.
    ++muiTutorialStep;
    mbMessageOpen = true;
    mScreens.ShowWindow(kOverlayWindow, true);
}

// ---- states ----------------------------------------------------------------------------

void VigilanteControl::UpdateBars(float dt)
{
    UpdateAP(dt);
    UpdateXP(dt);
    UpdateLevel(dt);
}

void VigilanteControl::UpdateCommon(float dt)
{
    UpdateBars(dt);
    mScreens.UpdateList();
    // Cheap to repeat each frame, since the counters suppress periods already counted. The legend
    // runs UpdateBars alone; time spent there is not lost, because the next call here still
    // measures from mStartClock.
    CheckSysTime(mStartClock, Now(), true);
}

void VigilanteControl::EnterAreaSelection(uint32_t)
{
    mbLeaving = false;
    mScreens.EnterState(STATE_AREA_SELECTION);
    // The mask is pushed once and kept across later visits until the destructor removes it. Key 0
    // means that no mask was added, so the next entry tries again.
    if (!mbInputMaskPushed) {
        muiInputMaskKey = GameStateManager::smInputMask.AddMask(kInputMask, kInputMaskPriority);
        mbInputMaskPushed = muiInputMaskKey != 0;
    }
    mScreens.Draw(Screens::SCREEN_AREA_MAP);
    mScreens.Draw(Screens::SCREEN_AREA_INFO);
    ShowPlayerInfo();
    if (!mbIntroShown)
        CheckForTutorial();
    // The daily bonus, StreetPass check and completion message wait for a later visit while the
    // tutorial is on, so they do not compete with its windows.
    if (mbTutorialOn)
        return;
    CheckDailyBonus();
    CheckStreetPass();
    if (muiLastResult == VigilanteMission::RESULT_GAME_COMPLETE ||
        muiLastResult == VigilanteMission::RESULT_GAME_COMPLETE_LOOT)
        ShowGameCompleteMessage();
}

void VigilanteControl::UpdateAreaSelection(float dt)
{
    UpdateCommon(dt);
    // The constructor sets this flag, so the actions go out once per object, when the map is
    // already running rather than during Init.
    if (mbFirstUpdate) {
        mbFirstUpdate = false;
        SendActions(VigilanteControlArgs::kFirstUpdateActionsOffset);
    }
    if (mbLeaving)
        return;
    if (IsDown(kInputMenuSelect)) {
        HandleAreaSelection();
        return;
    }
    if (IsDown(kInputMenuBack)) {
        // A question asked during a running save would set mbQuitPending, and the end of that save
        // would then count as a confirmed quit.
        if (!mbWaitingForSave)
            AskQuit();
        return;
    }
    if (IsDown(kInputMenuOpt2)) {
        OpenLegend();
        return;
    }
    // Both axes are read even if only one leads to a move, because AxisStep must store the current
    // value for its next comparison. A vertical push wins over a horizontal one in the same frame.
    const int32_t x = AxisStep(kInputMenuX, mfPreviousX);
    const int32_t y = AxisStep(kInputMenuY, mfPreviousY);
    if (y != 0)
        HandleMoveAlongLink(y < 0 ? VigilanteAreaArgs::kUpOffset : VigilanteAreaArgs::kDownOffset);
    else if (x != 0)
        HandleMoveAlongLink(x < 0 ? VigilanteAreaArgs::kLeftOffset : VigilanteAreaArgs::kRightOffset);
}

// Setting the stored stick values to 0 means that a stick still held when the map closes counts as
// a fresh push in the next state.
void VigilanteControl::ExitAreaSelection(uint32_t)
{
    mScreens.ExitState();
    mfPreviousX = 0.0f;
    mfPreviousY = 0.0f;
}

void VigilanteControl::EnterAreaCompleted(uint32_t)
{
    mbLeaving = false;
    mScreens.EnterState(STATE_AREA_COMPLETED);
    mScreens.Draw(Screens::SCREEN_AREA_MAP);
    mScreens.Draw(Screens::SCREEN_AREA_COMPLETED);
    if (const VigilanteAreaArgs* area = GetSelectedArea()) {
        const int32_t reward = std::max<int32_t>(area->GetRewardPoints(), 0);
        // The reward is granted on entry, so each entry into this state pays it again. The sum is
        // formed in 64 bits and capped: 65000 + 1000 would be 66000 and becomes 65535, where a
        // bare 16-bit cast would leave 464.
        mSaveData.muiAreaRewardPoints =
            static_cast<uint16_t>(std::min<int64_t>(int64_t{mSaveData.muiAreaRewardPoints} + reward, UINT16_MAX));
        mbDirty = true;
    }
    // Area 0 is the tutorial's area, so completing it asks for the closing text; CheckForTutorial
    // shows it only if the tutorial is still on.
    if (muiArea == 0) {
        mbTutorialEndPending = true;
        CheckForTutorial();
    }
    // Comes last so that the reward added above is part of this save. ConfirmSkillPoint relies on
    // this call when it leads here.
    CheckSave();
}

void VigilanteControl::UpdateAreaCompleted(float)
{
    if (mbLeaving || !IsDown(kInputMenuSelect))
        return;
    PlaySound(SOUND_CONFIRM);
    GoTo(STATE_AREA_SELECTION);
}

void VigilanteControl::EnterMissionSelection(uint32_t)
{
    mbLeaving = false;
    mScreens.EnterState(STATE_MISSION_SELECTION);
    mScreens.Draw(Screens::SCREEN_MISSION_LIST);
    mScreens.Draw(Screens::SCREEN_GROUP_BUTTONS);
    ShowPlayerInfo();
    CheckStreetPass();
}

void VigilanteControl::UpdateMissionSelection(float dt)
{
    UpdateCommon(dt);
    if (mbLeaving)
        return;
    if (IsDown(kInputMenuBack)) {
        PlaySound(SOUND_BACK);
        GoTo(STATE_AREA_SELECTION);
        return;
    }
    if (IsDown(kInputMenuOpt2)) {
        OpenLegend();
        return;
    }
    if (IsDown(kInputMenuSelect)) {
        HandleMissionSelection();
        return;
    }
    const int32_t x = AxisStep(kInputMenuX, mfPreviousX);
    const int32_t y = AxisStep(kInputMenuY, mfPreviousY);
    // The cast to a signed type matters at the left end: group 0 with a push of -1 gives -1, which
    // the handler clamps back to 0 instead of receiving a huge unsigned number.
    if (x != 0)
        HandleMissionGroupSelection(static_cast<int32_t>(muiGroup) + x);
    else if (y != 0)
        // Any move enters an unselected list at its first row.
        HandleMoveMissionList(miMission == kNoMission ? 0 : y);
}

void VigilanteControl::EnterStyleSelection(uint32_t)
{
    mbLeaving = false;
    mScreens.EnterState(STATE_STYLE_SELECTION);
    // Reset before the list is drawn. This also happens on the way back from the legend, so an
    // earlier style choice does not survive that detour.
    muiStyle = 0;
    mScreens.Draw(Screens::SCREEN_STYLE_LIST);
}

void VigilanteControl::UpdateStyleSelection(float dt)
{
    UpdateCommon(dt);
    if (mbLeaving)
        return;
    if (IsDown(kInputMenuBack)) {
        PlaySound(SOUND_BACK);
        GoTo(STATE_MISSION_SELECTION);
        return;
    }
    if (IsDown(kInputMenuOpt2)) {
        OpenLegend();
        return;
    }
    if (IsDown(kInputMenuSelect)) {
        HandleStyleSelection();
        return;
    }
    const int32_t y = AxisStep(kInputMenuY, mfPreviousY);
    if (y != 0)
        HandleMoveStyleList(y);
}

// The mission has already been carried out by StartMission; this state presents its result. The
// experience follows in EndMissionProgression, after the player confirms.
void VigilanteControl::EnterMissionProgression(uint32_t)
{
    mbLeaving = false;
    mScreens.EnterState(STATE_MISSION_PROGRESSION);
    mbResultShown = false;
    mScreens.Draw(Screens::SCREEN_MISSION_PROGRESSION);
    SendActions(muiLastResult == VigilanteMission::RESULT_FAILURE ? VigilanteControlArgs::kFailureActionsOffset
                                                                  : VigilanteControlArgs::kSuccessActionsOffset);
}

void VigilanteControl::UpdateMissionProgression(float dt)
{
    UpdateCommon(dt);
    // Two phases share this state: the progression runs until UpdateProgression returns true, then
    // the result panel takes over. The frame that ends the first phase returns early, so a press
    // cannot skip the panel before it has been updated once.
    if (!mbResultShown) {
        mbResultShown = mScreens.UpdateProgression(dt);
        return;
    }
    mScreens.UpdateResultPanel(dt);
    if (!mbLeaving && IsDown(kInputMenuSelect))
        EndMissionProgression();
}

void VigilanteControl::EndMissionProgression()
{
    const bool success = muiLastResult != VigilanteMission::RESULT_FAILURE;
    const VNVMissionArgs* mission = GetSelectedMission();
    if (success && mission != nullptr) {
        const VNVMissionChoiceArgs* style = mission->GetStyle(muiStyle);
        // The sum uses 64 bits so that two large values cannot overflow, and a negative total
        // counts as 0. With a bonus factor of 1.5, 100 for the mission and 20 for the style give
        // 180.
        const int64_t base = int64_t{mission->GetXP()} + (style != nullptr ? style->GetXP() : 0);
        const float xp = GetXPBonus() * static_cast<float>(std::max<int64_t>(base, 0));
        // The limit is applied while the value is still a float, since converting a float beyond
        // the range of the unsigned type is undefined in C++.
        AddXP(static_cast<unsigned int>(std::min(xp, static_cast<float>(UINT16_MAX))));
    }
    const bool first = muiLastResult == VigilanteMission::RESULT_FIRST_COMPLETION ||
                       muiLastResult == VigilanteMission::RESULT_LOOT_FIRST_COMPLETION ||
                       muiLastResult == VigilanteMission::RESULT_GAME_COMPLETE ||
                       muiLastResult == VigilanteMission::RESULT_GAME_COMPLETE_LOOT;
    // A first completion in group 0 outside area 0 goes to the skill point first, even if it also
    // finished the area; ConfirmSkillPoint then moves on to the area screen. A repeated mission
    // still earns experience but returns straight to the list.
    if (success && first && muiGroup == 0 && muiArea != 0)
        GoTo(STATE_SKILL_POINT);
    else if (success && first && mbAreaJustCompleted)
        GoTo(STATE_AREA_COMPLETED);
    else
        GoTo(STATE_MISSION_SELECTION);
    CheckSave();
}

void VigilanteControl::EnterSkillPoint(uint32_t)
{
    mbLeaving = false;
    mScreens.EnterState(STATE_SKILL_POINT);
    mbPointPlaced = false;
    mbTierReached = false;
    mScreens.Draw(Screens::SCREEN_SKILL_TRACKS);
    ShowPlayerInfo();
    // Two empty tracks mean that no point has been placed yet, so the explanation appears with the
    // overlay. HandleWindowClosed hides the overlay because mbMessageOpen is set.
    if (mSaveData.muiActionPointTrack == 0 && mSaveData.muiExperienceTrack == 0) {
        mScreens.ShowMessage(Screens::WINDOW_GENERAL, kTutorialTitle, kSkillExplanationText, {});
        mbMessageOpen = true;
        mScreens.ShowWindow(kOverlayWindow, true);
    }
    // A track that has reached its maximum keeps its button inactive and so cannot be chosen by
    // it.
    if (mSaveData.muiActionPointTrack < VigilanteSaveData::kMaxTrackPoints)
        SendToNamed(kAPButtonName, kMsgActivate, nullptr);
    if (mSaveData.muiExperienceTrack < VigilanteSaveData::kMaxTrackPoints)
        SendToNamed(kXPButtonName, kMsgActivate, nullptr);
}

void VigilanteControl::UpdateSkillPoint(float dt)
{
    UpdateCommon(dt);
    if (!mbLeaving && mbPointPlaced && IsDown(kInputMenuSelect))
        ConfirmSkillPoint();
}

void VigilanteControl::ConfirmSkillPoint()
{
    mbPointPlaced = false;
    PlaySound(mbTierReached ? SOUND_TIER : SOUND_SKILL);
    // In this branch the save is left to EnterAreaCompleted, which first adds the area reward;
    // saving here as well would write the data twice. Otherwise the placed point is saved before
    // the list returns.
    if (IsAreaComplete(muiArea)) {
        GoTo(STATE_AREA_COMPLETED);
        return;
    }
    CheckSave();
    GoTo(STATE_MISSION_SELECTION);
}

// Deactivates both buttons without asking which ones were activated on entry, so neither remains
// usable on another screen.
void VigilanteControl::ExitSkillPoint(uint32_t)
{
    mScreens.ExitState();
    SendToNamed(kAPButtonName, kMsgDeActivate, nullptr);
    SendToNamed(kXPButtonName, kMsgDeActivate, nullptr);
}

void VigilanteControl::EnterPlayCoin(uint32_t)
{
    mbLeaving = false;
    mScreens.EnterState(STATE_PLAY_COIN);
    mScreens.Draw(Screens::SCREEN_COIN_OPTIONS);
    ShowPlayerInfo();
}

void VigilanteControl::UpdatePlayCoin(float dt)
{
    UpdateCommon(dt);
    if (mbLeaving)
        return;
    if (IsDown(kInputMenuBack)) {
        PlaySound(SOUND_BACK);
        // Back leads to the map even if the coin screen was opened by an action from another
        // state, since no return state is kept as it is for the legend.
        GoTo(STATE_AREA_SELECTION);
        return;
    }
    if (IsDown(kInputMenuSelect)) {
        HandlePlayCoinsSelection();
        return;
    }
    const int32_t y = AxisStep(kInputMenuY, mfPreviousY);
    if (y != 0)
        HandleMovePlayCoins(y);
}

void VigilanteControl::EnterLegend(uint32_t)
{
    mbLeaving = false;
    muiLegendPage = 0;
    mScreens.EnterState(STATE_LEGEND);
    mScreens.Draw(Screens::SCREEN_LEGEND_PAGE);
}

void VigilanteControl::UpdateLegend(float dt)
{
    UpdateBars(dt);
    if (mbLeaving)
        return;
    // The button that opens the legend also closes it. The target is the state that OpenLegend
    // stored, not a fixed screen.
    if (IsDown(kInputMenuBack) || IsDown(kInputMenuOpt2)) {
        PlaySound(SOUND_BACK);
        GoTo(muiLegendReturnState);
        return;
    }
    const int32_t x = AxisStep(kInputMenuX, mfPreviousX);
    if (IsDown(kInputMenuNextPage) || x > 0)
        MoveLegendPage(1);
    else if (IsDown(kInputMenuPrevPage) || x < 0)
        MoveLegendPage(-1);
}

void VigilanteControl::MoveLegendPage(int32_t step)
{
    // The signed cast keeps page 0 minus 1 at -1, which is clamped to 0 instead of wrapping. Pages
    // stop at both ends, but unlike the list moves this plays the sound and redraws even when the
    // page stays the same.
    const int32_t page = std::clamp<int32_t>(static_cast<int32_t>(muiLegendPage) + step, 0, kLegendPageCount - 1);
    muiLegendPage = static_cast<uint32_t>(page);
    PlaySound(SOUND_MOVE);
    mScreens.Draw(Screens::SCREEN_LEGEND_PAGE);
}

// ---- selections -------------------------------------------------------------------------

const VigilanteAreaArgs* VigilanteControl::GetSelectedArea() const
{
    return Args() != nullptr ? Args()->GetArea(muiArea) : nullptr;
}

const VNVMissionArgs* VigilanteControl::GetSelectedMission() const
{
    const VigilanteAreaArgs* area = GetSelectedArea();
    // A negative index means that no mission is selected. It has to be caught before the cast
    // below, which would turn -1 into the largest unsigned number.
    if (area == nullptr || miMission < 0)
        return nullptr;
    return area->GetMission(muiGroup, static_cast<unsigned>(miMission));
}

// Sets the three indices without range checks, sound or redraw, so the caller must pass values
// that fit the current area.
void VigilanteControl::SelectMission(uint32_t group, int32_t mission, uint32_t style)
{
    muiGroup = group;
    miMission = mission;
    muiStyle = style;
}

// An entry without mission data is not counted as completed although GetMissionCount includes it,
// so a list with such an entry cannot become complete.
uint32_t VigilanteControl::GetCompletedMissionInList(const VigilanteAreaArgs& area, uint32_t group) const
{
    uint32_t completed = 0;
    for (unsigned i = 0; i < area.GetMissionCount(group); ++i) {
        const VNVMissionArgs* mission = area.GetMission(group, i);
        completed += mission != nullptr && VigilanteMission::IsCompleted(mSaveData, mission->GetId()) ? 1 : 0;
    }
    return completed;
}

// Demands every mission of every group. A group without missions passes, because 0 equals 0, while
// an index without area data yields false.
bool VigilanteControl::IsAreaComplete(uint32_t index) const
{
    const VigilanteAreaArgs* area = Args() != nullptr ? Args()->GetArea(index) : nullptr;
    if (area == nullptr)
        return false;
    for (uint32_t group = 0; group < kMissionGroupCount; ++group) {
        if (GetCompletedMissionInList(*area, group) != area->GetMissionCount(group))
            return false;
    }
    return true;
}

// Locks apply to group 0 alone, where each mission waits for the one before it. The predecessor is
// found through the id and not the list position: id 12 needs id 11 to be completed, so ids in
// that group have to follow each other in list order. Untracked missions and those already
// completed are open.
bool VigilanteControl::IsMissionLocked(const VigilanteAreaArgs& area, uint32_t group, unsigned index) const
{
    const VNVMissionArgs* mission = area.GetMission(group, index);
    if (mission == nullptr || group != 0 || index == 0)
        return false;
    const uint32_t id = mission->GetId();
    if (!VigilanteMission::IsTracked(id) || VigilanteMission::IsCompleted(mSaveData, id))
        return false;
    return !VigilanteMission::IsCompleted(mSaveData, id - 1);
}

void VigilanteControl::HandleMoveAreaList(int32_t step)
{
    const int32_t count = Args() != nullptr ? static_cast<int32_t>(Args()->GetAreaCount()) : 0;
    if (count == 0)
        return;
    // Moves stop at the first and last area. When the clamp leaves the area unchanged, the method
    // returns without a sound or redraw.
    const int32_t area = std::clamp<int32_t>(static_cast<int32_t>(muiArea) + step, 0, count - 1);
    if (static_cast<uint32_t>(area) == muiArea)
        return;
    muiArea = static_cast<uint32_t>(area);
    PlaySound(SOUND_MOVE);
    mScreens.Draw(Screens::SCREEN_AREA_MAP);
    mScreens.Draw(Screens::SCREEN_AREA_INFO);
}

void VigilanteControl::HandleMoveAlongLink(uint32_t linkOffset)
{
    const VigilanteAreaArgs* area = GetSelectedArea();
    if (area == nullptr)
        return;
    const int32_t next = area->GetNeighbour(linkOffset);
    // An index outside the area list means that there is no link in this direction. The selected
    // area was found above, so Args cannot be null here.
    if (next < 0 || next >= static_cast<int32_t>(Args()->GetAreaCount()))
        return;
    // The target is turned into a relative step: from area 2 to neighbour 5 the step is 3, and
    // HandleMoveAreaList lands on 5 again.
    HandleMoveAreaList(next - static_cast<int32_t>(muiArea));
}

void VigilanteControl::HandleAreaSelection()
{
    if (mbLeaving)
        return;
    const VigilanteAreaArgs* area = GetSelectedArea();
    if (area == nullptr)
        return;
    PlaySound(SOUND_CONFIRM);
    if (int32_t{mSaveData.muiLevel} < area->GetNeededLevel()) {
        PlaySound(SOUND_REFUSED);
        // Shown directly instead of through ShowMessage because the text takes the needed level as
        // a value.
        mScreens.ShowMessage(Screens::WINDOW_GENERAL, Screens::kKeepText, kTextLevelTooLow,
                             {static_cast<uint32_t>(area->GetNeededLevel())});
        mbMessageOpen = true;
        return;
    }
    // Area 0 is exempt from its own condition; otherwise it could not be entered until it was
    // complete.
    if (muiArea != 0 && !IsAreaComplete(0)) {
        PlaySound(SOUND_REFUSED);
        ShowMessage(kTextAreaZeroFirst);
        return;
    }
    miMission = kNoMission;
    GoTo(STATE_MISSION_SELECTION);
}

// Takes an absolute group, either from an action or as the current group plus the stick's step.
// The selected mission is dropped because its index belongs to the previous group's list.
void VigilanteControl::HandleMissionGroupSelection(int32_t group)
{
    muiGroup = static_cast<uint32_t>(std::clamp<int32_t>(group, 0, kMissionGroupCount - 1));
    miMission = kNoMission;
    PlaySound(SOUND_MOVE);
    mScreens.Draw(Screens::SCREEN_GROUP_BUTTONS);
    mScreens.Draw(Screens::SCREEN_MISSION_LIST);
}

void VigilanteControl::HandleMoveMissionList(int32_t step)
{
    const VigilanteAreaArgs* area = GetSelectedArea();
    const int32_t count = area != nullptr ? static_cast<int32_t>(area->GetMissionCount(muiGroup)) : 0;
    if (count == 0)
        return;
    // The lower bound is kNoMission and not 0, so moving up from the first row leaves the list
    // with nothing selected. From there the step itself is the new row: 0 gives the first one.
    const int32_t next = std::clamp<int32_t>(miMission == kNoMission ? step : miMission + step, kNoMission, count - 1);
    if (next == miMission)
        return;
    miMission = next;
    PlaySound(SOUND_MOVE);
    mScreens.Draw(Screens::SCREEN_MISSION_LIST);
}

void VigilanteControl::HandleMissionSelection()
{
    if (mbLeaving)
        return;
    const VigilanteAreaArgs* area = GetSelectedArea();
    if (area == nullptr || area->GetMissionCount(muiGroup) == 0)
        return;
    // The first press merely selects the top row; it takes another press to open that mission.
    if (miMission == kNoMission) {
        miMission = 0;
        mScreens.Draw(Screens::SCREEN_MISSION_LIST);
        return;
    }
    const VNVMissionArgs* mission = GetSelectedMission();
    if (mission == nullptr)
        return;
    if (IsMissionLocked(*area, muiGroup, static_cast<unsigned>(miMission))) {
        PlaySound(SOUND_REFUSED);
        ShowMessage(kTextMissionLocked);
        return;
    }
    // A free mission skips the AP test, but the lock test above still applies to it.
    if (!mbFreeMission && !VigilanteMission::IsEnoughAP(*mission, mSaveData, GetAPBonus())) {
        PlaySound(SOUND_REFUSED);
        ShowMessage(kTextNotEnoughAP);
        return;
    }
    PlaySound(SOUND_CONFIRM);
    GoTo(STATE_STYLE_SELECTION);
}

void VigilanteControl::HandleMoveStyleList(int32_t step)
{
    const VNVMissionArgs* mission = GetSelectedMission();
    // Limited to the styles that are shown, so the selection cannot move to one the player does
    // not see. With none shown the method must return, as the upper bound below would otherwise
    // fall under the lower one, which std::clamp does not allow.
    const unsigned shown = mission != nullptr ? std::min(mission->GetStyleCount(), VNVMissionArgs::kMaxShownStyles) : 0;
    if (shown == 0)
        return;
    const uint32_t style =
        static_cast<uint32_t>(std::clamp<int32_t>(static_cast<int32_t>(muiStyle) + step, 0, shown - 1));
    if (style == muiStyle)
        return;
    muiStyle = style;
    PlaySound(SOUND_MOVE);
    mScreens.Draw(Screens::SCREEN_STYLE_LIST);
}

void VigilanteControl::HandleStyleSelection()
{
    if (mbLeaving)
        return;
    // A free mission is announced first and started by HandleWindowClosed, so no state change is
    // requested here.
    if (mbFreeMission) {
        PlaySound(SOUND_INFORMATION);
        mScreens.ShowMessage(Screens::WINDOW_GENERAL, kFreeMissionTitle, kTextFreeMission, {});
        mbMessageOpen = true;
        return;
    }
    PlaySound(SOUND_CONFIRM);
    StartMission();
}

void VigilanteControl::StartMission()
{
    const VNVMissionArgs* mission = GetSelectedMission();
    if (mission == nullptr)
        return;
    // Taken before ExecuteMission records the mission in mSaveData. Comparing it with the state
    // afterwards makes mbAreaJustCompleted true only on the change itself, not when a mission of a
    // finished area is repeated.
    const bool areaWasComplete = IsAreaComplete(muiArea);
    muiLastResult = VigilanteMission::ExecuteMission(*mission, static_cast<int>(muiStyle), mSaveData, mbFreeMission,
                                                     0.0f, GetAPBonus());
    mbAreaJustCompleted = !areaWasComplete && IsAreaComplete(muiArea);
    // Missing loot is a refusal: the style list stays open with a message. Any other result, a
    // failure included, moves on to the progression screen.
    if (muiLastResult != VigilanteMission::RESULT_MISSING_LOOT) {
        GoTo(STATE_MISSION_PROGRESSION);
        return;
    }
    PlaySound(SOUND_REFUSED);
    const VNVMissionChoiceArgs* style = mission->GetStyle(muiStyle);
    const uint32_t kind = style != nullptr ? style->GetNeededKind() : 0;
    const uint32_t text = VigilanteMission::IsLootKind(kind) ? kTextMissingLoot[kind - VigilanteMission::kMinLootKind]
                                                             : Screens::kKeepText;
    mScreens.ShowMessage(Screens::WINDOW_GENERAL, Screens::kKeepText, text, {});
    mbMessageOpen = true;
}

void VigilanteControl::HandleMovePlayCoins(int32_t step)
{
    const uint32_t option =
        static_cast<uint32_t>(std::clamp<int32_t>(static_cast<int32_t>(muiCoinOption) + step, 0, kCoinOptionCount - 1));
    if (option == muiCoinOption)
        return;
    muiCoinOption = option;
    PlaySound(SOUND_MOVE);
    mScreens.Draw(Screens::SCREEN_COIN_OPTIONS);
}

// ---- helpers -----------------------------------------------------------------------------

SysTime VigilanteControl::Now() const
{
    // Zeroed first, so without an engine the result is a time with year 0, which CheckSysTime
    // refuses as a starting point.
    SysTime now{};
    if (gpAPIEngine != nullptr)
        gpAPIEngine->GetSysClock(&now);
    return now;
}

void VigilanteControl::PlaySound(Sound_e sound) const
{
    if (mpSoundSet == nullptr)
        return;
    // The enum value serves as the offset into the sound block, so values of Sound_e must follow
    // the layout of that data. Event 0 means that no sound is assigned.
    const uint32_t event = mpSoundSet->ReadField<uint32_t>(sound, 0);
    if (event != 0)
        AudioUtilStandIn::TriggerAudioEvent(event, mhSelf, kSoundVolume);
}

void VigilanteControl::SendActions(uint32_t offset)
{
    if (Args() == nullptr)
        return;
    ActionContext context(mhSelf, 0);
    TriggerUtil::SendActions(*Args(), Args()->GetActions(offset), &context, TriggerDebugInfo{});
}

void VigilanteControl::SendToNamed(uint32_t name, uint32_t id, void* data) const
{
    // Looked up afresh on each call, so no handle to an object that has since gone is kept. If
    // nothing by that name is found, the message is dropped without notice.
    const GameObjHandle object = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, name);
    if (object != kNoGameObjHandle && gpAPILogic != nullptr)
        gpAPILogic->SendMessage(object, nullptr, id, data);
}

bool VigilanteControl::IsDown(uint32_t input) const
{
    return gpAPIInput != nullptr && gpAPIInput->IsInputDown(input, kMenuInputContext);
}

// Turns a held stick into a single step by reporting only the passage from inside the threshold to
// outside. A push held for three frames and then released gives 1, 0, 0, 0. A jump straight from
// one side to the other gives 0, and the stick must come back inside the threshold before it
// counts again.
int32_t VigilanteControl::AxisStep(uint32_t input, float& previous) const
{
    const float value = gpAPIInput != nullptr ? gpAPIInput->GetInput(input, kMenuInputContext) : 0.0f;
    const bool wasOut = previous > kAxisThreshold || previous < -kAxisThreshold;
    // Stored before the early return; otherwise a held stick would keep its old value and the
    // release would go unnoticed.
    previous = value;
    if (wasOut)
        return 0;
    return value > kAxisThreshold ? 1 : value < -kAxisThreshold ? -1 : 0;
}
