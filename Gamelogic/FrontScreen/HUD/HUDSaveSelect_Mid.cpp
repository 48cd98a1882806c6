/*
 * Drives the save slot screen: three slots, and a copy and a delete button that are offered only
 * while some slot holds a game. Activation slides two panels in, the active state reads input, and
 * a confirmed slot leads to the main menu if used or to the difficulty choice if empty. Copy and
 * delete go through their own two states, and their results and the answers of dialogs come back
 * as messages. mbReady holds both slides back until the save system has reported, while the static
 * selection and meFocus together say what is highlighted.
 */
#include "Gamelogic/FrontScreen/HUD/HUDSaveSelect_Mid.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3DS.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgArray.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Checkpoint/CheckpointUtil.h"
#include "Gamelogic/Common/HUD/BaseWindowComponent.h"
#include "Gamelogic/Common/HUD/HUDWindowManager.h"
#include "Gamelogic/Common/Manager/FileManager/FileManager_LoadModule.h"
#include "Gamelogic/Common/Manager/Persistance/PersistanceManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveDataManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"
#include "Gamelogic/Common/Manager/StreetPassControl.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {

constexpr uint32_t kMainSlot = 0;
constexpr uint32_t kFirstBlock = 0;
constexpr uint32_t kNoString = 0xFFFFFFFFu;
constexpr float kNoDelay = 0.0f;
constexpr float kOpaque = 1.0f;

// Gives null when the resource interface, the block or its data is absent; SlotString then falls
// back to the unnamed level text.
const BaseArgs* FindLevelNames()
{
    if (gpAPIResource == nullptr)
        return nullptr;
    const ResourceHandle resource =
        gpAPIResource->FindResourceFromCRC(CM_RESOURCE_PARAM_BLOCK, HUDSaveSelect_Mid::kLevelNamesBlock);
    if (resource == kNoResourceHandle)
        return nullptr;
    const GLParamBlock* block = gpAPIResource->GetParamBlock(resource, kFirstBlock);
    return block != nullptr ? block->GetData() : nullptr;
}

} // namespace

BaseObject* GLInstanciateHUDSaveSelect_Mid(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<HUDSaveSelect_Mid>(args, first, second);
}

