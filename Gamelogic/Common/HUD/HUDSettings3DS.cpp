/*
 * Shows on/off rows for the two camera axes, the subtitles and the StreetPass box. Activation
 * reads the current values into the rows and remembers the sender as the screen to return to.
 * Button actions and the confirm input both end in Toggle, which changes camera and subtitle
 * settings at once but only opens a question for StreetPass. Leave goes back to the remembered
 * screen and starts the save flow if a setting was touched.
 */
#include "Gamelogic/Common/HUD/HUDSettings3DS.h"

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

constexpr bool kColourThisWindowOnly = false;

} // namespace

BaseObject* GLInstanciateHUDSettings3DS(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<HUDSettings3DS>(args, first, second);
}

HUDSettings3DS::HUDSettings3DS(const BaseArgs* args) : HUDSettingsScreen(args, ROOT_COUNT) {}

void HUDSettings3DS::PostInit()
{
    BindRoot(ROOT_LOWER, kLowerRootName, HUDWindowBC::kLowerRoot);
    BindRoot(ROOT_UPPER, kUpperRootName, HUDWindowBC::kUpperRoot);
    FinishPostInit();
}

void HUDSettings3DS::BindWindows()
{
    for (uint32_t row = 0; row < HUDSETTINGS3DS_COUNT; ++row)
        maRows[row].Init(kRowNames[row]);
    // The first row's colour stands for the unselected look of all rows. It has to be read before
    // SelectRow colours that row, or the selected colour would be taken as the normal one.
    mRowColour = maRows[HUDSETTINGS3DS_CAMERA_X].GetColor();
}

void HUDSettings3DS::SetSelected(HUDSettings3DS_Items_e item, bool on)
{
    BU_ASSERT(item < HUDSETTINGS3DS_COUNT, "row past the screen's rows");
    const ResourceHandle texture =
        gpAPIResource != nullptr
            ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_TEXTURE, on ? kRowOnTexture : kRowOffTexture)
            : kNoResourceHandle;
    maRows[item].SetTexture(texture);
}

uint32_t HUDSettings3DS::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgActivate:
        ActivateSelf();
        SetSelected(HUDSETTINGS3DS_CAMERA_X, GameManager::smbCameraXAxisInverted);
        SetSelected(HUDSETTINGS3DS_CAMERA_Y, GameManager::smbCameraYAxisInverted);
        SetSelected(HUDSETTINGS3DS_SUBTITLES, GameManager::smbSubtitles);
        SetSelected(HUDSETTINGS3DS_STREETPASS, StreetPassControl::IsBoxExist());
        SetNextState(STATE_INTRO, kExecutingSlot);
        // The sender is taken while its message is being handled; Leave later uses it as the next
        // screen.
        mhReturnScreen = gpAPILogic != nullptr ? gpAPILogic->GetSender() : kNoGameObjHandle;
        SetAnimParams(true, false);
        AnimReset();
        return 1;
    case BaseWindowComponent::kMsgResult:
        // The row follows the answer at once; the control's notice corrects it.
        if (AnswerStreetPass(data, mbCreateBox))
            SetSelected(HUDSETTINGS3DS_STREETPASS, mbCreateBox);
        return 1;
    case StreetPassControl::kMsgBoxChanged:
        SetSelected(HUDSETTINGS3DS_STREETPASS, StreetPassControl::IsBoxExist());
        return 1;
    case kMsgSaveDone:
        mbSaveDone = true;
        return 1;
    default:
        return HUDSettingsScreen::HandleMessage(id, data);
    }
}

// Actions toggle their row directly and leave the selection where it is, so the coloured row can
// differ from the one just changed.
uint32_t HUDSettings3DS::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr)
        return HUDSettingsScreen::HandleAction(context);
    switch (context->mpAction->muiTypeId) {
    case kActionCameraX:
        Toggle(HUDSETTINGS3DS_CAMERA_X);
        return 1;
    case kActionCameraY:
        Toggle(HUDSETTINGS3DS_CAMERA_Y);
        return 1;
    case kActionSubtitles:
        Toggle(HUDSETTINGS3DS_SUBTITLES);
        return 1;
    case kActionStreetPass:
        Toggle(HUDSETTINGS3DS_STREETPASS);
        return 1;
    default:
        return HUDSettingsScreen::HandleAction(context);
    }
}

// Only the question is asked here. The wanted state is kept in mbCreateBox until the dialog's
// result arrives in HandleMessage, and the row does not change before that.
void HUDSettings3DS::HandleStreetPass()
{
    mbCreateBox = AskStreetPass(mDialog);
}

