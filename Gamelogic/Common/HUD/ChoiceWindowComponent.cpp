/*
 * Lets the player pick one of two entries, with mucSelected serving as both the highlighted entry
 * and the answer. Initialize binds the windows and resets question and selection, so the creator
 * sets those afterwards; Update then changes the selection each frame until it returns true, and
 * SendResult passes it on.
 */
#include "Gamelogic/Common/HUD/ChoiceWindowComponent.h"

#include "Engine/GameLogic/GLAPIHUD.h"
#include "Gamelogic/Common/HUD/HUDButtonHelper.h"

// Looked up on each call and not cached. IsSecondAvailable compares against this same result.
StringHandle ChoiceWindowComponent::DefaultString()
{
    return gpAPIHUD != nullptr ? gpAPIHUD->FindStringFromCRC(kDefaultChoiceName) : kNoString;
}

void ChoiceWindowComponent::Initialize(bool ownedByCreator)
{
    BaseWindowComponent::Initialize(ownedByCreator, false);
    mMainWindow.Init(kMainWindowName);
    maChoiceWindows[0].Init(kChoice1WindowName);
    maChoiceWindows[1].Init(kChoice2WindowName);
    BindLowerHidden(mExtraWindow1, kExtraWindowName);
    // Added to the flags already there, so whatever the base Initialize set is kept.
    mucFlags |= kFlagPause | kFlagInputMask | kFlagBusy;
    mhQuestion = kNoString;
    mpFormatted.reset();
    // Choices set earlier survive; only empty slots get the default string. A second choice filled
    // in here counts as unavailable.
    for (StringHandle& choice : mahChoices) {
        if (choice == kNoString)
            choice = DefaultString();
    }
    mucSelected = 1;
    // Back answers 1 by default, the same as confirming the second choice. The creator can set
    // another answer, or kNoCancel to switch back off.
    mucCancelAnswer = 1;
}

void ChoiceWindowComponent::SetFormattedText(StringHandle question, ...)
{
    mpFormatted.reset();
    va_list args;
    va_start(args, question);
    // Formatted right away, so later changes to the arguments do not show. The text reaches the
    // window in NotifyVisible, where it takes precedence over mhQuestion.
    mpFormatted = Format(kTextUnits, question, args);
    va_end(args);
}

void ChoiceWindowComponent::SetChoice1String(StringHandle text)
{
    mahChoices[0] = text != kNoString ? text : DefaultString();
    maChoiceWindows[0].SetText(mahChoices[0]);
}

void ChoiceWindowComponent::SetChoice2String(StringHandle text)
{
    // Passing kNoString stores the default string and so also makes the second choice unreachable
    // by axis and touch.
    mahChoices[1] = text != kNoString ? text : DefaultString();
    maChoiceWindows[1].SetText(mahChoices[1]);
}

void ChoiceWindowComponent::SetSelectedChoice(uint8_t choice)
{
    // Rejects 2 and above, which would leave no entry highlighted and be sent as an answer that
    // matches no choice.
    if (choice == mucSelected || choice >= kChoices)
        return;
    mucSelected = choice;
    ShowChoices();
}

void ChoiceWindowComponent::ShowChoices()
{
    for (uint32_t i = 0; i < kChoices; ++i) {
        Highlight(maChoiceWindows[i], i == mucSelected);
        maChoiceWindows[i].SetText(mahChoices[i]);
    }
}

void ChoiceWindowComponent::NotifyActive(bool active)
{
    if (!active)
        return;
    HUDButtonHelper::ClearButtons(HUDBUTTONHELPERLAYER_0);
    HUDButtonHelper::AddButton(kSelectFlag, HUDBUTTONHELPERLAYER_0);
    // The back prompt is shown only when Update will also react to back.
    if (mucCancelAnswer != kNoCancel)
        HUDButtonHelper::AddButton(kBackFlag, HUDBUTTONHELPERLAYER_0);
}

void ChoiceWindowComponent::NotifyVisible(bool shown)
{
    BaseWindowComponent::NotifyVisible(shown);
    if (!shown)
        return;
    HUD question(kQuestionWindowName);
    ShowText(question, mpFormatted.get(), mhQuestion);
}

bool ChoiceWindowComponent::Update(float)
{
    if (ReadsButtons()) {
        if (IsDown(kInputMenuY)) {
            const float value = Axis(kInputMenuY);
            // There is no wrap-around. With entry 0 selected, an axis value of 0.6 moves to entry
            // 1; if the axis is still at 0.6 next frame nothing happens, since entry 1 only reacts
            // to values below 0.
            if (mucSelected == 0 && value > 0.0f && IsSecondAvailable()) {
                SetSelectedChoice(1);
                PlaySound(kSoundNext, false);
            } else if (mucSelected == 1 && value < 0.0f) {
                SetSelectedChoice(0);
                PlaySound(kSoundPrevious, false);
            }
        }
        if (mucCancelAnswer != kNoCancel && IsDown(kInputMenuBack)) {
            // Set directly without redrawing the highlight, as the dialog ends with this call.
            // Back is tested before select, so it wins when both are down in one frame.
            mucSelected = mucCancelAnswer;
            PlaySound(kSoundBack, false);
            return true;
        }
        if (IsDown(kInputMenuSelect)) {
            PlaySound(mucSelected == 1 ? kSoundBack : kSoundConfirm, false);
            return true;
        }
    }
    // Touch is read even when the component does not read the buttons.
    const HUDWndHandle hit = TouchedWindow();
    for (uint8_t i = 0; i < kChoices; ++i) {
        if (Touches(hit, maChoiceWindows[i]) && (i == 0 || IsSecondAvailable())) {
            PlaySound(kSoundTouchConfirm, true);
            SetSelectedChoice(i);
            return true;
        }
    }
    return false;
}

void ChoiceWindowComponent::SendResult(unsigned int id, GameObjHandle requester)
{
    Answer(id, requester, BaseWindowComponentResult::KIND_CHOICE, mucSelected);
}
