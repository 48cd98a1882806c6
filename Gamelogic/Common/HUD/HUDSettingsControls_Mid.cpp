/*
 * Shows three on/off switches as icons and flips the one under the cursor. The two camera switches
 * change GameManager statics at once and report the change to the screen that opened this one. The
 * third opens a yes/no question, and its icon changes only when the answer or a notice from
 * StreetPassControl arrives as a message. Activation reads all three states afresh, the intro
 * restores or picks the current cell, and back leads through the outro to the opening screen. The
 * current cell is static and survives a visit elsewhere.
 */
#include "Gamelogic/Common/HUD/HUDSettingsControls_Mid.h"

#include <algorithm>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/Hud/HUDWindowBC.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/HUD/BaseWindowComponent.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/StreetPassControl.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {

// Without a resource interface the result is the empty handle, which is then passed on to the
// window.
ResourceHandle Texture(uint32_t name)
{
    return gpAPIResource != nullptr ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_TEXTURE, name) : kNoResourceHandle;
}

} // namespace

BaseObject* GLInstanciateHUDSettingsControls_Mid(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<HUDSettingsControls_Mid>(args, first, second);
}

HUDSettingsControls_Mid::HUDSettingsControls_Mid(const BaseArgs* args) : HUDSettingsScreen(args, ROOT_COUNT) {}

void HUDSettingsControls_Mid::PostInit()
{
    BindRoot(ROOT_LOWER, kLowerRootName, HUDWindowBC::kLowerRoot);
    BindRoot(ROOT_UPPER, kUpperRootName, HUDWindowBC::kUpperRoot);
    FinishPostInit();
}

void HUDSettingsControls_Mid::BindWindows()
{
    mCursor.Init(kCursorName);
    for (uint32_t row = 0; row < ROW_COUNT; ++row) {
        maTargets[row].Init(kTargetNames[row]);
        maLabels[row].Init(kLabelNames[row]);
        maIcons[row].Init(kIconNames[row]);
    }
}

// Brings the icons up to date before the intro, since the values may have changed while the screen
// was closed. The return screen is set by the message handler, not here.
void HUDSettingsControls_Mid::Activate()
{
    ActivateSelf();
    ShowIcon(ROW_CAMERA_X, GameManager::smbCameraXAxisInverted);
    ShowIcon(ROW_CAMERA_Y, GameManager::smbCameraYAxisInverted);
    ShowIcon(ROW_STREETPASS, StreetPassControl::IsBoxExist());
    SetNextState(STATE_INTRO, kExecutingSlot);
}

uint32_t HUDSettingsControls_Mid::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgActivate:
        Activate();
        // The activating object becomes the target of back and of the settings-changed messages.
        mhReturnScreen = gpAPILogic != nullptr ? gpAPILogic->GetSender() : kNoGameObjHandle;
        SetAnimParams(true, false);
        AnimReset();
        return 1;
    case BaseWindowComponent::kMsgResult:
        // The icon follows the answer at once; the control's notice corrects it.
        if (AnswerStreetPass(data, mbCreateBox))
            ShowIcon(ROW_STREETPASS, mbCreateBox);
        return 1;
    case StreetPassControl::kMsgBoxChanged:
        ShowIcon(ROW_STREETPASS, StreetPassControl::IsBoxExist());
        return 1;
    default:
        return HUDSettingsScreen::HandleMessage(id, data);
    }
}

uint32_t HUDSettingsControls_Mid::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr)
        return HUDSettingsScreen::HandleAction(context);
    const BaseArgs* action = context->mpAction;
    switch (action->muiTypeId) {
    // A touch only moves the cursor; the switch itself is turned by select in UpdateActive.
    case kActionSelect: {
        const uint32_t row = action->ReadField<uint32_t>(kArgRow, kNoSelection);
        const uint32_t column = action->ReadField<uint32_t>(kArgColumn, kNoSelection);
        // A cell outside the grid is ignored.
        if (row < ROW_COUNT && column < kColumnCount)
            MoveTo(row, column);
        return 1;
    }
    // Answering 1 here keeps these actions from reaching the base class.
    case kActionCameraY:
    case kActionCameraX:
        return 1;
    default:
        return HUDSettingsScreen::HandleAction(context);
    }
}

// kNoSelection is accepted and does nothing, so the row being left needs no check by the caller.
void HUDSettingsControls_Mid::SetLabel(uint32_t row, bool highlighted)
{
    if (row < ROW_COUNT)
        maLabels[row].SetTexture(Texture(highlighted ? kLabelHighlightedTexture : kLabelNormalTexture));
}

void HUDSettingsControls_Mid::ShowIcon(uint32_t row, bool on)
{
    BU_ASSERT(row < ROW_COUNT, "row past the screen's rows");
    maIcons[row].SetTexture(Texture(on ? kIconOnTexture : kIconOffTexture));
}

