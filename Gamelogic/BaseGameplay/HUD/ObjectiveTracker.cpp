/*
 * Keeps the main objective, the current sub-objective and the task list, and shows a reminder of
 * them on a timer. Actions and messages change the records, and getter messages hand out pointers
 * to them. A checkpoint message copies the records aside and a respawn message brings that copy
 * back. The timed reminder runs only in the ACTIVE state, where UpdateActive shows it when the
 * timer runs out, holds it while it is visible and hides it once the player acts. Init comes
 * before that, since it looks up the reminder HUD.
 */
#include "Gamelogic/BaseGameplay/HUD/ObjectiveTracker.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Hud/HUDTxtChars.h"
#include "Gamelogic/BaseGameplay/HUD/HUDNotification.h"
#include "Gamelogic/Common/Audio/AudioUtil.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Util/Managers.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr size_t kFirstArgOffset = BaseArgs::kHeaderSize;
constexpr size_t kArgWord = sizeof(uint32_t);
// The update action's record: head and five words.
constexpr uint32_t kUpdateRecordSize = 32;
// Word positions after the record's header. They differ from the parameter order of
// ObjectiveUpdate, which takes the main hash after the two parameters.
enum UpdateArg_e : uint32_t { UPDATE_SUB, UPDATE_MAIN, UPDATE_P1, UPDATE_P2, UPDATE_NOTIFY };
// Mode words that take the first interval.
constexpr uint32_t kModeOne = 1;
constexpr uint32_t kModeTwo = 2;

// Inputs that count as the player acting: {input, layer mask}.
struct ActingInput {
    uint32_t input;
    uint32_t mask;
};
constexpr ActingInput kActingInputs[] = {{51, 130}, {10, 2}, {52, 130}, {70, 192}, {60, 128}, {54, 128}};

// Index 2 reads at header size + 8. A word the record does not have comes back as kNoHash, so a
// missing notify word is nonzero and counts as true.
uint32_t Word(const BaseArgs* record, uint32_t index)
{
    return record->ReadField<uint32_t>(kFirstArgOffset + index * kArgWord, ObjectiveTracker::kNoHash);
}

// Also false while there is no HUD API, so code past a successful check may use gpAPIHUD directly.
bool StringExists(uint32_t hash)
{
    return hash != ObjectiveTracker::kNoHash && gpAPIHUD != nullptr &&
           gpAPIHUD->FindStringFromCRC(hash) != HUDTxtChars::kNoString;
}

} // namespace

BaseObject* GLInstanciateObjectiveTracker(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<ObjectiveTracker>(args, first, second);
}

ObjectiveTracker::ObjectiveTracker(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&ObjectiveTracker::UpdateActive),
               static_cast<TransitionFn>(&ObjectiveTracker::EnterActive), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    // Kept as a member because the destructor must unregister the same handle, and delayed updates
    // are posted to it.
    mhSelf = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    Managers::Register(Managers::MANAGER_OBJECTIVETRACKER, mhSelf);
}

ObjectiveTracker::~ObjectiveTracker()
{
    Managers::Unregister(Managers::MANAGER_OBJECTIVETRACKER, mhSelf);
}

void ObjectiveTracker::Init()
{
    BaseLogic::Init();
    const BaseArgs* args = GetArgs();
    const uint32_t hud = args != nullptr ? args->ReadField<uint32_t>(kReminderHUDOffset, kNoHash) : kNoHash;
    mhReminderHUD = hud != kNoHash ? GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, hud) : kNoGameObjHandle;
    Reset();
    gpAPIGameObj->AddGroupMask(kSelf, nullptr, kGroupMask);
    // Starts idle: the start action or a respawn message brings the tracker into ACTIVE.
    SetNextState(kNoState, 0);
}

