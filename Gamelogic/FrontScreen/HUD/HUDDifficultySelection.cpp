/*
 * Runs the menu panel on which a new game's difficulty is picked. An activate message starts the
 * intro slide, its end opens the active state that reads input, and confirm or back sets an exit
 * slide and passes the next screen to TriggerNextMenu. The outro activates that screen once the
 * slide is over and no save is pending. Touch actions, axis moves and the confirm share the static
 * smuiCurSelected, which the outro marks as unselected so the next intro starts at the default.
 * The save slot has to arrive by message before the confirm; until then it is slot 0.
 */
#include "Gamelogic/FrontScreen/HUD/HUDDifficultySelection.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Checkpoint/CheckpointUtil.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/GlobalLevelController.h"
#include "Gamelogic/Common/Manager/Persistance/PersistanceManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveDataManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"
#include "Gamelogic/Common/Util/LevelUtil.h"
#include "Gamelogic/FrontScreen/HUD/FrontScreenKit.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {

constexpr uint32_t kMainSlot = 0;

// Without a resource API the result is the empty handle rather than a null dereference.
ResourceHandle FindTexture(uint32_t name)
{
    return gpAPIResource != nullptr ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_TEXTURE, name)
                                    : kNoResourceHandle;
}

} // namespace

BaseObject* GLInstanciateHUDDifficultySelection(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<HUDDifficultySelection>(args, first, second);
}

HUDDifficultySelection::HUDDifficultySelection(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    // The casts turn pointers to this class's methods into the base's types, which the language
    // does not do implicitly.
    SetStateFn(STATE_INTRO, static_cast<StepFn>(&HUDDifficultySelection::UpdateIntro),
               static_cast<TransitionFn>(&HUDDifficultySelection::EnterIntro), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&HUDDifficultySelection::UpdateActive),
               static_cast<TransitionFn>(&HUDDifficultySelection::EnterActive), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_OUTRO, static_cast<StepFn>(&HUDDifficultySelection::UpdateOutro), nullptr,
               static_cast<TransitionFn>(&HUDDifficultySelection::ExitOutro), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    // No state is entered until an activate message asks for the intro.
    SetNextState(kNoState, kMainSlot);
}

void HUDDifficultySelection::PostInit()
{
    FrontScreenKit::Bind(mPanel, kPanelName, FrontScreenKit::kLowerRoot);
    mpMenuSounds = FrontScreenKit::FindMenuSounds();
    mHighlight.Init(kHighlightName);
    for (uint32_t i = 0; i < kDifficultyCount; ++i) {
        maOptions[i].Init(kOptionNames[i]);
        maIcons[i].Init(kIconNames[i]);
        mahHighlightedTextures[i] = FindTexture(kHighlightedTextures[i]);
        mahNormalTextures[i] = FindTexture(kNormalTextures[i]);
    }
    // Taken once, before the first slide is set, because each later slide is built from this
    // resting position.
    mvPanelHome = mPanel.GetPos();
    SetAnimParams(true, false);
}

// Confirm passes false and back passes true for fromRight, so the two exits differ in direction.
void HUDDifficultySelection::SetAnimParams(bool fromRight, bool exit)
{
    FrontScreenKit::SetSlide(mPanel, mvPanelHome, fromRight, exit);
}

void HUDDifficultySelection::SetHighlight(uint32_t difficulty)
{
    BU_ASSERT(difficulty < kDifficultyCount, "difficulty past the three");
    // The old icon gets its normal texture first, so choosing the current difficulty again still
    // ends on the highlighted one. With nothing selected there is no icon to restore, and the
    // check keeps the marker from being used as an index.
    if (smuiCurSelected < kDifficultyCount)
        maIcons[smuiCurSelected].SetTexture(mahNormalTextures[smuiCurSelected]);
    maIcons[difficulty].SetTexture(mahHighlightedTextures[difficulty]);
    smuiCurSelected = difficulty;
    FrontScreenKit::MoveHighlightWithMargins(mHighlight, maOptions[difficulty]);
}

void HUDDifficultySelection::ResetHighlight()
{
    SetHighlight(kDefaultDifficulty);
    mbResetHighlight = false;
}

