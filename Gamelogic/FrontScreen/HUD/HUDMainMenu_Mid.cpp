/*
 * Runs the main menu as a slide in, a phase that takes input and a slide out. An activation
 * message picks the slide direction from its sender and starts the intro; a confirmed choice or
 * back sets the exit slide, stores the next screen and enters the outro. Starting the story or the
 * vigilante mode is only noted as a pending flag, which is acted on when the outro slide ends or
 * when an action asks for it at once. The selection is static and is cleared when the player
 * leaves by back.
 */
#include "Gamelogic/FrontScreen/HUD/HUDMainMenu_Mid.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Checkpoint/CheckpointUtil.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/GlobalLevelController.h"
#include "Gamelogic/Common/Manager/LevelManager.h"
#include "Gamelogic/Common/Manager/LevelStreamingManager.h"
#include "Gamelogic/Common/Manager/Persistance/PersistanceManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveDataManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"
#include "Gamelogic/Common/Manager/UnlockablesManager.h"
#include "Gamelogic/FrontScreen/HUD/FrontScreenKit.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {

constexpr uint32_t kMainSlot = 0;

} // namespace

BaseObject* GLInstanciateHUDMainMenu_Mid(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<HUDMainMenu_Mid>(args, first, second);
}

HUDMainMenu_Mid::HUDMainMenu_Mid(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    SetStateFn(STATE_INTRO, static_cast<StepFn>(&HUDMainMenu_Mid::UpdateIntro),
               static_cast<TransitionFn>(&HUDMainMenu_Mid::EnterIntro), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&HUDMainMenu_Mid::UpdateActive),
               static_cast<TransitionFn>(&HUDMainMenu_Mid::EnterActive), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    // The outro has no enter function, since TriggerNextMenu prepares it; its exit function hides
    // the menu.
    SetStateFn(STATE_OUTRO, static_cast<StepFn>(&HUDMainMenu_Mid::UpdateOutro), nullptr,
               static_cast<TransitionFn>(&HUDMainMenu_Mid::ExitOutro), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    // The menu idles without a state until kMsgActivate arrives.
    SetNextState(kNoState, kMainSlot);
}

void HUDMainMenu_Mid::PostInit()
{
    FrontScreenKit::Bind(mMenu, kMenuName, FrontScreenKit::kLowerRoot);
    mpMenuSounds = FrontScreenKit::FindMenuSounds();
    mHighlight.Init(kHighlightName);
    for (uint32_t i = 0; i < CHOICE_COUNT; ++i)
        maChoices[i].Init(kChoiceNames[i]);
    mBadge.Init(kBadgeName);
    // Both ends of each slide are worked out from this position, so it has to be read before the
    // first SetAnimParams.
    mvMenuHome = mMenu.GetPos();
    SetAnimParams(true, false);
}

void HUDMainMenu_Mid::SetAnimParams(bool fromRight, bool exit)
{
    FrontScreenKit::SetSlide(mMenu, mvMenuHome, fromRight, exit);
}

// Callers must map "no selection" to a real choice first, as the value indexes maChoices.
void HUDMainMenu_Mid::Select(uint32_t choice)
{
    BU_ASSERT(choice < CHOICE_COUNT, "main-menu choice past the ring");
    smuiCurSelected = choice;
    FrontScreenKit::MoveHighlight(mHighlight, maChoices[choice]);
}

uint32_t HUDMainMenu_Mid::HandleMessage(uint32_t id, void* data)
{
    if (id != FrontScreenKit::kMsgActivate)
        return BaseLogic::HandleMessage(id, data);
    const GameObjHandle sender = FrontScreenKit::Sender();
    FrontScreenKit::ActivateSelf();
    FrontScreenKit::SendToNamed(FrontScreenKit::kVigilanteControlName, FrontScreenKit::kMsgDeActivate, nullptr);
    SetNextState(STATE_INTRO, kMainSlot);
    // Coming from the control object, the last choice is kept, or the story is taken if there was
    // none, and the save select is told to forget its own highlight.
    if (FrontScreenKit::IsFrom(sender, FrontScreenKit::kControlName)) {
        Select(smuiCurSelected < CHOICE_COUNT ? smuiCurSelected : CHOICE_STORY);
        FrontScreenKit::SendToNamed(FrontScreenKit::kSaveSelectName, FrontScreenKit::kMsgResetHighlight, nullptr);
        SetAnimParams(false, false);
    } else {
        const bool fromRight = FrontScreenKit::IsFrom(sender, FrontScreenKit::kSaveSelectName) ||
                               FrontScreenKit::IsFrom(sender, FrontScreenKit::kStartScreenName) ||
                               FrontScreenKit::IsFrom(sender, FrontScreenKit::kDifficultyName);
        SetAnimParams(fromRight, false);
    }
    // The rewind follows SetAnimParams in both branches, so the slide plays from its start with
    // the new ends.
    mMenu.AnimReset();
    return 1;
}

uint32_t HUDMainMenu_Mid::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr)
        return BaseLogic::HandleAction(context);
    switch (context->mpAction->muiTypeId) {
    case FrontScreenKit::kActionSelect: {
        // An index past the choices changes nothing but still counts as handled.
        const uint32_t choice = FrontScreenKit::ActionIndex(context);
        if (choice < CHOICE_COUNT)
            Select(choice);
        return 1;
    }
    case kActionStartNow:
        RunPendingStart();
        return 1;
    default:
        return BaseLogic::HandleAction(context);
    }
}

