/*
 * Shows three volumes and the subtitles switch as a grid of cells and lets pad or touch move
 * through it. Activation copies the values held by GameManager into the bars and the icon, the
 * intro turns on the touch buttons and picks a first cell if none is kept, and the active state
 * steps a value or moves the cursor until back starts the outro. A step writes the GameManager
 * statics directly, tells the manager to apply them and tells the screen that opened this one that
 * something changed. The current cell is static, so it outlasts a visit to another screen.
 */
#include "Gamelogic/Common/HUD/HUDSettingsAudio_Mid.h"

#include <algorithm>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Math/BUVector2.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/HUD/BaseWindowComponent.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {

// Stored effects levels and the evenly spaced values they are shown as;
// any other stored value is shown as itself.
struct SFXLevel {
    // Levels are matched by exact equality. That works because the shown values are multiples of
    // the 0.25 step, which floats hold exactly, and the stored ones come from this same table.
    float mfStored;
    float mfShown;
};
// The number 0.75 stands in both columns with different meanings: stored 0.75 is shown as 0.5,
// while shown 0.75 is stored as 0.85. A value must therefore pass through the right conversion
// exactly once.
constexpr SFXLevel kSFXLevels[] = {{0.6f, 0.25f}, {0.75f, 0.5f}, {0.85f, 0.75f}};

// Corners of a bar's texture coordinates whose u follows the value: the
// right-hand ones (top-right, bottom-right).
constexpr uint32_t kCorners = 4;
constexpr uint32_t kRightCorners[] = {1, 2};
constexpr bool kMainLayer = false;
// Cells of the grid with a touch button of their own, row by row.
constexpr uint32_t kCellButtons = 7;

ResourceHandle Texture(uint32_t name)
{
    return gpAPIResource != nullptr ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_TEXTURE, name) : kNoResourceHandle;
}

} // namespace

BaseObject* GLInstanciateHUDSettingsAudio_Mid(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<HUDSettingsAudio_Mid>(args, first, second);
}

HUDSettingsAudio_Mid::HUDSettingsAudio_Mid(const BaseArgs* args) : HUDSettingsScreen(args, 1) {}

void HUDSettingsAudio_Mid::PostInit()
{
    BindRoot(ROOT_LOWER, kLowerRootName, HUD::kNoWindow);
    FinishPostInit();
    // The full widths are taken before ShowVolume first scales a bar. Read later, they would
    // already be shortened and the bars would shrink with each visit.
    for (uint32_t i = 0; i < kBarCount; ++i)
        mafFullWidths[i] = maBars[i].GetWidth();
    mafFullWidths[kBarCount] = mIcon.GetWidth();
}

void HUDSettingsAudio_Mid::BindWindows()
{
    mCursor.Init(kCursorName);
    for (uint32_t row = 0; row < ROW_COUNT; ++row) {
        // Both columns of the subtitles row have the same name, which is why the grid's eight
        // cells need only seven touch buttons.
        for (uint32_t column = 0; column < kColumnCount; ++column)
            maCells[row][column].Init(kCellNames[row][column]);
        maLabels[row].Init(kLabelNames[row]);
    }
    for (uint32_t i = 0; i < kBarCount; ++i)
        maBars[i].Init(kBarNames[i]);
    mIcon.Init(kIconName);
}

uint32_t HUDSettingsAudio_Mid::HandleMessage(uint32_t id, void* data)
{
    if (id != kMsgActivate)
        return HUDSettingsScreen::HandleMessage(id, data);
    ActivateSelf();
    SetBGMValue();
    SetSFXValue();
    SetVoiceValue();
    ShowSubtitles();
    SetNextState(STATE_INTRO, kExecutingSlot);
    // The sender of the activation is both the screen that back returns to and the one told of
    // each change.
    mhReturnScreen = gpAPILogic != nullptr ? gpAPILogic->GetSender() : kNoGameObjHandle;
    SetAnimParams(true, false);
    AnimReset();
    return 1;
}

