/*
 * Shows a yes/no question as a three-state screen: slide in, wait for an answer, slide out. The
 * activate message resets the highlight and the slide, then starts the intro. Buttons and the axis
 * are polled in the active state, while touch selection arrives through HandleAction and just
 * moves the highlight. Both answers go through Answer, which sends the result to the save select
 * at once and keeps its handle, so that UpdateOutro can activate the same object after the panels
 * have left.
 */
#include "Gamelogic/FrontScreen/HUD/HUDValidation_Mid.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/HUD/HUDButtonHelper.h"
#include "Gamelogic/FrontScreen/HUD/FrontScreenKit.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {

constexpr uint32_t kMainSlot = 0;
constexpr uint32_t kNoString = 0xFFFFFFFFu;

} // namespace

BaseObject* GLInstanciateHUDValidation_Mid(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<HUDValidation_Mid>(args, first, second);
}

HUDValidation_Mid::HUDValidation_Mid(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    SetStateFn(STATE_INTRO, static_cast<StepFn>(&HUDValidation_Mid::UpdateIntro),
               static_cast<TransitionFn>(&HUDValidation_Mid::EnterIntro), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&HUDValidation_Mid::UpdateActive),
               static_cast<TransitionFn>(&HUDValidation_Mid::EnterActive), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_OUTRO, static_cast<StepFn>(&HUDValidation_Mid::UpdateOutro), nullptr,
               static_cast<TransitionFn>(&HUDValidation_Mid::ExitOutro), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    // Nothing runs until the activate message requests STATE_INTRO.
    SetNextState(kNoState, kMainSlot);
}

void HUDValidation_Mid::PostInit()
{
    FrontScreenKit::Bind(mUpperPanel, kUpperPanelName, HUD::kNoWindow);
    FrontScreenKit::Bind(mLowerPanel, kLowerPanelName, FrontScreenKit::kLowerRoot);
    mpMenuSounds = FrontScreenKit::FindMenuSounds();
    // The home positions are read after binding and before the first SetAnimParams, because both
    // slides are computed from them.
    mvUpperHome = mUpperPanel.GetPos();
    mvLowerHome = mLowerPanel.GetPos();
    SetHighlight(HIGHLIGHT_NO);
    SetAnimParams(true, false);
}

void HUDValidation_Mid::SetAnimParams(bool fromRight, bool exit)
{
    FrontScreenKit::SetSlide(mUpperPanel, mvUpperHome, fromRight, exit);
    FrontScreenKit::SetSlide(mLowerPanel, mvLowerHome, fromRight, exit);
}

void HUDValidation_Mid::AnimReset()
{
    mUpperPanel.AnimReset();
    mLowerPanel.AnimReset();
}

// The value indexes kAnswerNames directly, so it must be below HIGHLIGHT_COUNT; HandleAction
// checks that before it casts.
void HUDValidation_Mid::SetHighlight(HUDValidationHighlight_e highlight)
{
    meHighlight = highlight;
    HUD cursor(kHighlightName);
    FrontScreenKit::MoveHighlight(cursor, HUD(kAnswerNames[highlight]));
}

uint32_t HUDValidation_Mid::HandleMessage(uint32_t id, void* data)
{
    if (id != FrontScreenKit::kMsgActivate)
        return BaseLogic::HandleMessage(id, data);
    // The panels come in with fromRight false, while Answer sends them out with it true.
    SetAnimParams(false, false);
    AnimReset();
    FrontScreenKit::ActivateSelf();
    // Starting on no each time keeps a yes from an earlier question from being confirmed by a
    // quick press.
    SetHighlight(HIGHLIGHT_NO);
    SetNextState(STATE_INTRO, kMainSlot);
    return 1;
}

// Values other than the two answers are ignored.
uint32_t HUDValidation_Mid::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr ||
        context->mpAction->muiTypeId != FrontScreenKit::kActionSelect)
        return BaseLogic::HandleAction(context);
    // Just the low byte counts: an index of 0x0101 gives 1, which is HIGHLIGHT_NO, while 0x0002
    // gives 2 and leaves the highlight alone. The action is reported as handled in both cases.
    const uint32_t answer = FrontScreenKit::ActionIndex(context) & kIndexMask;
    if (answer < HIGHLIGHT_COUNT)
        SetHighlight(static_cast<HUDValidationHighlight_e>(answer));
    return 1;
}