// At most one start runs per call, with the story first. Each start clears its own flag, so an
// early kActionStartNow is not repeated when the outro ends.
void HUDMainMenu_Mid::RunPendingStart()
{
    if (mbStartStory)
        StartStory();
    else if (mbVigilante)
        StartVigilante();
}

void HUDMainMenu_Mid::StartStory()
{
    mbStartStory = false;
    FrontScreenKit::Send(PersistanceManager::smhMyHandle, PersistanceManager::kMsgClearMemory, nullptr);
    CheckpointUtil::Reset();
    // The checkpoint level and section are read below, after this load, and memory and checkpoint
    // are reset ahead of it.
    SaveDataManager::LoadCommittedSaveData();
    // Checkpoint level 2 gives false, a plain start; level 5, for example, gives true.
    GlobalLevelController::SetIsRestarting(GameManager::smuiCheckpointLevel != kFirstStoryLevel);
    // This data lives on the stack, so its address is good only until the function returns.
    LevelStreamingManager::SetCurrentSection_MsgData section{GameManager::smuiCheckpointLevelSection, 0};
    FrontScreenKit::Send(LevelStreamingManager::smhLevelStreamingManager, LevelStreamingManager::kMsgSetCurrentSection,
                         &section);
}

void HUDMainMenu_Mid::StartVigilante()
{
    mbVigilante = false;
    FrontScreenKit::SendToNamed(FrontScreenKit::kControlName, FrontScreenKit::kMsgDeActivate, nullptr);
    // The new level is activated before the front end's level is killed.
    LevelManager::ActivateLevel(kVigilanteLevel, nullptr);
    LevelManager::KillLevel(kFrontEndLevel, nullptr);
    FrontScreenKit::SendToNamed(FrontScreenKit::kVigilanteControlName, FrontScreenKit::kMsgActivate, nullptr);
}

// Callers set the exit slide and rewind it first. The touch areas are switched off here so that no
// choice can be touched during the slide out.
void HUDMainMenu_Mid::TriggerNextMenu(GameObjHandle target)
{
    mhNextScreen = target;
    for (uint32_t name : kAreaNames)
        FrontScreenKit::SendToNamed(name, FrontScreenKit::kMsgDeActivate, nullptr);
    FrontScreenKit::ClearButtons();
    SetNextState(STATE_OUTRO, kMainSlot);
}

void HUDMainMenu_Mid::EnterIntro(uint32_t)
{
    mMenu.SetVisible(true);
    for (uint32_t i = 0; i < CHOICE_COUNT; ++i)
        FrontScreenKit::SendToNamed(kAreaNames[i], FrontScreenKit::kMsgActivate, &maChoices[i]);
    mBadge.SetVisible(UnlockablesManager::IsThereNewUnlockable());
    // A kept selection leaves the highlight where it was; after a back it is empty and the story
    // is chosen.
    if (smuiCurSelected != FrontScreenKit::kNoSelection)
        return;
    Select(CHOICE_STORY);
    mbRestoreHighlight = false;
}

void HUDMainMenu_Mid::UpdateIntro(float)
{
    mMenu.AnimUpdate(FrontScreenKit::Delta());
    if (FrontScreenKit::IsDone(mMenu, FrontScreenKit::kSlideTime))
        SetNextState(STATE_ACTIVE, kMainSlot);
}

