/*
 * Runs a menu panel whose choices each lead to another screen. Open starts the intro slide, the
 * active state moves the highlight and picks a target, and the outro activates that target after
 * the slide and any save. The target waits in mhNextScreen, which is cleared once it has been
 * activated, either by the outro or earlier by an open-now action. The static selection survives a
 * visit to a chosen screen and is dropped only on the way back. A data-changed message is
 * remembered until the player leaves for the main menu, where it leads to a save if auto-save is
 * on.
 */
#include "Gamelogic/FrontScreen/HUD/HUDExtras_Mid.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveDataManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"
#include "Gamelogic/Common/Manager/UnlockablesManager.h"
#include "Gamelogic/FrontScreen/HUD/FrontScreenKit.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {

constexpr uint32_t kMainSlot = 0;
constexpr uint32_t kFirstChoice = 0;

} // namespace

BaseObject* GLInstanciateHUDExtras_Mid(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<HUDExtras_Mid>(args, first, second);
}

HUDExtras_Mid::HUDExtras_Mid(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    SetStateFn(STATE_INTRO, static_cast<StepFn>(&HUDExtras_Mid::UpdateIntro),
               static_cast<TransitionFn>(&HUDExtras_Mid::EnterIntro), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&HUDExtras_Mid::UpdateActive),
               static_cast<TransitionFn>(&HUDExtras_Mid::EnterActive), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_OUTRO, static_cast<StepFn>(&HUDExtras_Mid::UpdateOutro),
               static_cast<TransitionFn>(&HUDExtras_Mid::EnterOutro),
               static_cast<TransitionFn>(&HUDExtras_Mid::ExitOutro), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    // The screen stays without a state until Open requests the intro.
    SetNextState(kNoState, kMainSlot);
}

void HUDExtras_Mid::PostInit()
{
    FrontScreenKit::Bind(mPanel, kPanelName, FrontScreenKit::kLowerRoot);
    mpMenuSounds = FrontScreenKit::FindMenuSounds();
    mHighlight.Init(kHighlightName);
    for (uint32_t i = 0; i < kChoiceCount; ++i)
        maChoices[i].Init(kChoiceNames[i]);
    for (uint32_t i = 0; i < BADGE_COUNT; ++i)
        maBadges[i].Init(kBadgeNames[i]);
    // Read before the first slide is set up, since the slides in and out all start from this
    // resting position.
    mvPanelHome = mPanel.GetPos();
    SetAnimParams(true, false);
}

void HUDExtras_Mid::SetAnimParams(bool fromRight, bool exit)
{
    FrontScreenKit::SetSlide(mPanel, mvPanelHome, fromRight, exit);
}

// Stores the choice and moves the highlight together, so the two stay in step. The index must be
// below kChoiceCount because it picks a window from maChoices.
void HUDExtras_Mid::Select(uint32_t choice)
{
    BU_ASSERT(choice < kChoiceCount, "extras choice past the list");
    smuiCurSelected = choice;
    FrontScreenKit::MoveHighlight(mHighlight, maChoices[choice]);
}

// Shared by the activate message and the end of the credits, which differ only in the side the
// panel comes from.
void HUDExtras_Mid::Open(bool fromRight)
{
    FrontScreenKit::ActivateSelf();
    SetNextState(STATE_INTRO, kMainSlot);
    SetAnimParams(fromRight, false);
    mPanel.AnimReset();
}

uint32_t HUDExtras_Mid::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case FrontScreenKit::kMsgActivate:
        // Coming from the main menu the panel enters with fromRight true; from any other sender it
        // is false.
        Open(FrontScreenKit::IsFrom(FrontScreenKit::Sender(), FrontScreenKit::kMainMenuName));
        return 1;
    // Only noted here; EnterOutro decides whether the change is saved.
    case kMsgDataChanged:
        mbDataChanged = true;
        return 1;
    case FrontScreenKit::kMsgSaveDone:
    case FrontScreenKit::kMsgDoneNoAutoSave:
        mbSaveFinished = true;
        return 1;
    case kMsgCreditsStarted:
        FrontScreenKit::SendToNamed(FrontScreenKit::kControlName, FrontScreenKit::kMsgHideBackdrop, nullptr);
        return 1;
    // The credits' end reopens this screen directly, without an activate message, after the
    // backdrop is shown again.
    case kMsgCreditsEnded:
        FrontScreenKit::SendToNamed(FrontScreenKit::kControlName, FrontScreenKit::kMsgShowBackdrop, nullptr);
        Open(false);
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

