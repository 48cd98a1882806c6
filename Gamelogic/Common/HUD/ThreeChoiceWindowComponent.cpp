/*
 * Runs a question with three entries, where mucSelected is both the highlighted entry and the
 * answer. Showing the dialog writes the question and paints the entries, and SetSelectedChoice
 * repaints them on each change. Update turns axis, back, select and touch input into a selection
 * and returns true once the dialog is answered; SendResult then passes on mucSelected.
 */
#include "Gamelogic/Common/HUD/ThreeChoiceWindowComponent.h"

#include "Gamelogic/Common/HUD/ChoiceWindowComponent.h"
#include "Gamelogic/Common/HUD/HUDButtonHelper.h"

namespace {

constexpr uint8_t kLastEntry = ThreeChoiceWindowComponent::kChoices - 1;

} // namespace

void ThreeChoiceWindowComponent::SetFormattedText(StringHandle question, ...)
{
    mpFormatted.reset();
    va_list args;
    va_start(args, question);
    mpFormatted = Format(kTextUnits, question, args);
    va_end(args);
}

bool ThreeChoiceWindowComponent::IsAvailable(uint8_t entry) const
{
    // Entry 0 can be chosen whatever its text; entries 1 and 2 count as absent while they hold the
    // default string.
    return entry == 0 || (entry < kChoices && mahChoices[entry] != ChoiceWindowComponent::DefaultString());
}

void ThreeChoiceWindowComponent::SetSelectedChoice(uint8_t choice)
{
    // An unchanged choice skips the repaint, so the first painting has to come from NotifyVisible.
    if (choice == mucSelected || choice >= kChoices)
        return;
    mucSelected = choice;
    ShowChoices();
}

void ThreeChoiceWindowComponent::ShowChoices()
{
    for (uint32_t i = 0; i < kChoices; ++i) {
        Highlight(maChoiceWindows[i], i == mucSelected);
        maChoiceWindows[i].SetText(mahChoices[i]);
    }
}

void ThreeChoiceWindowComponent::NotifyActive(bool active)
{
    if (!active)
        return;
    HUDButtonHelper::ClearButtons(HUDBUTTONHELPERLAYER_0);
    HUDButtonHelper::AddButton(kSelectFlag, HUDBUTTONHELPERLAYER_0);
    if (mucCancelAnswer != kNoCancel)
        HUDButtonHelper::AddButton(kBackFlag, HUDBUTTONHELPERLAYER_0);
}

void ThreeChoiceWindowComponent::NotifyVisible(bool shown)
{
    BaseWindowComponent::NotifyVisible(shown);
    if (!shown)
        return;
    HUD question(kQuestionWindowName);
    ShowText(question, mpFormatted.get(), mhQuestion);
    ShowChoices();
}

bool ThreeChoiceWindowComponent::Update(float)
{
    if (ReadsButtons()) {
        if (IsDown(kInputMenuY)) {
            const float value = Axis(kInputMenuY);
            // The selection stops at both ends instead of wrapping: from 1 a positive value gives
            // 2, and another one changes nothing and plays no sound.
            if (value > 0.0f && mucSelected < kLastEntry) {
                SetSelectedChoice(static_cast<uint8_t>(mucSelected + 1));
                PlaySound(kSoundNext, false);
            } else if (value < 0.0f && mucSelected > 0) {
                SetSelectedChoice(static_cast<uint8_t>(mucSelected - 1));
                PlaySound(kSoundPrevious, false);
            }
        }
        if (mucCancelAnswer != kNoCancel && IsDown(kInputMenuBack)) {
            // Set without a repaint, since the dialog finishes on this very call.
            mucSelected = mucCancelAnswer;
            PlaySound(kSoundBack, false);
            return true;
        }
        if (IsDown(kInputMenuSelect)) {
            PlaySound(mucSelected != 0 ? kSoundBack : kSoundConfirm, false);
            return true;
        }
    }
    // Touch is looked at even when the buttons are not being read.
    const HUDWndHandle hit = TouchedWindow();
    for (uint8_t i = 0; i < kChoices; ++i) {
        if (!Touches(hit, maChoiceWindows[i]))
            continue;
        // A touch on the selected entry, or on one that cannot be chosen, does nothing.
        if (i == mucSelected || !IsAvailable(i))
            return false;
        PlaySound(kSoundTouchConfirm, true);
        SetSelectedChoice(i);
        return true;
    }
    return false;
}

void ThreeChoiceWindowComponent::SendResult(unsigned int id, GameObjHandle requester)
{
    Answer(id, requester, BaseWindowComponentResult::KIND_CHOICE, mucSelected);
}