void HUDMainMenu_Mid::EnterActive(uint32_t)
{
    mfRepeatTimer = 0.0f;
    FrontScreenKit::ShowButtons();
    FrontScreenKit::SendToNamed(FrontScreenKit::kControlName, FrontScreenKit::kMsgScreenActive, nullptr);
}

void HUDMainMenu_Mid::UpdateActive(float)
{
    // While the repeat delay runs, select and back are held off along with the stick.
    if (FrontScreenKit::RepeatWaits(mfRepeatTimer, FrontScreenKit::Delta()))
        return;
    if (FrontScreenKit::IsDown(FrontScreenKit::kInputMenuSelect)) {
        FrontScreenKit::PlaySound(mpMenuSounds, FrontScreenKit::kSoundConfirm);
        if (smuiCurSelected >= CHOICE_COUNT)
            return;
        // The finished intro slide has to be replaced and rewound before the outro starts, or
        // UpdateOutro would find it already done.
        SetAnimParams(false, true);
        mMenu.AnimReset();
        switch (smuiCurSelected) {
        // The two starts have no next screen: the flag makes RunPendingStart do the work after the
        // slide.
        case CHOICE_STORY:
            mbStartStory = true;
            TriggerNextMenu(kNoGameObjHandle);
            break;
        case CHOICE_OPTION1:
            TriggerNextMenu(FrontScreenKit::Find(FrontScreenKit::kOption1ScreenName));
            break;
        case CHOICE_EXTRAS:
            TriggerNextMenu(FrontScreenKit::Find(FrontScreenKit::kExtrasName));
            break;
        default:
            mbVigilante = true;
            TriggerNextMenu(kNoGameObjHandle);
            break;
        }
        return;
    }
    if (FrontScreenKit::IsDown(FrontScreenKit::kInputMenuBack)) {
        FrontScreenKit::PlaySound(mpMenuSounds, FrontScreenKit::kSoundBack);
        SetAnimParams(true, true);
        mMenu.AnimReset();
        // The save select is skipped when auto-save is off.
        TriggerNextMenu(FrontScreenKit::Find(SaveGameManager::IsAutoSave() ? FrontScreenKit::kSaveSelectName
                                                                           : FrontScreenKit::kStartScreenName));
        // Tells UpdateOutro to forget the selection once the menu has slid out.
        mbRestoreHighlight = true;
        return;
    }
    const float axis = FrontScreenKit::Axis(FrontScreenKit::kInputMenuY);
    if (axis <= FrontScreenKit::kAxisThreshold && axis >= -FrontScreenKit::kAxisThreshold)
        return;
    const uint32_t current = smuiCurSelected < CHOICE_COUNT ? smuiCurSelected : CHOICE_STORY;
    // Moving back adds CHOICE_COUNT - 1 instead of subtracting one, which keeps the unsigned value
    // from going below zero: from 0 it gives 3 % 4 = 3, and forward from 3 gives 4 % 4 = 0.
    Select(axis > 0.0f ? (current + 1) % CHOICE_COUNT : (current + CHOICE_COUNT - 1) % CHOICE_COUNT);
    FrontScreenKit::ShowButtons();
    FrontScreenKit::PlaySound(mpMenuSounds,
                              axis > 0.0f ? FrontScreenKit::kSoundMovePositive : FrontScreenKit::kSoundMoveNegative);
    mfRepeatTimer = FrontScreenKit::kRepeatDelay;
}

void HUDMainMenu_Mid::UpdateOutro(float)
{
    mMenu.AnimUpdate(FrontScreenKit::Delta());
    if (!FrontScreenKit::IsDone(mMenu, FrontScreenKit::kSlideTime))
        return;
    RunPendingStart();
    if (mbRestoreHighlight) {
        // Select moves the highlight but also stores choice 0, so the selection is cleared after
        // it and not before.
        Select(CHOICE_STORY);
        mbRestoreHighlight = false;
        smuiCurSelected = FrontScreenKit::kNoSelection;
    }
    FrontScreenKit::Send(mhNextScreen, FrontScreenKit::kMsgActivate, nullptr);
    // Leaving for no state runs ExitOutro, which hides the menu and deactivates the object.
    SetNextState(kNoState, kMainSlot);
}

void HUDMainMenu_Mid::ExitOutro(uint32_t)
{
    mMenu.SetVisible(false);
    FrontScreenKit::DeactivateSelf();
}