HUDSaveSelect_Mid::HUDSaveSelect_Mid(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    SetStateFn(STATE_INTRO, static_cast<StepFn>(&HUDSaveSelect_Mid::UpdateIntro),
               static_cast<TransitionFn>(&HUDSaveSelect_Mid::EnterIntro), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&HUDSaveSelect_Mid::UpdateActive),
               static_cast<TransitionFn>(&HUDSaveSelect_Mid::EnterActive), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    // The outro has only an exit function, as TriggerNextMenu does the preparation.
    SetStateFn(STATE_OUTRO, static_cast<StepFn>(&HUDSaveSelect_Mid::UpdateOutro), nullptr,
               static_cast<TransitionFn>(&HUDSaveSelect_Mid::ExitOutro), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_OPERATIONTRANSITION, static_cast<StepFn>(&HUDSaveSelect_Mid::UpdateOperationTransition),
               static_cast<TransitionFn>(&HUDSaveSelect_Mid::EnterOperationTransition), nullptr, nullptr, nullptr,
               nullptr, BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_OPERATION, static_cast<StepFn>(&HUDSaveSelect_Mid::UpdateOperation),
               static_cast<TransitionFn>(&HUDSaveSelect_Mid::EnterOperation), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    // The screen stays without a state until kMsgActivate starts the intro.
    SetNextState(kNoState, kMainSlot);
}

void HUDSaveSelect_Mid::PostInit()
{
    FrontScreenKit::Bind(mUpperPanel, kUpperPanelName, HUD::kNoWindow);
    FrontScreenKit::Bind(mLowerPanel, kLowerPanelName, FrontScreenKit::kLowerRoot);
    mHighlight.Init(kHighlightName);
    for (uint32_t i = 0; i < kSlotCount; ++i) {
        maSlots[i].Init(kSlotNames[i]);
        maMasks[i].Init(kMaskNames[i]);
    }
    for (uint32_t i = 0; i < BANNER_COUNT; ++i) {
        maBanners[i].Init(kBannerNames[i]);
        mavBannerHomes[i] = maBanners[i].GetPos();
    }
    // The alpha of the first mask is stored as the one value for the masks.
    mfMaskAlpha = maMasks[0].GetAlpha();
    mpMenuSounds = FrontScreenKit::FindMenuSounds();
    // Slides are laid out around these home positions, so they are read before SetAnimParams uses
    // them.
    mvUpperHome = mUpperPanel.GetPos();
    mvLowerHome = mLowerPanel.GetPos();
    SetAnimParams(true, false);
    const ResourceHandle curve =
        gpAPIResource != nullptr
            ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_CURVE, FrontScreenKit::kSlideCurveName)
            : kNoResourceHandle;
    for (uint32_t i = 0; i < BUTTON_COUNT; ++i) {
        AnimatedHUD& button = maButtons[i];
        button.Init(kButtonNames[i]);
        mavButtonHomes[i] = button.GetPos();
        // The home position is the end of the slide. The start lies kButtonSlideDistance away
        // along sUnitInvX, and the alpha runs on the same curve.
        button.AnimSetTranslation(mavButtonHomes[i] + BXVector2::sUnitInvX * kButtonSlideDistance, mavButtonHomes[i],
                                  curve, kNoResourceHandle);
        button.AnimSetAlpha(FrontScreenKit::kSlideAlphaStart, FrontScreenKit::kSlideAlphaEnd, curve);
        button.AnimSetTiming(FrontScreenKit::kSlideTime, kNoDelay);
        button.SetFlags(kButtonFlags);
    }
}

// Both panels get the same direction and are rewound and advanced together, which is why the intro
// and outro test only the upper one for its end.
void HUDSaveSelect_Mid::SetAnimParams(bool fromRight, bool exit)
{
    FrontScreenKit::SetSlide(mUpperPanel, mvUpperHome, fromRight, exit);
    FrontScreenKit::SetSlide(mLowerPanel, mvLowerHome, fromRight, exit);
}

void HUDSaveSelect_Mid::AnimReset()
{
    mUpperPanel.AnimReset();
    mLowerPanel.AnimReset();
}

// The slot must be below kSlotCount, so an empty selection has to be filtered out by the caller.
bool HUDSaveSelect_Mid::IsEmpty(uint32_t slot)
{
    BU_ASSERT(slot < kSlotCount, "save slot past the three");
    return !SaveGameManager::smSaveGameData.mSlots[slot].HoldsGame();
}

bool HUDSaveSelect_Mid::AllEmpty()
{
    for (uint32_t i = 0; i < kSlotCount; ++i)
        if (!IsEmpty(i))
            return false;
    return true;
}

void HUDSaveSelect_Mid::AllowSleepAndPower(bool allowed)
{
    if (gpAPI3DS != nullptr)
        gpAPI3DS->AllowSleepAndPower(allowed);
}

// The level number comes from the save file: one the table does not cover
// shows as a level without a name.
uint32_t HUDSaveSelect_Mid::SlotString(const SaveGameSlot& slot)
{
    if (!slot.HoldsGame())
        return kEmptySlotString;
    const GameSaveData& game = slot.mData.mGameSaveData;
    // A dungeon in progress names the slot; only the value kDungeonUseCheckpoint hands the choice
    // to the checkpoint level. With a dungeon of 12 and a checkpoint of 5, level 12 is looked up.
    const uint32_t level =
        game.muiDungeonInProgress == kDungeonUseCheckpoint ? game.muiCheckpointLevel : game.muiDungeonInProgress;
    const BaseArgs* table = FindLevelNames();
    // The block must be long enough to hold the whole array header before it is read through the
    // cast below.
    if (table == nullptr || !table->Covers(kLevelNamesField, sizeof(GLArgArray<uint32_t>)))
        return kUnnamedLevelString;
    const auto* names =
        reinterpret_cast<const GLArgArray<uint32_t>*>(reinterpret_cast<const uint8_t*>(table) + kLevelNamesField);
    const uint32_t name = names->Get(*table, level, kNoString);
    // A table entry that itself holds kNoString is shown as unnamed too.
    return name != kNoString ? name : kUnnamedLevelString;
}