uint32_t HUDSettingsAudio_Mid::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr)
        return HUDSettingsScreen::HandleAction(context);
    const BaseArgs* action = context->mpAction;
    // A touch only moves the highlight. SetHighlight then asks for a new press of select, so
    // choosing a cell does not step its value.
    if (action->muiTypeId == kActionSelect) {
        const uint32_t row = action->ReadField<uint32_t>(kArgRow, kNoSelection);
        const uint32_t column = action->ReadField<uint32_t>(kArgColumn, kNoSelection);
        // A cell outside the grid is ignored.
        if (row < ROW_COUNT && column < kColumnCount)
            SetHighlight(row, column);
        return 1;
    }
    if (std::find(std::begin(kIgnoredActions), std::end(kIgnoredActions), action->muiTypeId) !=
        std::end(kIgnoredActions))
        return 1;
    return HUDSettingsScreen::HandleAction(context);
}

// Stored 0, 1 or a value outside the table passes through unchanged, so the ends of the scale need
// no entries.
float HUDSettingsAudio_Mid::ShownSFXVolume(float stored)
{
    for (const SFXLevel& level : kSFXLevels)
        if (stored == level.mfStored)
            return level.mfShown;
    return stored;
}

float HUDSettingsAudio_Mid::StoredSFXVolume(float shown)
{
    for (const SFXLevel& level : kSFXLevels)
        if (shown == level.mfShown)
            return level.mfStored;
    return shown;
}

// Cuts the bar off at the value instead of squeezing its picture: the right-hand u and the width
// shrink together. With a full width of 200 and a value of 0.5, the right corners get u 0.5 and
// the bar becomes 100 wide.
void HUDSettingsAudio_Mid::ShowVolume(uint32_t bar, float value)
{
    BU_ASSERT(bar < kBarCount, "bar past the screen's bars");
    HUD& window = maBars[bar];
    BUVector2 uvs[kCorners];
    if (gpAPIHUD != nullptr) {
        // The coordinates are read first because all four corners are written back; the left u and
        // every v must stay as they were.
        gpAPIHUD->Wnd2DGetUVs(window.GetHandle(), uvs[0], uvs[1], uvs[2], uvs[3], kMainLayer);
        for (uint32_t corner : kRightCorners)
            uvs[corner].x = value;
        gpAPIHUD->Wnd2DSetUVs(window.GetHandle(), uvs[0], uvs[1], uvs[2], uvs[3], kMainLayer);
    }
    window.SetWidth(mafFullWidths[bar] * value);
}

void HUDSettingsAudio_Mid::SetBGMValue()
{
    ShowVolume(ROW_MUSIC, GameManager::smfBGMVolume);
}

void HUDSettingsAudio_Mid::SetSFXValue()
{
    ShowVolume(ROW_EFFECTS, ShownSFXVolume(GameManager::smfSFXVolume));
}

void HUDSettingsAudio_Mid::SetVoiceValue()
{
    ShowVolume(ROW_VOICE, GameManager::smfVoiceVolume);
}

void HUDSettingsAudio_Mid::ShowSubtitles()
{
    mIcon.SetTexture(Texture(GameManager::smbSubtitles ? kIconOnTexture : kIconOffTexture));
}

void HUDSettingsAudio_Mid::TellReturnScreen()
{
    Send(mhReturnScreen, kMsgSettingsChanged, nullptr);
}

// Steps on the shown scale and stores the matching level. Stored 0.75 is shown as 0.5, one step up
// gives 0.75, and 0.85 is stored. At the top, 1.25 is clamped back to 1.
void HUDSettingsAudio_Mid::HandleSFXVolume(bool up)
{
    const float shown = ShownSFXVolume(GameManager::smfSFXVolume) + (up ? kVolumeStep : -kVolumeStep);
    const float stored = StoredSFXVolume(std::clamp(shown, 0.0f, 1.0f));
    TellReturnScreen();
    GameManager::smfSFXVolume = stored;
    // The message carries no value, so the static has to be written before it is sent.
    Send(GameManager::smhMyId, GameManager::kMsgApplySFXVolume, nullptr);
    SetSFXValue();
}