// Mode one takes the mode interval in both cases, mode two only when modeTwoToo is set. In mode
// two, Reset therefore picks the value at kIntervalModeOffset and Respawn the one at
// kIntervalOffset. Without arguments the interval is 0.
float ObjectiveTracker::Interval(bool modeTwoToo) const
{
    const uint32_t mode = PlayerData::smPlayerInfo.muiModeWord;
    const bool first = mode == kModeOne || (modeTwoToo && mode == kModeTwo);
    const BaseArgs* args = GetArgs();
    if (args == nullptr)
        return 0.0f;
    return args->ReadField<float>(first ? kIntervalModeOffset : kIntervalOffset, 0.0f);
}

// Of the saved copy only the tasks and their done mask are cleared; mSavedMain and mSavedSub keep
// their values. The running reminder timer and mbFirstReminder are not touched either.
void ObjectiveTracker::Reset()
{
    mMain = ObjectiveRecord();
    mSub = ObjectiveRecord();
    mTasks = TaskList();
    mSavedTasks = TaskList();
    muiDoneMask = 0;
    muiSavedDoneMask = 0;
    mfReminderInterval = Interval(true);
    mbReminderShown = false;
}

// The checkpoint covers the objectives, tasks and done mask, which belong together: the mask's
// bits are indexes into the task list. Reminder timing is not part of it.
void ObjectiveTracker::Save()
{
    mSavedMain = mMain;
    mSavedSub = mSub;
    mSavedTasks = mTasks;
    muiSavedDoneMask = muiDoneMask;
}

// Copies without emptying the saved set, so several respawns can return to the same checkpoint.
void ObjectiveTracker::Restore()
{
    mMain = mSavedMain;
    mSub = mSavedSub;
    mTasks = mSavedTasks;
    muiDoneMask = muiSavedDoneMask;
}

// Respawn: interval of the current mode, the checkpoint's objectives back,
// the reminder at once.
void ObjectiveTracker::Respawn()
{
    mfReminderInterval = Interval(false);
    Restore();
    ShowObjectiveReminderHUD();
}

// A plain start wipes the records, while a start caused by a respawn message ends with the
// checkpoint's records in place.
void ObjectiveTracker::EnterActive(uint32_t)
{
    if (!mbRespawnPending) {
        Reset();
        return;
    }
    // The reset empties the saved copy too: it is kept aside for the restore.
    mbRespawnPending = false;
    const ObjectiveRecord main = mSavedMain;
    const ObjectiveRecord sub = mSavedSub;
    const TaskList tasks = mSavedTasks;
    const uint32_t doneMask = muiSavedDoneMask;
    // Still needed on this path for the reminder state; Respawn then replaces the interval chosen
    // here and the live records.
    Reset();
    mSavedMain = main;
    mSavedSub = sub;
    mSavedTasks = tasks;
    muiSavedDoneMask = doneMask;
    Respawn();
}

// The getter messages write the address of a live member into the caller's pointer. The receiver
// sees later changes through it and must not keep it beyond the tracker's life.
uint32_t ObjectiveTracker::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgObjectiveUpdate: {
        const auto* record = static_cast<const BaseArgs*>(data);
        if (record != nullptr)
            ObjectiveUpdate(Word(record, UPDATE_SUB), Word(record, UPDATE_P1), Word(record, UPDATE_P2),
                            Word(record, UPDATE_MAIN), Word(record, UPDATE_NOTIFY) != 0);
        return 1;
    }
    case kMsgClear:
        Reset();
        return 1;
    case kMsgCheckpointReached:
        Save();
        return 2;
    case kMsgLevelRespawn: {
        // Already running: no state change, the restore stands at once.
        // Otherwise entering the state resets first and restores after.
        const bool running = GetCurrentState(0) == STATE_ACTIVE && GetNextState(0) == STATE_ACTIVE;
        if (running) {
            Respawn();
        } else {
            mbRespawnPending = true;
            SetNextState(STATE_ACTIVE, 0);
        }
        return 2;
    }
    case kMsgGetMain:
        if (data != nullptr)
            *static_cast<const ObjectiveRecord**>(data) = &mMain;
        return 1;
    case kMsgGetSub:
        if (data != nullptr)
            *static_cast<const ObjectiveRecord**>(data) = &mSub;
        return 1;
    case kMsgGetTasks:
        if (data != nullptr)
            *static_cast<const TaskList**>(data) = &mTasks;
        return 1;
    case kMsgGetDoneMask:
        if (data != nullptr)
            *static_cast<const uint32_t**>(data) = &muiDoneMask;
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