// The reference is GameManager's own flag, so the new direction is in force before anything is
// saved.
void HUDSettings3DS::ToggleCamera(HUDSettings3DS_Items_e item, bool& inverted)
{
    inverted = !inverted;
    mbSettingsChanged = true;
    SetSelected(item, inverted);
}

void HUDSettings3DS::SwitchSubtitles()
{
    SetSelected(HUDSETTINGS3DS_SUBTITLES, ToggleSubtitles());
    mbSettingsChanged = true;
}

void HUDSettings3DS::Toggle(uint32_t row)
{
    switch (row) {
    case HUDSETTINGS3DS_CAMERA_X:
        ToggleCamera(HUDSETTINGS3DS_CAMERA_X, GameManager::smbCameraXAxisInverted);
        break;
    case HUDSETTINGS3DS_CAMERA_Y:
        ToggleCamera(HUDSETTINGS3DS_CAMERA_Y, GameManager::smbCameraYAxisInverted);
        break;
    case HUDSETTINGS3DS_SUBTITLES:
        SwitchSubtitles();
        break;
    case HUDSETTINGS3DS_STREETPASS:
        HandleStreetPass();
        break;
    // A selection of kNoSelection ends up here and changes nothing.
    default:
        break;
    }
}

// The row colour goes back to the row left, the selected colour to the new one.
void HUDSettings3DS::SelectRow(uint32_t row)
{
    BU_ASSERT(row < HUDSETTINGS3DS_COUNT, "row past the screen's rows");
    // With kNoSelection there is no row to restore, and the test keeps the index inside the array.
    // Restoring comes before colouring so that choosing the current row again leaves it coloured.
    if (smuiCurSelected < HUDSETTINGS3DS_COUNT)
        maRows[smuiCurSelected].SetColor(mRowColour, kColourThisWindowOnly);
    maRows[row].SetColor(kSelectedColour, kColourThisWindowOnly);
    smuiCurSelected = row;
}

void HUDSettings3DS::EnterIntro()
{
    ShowRoots(true);
    for (uint32_t row = 0; row < HUDSETTINGS3DS_COUNT; ++row)
        ActivateButton(kButtonNames[row], maRows[row]);
    // OnLeftByBack clears the selection. If one is still set, the player's row and its colour are
    // kept instead of starting again at the top.
    if (smuiCurSelected != kNoSelection)
        return;
    SelectRow(HUDSETTINGS3DS_CAMERA_X);
    mbLeftByBack = false;
}

// This screen shows only the back icon.
void HUDSettings3DS::EnterActive()
{
    mfRepeatTimer = 0.0f;
    ShowButtons(false);
}

void HUDSettings3DS::Leave()
{
    PlaySound(BaseWindowComponent::kSoundBack);
    SetAnimParams(true, true);
    AnimReset();
    mhNextScreen = mhReturnScreen;
    for (uint32_t name : kButtonNames)
        DeActivateButton(name);
    ClearButtons();
    SetNextState(STATE_OUTRO, kExecutingSlot);
    mbLeftByBack = true;
    // The flag records that something was toggled, not that a value differs: inverting an axis
    // twice still saves. StreetPass does not set it.
    if (!mbSettingsChanged)
        return;
    mbSettingsChanged = false;
    RunSaveFlow();
}

void HUDSettings3DS::UpdateActive(float dt)
{
    if (RepeatWaits(dt))
        return;
    // Confirm does not end the update, so back and movement are still read in the same frame. Back
    // does, since the screen is then on its way out.
    if (IsDown(kInputMenuSelect)) {
        PlaySound(BaseWindowComponent::kSoundConfirm);
        Toggle(smuiCurSelected);
    }
    if (IsDown(kInputMenuBack)) {
        Leave();
        return;
    }
    const int dy = Direction(Axis(kInputMenuY));
    if (dy == 0)
        return;
    // Movement stops at both ends instead of wrapping: up from row 0 gives -1, clamped to 0. The
    // row is then unchanged and no sound plays, but the repeat delay still starts.
    const auto row = static_cast<uint32_t>(
        std::clamp(static_cast<int>(smuiCurSelected) + dy, 0, static_cast<int>(HUDSETTINGS3DS_COUNT) - 1));
    if (row != smuiCurSelected) {
        SelectRow(row);
        PlaySound(BaseWindowComponent::kSoundNext);
    }
    mfRepeatTimer = kRepeatDelay;
}

// The row left gives its colour back, so only row 0 is coloured on the
// next visit.
void HUDSettings3DS::OnLeftByBack()
{
    // This must run while the old selection is still known. Leaving from row 2, SelectRow restores
    // row 2 and colours row 0; clearing the selection first would leave row 2 coloured too.
    SelectRow(HUDSETTINGS3DS_CAMERA_X);
    smuiCurSelected = kNoSelection;
}