// There is one cursor target for each row, so a column change moves nothing on screen: from (1, 0)
// to (1, 1) the labels stay, the cursor gets the same parent and only the stored column changes.
void HUDSettingsControls_Mid::MoveTo(uint32_t row, uint32_t column)
{
    BU_ASSERT(row < ROW_COUNT && column < kColumnCount, "cell outside the grid");
    if (row == smuiCurSelectedRow && column == smuiCurSelectedCol)
        return;
    if (row != smuiCurSelectedRow) {
        SetLabel(smuiCurSelectedRow, false);
        SetLabel(row, true);
    }
    mCursor.SetParent(maTargets[row]);
    smuiCurSelectedRow = row;
    smuiCurSelectedCol = column;
}

// Remembers where to go, turns off the touch buttons and starts the outro. EnterIntro activates
// the same buttons again.
void HUDSettingsControls_Mid::TriggerNextControls(GameObjHandle next)
{
    mhNextScreen = next;
    for (uint32_t name : kButtonNames)
        DeActivateButton(name);
    ClearButtons();
    SetNextState(STATE_OUTRO, kExecutingSlot);
}

void HUDSettingsControls_Mid::EnterIntro()
{
    ShowRoots(true);
    for (uint32_t i = 0; i < kButtonCount; ++i) {
        // Even buttons lie over the cursor target and odd ones over the label: button 3 gives row
        // 1 and its label, button 4 gives row 2 and its target.
        const uint32_t row = i / kColumnCount;
        ActivateButton(kButtonNames[i], i % kColumnCount == 0 ? maTargets[row] : maLabels[row]);
    }
    // A kept cell means the labels and cursor still show it, so only a fresh visit sets them up.
    if (smuiCurSelectedRow != kNoSelection && smuiCurSelectedCol != kNoSelection)
        return;
    SetLabel(ROW_CAMERA_X, true);
    mCursor.SetParent(maTargets[ROW_CAMERA_X]);
    smuiCurSelectedRow = ROW_CAMERA_X;
    smuiCurSelectedCol = 0;
    mbLeftByBack = false;
}

// Turns the current row's switch whichever column the cursor is in. It runs once per press of
// select, unlike the volume steps of the audio screen, which repeat while held.
void HUDSettingsControls_Mid::Toggle()
{
    PlaySound(BaseWindowComponent::kSoundConfirm);
    switch (smuiCurSelectedRow) {
    case ROW_CAMERA_X:
        // The opening screen is told of the change because saving is left to it; without the
        // message a flipped switch would not count as changed there.
        Send(mhReturnScreen, kMsgSettingsChanged, nullptr);
        GameManager::smbCameraXAxisInverted = !GameManager::smbCameraXAxisInverted;
        ShowIcon(ROW_CAMERA_X, GameManager::smbCameraXAxisInverted);
        break;
    case ROW_CAMERA_Y:
        Send(mhReturnScreen, kMsgSettingsChanged, nullptr);
        GameManager::smbCameraYAxisInverted = !GameManager::smbCameraYAxisInverted;
        ShowIcon(ROW_CAMERA_Y, GameManager::smbCameraYAxisInverted);
        break;
    case ROW_STREETPASS:
        // The kind of question asked is kept until kMsgResult arrives, where an accepted answer
        // makes it the icon's new state. The icon is left alone until then.
        mbCreateBox = AskStreetPass(mDialog);
        break;
    default:
        break;
    }
}

void HUDSettingsControls_Mid::Navigate()
{
    uint32_t row = smuiCurSelectedRow;
    uint32_t column = smuiCurSelectedCol;
    if (!PadStep(ROW_COUNT, kColumnCount, row, column))
        return;
    // PadStep works on copies, so the move and its sound are skipped when the step ends on the
    // current cell.
    if (row != smuiCurSelectedRow || column != smuiCurSelectedCol) {
        MoveTo(row, column);
        PlaySound(BaseWindowComponent::kSoundNext);
    }
    mfRepeatTimer = kRepeatDelay;
}

void HUDSettingsControls_Mid::UpdateActive(float dt)
{
    // The delay set by Navigate spaces out the moves while a direction is held.
    if (RepeatWaits(dt))
        return;
    if (IsDown(kInputMenuSelect))
        Toggle();
    if (IsDown(kInputMenuBack)) {
        PlaySound(BaseWindowComponent::kSoundBack);
        SetAnimParams(true, true);
        AnimReset();
        TriggerNextControls(mhReturnScreen);
        // Marks this way out as back; the next intro that starts without a kept cell clears it.
        mbLeftByBack = true;
        return;
    }
    Navigate();
}

// The label of the row left gives up its highlight, so only row 0's shows
// on the next visit.
void HUDSettingsControls_Mid::OnLeftByBack()
{
    // The old row is unlit first. When row 0 itself is being left, the reverse order would leave
    // its label dark.
    SetLabel(smuiCurSelectedRow, false);
    SetLabel(ROW_CAMERA_X, true);
    mCursor.SetParent(maTargets[ROW_CAMERA_X]);
    // Clearing the cell makes the next intro choose row 0 again instead of keeping the row that
    // was left.
    smuiCurSelectedRow = kNoSelection;
    smuiCurSelectedCol = kNoSelection;
}