uint32_t ObjectiveTracker::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr)
        return BaseLogic::HandleAction(context);
    const BaseArgs* action = context->mpAction;
    switch (action->muiTypeId) {
    case kActionSetMain:
        // An existing main objective is not replaced; it has to be cleared first. A hash without a
        // string is ignored.
        if (mMain.stringHash == kNoHash && StringExists(Word(action, 0)))
            mMain = {Word(action, 0), Word(action, 1), Word(action, 2)};
        return 1;
    case kActionClearMain:
        // Only the hash of the current main objective clears it, and the sub-objective goes with
        // it.
        if (Word(action, 0) == mMain.stringHash) {
            mMain = ObjectiveRecord();
            mSub = ObjectiveRecord();
        }
        return 1;
    case kActionUpdate: {
        // A record shorter than the layout is padded with -1 words.
        uint32_t copy[kUpdateRecordSize / kArgWord];
        for (uint32_t i = 0; i < kUpdateRecordSize / kArgWord; ++i)
            copy[i] = action->ReadField<uint32_t>(i * kArgWord, kNoHash);
        copy[0] = kUpdateRecordSize;
        gpAPILogic->PostDelayedMessage(mhSelf, nullptr, kMsgObjectiveUpdate, copy, kUpdateRecordSize,
                                       kUpdateDelayFrames, MSG_TIME_DELAY_FRAMES_ONLY, 0.0f, 0);
        return 1;
    }
    case kActionNewTask:
        NewTask(Word(action, 0), Word(action, 1), Word(action, 2));
        return 1;
    case kActionTaskDone:
        TaskDone(Word(action, 0));
        return 1;
    case kActionClearTasks:
        // The saved list and mask are cleared too, otherwise the next respawn would bring the
        // tasks back.
        mTasks = TaskList();
        mSavedTasks = TaskList();
        muiDoneMask = 0;
        muiSavedDoneMask = 0;
        return 1;
    case kActionStart:
        SetNextState(STATE_ACTIVE, 0);
        return 1;
    case kActionStop:
        SetNextState(kNoState, 0);
        return 1;
    case kActionShowReminder:
        ShowObjectiveReminderHUD();
        return 1;
    default:
        return BaseLogic::HandleAction(context);
    }
}

// The main hash is required but adopted only if none is set: with main A current, an update naming
// sub S and main B leaves A in place and makes S the sub-objective.
void ObjectiveTracker::ObjectiveUpdate(uint32_t subHash, uint32_t p1, uint32_t p2, uint32_t mainHash, bool notify)
{
    if (mainHash == kNoHash || !StringExists(subHash))
        return;
    if (mMain.stringHash == kNoHash && StringExists(mainHash))
        mMain = {mainHash, kNoHash, kNoHash};
    mSub = {subHash, p1, p2};
    if (!notify)
        return;
    // gpAPIHUD needs no test here, as StringExists has already failed without it.
    HUDNotification::ShowObjective_MsgData message{0, gpAPIHUD->FindStringFromCRC(subHash)};
    gpAPILogic->SendMessage(GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, kBannerName), nullptr,
                            HUDNotification::kMsgShowObjective, &message);
}

// Tasks are only appended, never removed one by one, because a task's index is its bit in
// muiDoneMask. Unknown strings, duplicates and tasks beyond kMaxTasks are dropped without notice.
void ObjectiveTracker::NewTask(uint32_t hash, uint32_t p1, uint32_t p2)
{
    if (!StringExists(hash) || mTasks.count >= kMaxTasks)
        return;
    for (uint32_t i = 0; i < mTasks.count; ++i) {
        if (mTasks.tasks[i].stringHash == hash)
            return;
    }
    mTasks.tasks[mTasks.count++] = {hash, p1, p2};
    BU_ASSERT(mTasks.count <= kMaxTasks, "task count past the list");
}