void HUDSaveSelect_Mid::UpdateSlotText()
{
    for (uint32_t i = 0; i < kSlotCount; ++i)
        maSlots[i].SetText(FrontScreenKit::FindString(SlotString(SaveGameManager::smSaveGameData.mSlots[i])));
    // Copy and delete make sense only with a game to work on, so the touch areas and the
    // visibility of both buttons follow this one test.
    const bool anyUsed = !AllEmpty();
    for (uint32_t i = 0; i < BUTTON_COUNT; ++i) {
        // The touch area reads the payload as a HUD.
        HUD* window = &maButtons[i];
        FrontScreenKit::SendToNamed(kButtonAreaNames[i],
                                    anyUsed ? FrontScreenKit::kMsgActivate : FrontScreenKit::kMsgDeActivate,
                                    anyUsed ? window : nullptr);
        maButtons[i].SetVisible(anyUsed);
    }
}

void HUDSaveSelect_Mid::UpdateButtonHelpers()
{
    FrontScreenKit::ShowButtons();
    // MoveOnRow and UpdateActive rely on this stored flag, so it has to be refreshed after the
    // slots change.
    mbAnySlotUsed = !AllEmpty();
}

// Moves the highlight and the selection but leaves meFocus alone; a caller coming from the buttons
// has to set the focus to the slots itself.
void HUDSaveSelect_Mid::SetHighlight(uint32_t slot)
{
    BU_ASSERT(slot < kSlotCount, "save slot past the three");
    // Fitting the highlight to the slot depends on auto-save, while the new parent and the
    // selection are set in either case.
    if (SaveGameManager::IsAutoSave())
        FrontScreenKit::MoveHighlightWithMargins(mHighlight, maSlots[slot]);
    mHighlight.SetParent(maSlots[slot]);
    mHighlight.SetVisible(true);
    mHighlight.SetAlpha(kOpaque, true);
    smuiCurSelected = slot;
    UpdateButtonHelpers();
}

// The selected slot is kept while a button has the highlight; only the focus changes.
void HUDSaveSelect_Mid::HighlightButton(Button_e button)
{
    FrontScreenKit::MoveHighlightWithMargins(mHighlight, maButtons[button]);
    meFocus = button == BUTTON_COPY ? FOCUS_COPY : FOCUS_DELETE;
}

uint32_t HUDSaveSelect_Mid::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case FrontScreenKit::kMsgActivate:
        // Only an arrival from the start screen sets fromRight. The slide is set and rewound
        // before the intro state begins.
        SetAnimParams(FrontScreenKit::IsFrom(FrontScreenKit::Sender(), FrontScreenKit::kStartScreenName), false);
        AnimReset();
        FrontScreenKit::ActivateSelf();
        SetNextState(STATE_INTRO, kMainSlot);
        return 1;
    case FrontScreenKit::kMsgResetHighlight:
        // EnterIntro picks a slot again from the current save slot.
        smuiCurSelected = FrontScreenKit::kNoSelection;
        return 1;
    case FrontScreenKit::kMsgSaveDone:
        AllowSleepAndPower(true);
        // Lets a waiting intro or outro go on.
        mbReady = true;
        // The slots may hold other games after the save work, so their texts and the buttons are
        // rebuilt.
        UpdateSlotText();
        // The selection can be empty here, and SetHighlight accepts real slots only.
        if (smuiCurSelected < kSlotCount)
            SetHighlight(smuiCurSelected);
        return 1;
    case FrontScreenKit::kMsgDoneNoAutoSave:
        AllowSleepAndPower(true);
        // Without auto-save the slides are released in the same way, but the slot texts are left
        // as they are.
        mbReady = true;
        return 1;
    case BaseWindowComponent::kMsgResult:
        AnswerDialog(data);
        return 1;
    case kMsgOperationConfirmed:
        // Every mode other than delete takes the copy path.
        if (meMode == MODE_DELETE)
            DeleteSave();
        else
            CopySave();
        return 1;
    case kMsgOperationCancelled:
        meMode = MODE_NONE;
        return 1;
    case FileManager_LoadModule::kMsgDeleted:
        OnPhotoDeleted();
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