uint32_t HUDDifficultySelection::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case FrontScreenKit::kMsgActivate:
        FrontScreenKit::ActivateSelf();
        SetNextState(STATE_INTRO, kMainSlot);
        SetAnimParams(true, false);
        mPanel.AnimReset();
        return 1;
    // A null payload or a slot out of range leaves the earlier slot in place, yet the message
    // still counts as handled.
    case FrontScreenKit::kMsgSetSaveSlot: {
        // Only one of the three slots can become the new game's.
        const auto* slot = static_cast<const uint32_t*>(data);
        if (slot != nullptr && *slot < SaveGameData::kSlotCount)
            muiSaveSlot = *slot;
        return 1;
    }
    // Either answer releases an outro that is waiting for the save.
    case FrontScreenKit::kMsgDoneNoAutoSave:
    case FrontScreenKit::kMsgSaveDone:
        mbSaveFinished = true;
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

// A touch value other than the three difficulties is ignored.
uint32_t HUDDifficultySelection::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr ||
        context->mpAction->muiTypeId != FrontScreenKit::kActionSelect)
        return BaseLogic::HandleAction(context);
    const uint32_t difficulty = FrontScreenKit::ActionIndex(context);
    if (difficulty < kDifficultyCount)
        SetHighlight(difficulty);
    return 1;
}

// Stores the target for the outro to open later and switches off the touch areas that the intro
// switched on. The caller sets up the exit slide itself.
void HUDDifficultySelection::TriggerNextMenu(GameObjHandle target)
{
    mhNextScreen = target;
    for (uint32_t name : kAreaNames)
        FrontScreenKit::SendToNamed(name, FrontScreenKit::kMsgDeActivate, nullptr);
    FrontScreenKit::ClearButtons();
    SetNextState(STATE_OUTRO, kMainSlot);
}

// The new game in the chosen slot, in this order: the slot marked empty,
// new-game data, memories of the last game cleared, the start section and
// checkpoint, the difficulty, then the progression committed, which marks
// the slot used again.
void HUDDifficultySelection::PrepareNewGame()
{
    SaveGameManager::smuiCurrentSaveSlot = muiSaveSlot;
    // muiSaveSlot starts at 0 and changes only after the range check in HandleMessage, so it can
    // index the slots here.
    SaveGameManager::smSaveGameData.mSlots[muiSaveSlot].muiState = SaveGameSlot::kStateEmpty;
    FrontScreenKit::Send(SaveGameManager::smhSaveManager, SaveGameManager::kMsgNewGameKeepOptions, nullptr);
    FrontScreenKit::Send(PersistanceManager::smhMyHandle, PersistanceManager::kMsgClearMemory, nullptr);
    CheckpointUtil::Reset();
    GlobalLevelController::SetIsRestarting(false);
    // This level holds only while the section and checkpoint are set; it is then replaced by the
    // one looked up from section 16.
    GameManager::smuiCurrentLevel = kNewGameLevel;
    GameManager::SetCheckpointSectionIndex(kNewGameSection, kNewGameCheckpoint);
    GameManager::smuiCurrentLevel = LevelUtil::FindGameLevelFromSection(kNewGameSection);
    GameManager::SetDifficulty(smuiCurSelected);
    SaveDataManager::CommitProgressionData(CheckpointUtil::GetCheckpointByIndex(kNewGameCheckpoint));
}

// Needs a valid selection, which UpdateActive checks first, because PrepareNewGame hands it to
// SetDifficulty unchanged.
void HUDDifficultySelection::ConfirmDifficulty()
{
    FrontScreenKit::PlaySound(mpMenuSounds, FrontScreenKit::kSoundConfirm);
    PrepareNewGame();
    // Written before the request, so an answer that arrives during the call is not overwritten.
    // Without auto-save it is true at once and the outro waits for the slide alone.
    mbSaveFinished = !SaveGameManager::IsAutoSave();
    if (!mbSaveFinished)
        FrontScreenKit::RequestSaveGame(SaveGameManager::kMsgSave);
    TriggerNextMenu(FrontScreenKit::Find(FrontScreenKit::kMainMenuName));
    mbResetHighlight = true;
    SetAnimParams(false, true);
    mPanel.AnimReset();
}