void ObjectiveTracker::TaskDone(uint32_t hash)
{
    for (uint32_t i = 0; i < mTasks.count; ++i) {
        if (mTasks.tasks[i].stringHash == hash) {
            // With the first and third tasks done the mask is 1 | 4 = 5. Repeating a task changes
            // nothing, and kMaxTasks must stay within the mask's 32 bits.
            muiDoneMask |= 1u << i;
            return;
        }
    }
}

// Does nothing unless both objectives are set. The first-reminder actions fire once in the
// tracker's life, ahead of the regular ones, since no reset sets the flag again.
void ObjectiveTracker::ShowObjectiveReminderHUD()
{
    if (mMain.stringHash == kNoHash || mSub.stringHash == kNoHash)
        return;
    if (mbFirstReminder) {
        AudioUtil::FireActionList(GetArgs(), kFirstReminderActionsOffset);
        mbFirstReminder = false;
    }
    AudioUtil::FireActionList(GetArgs(), kReminderActionsOffset);
    mbReminderShown = true;
}

// A HUD that does not answer leaves the result false and counts as hidden.
bool ObjectiveTracker::ReminderVisible() const
{
    bool visible = false;
    gpAPILogic->SendMessage(mhReminderHUD, nullptr, kMsgIsVisible, &visible);
    return visible;
}

// Checks the hero, then the camera input, then the listed inputs, and stops at the first hit.
// Comparison is with exactly zero, so the slightest input counts.
bool ObjectiveTracker::PlayerActs() const
{
    const PlayerDataInfo& player = PlayerData::smPlayerInfo;
    if (player.mbHeroBusy != 0)
        return true;
    bool interacting = false;
    gpAPILogic->SendMessage(player.mhHero, nullptr, kMsgHeroInteracting, &interacting);
    if (interacting)
        return true;
    const GameObjHandle camera = CameraManager::GetActiveCamHandle();
    float input[2] = {0.0f, 0.0f};
    if (camera != kNoGameObjHandle)
        gpAPILogic->SendMessage(camera, nullptr, CameraMsg::kGetCameraInput, input);
    if (input[0] != 0.0f || input[1] != 0.0f)
        return true;
    if (gpAPIInput == nullptr)
        return false;
    for (const ActingInput& acting : kActingInputs) {
        if (gpAPIInput->GetInput(acting.input, acting.mask) != 0.0f)
            return true;
    }
    return false;
}

void ObjectiveTracker::HideReminder()
{
    // The hold set by UpdateActive is released before the hide request. Clearing mbReminderShown
    // then keeps the next step from hiding again.
    gpAPILogic->SendMessage(mhReminderHUD, nullptr, kMsgHUDRelease, nullptr);
    uint32_t hide[5] = {0, kNoHash, 0, 0, 0};
    gpAPILogic->SendMessage(mhReminderHUD, nullptr, kMsgHUDShowOrHide, hide);
    mbReminderShown = false;
}

void ObjectiveTracker::UpdateActive(float dt)
{
    // Sampled once per step: a reminder shown further down is not seen as visible until the next
    // step.
    const bool visible = ReminderVisible();
    if (mbReminderShown && PlayerActs()) {
        HideReminder();
        return;
    }
    if (visible && mbReminderShown)
        gpAPILogic->SendMessage(mhReminderHUD, nullptr, kMsgHUDHold, nullptr);
    // The timer restarts even if the call showed nothing for lack of objectives, so the next try
    // comes an interval later. With an interval of 10 and dt of 0.5, this step ends at 9.5, as
    // visible is still false below.
    if (mfReminderTimer < 0.0f && !visible) {
        ShowObjectiveReminderHUD();
        mfReminderTimer = mfReminderInterval;
    }
    // While the HUD is up the timer is kept full, so the interval counts from its disappearance
    // and not from when it was shown.
    if (visible)
        mfReminderTimer = mfReminderInterval;
    else
        mfReminderTimer -= dt;
}