// Touch values other than the slots and the two buttons are ignored.
uint32_t HUDSaveSelect_Mid::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr ||
        context->mpAction->muiTypeId != FrontScreenKit::kActionSelect)
        return BaseLogic::HandleAction(context);
    const uint32_t value = FrontScreenKit::ActionIndex(context);
    if (value < kSlotCount) {
        SetHighlight(value);
        // SetHighlight does not touch the focus, so a touch on a slot while a button is
        // highlighted needs this line.
        meFocus = FOCUS_SLOTS;
    } else if (value == kTouchCopy) {
        HighlightButton(BUTTON_COPY);
    } else if (value == kTouchDelete) {
        HighlightButton(BUTTON_DELETE);
    }
    return 1;
}

// The exit slide must be set and rewound by the caller. Slots and buttons stop taking touches
// here, and the target is kept until UpdateOutro activates it.
void HUDSaveSelect_Mid::TriggerNextMenu(GameObjHandle target)
{
    mhNextScreen = target;
    for (uint32_t name : kSlotAreaNames)
        FrontScreenKit::SendToNamed(name, FrontScreenKit::kMsgDeActivate, nullptr);
    for (uint32_t name : kButtonAreaNames)
        FrontScreenKit::SendToNamed(name, FrontScreenKit::kMsgDeActivate, nullptr);
    FrontScreenKit::ClearButtons();
    SetNextState(STATE_OUTRO, kMainSlot);
}

// UpdateActive calls this only with a selection below kSlotCount, which IsEmpty requires.
void HUDSaveSelect_Mid::ConfirmSlot()
{
    FrontScreenKit::PlaySound(mpMenuSounds, FrontScreenKit::kSoundConfirm);
    if (IsEmpty(smuiCurSelected))
        ConfirmEmptySlot();
    else
        ConfirmUsedSlot();
}

void HUDSaveSelect_Mid::ConfirmEmptySlot()
{
    // The pass-by question belongs to the very first game: it is asked only if all slots are empty
    // and no box exists. With slot 0 used and slot 1 chosen, the screen goes straight to the
    // difficulty.
    if (AllEmpty() && !StreetPassControl::IsBoxExist()) {
        AskPassBy();
        return;
    }
    GoToDifficulty();
}

void HUDSaveSelect_Mid::AskPassBy()
{
    mDialog.Initialize(true);
    mDialog.mhQuestion = FrontScreenKit::FindString(kPassByQuestion);
    mDialog.mahCaptions[mDialog.muiCaptionIndex] = FrontScreenKit::FindString(kPassByText);
    // The id is kept to match the answer later, and while it is set UpdateActive ignores input.
    muiPassByDialog = HUDWindowManager::AddComponent(&mDialog);
    // A question that cannot be shown would never be answered.
    if (muiPassByDialog == kNoDialog)
        GoToDifficulty();
}

