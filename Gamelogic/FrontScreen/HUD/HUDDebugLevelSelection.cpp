/*
 * Runs the debug level menu: rows showing part of one category's levels, with switching between
 * categories, and the resets that start a chosen level. The activate message enters the active
 * state, whose update reads stick and buttons, while the touch list reports moves, drags and
 * confirms as messages; both routes share the same handlers. A confirm starts a timer, whose
 * message posts the load message. While levels are listed, first shown level plus highlighted row
 * equals the selected level, and every handler that changes one has to keep that sum.
 */
#include "Gamelogic/FrontScreen/HUD/HUDDebugLevelSelection.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameObj/GOTimer.h"
#include "Gamelogic/Common/Checkpoint/CheckpointUtil.h"
#include "Gamelogic/Common/HUD/HUDAnimHelper.h"
#include "Gamelogic/Common/HUD/HUDButtonHelper.h"
#include "Gamelogic/Common/HUD/HUDManager.h"
#include "Gamelogic/Common/HUD/HUDTransitionScreen.h"
#include "Gamelogic/Common/HUD/HUDTransitionScreenData.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Common/Manager/LevelStreamingManager.h"
#include "Gamelogic/Common/Manager/Persistance/PersistanceManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveDataManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"
#include "Gamelogic/Common/Util/LevelUtil.h"
#include "Gamelogic/FrontScreen/HUD/FrontScreenKit.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kLevelSelectSlot = 0;
// Stands for holding no mask; RemoveInputMask goes back to it, so a mask is released once.
constexpr unsigned int kLevelSelectNoMaskKey = 0xFFFFFFFFu;
constexpr unsigned int kLevelSelectInputMask = 4;
constexpr unsigned int kLevelSelectInputMaskPriority = 5;
// Menu-sound block fields: move up, move down, category left and right, start.
constexpr uint32_t kSoundUp = 12;
constexpr uint32_t kSoundDown = 16;
constexpr uint32_t kSoundCategoryLeft = 20;
constexpr uint32_t kSoundCategoryRight = 24;
constexpr uint32_t kSoundStartLevel = 28;
constexpr uint32_t kIconSelect = 6;
constexpr float kTransitionHold = 0.1f;
constexpr uint32_t kTransitionPriority = 7;
constexpr uint32_t kTransitionEntry = 0;
constexpr uint32_t kAlternateColorIndex = 0;
const BUVector4 kRowColour{1.0f, 1.0f, 1.0f, 0.2f};
const BUVector4 kHighlightColour{1.0f, 1.0f, 1.0f, 1.0f};

} // namespace

BaseObject* GLInstanciateHUDDebugLevelSelection(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<HUDDebugLevelSelection>(args, first, second);
}