void HUDDifficultySelection::EnterIntro(uint32_t)
{
    mPanel.SetVisible(true);
    // Areas 0 to 2 get the option windows and 3 to 5 the icons, so area 4 gets maIcons[4 - 3], the
    // middle one.
    for (uint32_t i = 0; i < kAreaCount; ++i) {
        // The touch area reads the payload as a HUD.
        HUD* window = i < kDifficultyCount ? &maOptions[i] : &maIcons[i - kDifficultyCount];
        FrontScreenKit::SendToNamed(kAreaNames[i], FrontScreenKit::kMsgActivate, window);
    }
    if (smuiCurSelected == FrontScreenKit::kNoSelection)
        ResetHighlight();
}

void HUDDifficultySelection::UpdateIntro(float)
{
    // The step's own time argument is ignored; the slide runs on FrontScreenKit's delta.
    mPanel.AnimUpdate(FrontScreenKit::Delta());
    if (FrontScreenKit::IsDone(mPanel, FrontScreenKit::kSlideTime))
        SetNextState(STATE_ACTIVE, kMainSlot);
}

void HUDDifficultySelection::EnterActive(uint32_t)
{
    // Backing out starts no save, so the outro must find this flag true; only a confirm with
    // auto-save clears it.
    mbSaveFinished = true;
    mfRepeatTimer = 0.0f;
    FrontScreenKit::ShowButtons();
}

void HUDDifficultySelection::UpdateActive(float)
{
    // While the repeat delay runs the whole step is skipped, so select and back wait as well as
    // further moves.
    if (FrontScreenKit::RepeatWaits(mfRepeatTimer, FrontScreenKit::Delta()))
        return;
    if (FrontScreenKit::IsDown(FrontScreenKit::kInputMenuSelect)) {
        if (smuiCurSelected < kDifficultyCount)
            ConfirmDifficulty();
        return;
    }
    if (FrontScreenKit::IsDown(FrontScreenKit::kInputMenuBack)) {
        FrontScreenKit::PlaySound(mpMenuSounds, FrontScreenKit::kSoundBack);
        SetAnimParams(true, true);
        mPanel.AnimReset();
        // With auto-save on, back returns to the save selection; otherwise it goes to the start
        // screen.
        TriggerNextMenu(FrontScreenKit::Find(SaveGameManager::IsAutoSave() ? FrontScreenKit::kSaveSelectName
                                                                           : FrontScreenKit::kStartScreenName));
        mbResetHighlight = true;
        return;
    }
    const float axis = FrontScreenKit::Axis(FrontScreenKit::kInputMenuX);
    if (axis <= FrontScreenKit::kAxisThreshold && axis >= -FrontScreenKit::kAxisThreshold)
        return;
    const uint32_t current = smuiCurSelected < kDifficultyCount ? smuiCurSelected : kDefaultDifficulty;
    const bool positive = axis > 0.0f;
    // The index wraps at both ends: from 2 a positive move gives 3 % 3 = 0, and from 0 a negative
    // one gives (0 + 3 - 1) % 3 = 2. Adding the count first keeps the unsigned value from going
    // below zero.
    SetHighlight(positive ? (current + 1) % kDifficultyCount : (current + kDifficultyCount - 1) % kDifficultyCount);
    FrontScreenKit::ShowButtons();
    FrontScreenKit::PlaySound(mpMenuSounds,
                              positive ? FrontScreenKit::kSoundMovePositive : FrontScreenKit::kSoundMoveNegative);
    mfRepeatTimer = FrontScreenKit::kRepeatDelay;
}

void HUDDifficultySelection::UpdateOutro(float)
{
    mPanel.AnimUpdate(FrontScreenKit::Delta());
    // Both conditions must hold, so a slow save keeps the screen in the outro after its slide has
    // ended.
    if (!FrontScreenKit::IsDone(mPanel, FrontScreenKit::kSlideTime) || !mbSaveFinished)
        return;
    // ResetHighlight runs while the old selection is still known, so that icon gets its normal
    // texture back. It also stores the default, which is why the unselected marker is written
    // after it.
    if (mbResetHighlight) {
        ResetHighlight();
        smuiCurSelected = FrontScreenKit::kNoSelection;
    }
    FrontScreenKit::Send(mhNextScreen, FrontScreenKit::kMsgActivate, nullptr);
    SetNextState(kNoState, kMainSlot);
}

// Undoes the panel's showing in EnterIntro and the ActivateSelf of the activate message.
void HUDDifficultySelection::ExitOutro(uint32_t)
{
    mPanel.SetVisible(false);
    FrontScreenKit::DeactivateSelf();
}