uint32_t HUDExtras_Mid::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr)
        return BaseLogic::HandleAction(context);
    switch (context->mpAction->muiTypeId) {
    case FrontScreenKit::kActionSelect: {
        // A touch index past the list comes from bad data: ignore it.
        const uint32_t choice = FrontScreenKit::ActionIndex(context);
        if (choice < kChoiceCount)
            Select(choice);
        return 1;
    }
    // Opens the waiting screen before the outro would. Clearing the handle keeps the outro from
    // activating that screen a second time, and a repeated action then does nothing.
    case kActionOpenNow:
        if (mhNextScreen != kNoGameObjHandle) {
            FrontScreenKit::Send(mhNextScreen, FrontScreenKit::kMsgActivate, nullptr);
            mhNextScreen = kNoGameObjHandle;
        }
        return 1;
    default:
        return BaseLogic::HandleAction(context);
    }
}

// The target has to be stored before the outro is entered, because EnterOutro reads it to decide
// about saving.
void HUDExtras_Mid::TriggerNextMenu(GameObjHandle target)
{
    mhNextScreen = target;
    for (uint32_t name : kAreaNames)
        FrontScreenKit::SendToNamed(name, FrontScreenKit::kMsgDeActivate, nullptr);
    FrontScreenKit::ClearButtons();
    SetNextState(STATE_OUTRO, kMainSlot);
}

void HUDExtras_Mid::EnterIntro(uint32_t)
{
    mPanel.SetVisible(true);
    // Area and choice share an index, and each area receives the window of its own choice as
    // payload.
    for (uint32_t i = 0; i < kChoiceCount; ++i)
        FrontScreenKit::SendToNamed(kAreaNames[i], FrontScreenKit::kMsgActivate, &maChoices[i]);
    // Asked again at each intro, so the badges follow what has changed since the last visit.
    maBadges[BADGE_SUIT].SetVisible(UnlockablesManager::IsThereNewSuit());
    maBadges[BADGE_AUDIOEVIDENCE].SetVisible(UnlockablesManager::IsThereNewAudioEvidence());
    maBadges[BADGE_BIO].SetVisible(UnlockablesManager::IsThereNewBio());
    maBadges[BADGE_ART].SetVisible(UnlockablesManager::IsThereNewArt());
    // A selection that is still set comes from an earlier visit, so the highlight stays on the
    // choice the player left by.
    if (smuiCurSelected != FrontScreenKit::kNoSelection)
        return;
    Select(kFirstChoice);
    mbResetHighlight = false;
}

void HUDExtras_Mid::UpdateIntro(float)
{
    mPanel.AnimUpdate(FrontScreenKit::Delta());
    if (FrontScreenKit::IsDone(mPanel, FrontScreenKit::kSlideTime))
        SetNextState(STATE_ACTIVE, kMainSlot);
}

void HUDExtras_Mid::EnterActive(uint32_t)
{
    mfRepeatTimer = 0.0f;
    FrontScreenKit::ShowButtons();
    FrontScreenKit::SendToNamed(FrontScreenKit::kControlName, FrontScreenKit::kMsgScreenActive, nullptr);
}

