/*
 * Runs a text dialog from set-up to its answer. Initialize binds the windows and clears the text
 * and sound, so the creator fills those in afterwards. Becoming visible puts the text on screen
 * and triggers the sound, becoming active fills the button helper, and Update latches mbConfirmed,
 * which SendResult reports as 1 or 0.
 */
#include "Gamelogic/Common/HUD/TextWindowComponent.h"

#include <cstdarg>

#include "Engine/GameLogic/GLAPIAudio.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/HUD/HUDButtonHelper.h"
#include "Gamelogic/Common/Util/AudioUtilStandIn.h"

void TextWindowComponent::Initialize(bool ownedByCreator, TextWindowComponentType_e kind)
{
    BaseWindowComponent::Initialize(ownedByCreator, false);
    mMainWindow.Init(kTextWindowName);
    mMainWindow.SetAlternateTextColor(kAlternateColourSlot, kAlternateColour);
    BindLowerHidden(mExtraWindow1, kIconWindowName);
    meKind = kind;
    mucFlags |= kFlagPause | kFlagBusy;
    // Without a button there is nothing to confirm, so that kind leaves the input mask flag off.
    if (kind != TEXTWINDOWCOMPONENT_NOBUTTON)
        mucFlags |= kFlagInputMask;
    mhText = kNoString;
    muiSound = kNoSound;
    mbConfirmed = false;
    mpFormatted.reset();
}

void TextWindowComponent::SetFormattedText(StringHandle text, ...)
{
    mpFormatted.reset();
    va_list args;
    va_start(args, text);
    mpFormatted = Format(kTextUnits, text, args);
    va_end(args);
}

void TextWindowComponent::NotifyActive(bool active)
{
    if (!active)
        return;
    HUDButtonHelper::ClearButtons(HUDBUTTONHELPERLAYER_0);
    if (meKind == TEXTWINDOWCOMPONENT_BUTTON)
        HUDButtonHelper::AddButton(kButtonFlag, HUDBUTTONHELPERLAYER_0);
    else if (meKind == TEXTWINDOWCOMPONENT_BUTTON2)
        HUDButtonHelper::AddButton(kButton2Flag, HUDBUTTONHELPERLAYER_0);
}

void TextWindowComponent::NotifyVisible(bool shown)
{
    BaseWindowComponent::NotifyVisible(shown);
    if (!shown)
        return;
    // The text reaches the window here, so a change to mhText or the formatted text appears at the
    // next showing.
    ShowText(mMainWindow, mpFormatted.get(), mhText);
    if (muiSound != kNoSound)
        AudioUtilStandIn::TriggerAudioEvent(
            muiSound, GLAPIGameObj::GetGameObj(GOGameObjMgrBC::kHandleCurrentLogic, nullptr), kSoundPriority);
}

bool TextWindowComponent::Update(float)
{
    // Returns the latched flag rather than false, so a dialog confirmed earlier still counts as
    // finished while buttons are not being read.
    if (meKind == TEXTWINDOWCOMPONENT_NOBUTTON || !ReadsButtons())
        return mbConfirmed;
    if (IsDown(kInputMenuSelect)) {
        PlaySound(kSoundConfirm, false);
        mbConfirmed = true;
        if (gpAPIAudio != nullptr)
            gpAPIAudio->SetReverbGlobalVolume(kReverbVolume);
    }
    return mbConfirmed;
}

void TextWindowComponent::SendResult(unsigned int id, GameObjHandle requester)
{
    Answer(id, requester, BaseWindowComponentResult::KIND_TEXT, mbConfirmed ? 1 : 0);
}