// The result message goes out before the slide starts, so the save select knows the answer well
// before UpdateOutro activates it. The touch areas and buttons are switched off here rather than
// at the end of the slide, so they are not offered while the panels leave.
void HUDValidation_Mid::Answer(uint32_t message, uint32_t sound)
{
    FrontScreenKit::PlaySound(mpMenuSounds, sound);
    mhNextScreen = FrontScreenKit::Find(FrontScreenKit::kSaveSelectName);
    FrontScreenKit::Send(mhNextScreen, message, nullptr);
    SetAnimParams(true, true);
    AnimReset();
    for (uint32_t name : kAreaNames)
        FrontScreenKit::SendToNamed(name, FrontScreenKit::kMsgDeActivate, nullptr);
    FrontScreenKit::ClearButtons();
    SetNextState(STATE_OUTRO, kMainSlot);
}

void HUDValidation_Mid::ConfirmAction()
{
    Answer(kMsgConfirmed, FrontScreenKit::kSoundConfirm);
}

void HUDValidation_Mid::CancelAction()
{
    Answer(kMsgCancelled, FrontScreenKit::kSoundBack);
}

void HUDValidation_Mid::EnterIntro(uint32_t)
{
    mUpperPanel.SetVisible(true);
    mLowerPanel.SetVisible(true);
    for (uint32_t name : kAreaNames)
        FrontScreenKit::SendToNamed(name, FrontScreenKit::kMsgActivate, nullptr);
    const BaseArgs* args = GetArgs();
    // A missing argument block gives kNoString as the question's name, and a missing HUD API gives
    // it as the text handle.
    const uint32_t question = args != nullptr ? args->ReadField<uint32_t>(kArgQuestion, kNoString) : kNoString;
    HUD text(kQuestionName);
    text.SetText(gpAPIHUD != nullptr ? gpAPIHUD->FindStringFromCRC(question) : kNoString);
}

void HUDValidation_Mid::UpdateIntro(float)
{
    const float dt = FrontScreenKit::Delta();
    mUpperPanel.AnimUpdate(dt);
    mLowerPanel.AnimUpdate(dt);
    // Both panels get their slide from the same call and advance by the same delta, so the upper
    // one stands for the pair.
    if (FrontScreenKit::IsDone(mUpperPanel, FrontScreenKit::kSlideTime))
        SetNextState(STATE_ACTIVE, kMainSlot);
}

void HUDValidation_Mid::EnterActive(uint32_t)
{
    // A zero timer drops any delay left over from the previous question.
    mfRepeatTimer = 0.0f;
    FrontScreenKit::ClearButtons();
    HUDButtonHelper::AddButton(FrontScreenKit::kButtonConfirm, HUDBUTTONHELPERLAYER_2);
}

void HUDValidation_Mid::UpdateActive(float)
{
    // While the repeat delay runs, the whole step is skipped, so select and back are held off as
    // well as movement.
    if (FrontScreenKit::RepeatWaits(mfRepeatTimer, FrontScreenKit::Delta()))
        return;
    if (FrontScreenKit::IsDown(FrontScreenKit::kInputMenuSelect)) {
        if (meHighlight == HIGHLIGHT_YES)
            ConfirmAction();
        else
            CancelAction();
        return;
    }
    if (FrontScreenKit::IsDown(FrontScreenKit::kInputMenuBack)) {
        CancelAction();
        return;
    }
    const float axis = FrontScreenKit::Axis(FrontScreenKit::kInputMenuX);
    if (axis <= FrontScreenKit::kAxisThreshold && axis >= -FrontScreenKit::kAxisThreshold)
        return;
    // The direction picks the answer outright instead of toggling: positive is no, negative is
    // yes. Pushing again towards the answer already chosen keeps it, but still plays the sound and
    // restarts the delay.
    SetHighlight(axis > 0.0f ? HIGHLIGHT_NO : HIGHLIGHT_YES);
    FrontScreenKit::PlaySound(mpMenuSounds,
                              axis > 0.0f ? FrontScreenKit::kSoundMovePositive : FrontScreenKit::kSoundMoveNegative);
    mfRepeatTimer = FrontScreenKit::kRepeatDelay;
}

void HUDValidation_Mid::UpdateOutro(float)
{
    const float dt = FrontScreenKit::Delta();
    mUpperPanel.AnimUpdate(dt);
    mLowerPanel.AnimUpdate(dt);
    if (!FrontScreenKit::IsDone(mUpperPanel, FrontScreenKit::kSlideTime))
        return;
    FrontScreenKit::Send(mhNextScreen, FrontScreenKit::kMsgActivate, nullptr);
    // Dropping the state is what triggers ExitOutro, which hides the panels and deactivates the
    // object after the save select has been woken.
    SetNextState(kNoState, kMainSlot);
}

void HUDValidation_Mid::ExitOutro(uint32_t)
{
    mUpperPanel.SetVisible(false);
    mLowerPanel.SetVisible(false);
    FrontScreenKit::DeactivateSelf();
}