// Answers of the three questions this screen asks; other results are not ours.
void HUDSaveSelect_Mid::AnswerDialog(const void* result)
{
    if (result == nullptr)
        return;
    const auto* answer = static_cast<const BaseWindowComponentResult*>(result);
    // A result with the id kNoDialog must be dropped, because the ids of questions that are not
    // open hold the same value and would match it.
    if (answer->mucKind != BaseWindowComponentResult::KIND_YESNO || answer->muiDialogId == kNoDialog)
        return;
    const bool yes = answer->mucAnswer == YesNoWindowComponent::kYes;
    if (answer->muiDialogId == muiPassByDialog) {
        // Clearing the id first makes the answer count once and gives input back to UpdateActive.
        muiPassByDialog = kNoDialog;
        AnswerPassBy(yes);
    } else if (answer->muiDialogId == muiCopyDialog) {
        muiCopyDialog = kNoDialog;
        // A no closes the question and leaves the slots unchanged; the delete below works alike.
        if (yes) {
            CopySave();
            RestartScreen();
        }
    } else if (answer->muiDialogId == muiDeleteDialog) {
        muiDeleteDialog = kNoDialog;
        if (yes) {
            DeleteSave();
            RestartScreen();
        }
    }
}

// Either answer goes on to the new game; yes also turns pass-by on.
void HUDSaveSelect_Mid::AnswerPassBy(bool yes)
{
    if (yes) {
        *SaveGameManager::GetStreetPassActivation() = 1;
        // The activation flag is set before the write is requested.
        FrontScreenKit::SendToNamed(StreetPassControl::kObjectName, StreetPassControl::kMsgRequestWrite, nullptr);
    }
    GoToDifficulty();
}

void HUDSaveSelect_Mid::GoToDifficulty()
{
    const GameObjHandle difficulty = FrontScreenKit::Find(FrontScreenKit::kDifficultyName);
    // The difficulty screen is told the slot before the outro activates it. The payload is the
    // address of the static selection, so it outlives this call.
    FrontScreenKit::Send(difficulty, FrontScreenKit::kMsgSetSaveSlot, &smuiCurSelected);
    SetAnimParams(false, true);
    AnimReset();
    TriggerNextMenu(difficulty);
}

void HUDSaveSelect_Mid::ConfirmUsedSlot()
{
    FrontScreenKit::Send(PersistanceManager::smhMyHandle, PersistanceManager::kMsgClearMemory, nullptr);
    CheckpointUtil::Reset();
    // The load below takes no slot argument, so the current slot has to be set ahead of it, after
    // the old state has been cleared.
    SaveGameManager::smuiCurrentSaveSlot = smuiCurSelected;
    SaveDataManager::LoadCommittedSaveData();
    if (StreetPassControl::IsBoxExist())
        FrontScreenKit::SendToNamed(StreetPassControl::kObjectName, StreetPassControl::kMsgRequestRead, nullptr);
    const GameObjHandle figure = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_3DOBJ, FrontScreenKit::kBackdropFigureName);
    // The suit model is read after the load so that the backdrop figure fits the chosen game. If
    // the figure or an interface is absent, only this step is skipped and the menu still opens.
    if (figure != kNoGameObjHandle && gpAPI3dObj != nullptr && gpAPIResource != nullptr)
        gpAPI3dObj->SetGeometry(
            figure, nullptr,
            gpAPIResource->FindResourceFromCRC(CM_RESOURCE_GEOMETRY, PlayerData::smPlayerInfo.muiSuitModelHash));
    SetAnimParams(false, true);
    AnimReset();
    TriggerNextMenu(FrontScreenKit::Find(FrontScreenKit::kMainMenuName));
}