void HUDExtras_Mid::UpdateActive(float)
{
    // The delay after a move holds back select and back too, since the whole step returns.
    if (FrontScreenKit::RepeatWaits(mfRepeatTimer, FrontScreenKit::Delta()))
        return;
    if (FrontScreenKit::IsDown(FrontScreenKit::kInputMenuSelect)) {
        FrontScreenKit::PlaySound(mpMenuSounds, FrontScreenKit::kSoundConfirm);
        // The selection indexes kTargetNames below, so without a valid one the confirm ends after
        // its sound.
        if (smuiCurSelected >= kChoiceCount)
            return;
        // The outro only advances the animation, so the exit slide must be set and restarted here.
        // The selection is kept, unlike on the way back.
        SetAnimParams(false, true);
        mPanel.AnimReset();
        TriggerNextMenu(FrontScreenKit::Find(kTargetNames[smuiCurSelected]));
        return;
    }
    if (FrontScreenKit::IsDown(FrontScreenKit::kInputMenuBack)) {
        FrontScreenKit::PlaySound(mpMenuSounds, FrontScreenKit::kSoundBack);
        SetAnimParams(true, true);
        mPanel.AnimReset();
        TriggerNextMenu(FrontScreenKit::Find(FrontScreenKit::kMainMenuName));
        // Makes the outro forget the selection, so the next visit from the main menu starts at the
        // first choice.
        mbResetHighlight = true;
        return;
    }
    const float axis = FrontScreenKit::Axis(FrontScreenKit::kInputMenuY);
    // An axis exactly at the threshold still counts as centred, and no repeat delay is started.
    if (axis <= FrontScreenKit::kAxisThreshold && axis >= -FrontScreenKit::kAxisThreshold)
        return;
    const uint32_t current = smuiCurSelected < kChoiceCount ? smuiCurSelected : kFirstChoice;
    // Wraps at both ends: the last choice plus one gives 0, and from 0 a negative move gives
    // kChoiceCount - 1. The count is added before the subtraction because the index is unsigned.
    Select(axis > 0.0f ? (current + 1) % kChoiceCount : (current + kChoiceCount - 1) % kChoiceCount);
    FrontScreenKit::ShowButtons();
    FrontScreenKit::PlaySound(mpMenuSounds,
                              axis > 0.0f ? FrontScreenKit::kSoundMovePositive : FrontScreenKit::kSoundMoveNegative);
    mfRepeatTimer = FrontScreenKit::kRepeatDelay;
}

void HUDExtras_Mid::EnterOutro(uint32_t)
{
    // A gallery's changes are saved once, when the player leaves the extras;
    // a trip into another gallery keeps them pending.
    if (!mbDataChanged || mhNextScreen == kNoGameObjHandle ||
        !FrontScreenKit::IsFrom(mhNextScreen, FrontScreenKit::kMainMenuName))
        return;
    mbDataChanged = false;
    // Without auto-save the pending mark is dropped with no commit or request, and the outro has
    // no save to wait for.
    if (!SaveGameManager::IsAutoSave()) {
        mbSaveFinished = true;
        return;
    }
    // Cleared before the request so that an answer during the call is kept. The commit precedes
    // the request so that the save can include the changed data.
    mbSaveFinished = false;
    SaveDataManager::CommitPersitentData();
    FrontScreenKit::RequestSaveGame(SaveGameManager::kMsgSave);
}

void HUDExtras_Mid::UpdateOutro(float)
{
    mPanel.AnimUpdate(FrontScreenKit::Delta());
    // The next screen opens only after both the slide and the save are finished, whichever takes
    // longer.
    if (!FrontScreenKit::IsDone(mPanel, FrontScreenKit::kSlideTime) || !mbSaveFinished)
        return;
    FrontScreenKit::Send(mhNextScreen, FrontScreenKit::kMsgActivate, nullptr);
    mhNextScreen = kNoGameObjHandle;
    // Select moves the highlight back to the first choice but also stores 0 as the selection, so
    // the unselected marker must be written last. EnterIntro looks for that marker.
    if (mbResetHighlight) {
        Select(kFirstChoice);
        mbResetHighlight = false;
        smuiCurSelected = FrontScreenKit::kNoSelection;
    }
    SetNextState(kNoState, kMainSlot);
}

// Runs when the outro gives way to no state, and reverses the activation done in Open.
void HUDExtras_Mid::ExitOutro(uint32_t)
{
    mPanel.SetVisible(false);
    FrontScreenKit::DeactivateSelf();
}