// Column 1 raises the volume and column 0 lowers it, held within 0 to 1. These volumes are stored
// as they are shown, without the effects table.
void HUDSettingsAudio_Mid::StepVolume(float& volume, uint32_t message)
{
    const float next = volume + (smuiCurSelectedCol == 1 ? kVolumeStep : -kVolumeStep);
    TellReturnScreen();
    volume = std::clamp(next, 0.0f, 1.0f);
    Send(GameManager::smhMyId, message, nullptr);
}

// A row outside the grid is ignored, so callers can pass the previous row even when it is
// kNoSelection.
void HUDSettingsAudio_Mid::SetLabel(uint32_t row, bool highlighted)
{
    if (row < ROW_COUNT)
        maLabels[row].SetTexture(Texture(highlighted ? kLabelHighlightedTexture : kLabelNormalTexture));
}

void HUDSettingsAudio_Mid::FireList(uint32_t offset) const
{
    using ActionList = GLArgBlockArray<GLActionArgs>;
    const BaseArgs* args = GetArgs();
    // A missing argument record, or one too short to hold a list at this offset, fires nothing.
    if (args == nullptr || !args->Covers(offset, sizeof(ActionList)))
        return;
    const auto* list = reinterpret_cast<const ActionList*>(reinterpret_cast<const uint8_t*>(args) + offset);
    TriggerUtil::SendActions(*args, *list, nullptr, TriggerDebugInfo{});
}

// Only the music and voice rows have lists.
void HUDSettingsAudio_Mid::FireRowList(uint32_t row, bool enter) const
{
    if (row == ROW_MUSIC)
        FireList(enter ? kArgMusicEnter : kArgMusicLeave);
    else if (row == ROW_VOICE)
        FireList(enter ? kArgVoiceEnter : kArgVoiceLeave);
}

void HUDSettingsAudio_Mid::SetHighlight(unsigned int row, unsigned int column)
{
    BU_ASSERT(row < ROW_COUNT && column < kColumnCount, "cell outside the grid");
    if (row == smuiCurSelectedRow && column == smuiCurSelectedCol)
        return;
    // Labels and action lists belong to rows, so moving between the two columns leaves them alone.
    // The old row's leave list is sent before the new row's enter list.
    if (row != smuiCurSelectedRow) {
        SetLabel(smuiCurSelectedRow, false);
        SetLabel(row, true);
        FireRowList(smuiCurSelectedRow, false);
        FireRowList(row, true);
    }
    mCursor.SetParent(maCells[row][column]);
    smuiCurSelectedRow = row;
    smuiCurSelectedCol = column;
    // A select still held from the old cell must not start stepping the new one.
    mbWaitNewPress = true;
}

// Puts the highlight on the first music cell, both when an intro finds no cell kept and when the
// screen was left by back. The old label is reset before the music label is lit; the other way
// round, leaving from the music row would end with it unlit.
void HUDSettingsAudio_Mid::ResetHighlight()
{
    if (smuiCurSelectedRow != kNoSelection) {
        SetLabel(smuiCurSelectedRow, false);
        FireRowList(smuiCurSelectedRow, false);
    }
    SetLabel(ROW_MUSIC, true);
    mCursor.SetParent(maCells[ROW_MUSIC][0]);
    // After back the music row is only prepared, not entered, so its enter list is held back. The
    // flag is cleared below, and the reset at the next intro then fires it.
    if (!mbLeftByBack)
        FireList(kArgMusicEnter);
    smuiCurSelectedRow = ROW_MUSIC;
    smuiCurSelectedCol = 0;
    mbLeftByBack = false;
}

