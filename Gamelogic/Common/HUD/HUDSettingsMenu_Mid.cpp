/*
 * Offers two entries that lead to other settings screens and saves the settings once on the way
 * out. A settings screen reports each change by message; the menu only remembers that there was
 * one and starts the save flow when it is left by back. On activation the sender decides the role:
 * a known settings screen means a return, anything else becomes the screen that back leads to. The
 * selected entry is static, so it is still highlighted after a settings screen closes.
 */
#include "Gamelogic/Common/HUD/HUDSettingsMenu_Mid.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/Hud/HUDWindowBC.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/HUD/BaseWindowComponent.h"
#include "Gamelogic/Main/GLInstanciate.h"

BaseObject* GLInstanciateHUDSettingsMenu_Mid(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<HUDSettingsMenu_Mid>(args, first, second);
}

HUDSettingsMenu_Mid::HUDSettingsMenu_Mid(const BaseArgs* args) : HUDSettingsScreen(args, 1) {}

void HUDSettingsMenu_Mid::PostInit()
{
    BindRoot(ROOT_LOWER, kLowerRootName, HUDWindowBC::kLowerRoot);
    FinishPostInit();
}

void HUDSettingsMenu_Mid::BindWindows()
{
    mHighlight.Init(kHighlightName);
    for (uint32_t i = 0; i < kEntryCount; ++i)
        maEntries[i].Init(kEntryNames[i]);
}

// Compares the sender with the objects found under the screens' names at that moment. The empty
// handle is ruled out first, so it cannot match a name that finds nothing.
bool HUDSettingsMenu_Mid::IsSettingsScreen(GameObjHandle sender) const
{
    if (sender == kNoGameObjHandle)
        return false;
    for (uint32_t name : kScreenNames)
        if (FindObject(name) == sender)
            return true;
    return false;
}

uint32_t HUDSettingsMenu_Mid::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgActivate: {
        ActivateSelf();
        SetNextState(STATE_INTRO, kExecutingSlot);
        const GameObjHandle sender = gpAPILogic != nullptr ? gpAPILogic->GetSender() : kNoGameObjHandle;
        // Back from a settings screen the menu comes in from the left and
        // keeps the screen that opened it.
        if (IsSettingsScreen(sender)) {
            SetAnimParams(false, false);
        } else {
            // Only an outside opener is stored. Storing a settings screen here would make back
            // lead into that screen again instead of out of the menu.
            mhReturnScreen = sender;
            SetAnimParams(true, false);
        }
        AnimReset();
        return 1;
    }
    case kMsgSettingsChanged:
        // The flag stays set through visits to several settings screens, so all their changes end
        // in one save.
        mbSettingsChanged = true;
        return 1;
    case kMsgSaveDone:
        mbSaveDone = true;
        return 1;
    default:
        return HUDSettingsScreen::HandleMessage(id, data);
    }
}

uint32_t HUDSettingsMenu_Mid::HandleAction(const ActionContext* context)
{
    // Only the select action is handled here, and it moves the highlight without opening the
    // entry.
    if (context == nullptr || context->mpAction == nullptr || context->mpAction->muiTypeId != kActionSelect)
        return HUDSettingsScreen::HandleAction(context);
    // An entry the menu does not have is ignored.
    const uint32_t entry = context->mpAction->ReadField<uint32_t>(kArgRow, kNoSelection);
    if (entry < kEntryCount) {
        smuiCurSelected = entry;
        Highlight(entry);
    }
    return 1;
}

// Moves the highlight window onto the entry and gives it a copy of the entry's own text, so the
// text must be fetched again on each move.
void HUDSettingsMenu_Mid::Highlight(uint32_t entry)
{
    BU_ASSERT(entry < kEntryCount, "entry past the menu's entries");
    HUD& window = maEntries[entry];
    mHighlight.SetParent(window);
    // The zeroed extra unit keeps the text terminated even when all kTextUnits are filled, and
    // without a HUD interface the highlight simply gets an empty string.
    char16_t text[kTextUnits + 1] = {};
    if (gpAPIHUD != nullptr)
        gpAPIHUD->TextWndGetFormatedString(window.GetHandle(), text, kTextUnits);
    unsigned int length = 0;
    while (length < kTextUnits && text[length] != 0)
        ++length;
    mHighlight.SetString(text, length);
}

// Shared by both ways out: next is the chosen settings screen for select and the stored return
// screen for back.
void HUDSettingsMenu_Mid::TriggerNextMenu(GameObjHandle next)
{
    mhNextScreen = next;
    for (uint32_t name : kEntryButtonNames)
        DeActivateButton(name);
    for (uint32_t name : kExtraButtonNames)
        DeActivateButton(name);
    ClearButtons();
    SetNextState(STATE_OUTRO, kExecutingSlot);
}

void HUDSettingsMenu_Mid::EnterIntro()
{
    maRoots[ROOT_LOWER].SetVisible(true);
    for (uint32_t i = 0; i < kEntryCount; ++i)
        ActivateButton(kEntryButtonNames[i], maEntries[i]);
    // With an entry kept from before, the highlight is still in place; only a fresh visit starts
    // at entry 0.
    if (smuiCurSelected != kNoSelection)
        return;
    smuiCurSelected = 0;
    mbLeftByBack = false;
    Highlight(0);
}

void HUDSettingsMenu_Mid::UpdateActive(float dt)
{
    if (IsDown(kInputMenuSelect)) {
        PlaySound(BaseWindowComponent::kSoundConfirm);
        if (smuiCurSelected >= kEntryCount)
            return;
        // Going on to a settings screen passes false first and back passes true, so the two ways
        // out are animated differently.
        SetAnimParams(false, true);
        AnimReset();
        // Entry numbers index kScreenNames directly, so entries and names must stay in the same
        // order.
        TriggerNextMenu(FindObject(kScreenNames[smuiCurSelected]));
        return;
    }
    if (IsDown(kInputMenuBack)) {
        PlaySound(BaseWindowComponent::kSoundBack);
        SetAnimParams(true, true);
        AnimReset();
        TriggerNextMenu(mhReturnScreen);
        mbLeftByBack = true;
        // The flag is cleared as the save starts, so a later visit without changes leaves without
        // saving.
        if (mbSettingsChanged) {
            mbSettingsChanged = false;
            RunSaveFlow();
        }
        return;
    }
    // Select and back are read above this wait, so a recent move does not hold them up; only
    // further moves are spaced out.
    if (RepeatWaits(dt))
        return;
    if (Direction(Axis(kInputMenuY)) == 0)
        return;
    // Two entries: any direction goes to the other one.
    smuiCurSelected = smuiCurSelected == 0 ? 1 : 0;
    Highlight(smuiCurSelected);
    ShowButtons(true);
    PlaySound(BaseWindowComponent::kSoundNext);
    mfRepeatTimer = kRepeatDelay;
}

void HUDSettingsMenu_Mid::OnLeftByBack()
{
    smuiCurSelected = 0;
    // The highlight is moved while the menu is closing, so the windows already show entry 0 when
    // it next opens.
    Highlight(0);
    // The next visit starts afresh on entry 0.
    smuiCurSelected = kNoSelection;
}