// Treats the slots and the button row as one ring while a game exists: a positive axis goes 0, 1,
// 2, copy and back to 0, and a negative one goes 0, copy, 2, 1. From either button the move leads
// to slot 0 or slot 2. With all slots empty the buttons drop out and 2 is followed directly by 0.
void HUDSaveSelect_Mid::MoveOnRow(float axis)
{
    const bool positive = axis > 0.0f;
    const uint32_t slot = smuiCurSelected < kSlotCount ? smuiCurSelected : 0;
    if (mbAnySlotUsed && meFocus != FOCUS_SLOTS) {
        SetHighlight(positive ? 0 : kSlotCount - 1);
        meFocus = FOCUS_SLOTS;
    } else if (mbAnySlotUsed && (positive ? slot == kSlotCount - 1 : slot == 0)) {
        HighlightButton(BUTTON_COPY);
    } else {
        // Adding kSlotCount - 1 steps back without an unsigned underflow: from 0 it gives 2 % 3 =
        // 2.
        SetHighlight(positive ? (slot + 1) % kSlotCount : (slot + kSlotCount - 1) % kSlotCount);
    }
    FrontScreenKit::PlaySound(mpMenuSounds,
                              positive ? FrontScreenKit::kSoundMovePositive : FrontScreenKit::kSoundMoveNegative);
    mfRepeatTimer = FrontScreenKit::kRepeatDelay;
}

// The two buttons do not wrap: pushing further in the same direction, or pushing with the focus on
// the slots, plays no sound and only starts the repeat delay.
void HUDSaveSelect_Mid::MoveBetweenButtons(float axis)
{
    if (axis > 0.0f && meFocus == FOCUS_COPY) {
        HighlightButton(BUTTON_DELETE);
        FrontScreenKit::PlaySound(mpMenuSounds, FrontScreenKit::kSoundMovePositive);
    } else if (axis < 0.0f && meFocus == FOCUS_DELETE) {
        HighlightButton(BUTTON_COPY);
        FrontScreenKit::PlaySound(mpMenuSounds, FrontScreenKit::kSoundMoveNegative);
    }
    mfRepeatTimer = FrontScreenKit::kRepeatDelay;
}

void HUDSaveSelect_Mid::EnterIntro(uint32_t)
{
    mUpperPanel.SetVisible(true);
    mLowerPanel.SetVisible(true);
    for (uint32_t i = 0; i < kSlotCount; ++i)
        FrontScreenKit::SendToNamed(kSlotAreaNames[i], FrontScreenKit::kMsgActivate, &maSlots[i]);
    UpdateSlotText();
    // The highlight begins on the slot in use, or on slot 0 if there is none, and this replaces
    // whatever selection was kept.
    SetHighlight(SaveGameManager::smuiCurrentSaveSlot < kSlotCount ? SaveGameManager::smuiCurrentSaveSlot : 0);
    mbBackPressed = false;
}

void HUDSaveSelect_Mid::UpdateIntro(float)
{
    // The panels stay at the start of their slide until a save message has set mbReady.
    if (!mbReady)
        return;
    const float dt = FrontScreenKit::Delta();
    mUpperPanel.AnimUpdate(dt);
    mLowerPanel.AnimUpdate(dt);
    if (FrontScreenKit::IsDone(mUpperPanel, FrontScreenKit::kSlideTime))
        SetNextState(STATE_ACTIVE, kMainSlot);
}

void HUDSaveSelect_Mid::EnterActive(uint32_t)
{
    mfRepeatTimer = 0.0f;
    // Input begins on the slots even if a button had the highlight on the last visit.
    meFocus = FOCUS_SLOTS;
    for (uint32_t i = 0; i < kSlotCount; ++i) {
        maMasks[i].SetVisible(false);
        mabMaskShown[i] = false;
    }
    UpdateSlotText();
    // Refreshes mbAnySlotUsed before the first input is read.
    UpdateButtonHelpers();
    FrontScreenKit::SendToNamed(FrontScreenKit::kControlName, FrontScreenKit::kMsgScreenActive, nullptr);
}