// Buttons 0 to 6 map to cells row by row and 7 to 10 to the labels: button 5 gives row 2, column
// 1, button 6 gives row 3, column 0, and button 7 gives label 0.
HUD& HUDSettingsAudio_Mid::ButtonWindow(uint32_t button)
{
    BU_ASSERT(button < kButtonCount, "touch button past the screen's buttons");
    if (button < kCellButtons)
        return maCells[button / kColumnCount][button % kColumnCount];
    return maLabels[button - kCellButtons];
}

// The touch buttons are turned off before the outro starts, so the intro has to activate them
// again on the next visit.
void HUDSettingsAudio_Mid::TriggerNextAudio(GameObjHandle next)
{
    mhNextScreen = next;
    for (uint32_t name : kButtonNames)
        DeActivateButton(name);
    ClearButtons();
    SetNextState(STATE_OUTRO, kExecutingSlot);
}

void HUDSettingsAudio_Mid::EnterIntro()
{
    maRoots[ROOT_LOWER].SetVisible(true);
    for (uint32_t i = 0; i < kButtonCount; ++i)
        ActivateButton(kButtonNames[i], ButtonWindow(i));
    if (smuiCurSelectedRow == kNoSelection || smuiCurSelectedCol == kNoSelection)
        ResetHighlight();
}

// A select still held from the screen before does nothing until pressed again.
void HUDSettingsAudio_Mid::EnterActive()
{
    HUDSettingsScreen::EnterActive();
    mbWaitNewPress = true;
}

void HUDSettingsAudio_Mid::Step()
{
    PlaySound(BaseWindowComponent::kSoundConfirm);
    switch (smuiCurSelectedRow) {
    case ROW_MUSIC:
        StepVolume(GameManager::smfBGMVolume, GameManager::kMsgApplyMusicVolume);
        SetBGMValue();
        break;
    case ROW_EFFECTS:
        HandleSFXVolume(smuiCurSelectedCol == 1);
        break;
    case ROW_VOICE:
        StepVolume(GameManager::smfVoiceVolume, GameManager::kMsgApplyVoiceVolume);
        SetVoiceValue();
        break;
    case ROW_SUBTITLES:
        TellReturnScreen();
        ToggleSubtitles();
        ShowSubtitles();
        break;
    default:
        break;
    }
    // Restarting the delay after each step is what paces the changes while select is held.
    mfRepeatTimer = kRepeatDelay;
}

void HUDSettingsAudio_Mid::Navigate()
{
    uint32_t row = smuiCurSelectedRow;
    uint32_t column = smuiCurSelectedCol;
    if (!PadStep(ROW_COUNT, kColumnCount, row, column))
        return;
    // The step is worked out on copies, so a move that ends on the same cell makes no sound,
    // though it still starts the repeat delay.
    if (row != smuiCurSelectedRow || column != smuiCurSelectedCol) {
        SetHighlight(row, column);
        PlaySound(BaseWindowComponent::kSoundNext);
    }
    mfRepeatTimer = kRepeatDelay;
}

void HUDSettingsAudio_Mid::UpdateActive(float dt)
{
    if (RepeatWaits(dt))
        return;
    if (IsDown(kInputMenuSelect))
        mbWaitNewPress = false;
    // Once a new press has lifted the wait, the held axis is enough to keep stepping, one step per
    // repeat delay.
    if (!mbWaitNewPress && Axis(kInputMenuSelect) != 0.0f)
        Step();
    if (IsDown(kInputMenuBack)) {
        PlaySound(BaseWindowComponent::kSoundBack);
        SetAnimParams(true, true);
        AnimReset();
        TriggerNextAudio(mhReturnScreen);
        mbLeftByBack = true;
        return;
    }
    Navigate();
}

void HUDSettingsAudio_Mid::OnLeftByBack()
{
    // The reset needs the old row to unlight its label and fire its leave list, so the selection
    // is cleared only afterwards. Clearing it makes the next intro start again on the music row.
    ResetHighlight();
    smuiCurSelectedRow = kNoSelection;
    smuiCurSelectedCol = kNoSelection;
}