HUDDebugLevelSelection::HUDDebugLevelSelection(const BaseArgs* args)
    : BaseLogic(STATE_COUNT, args), muiInputMaskKey(kLevelSelectNoMaskKey), muiConfirmTimer(0)
{
    // The active state is the only one with functions; closed, the object sits in kNoState until
    // the activate message.
    SetStateFn(STATE_ACTIVE, nullptr, static_cast<TransitionFn>(&HUDDebugLevelSelection::EnterActive),
               static_cast<TransitionFn>(&HUDDebugLevelSelection::ExitActive),
               static_cast<StepFn>(&HUDDebugLevelSelection::UpdatePostLogicActive), nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetNextState(kNoState, kLevelSelectSlot);
    // Copies no more than the smaller of the two sizes, so a short block is not read past its end
    // and a long one is cut.
    if (args != nullptr)
        std::memcpy(mauiArgWords, args, std::min<size_t>(args->muiSize, sizeof(mauiArgWords)));
}

HUDDebugLevelSelection::~HUDDebugLevelSelection()
{
    // The object may be destroyed while the menu is open, and the mask would otherwise stay in the
    // shared input mask.
    RemoveInputMask();
    if (muiConfirmTimer != 0)
        GLAPIGameObj::TimerKill(muiConfirmTimer);
}

void HUDDebugLevelSelection::Init()
{
    BaseLogic::Init();
    mhSelf = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    mTouchList.SetOwner(mhSelf);
}

void HUDDebugLevelSelection::PostInit()
{
    mPanel.Init(kPanelName);
    mPicture.Init(kPictureName);
    mCategoryName.Init(kCategoryNameName);
    for (uint32_t i = 0; i < 2; ++i)
        maDecorations[i].Init(kDecorationNames[i]);
    mUnusedWindow.Init(kUnusedWindowName);
    mCursor.Init(kCursorName);
    for (uint32_t row = 0; row < kRowCount; ++row)
        maRows[row].Init(kRowNames[row]);
    mArrowUp.Init(kArrowUpName);
    mArrowDown.Init(kArrowDownName);
    mpMenuSounds = FrontScreenKit::FindMenuSounds();
    const BaseArgs* list = LevelUtil::FindBlock(kLevelListBlock);
    // The block is used as a level list only if it is large enough for the whole header. Otherwise
    // the pointer stays null and the menu works as an empty list.
    mpLevelList = list != nullptr && list->Contains(list, sizeof(LevelList)) ? static_cast<const LevelList*>(list)
                                                                              : nullptr;

    if (mCursor.IsValid()) {
        mCursor.SetVisible(true);
        HUDAnimInfo pulse;
        pulse.mhWindow = mCursor.GetHandle();
        pulse.mbUnscaled = 1;
        pulse.mpCustom = &HUDAnimHelper::AnimSinAlpha;
        HUDAnimHelper::PlayHUDAnim(pulse);
    }
    for (HUD& decoration : maDecorations)
        decoration.SetVisible(true);
    muiConfirmTimer = GLAPIGameObj::TimerCreate(kSelf, nullptr, kConfirmTimerId);
    // A handle of 0 means there is no timer; StartConfirm then plays its sound and nothing is
    // loaded.
    if (muiConfirmTimer != 0)
        GLAPIGameObj::TimerSetInterval(muiConfirmTimer, kConfirmDelay);
    SetNextState(kNoState, kLevelSelectSlot);
    // Added from top to bottom, so an element's place in the touch list is its row number, which
    // the move and scroll handlers count on.
    for (HUD& row : maRows)
        mTouchList.AddElement(&row);
}

const HUDDebugLevelSelection::Category* HUDDebugLevelSelection::GetCategoryEntry(uint32_t index) const
{
    // Null when there is no list, so callers test the result before using it.
    return mpLevelList != nullptr ? mpLevelList->maCategories.Get(*mpLevelList, index, sizeof(Category)) : nullptr;
}

uint32_t HUDDebugLevelSelection::CategoryCount() const
{
    return mpLevelList != nullptr ? mpLevelList->maCategories.GetCount(*mpLevelList, sizeof(Category)) : 0;
}

// A disabled category (the current one is disabled only when all are) has
// no levels to move through or load. Levels must lie inside the whole block.
uint32_t HUDDebugLevelSelection::LevelCount() const
{
    const Category* category = GetCategoryEntry(muiCategory);
    return category != nullptr && category->muiDisabled == 0
               ? category->maLevels.GetCount(*mpLevelList, sizeof(LevelEntry))
               : 0;
}

const HUDDebugLevelSelection::LevelEntry* HUDDebugLevelSelection::GetLevel(uint32_t index) const
{
    const Category* category = GetCategoryEntry(muiCategory);
    return category != nullptr && category->muiDisabled == 0
               ? category->maLevels.Get(*mpLevelList, index, sizeof(LevelEntry))
               : nullptr;
}

uint32_t HUDDebugLevelSelection::FindEnabledCategory(uint32_t start, bool forwards) const
{
    const uint32_t count = CategoryCount();
    if (count == 0)
        return start;
    for (uint32_t i = 0; i < count; ++i) {
        // The start itself is tried first, then its neighbours, round the end of the list. With 4
        // categories, going backwards from 1 gives 1, 0, 3, 2. Adding count before subtracting
        // keeps the unsigned value from dropping below zero.
        const uint32_t index = forwards ? (start + i) % count : (start + count - i % count) % count;
        const Category* category = GetCategoryEntry(index);
        if (category != nullptr && category->muiDisabled == 0)
            return index;
    }
    // With every category disabled the start is kept, and LevelCount then reports no levels.
    return start;
}

void HUDDebugLevelSelection::PlaySound(uint32_t offset)
{
    FrontScreenKit::PlaySound(mpMenuSounds, offset);
}

void HUDDebugLevelSelection::ShowCategoryName()
{
    BU_ASSERT(CategoryCount() == 0 || muiCategory < CategoryCount(), "the category is one of the list's");
    const Category* category = GetCategoryEntry(muiCategory);
    if (category == nullptr)
        return;
    mCategoryName.SetText(FrontScreenKit::FindString(category->muiName));
    mCategoryName.SetVisible(true);
}

void HUDDebugLevelSelection::RefreshPicture()
{
    // The picture belongs to the category, not to the single level.
    const Category* category = GetCategoryEntry(muiCategory);
    if (category == nullptr || gpAPIResource == nullptr)
        return;
    mPicture.SetTexture(gpAPIResource->FindResourceFromCRC(CM_RESOURCE_TEXTURE, category->muiPicture));
}

void HUDDebugLevelSelection::ClearRows()
{
    for (HUD& row : maRows)
        row.ClearText();
}

void HUDDebugLevelSelection::UpdateLevelsShown()
{
    // Only the edge rows move the window. If kLastRow is 9, level 12 on row 9 makes level 3 the
    // first shown, and level 4 on row 0 makes it level 4. On rows between, the first level stays
    // as it is, because the highlight and the selection have moved by the same amount.
    if (muiHighlightedRow == 0)
        muiFirstShown = muiSelectedLevel;
    else if (muiHighlightedRow == kLastRow)
        muiFirstShown = muiSelectedLevel - kLastRow;
    BU_ASSERT(muiFirstShown + muiHighlightedRow == muiSelectedLevel || LevelCount() == 0,
              "the highlighted row shows the selected level");
    mArrowUp.SetVisible(false);
    mArrowDown.SetVisible(false);
    // Everything is hidden first, so rows beyond the end of a short list stay hidden.
    for (HUD& row : maRows)
        row.SetVisible(false);
    const uint32_t count = LevelCount();
    // Lists that fit need no arrows, and the test also keeps the unsigned subtraction below from
    // wrapping. With 15 levels on 10 rows, the down arrow shows while the first level is below 5.
    if (count > kRowCount) {
        mArrowUp.SetVisible(muiFirstShown > 0);
        mArrowDown.SetVisible(muiFirstShown < count - kRowCount);
    }
    for (uint32_t row = 0; row < kRowCount; ++row) {
        const LevelEntry* level = GetLevel(muiFirstShown + row);
        if (level == nullptr)
            break;
        maRows[row].SetText(FrontScreenKit::FindString(level->muiName));
        maRows[row].SetVisible(true);
    }
}

void HUDDebugLevelSelection::UpdateSelectedHud()
{
    if (gpAPIHUD == nullptr)
        return;
    const uint32_t used = std::min(LevelCount(), kRowCount);
    BU_ASSERT(used == 0 || muiHighlightedRow < used, "the highlight sits on a used row");
    // Every used row is coloured again, so the old highlight goes without having to be remembered.
    for (uint32_t row = 0; row < used; ++row)
        gpAPIHUD->TextWndSetAlternateColor(maRows[row].GetHandle(), kAlternateColorIndex,
                                           row == muiHighlightedRow ? kHighlightColour : kRowColour);
}

// Within the window the highlight moves; at its top or bottom row the
// rows scroll under it; past either end of the list it wraps.
void HUDDebugLevelSelection::HandleMoveHighlight(int step)
{
    const uint32_t count = LevelCount();
    if (count == 0)
        return;
    // The last row in use: 3 levels give row 2, however many rows the window has.
    const uint32_t lastRow = std::min(count - 1, kLastRow);
    if (step < 1) {
        if (count >= 2)
            PlaySound(kSoundUp);
        // Wraps to the end. With 15 levels on 10 rows this selects level 14 on row 9, and
        // UpdateLevelsShown then starts the window at level 5.
        if (muiSelectedLevel == 0) {
            muiSelectedLevel = count - 1;
            muiHighlightedRow = lastRow;
            mTouchList.SetLastElementActive();
            UpdateLevelsShown();
            UpdateSelectedHud();
        } else if (muiHighlightedRow > 0) {
            // A step larger than the room above stops at row 0, and the selection moves by the
            // shortened amount. From row 2, a step of -5 gives row 0 and a move of -2, so the
            // first shown level need not change.
            const int row = std::max(0, static_cast<int>(muiHighlightedRow) + step);
            const int moved = row - static_cast<int>(muiHighlightedRow);
            muiSelectedLevel += moved;
            muiHighlightedRow = static_cast<uint32_t>(row);
            // The touch list is given the distance moved, not the new row.
            mTouchList.SetActiveElement(moved);
            UpdateSelectedHud();
        } else {
            // The highlight is already on the top row and stays there; UpdateLevelsShown scrolls
            // by making the selected level the first shown. The colours stay right because the row
            // is the same.
            muiSelectedLevel = static_cast<uint32_t>(std::max(0, static_cast<int>(muiSelectedLevel) + step));
            UpdateLevelsShown();
        }
    } else {
        if (count >= 2)
            PlaySound(kSoundDown);
        if (muiSelectedLevel >= count - 1) {
            muiSelectedLevel = 0;
            muiHighlightedRow = 0;
            mTouchList.ResetActiveElement();
            UpdateLevelsShown();
            UpdateSelectedHud();
        } else if (muiHighlightedRow < lastRow) {
            // Limits the step to the rows left below and to the levels left. With the last row 9,
            // from row 7 a step of 5 moves by 2; neither subtraction can wrap, as the tests above
            // leave room for at least one.
            const uint32_t room = std::min(lastRow - muiHighlightedRow, count - 1 - muiSelectedLevel);
            const uint32_t moved = std::min(static_cast<uint32_t>(step), room);
            muiSelectedLevel += moved;
            muiHighlightedRow += moved;
            mTouchList.SetActiveElement(static_cast<int>(moved));
            UpdateSelectedHud();
        } else {
            // Reached only when there are more levels than rows, since in a shorter list the last
            // used row holds the last level. With 15 levels on 10 rows, a step of 3 from level 13
            // stops at 14.
            muiSelectedLevel = std::min(muiSelectedLevel + static_cast<uint32_t>(step), count - 1);
            UpdateLevelsShown();
        }
    }
    RefreshPicture();
    // A held stick has to wait the full repeat delay again before its next step.
    mfRepeatTimer = 0.0f;
}

// A drag of d rows: the list moves by d within its bounds and the same
// level stays highlighted while its row is on screen.
void HUDDebugLevelSelection::Scroll(int rows)
{
    const uint32_t count = LevelCount();
    const int maxFirst = static_cast<int>(count > kRowCount ? count - kRowCount : 0);
    // Positive rows bring earlier levels into view. With 15 levels on 10 rows, first level 3 and
    // row 4, a drag of 2 gives first level 1 and row 6, so level 7 stays selected.
    const int first = std::clamp(static_cast<int>(muiFirstShown) - rows, 0, maxFirst);
    const int moved = static_cast<int>(muiFirstShown) - first;
    // Also the way out for an empty list, whose first level is 0, before count - 1 could wrap
    // below.
    if (moved == 0)
        return;
    const int lastRow = static_cast<int>(std::min(count - 1, kLastRow));
    // A highlight pushed over the edge stays on the edge row and the selection changes instead.
    // From first level 3 and row 8, a drag of 3 gives first level 0 and row 9, which selects level
    // 9 instead of 11.
    const int row = std::clamp(static_cast<int>(muiHighlightedRow) + moved, 0, lastRow);
    mTouchList.SetActiveElement(row - static_cast<int>(muiHighlightedRow));
    muiFirstShown = static_cast<uint32_t>(first);
    muiHighlightedRow = static_cast<uint32_t>(row);
    // Set before UpdateLevelsShown, which on an edge row works out the first level from the
    // selection and so arrives at the same window.
    muiSelectedLevel = muiFirstShown + muiHighlightedRow;
    UpdateLevelsShown();
    UpdateSelectedHud();
}

void HUDDebugLevelSelection::SwitchCategory(bool right)
{
    const uint32_t count = CategoryCount();
    if (count == 0)
        return;
    // The search begins at the neighbour, wrapping at both ends: left from 0 of 4 categories gives
    // 3. The current category comes up last, so it is kept if no other is enabled.
    const uint32_t from = right ? (muiCategory + 1) % count : (muiCategory + count - 1) % count;
    muiCategory = FindEnabledCategory(from, right);
    if (count >= 2)
        PlaySound(right ? kSoundCategoryRight : kSoundCategoryLeft);
    mfRepeatTimer = 0.0f;
    ShowCategoryName();
    ClearRows();
    // All three go back to 0 together, after the category has changed, because the update below
    // counts the new category's levels and expects the sum to hold.
    muiSelectedLevel = 0;
    muiHighlightedRow = 0;
    muiFirstShown = 0;
    UpdateLevelsShown();
    UpdateSelectedHud();
    RefreshPicture();
    mTouchList.ResetActiveElement();
}

void HUDDebugLevelSelection::StartConfirm()
{
    PlaySound(kSoundStartLevel);
    if (muiConfirmTimer == 0)
        return;
    // A further confirm during the delay starts the wait again, so one load follows.
    GLAPIGameObj::TimerReset(muiConfirmTimer);
    GLAPIGameObj::TimerStart(muiConfirmTimer);
}

void HUDDebugLevelSelection::RemoveInputMask()
{
    // Called from the destructor, on leaving the active state and while loading; calls after the
    // first find no key and do nothing.
    if (muiInputMaskKey == kLevelSelectNoMaskKey)
        return;
    GameStateManager::smInputMask.RemoveMask(muiInputMaskKey);
    muiInputMaskKey = kLevelSelectNoMaskKey;
}

// An empty category, or none at all, loads nothing.
void HUDDebugLevelSelection::LoadLevel()
{
    // Read when the load message arrives, so a move made during the confirm delay still counts.
    const LevelEntry* level = GetLevel(muiSelectedLevel);
    if (level == nullptr)
        return;
    HUDTransitionScreenData transition;
    transition.mfHoldTime = kTransitionHold;
    transition.mhRequester = GLAPIGameObj::GetGameObj(kNoGameObjHandle, nullptr);
    transition.muiPriority = kTransitionPriority;
    HUDTransitionScreen::Request(transition);
    HUDManager::ShowHUDElement(kTransitionEntry, true, true);

    const uint32_t gameLevel = LevelUtil::FindGameLevelFromSection(level->muiSection);
    // Auto-save goes off and slot 0 is marked empty before the save manager is told of the new
    // game, so both are in place when it handles the message.
    SaveGameManager::SetAutoSave(false);
    SaveGameManager::smuiCurrentSaveSlot = 0;
    SaveGameManager::smSaveGameData.mSlots[0].muiState = SaveGameSlot::kStateEmpty;
    FrontScreenKit::Send(SaveGameManager::smhSaveManager, SaveGameManager::kMsgNewGame, nullptr);
    CheckpointUtil::Reset();
    FrontScreenKit::Send(PersistanceManager::smhMyHandle, PersistanceManager::kMsgClearMemory, nullptr);
    SaveDataManager::Clear(true);
    // The start values are written after the resets above, so that clearing the old game cannot
    // take them away again.
    GameManager::smbFromDebugLevelSelect = true;
    GameManager::smuiDungeonInProgress = kDebugDungeon;
    GameManager::SetCheckpointSectionIndex(level->muiSection, level->muiCheckpoint);
    GameManager::smuiCurrentLevel = gameLevel;
    GameStateManager::SetGameState(GameStateManager::GAMESTATE_2);
    RemoveInputMask();
    // Replaces the dungeon set above, so it has to come after that assignment.
    if (level->muiCheckpoint == kSpecialDungeonCheckpoint)
        GameManager::smuiDungeonInProgress = kSpecialDungeon;
    // The streaming manager is told last, when level, checkpoint and dungeon are already set for
    // the section it is to bring in.
    LevelStreamingManager::SetCurrentSection_MsgData section{level->muiSection, 0};
    FrontScreenKit::Send(LevelStreamingManager::smhLevelStreamingManager, LevelStreamingManager::kMsgSetCurrentSection,
                         &section);
    // Leaving the active state lets ExitActive hide the windows and clear the buttons.
    SetNextState(kNoState, kLevelSelectSlot);
}

uint32_t HUDDebugLevelSelection::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case FrontScreenKit::kMsgActivate:
        FrontScreenKit::ActivateSelf();
        SetNextState(STATE_ACTIVE, kLevelSelectSlot);
        return BaseLogic::HandleMessage(id, data);
    case FrontScreenKit::kMsgDeActivate:
        // The state change is requested before the object is switched off, the reverse of the
        // order on activation.
        SetNextState(kNoState, kLevelSelectSlot);
        FrontScreenKit::DeactivateSelf();
        return BaseLogic::HandleMessage(id, data);
    case GOTimer::kMsgTimerFired: {
        const auto* timer = static_cast<const GOTimer::Message*>(data);
        // Messages from other timers, or without data, are left to the base class.
        if (timer == nullptr || timer->id != kConfirmTimerId)
            return BaseLogic::HandleMessage(id, data);
        // Stopped so that one confirm does not fire again. The load itself is posted as a message
        // instead of running inside the timer's handling.
        GLAPIGameObj::TimerStop(muiConfirmTimer);
        if (gpAPILogic != nullptr)
            gpAPILogic->PostMessage(mhSelf, nullptr, kMsgLoadLevel, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
        return 1;
    }
    case kMsgLoadLevel:
        LoadLevel();
        return BaseLogic::HandleMessage(id, data);
    // The data is a signed number of rows, negative for up. A message without data is taken as
    // handled and changes nothing.
    case ListHUD::kMsgMoveHighlight:
        if (data != nullptr)
            HandleMoveHighlight(*static_cast<const int32_t*>(data));
        return 1;
    case ListHUD::kMsgConfirm:
        StartConfirm();
        return 1;
    case ListHUD::kMsgDragHighlight:
        if (data != nullptr)
            Scroll(*static_cast<const int32_t*>(data));
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

void HUDDebugLevelSelection::EnterActive(uint32_t)
{
    mPanel.SetVisible(true);
    mPicture.SetVisible(true);
    // Added only if none is held, since a second key would overwrite the first and that mask could
    // no longer be removed.
    if (muiInputMaskKey == kLevelSelectNoMaskKey)
        muiInputMaskKey = GameStateManager::smInputMask.AddMask(kLevelSelectInputMask, kLevelSelectInputMaskPriority);
    muiSelectedLevel = 0;
    muiHighlightedRow = 0;
    muiCategory = 0;
    RefreshPicture();
    GameStateManager::SetGameState(GameStateManager::GAMESTATE_1);
    // Keeps category 0 if it is enabled, otherwise takes the next enabled one. The levels below
    // are read from the result.
    muiCategory = FindEnabledCategory(muiCategory, true);
    ShowCategoryName();
    ClearRows();
    muiFirstShown = 0;
    UpdateLevelsShown();
    UpdateSelectedHud();
    HUDButtonHelper::ClearButtons(HUDBUTTONHELPERLAYER_2);
    HUDButtonHelper::AddButton(static_cast<HUDButtonHelperFlag_e>(kIconSelect), HUDBUTTONHELPERLAYER_2);
    // The call after this one counts from the current element, so the list first goes back to its
    // first row.
    mTouchList.ResetActiveElement();
    mTouchList.SetActiveElement(static_cast<int>(muiHighlightedRow));
}

void HUDDebugLevelSelection::ExitActive(uint32_t)
{
    HUDButtonHelper::ClearButtons(HUDBUTTONHELPERLAYER_2);
    mPanel.SetVisible(false);
    mPicture.SetVisible(false);
    RemoveInputMask();
}

void HUDDebugLevelSelection::UpdatePostLogicActive(float dt)
{
    mTouchList.Update();
    if (FrontScreenKit::IsDown(FrontScreenKit::kInputMenuSelect))
        StartConfirm();
    const float vertical = FrontScreenKit::Axis(FrontScreenKit::kInputMenuY);
    const float horizontal = FrontScreenKit::Axis(FrontScreenKit::kInputMenuX);
    // Vertical is tested first, so a diagonal push moves through the levels and leaves the
    // category alone. Both directions share one timer; turning from one to the other without
    // passing the centre still waits out the delay.
    if (std::abs(vertical) > FrontScreenKit::kAxisThreshold) {
        mfRepeatTimer += dt;
        if (mfRepeatTimer >= FrontScreenKit::kRepeatDelay)
            HandleMoveHighlight(vertical > 0.0f ? 1 : -1);
    } else if (std::abs(horizontal) <= FrontScreenKit::kAxisThreshold) {
        // The next deflection acts at once.
        mfRepeatTimer = FrontScreenKit::kRepeatDelay;
    } else {
        mfRepeatTimer += dt;
        if (mfRepeatTimer >= FrontScreenKit::kRepeatDelay)
            SwitchCategory(horizontal > 0.0f);
    }
    if (FrontScreenKit::IsDown(FrontScreenKit::kInputMenuAltStart)) {
        // The menu closes itself before the start screen is activated.
        SetNextState(kNoState, kLevelSelectSlot);
        FrontScreenKit::DeactivateSelf();
        FrontScreenKit::SendToNamed(FrontScreenKit::kStartScreenName, FrontScreenKit::kMsgActivate, nullptr);
    }
}