void HUDSaveSelect_Mid::UpdateActive(float)
{
    // The delay started by a stick move also holds back select and back.
    if (FrontScreenKit::RepeatWaits(mfRepeatTimer, FrontScreenKit::Delta()))
        return;
    // An open question waits for its answer.
    if (muiPassByDialog != kNoDialog)
        return;
    // The focus decides what select means: a slot is opened here, a button starts its operation
    // below.
    if (FrontScreenKit::IsDown(FrontScreenKit::kInputMenuSelect) && meFocus == FOCUS_SLOTS &&
        smuiCurSelected < kSlotCount) {
        ConfirmSlot();
        return;
    }
    if (FrontScreenKit::IsDown(FrontScreenKit::kInputMenuSelect) && mbAnySlotUsed && meFocus != FOCUS_SLOTS) {
        FrontScreenKit::PlaySound(mpMenuSounds, FrontScreenKit::kSoundConfirm);
        // Delete starts in its own mode, whereas copy starts with the choice of the source slot.
        if (meFocus == FOCUS_DELETE)
            StartOperation(MODE_DELETE, STEP_DELETE_CHOSEN);
        else
            StartOperation(MODE_COPY_SOURCE, STEP_COPY_CHOSEN);
        return;
    }
    if (FrontScreenKit::IsDown(FrontScreenKit::kInputMenuBack)) {
        FrontScreenKit::PlaySound(mpMenuSounds, FrontScreenKit::kSoundBack);
        // The exit slide is set and rewound before the outro state, which would otherwise see the
        // finished intro slide as its own end.
        SetAnimParams(true, true);
        AnimReset();
        mbBackPressed = true;
        TriggerNextMenu(FrontScreenKit::Find(FrontScreenKit::kStartScreenName));
        return;
    }
    const float vertical = FrontScreenKit::Axis(FrontScreenKit::kInputMenuY);
    if (vertical > FrontScreenKit::kAxisThreshold || vertical < -FrontScreenKit::kAxisThreshold) {
        // The vertical axis is tested first and wins when the stick is pushed diagonally.
        MoveOnRow(vertical);
        return;
    }
    const float horizontal = FrontScreenKit::Axis(FrontScreenKit::kInputMenuX);
    if (mbAnySlotUsed && (horizontal > FrontScreenKit::kAxisThreshold || horizontal < -FrontScreenKit::kAxisThreshold))
        MoveBetweenButtons(horizontal);
}

void HUDSaveSelect_Mid::UpdateOutro(float)
{
    const float dt = FrontScreenKit::Delta();
    mUpperPanel.AnimUpdate(dt);
    mLowerPanel.AnimUpdate(dt);
    // Leaving waits for the slide and for mbReady, so the next screen does not open while save
    // work is pending.
    if (!FrontScreenKit::IsDone(mUpperPanel, FrontScreenKit::kSlideTime) || !mbReady)
        return;
    if (mbBackPressed) {
        // SetHighlight writes the selection as well, so clearing it has to come last.
        SetHighlight(SaveGameManager::smuiCurrentSaveSlot < kSlotCount ? SaveGameManager::smuiCurrentSaveSlot : 0);
        mbBackPressed = false;
        smuiCurSelected = FrontScreenKit::kNoSelection;
    }
    FrontScreenKit::Send(mhNextScreen, FrontScreenKit::kMsgActivate, nullptr);
    // Going to no state triggers ExitOutro.
    SetNextState(kNoState, kMainSlot);
}

void HUDSaveSelect_Mid::ExitOutro(uint32_t)
{
    for (AnimatedHUD* window : {&mUpperPanel, &mLowerPanel, &maBanners[0], &maBanners[1], &maButtons[0], &maButtons[1],
                                &maMasks[0], &maMasks[1], &maMasks[2]}) {
        window->SetVisible(false);
        // The stopped flag is added to the flags already set, which are kept.
        window->SetFlags(window->GetFlags() | AnimatedHUD::kFlagStopped);
    }
    FrontScreenKit::DeactivateSelf();
}
