/*
 * Runs a yes/no question whose current answer lives in mucSelection. Select is the one place here
 * that changes it, keeping the two highlights in step with the value. Update maps axis, back,
 * select and touch input onto Select and returns true when an answer is final, after which
 * SendResult reports 1 for yes or 0 for no.
 */
#include "Gamelogic/Common/HUD/YesNoWindowComponent.h"

#include <cstdarg>

#include "Gamelogic/Common/HUD/HUDButtonHelper.h"

void YesNoWindowComponent::Initialize(bool ownedByCreator)
{
    BaseWindowComponent::Initialize(ownedByCreator, false);
    mMainWindow.Init(kMainWindowName);
    mYesWindow.Init(kYesWindowName);
    mNoWindow.Init(kNoWindowName);
    BindLowerHidden(mExtraWindow1, kExtraWindowName);
    mucFlags |= kFlagPause | kFlagInputMask | kFlagBusy;
    mhQuestion = kNoString;
    mpFormatted.reset();
    // Comes after the windows are bound, because Select highlights them. It also makes no the
    // answer until the player moves.
    Select(kNo);
}

void YesNoWindowComponent::SetFormattedText(StringHandle question, ...)
{
    // Drops the old text first. Initialize clears it as well, so formatting belongs after
    // Initialize and before the dialog is shown.
    mpFormatted.reset();
    va_list args;
    va_start(args, question);
    mpFormatted = Format(kTextUnits, question, args);
    va_end(args);
}

void YesNoWindowComponent::Select(uint8_t selection)
{
    mucSelection = selection;
    Highlight(mYesWindow, selection == kYes);
    Highlight(mNoWindow, selection == kNo);
}

void YesNoWindowComponent::NotifyActive(bool active)
{
    if (!active)
        return;
    HUDButtonHelper::ClearButtons(HUDBUTTONHELPERLAYER_0);
    HUDButtonHelper::AddButton(kSelectFlag, HUDBUTTONHELPERLAYER_0);
    HUDButtonHelper::AddButton(kBackFlag, HUDBUTTONHELPERLAYER_0);
}

void YesNoWindowComponent::NotifyVisible(bool shown)
{
    BaseWindowComponent::NotifyVisible(shown);
    if (!shown)
        return;
    HUD question(kQuestionWindowName);
    ShowText(question, mpFormatted.get(), mhQuestion);
}

bool YesNoWindowComponent::Update(float)
{
    if (ReadsButtons()) {
        if (IsDown(kInputMenuX)) {
            const float value = Axis(kInputMenuX);
            // Negative leads to yes and positive to no; pushing towards the answer already
            // selected does nothing and stays silent.
            if (value < 0.0f && mucSelection == kNo) {
                PlaySound(kSoundPrevious, false);
                Select(kYes);
            } else if (value > 0.0f && mucSelection == kYes) {
                PlaySound(kSoundNext, false);
                Select(kNo);
            }
        }
        if (IsDown(kInputMenuBack)) {
            PlaySound(kSoundBack, false);
            // Back may be pressed while yes is highlighted, so the selection is moved to no before
            // SendResult reads it.
            Select(kNo);
            return true;
        }
        if (IsDown(kInputMenuSelect)) {
            if (mucSelection == kYes)
                PlaySound(kSoundTouchConfirm, true);
            else
                PlaySound(kSoundBack, false);
            return true;
        }
    }
    // Touch works without ReadsButtons, and touching the answer that is already highlighted also
    // finishes the dialog.
    const HUDWndHandle hit = TouchedWindow();
    if (Touches(hit, mYesWindow)) {
        PlaySound(kSoundTouchConfirm, true);
        Select(kYes);
        return true;
    }
    if (Touches(hit, mNoWindow)) {
        PlaySound(kSoundBack, false);
        Select(kNo);
        return true;
    }
    return false;
}

void YesNoWindowComponent::SendResult(unsigned int id, GameObjHandle requester)
{
    Answer(id, requester, BaseWindowComponentResult::KIND_YESNO, mucSelection);
}
