/*
 * Runs the title screen as a chain of four states on one slot, started by the activate message and
 * ended by a request for no state. The intro fades the title and prompt in, the start state blinks
 * the prompt until the input comes, the loading state fades the prompt out while a load runs, and
 * the outro fades the title out and wakes the next screen. The load's end arrives as a message, so
 * HandleMessage just raises mbLoadFinished and the loading state polls it. PostInit has to bind
 * the two HUD elements before a state may animate them.
 */
#include "Gamelogic/FrontScreen/HUD/HUDStartScreen_Mid.h"

#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Gamelogic/Common/HUD/HUDWindowManager.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Common/Manager/InputManager/Generic/InputManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"
#include "Gamelogic/FrontScreen/HUD/FrontScreenKit.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {

constexpr uint32_t kMainSlot = 0;
constexpr float kNoDelay = 0.0f;
constexpr float kHidden = 0.0f;
constexpr float kShown = 1.0f;

} // namespace

BaseObject* GLInstanciateHUDStartScreen_Mid(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<HUDStartScreen_Mid>(args, first, second);
}

HUDStartScreen_Mid::HUDStartScreen_Mid(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    SetStateFn(STATE_INTRO, static_cast<StepFn>(&HUDStartScreen_Mid::UpdateIntro),
               static_cast<TransitionFn>(&HUDStartScreen_Mid::EnterIntro), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_START, static_cast<StepFn>(&HUDStartScreen_Mid::UpdateStart),
               static_cast<TransitionFn>(&HUDStartScreen_Mid::EnterStart), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_LOADINGSAVEGAME, static_cast<StepFn>(&HUDStartScreen_Mid::UpdateLoadingSaveGame),
               static_cast<TransitionFn>(&HUDStartScreen_Mid::EnterLoadingSaveGame), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_OUTRO, static_cast<StepFn>(&HUDStartScreen_Mid::UpdateOutro),
               static_cast<TransitionFn>(&HUDStartScreen_Mid::EnterOutro),
               static_cast<TransitionFn>(&HUDStartScreen_Mid::ExitOutro), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    // The screen idles after construction; the activate message is what requests STATE_INTRO.
    SetNextState(kNoState, kMainSlot);
}

void HUDStartScreen_Mid::PostInit()
{
    FrontScreenKit::Bind(mTitle, kTitleName, HUD::kNoWindow);
    FrontScreenKit::Bind(mPrompt, kPromptName, FrontScreenKit::kLowerRoot);
    mvTitleHome = mTitle.GetPos();
    mvPromptHome = mPrompt.GetPos();
    SetAnimParams(true, false);
    mpMenuSounds = FrontScreenKit::FindMenuSounds();
    mbAnimateIntro = false;
}

// The first argument is ignored. The alpha ramp is given as 0 to 1 for both directions, and exit
// merely adds the reverse flag, which makes the same ramp run from 1 down to 0.
void HUDStartScreen_Mid::SetAnimParams(bool, bool exit)
{
    const ResourceHandle curve =
        gpAPIResource != nullptr
            ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_CURVE, FrontScreenKit::kSlideCurveName)
            : kNoResourceHandle;
    mTitle.AnimSetAlpha(0.0f, 1.0f, curve);
    mTitle.AnimSetTiming(kTitleFadeTime, kNoDelay);
    mPrompt.AnimSetAlpha(0.0f, 1.0f, curve);
    mPrompt.AnimSetTiming(kPromptFadeTime, kNoDelay);
    const uint32_t flags = exit ? kFadeFlags | AnimatedHUD::kFlagReverse : kFadeFlags;
    mTitle.SetFlags(flags);
    mPrompt.SetFlags(flags);
}

void HUDStartScreen_Mid::AnimReset()
{
    mTitle.AnimReset();
    mPrompt.AnimReset();
}

uint32_t HUDStartScreen_Mid::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case FrontScreenKit::kMsgActivate: {
        const GameObjHandle sender = FrontScreenKit::Sender();
        // The fade-in is skipped when either of two known senders opens the screen. UpdateIntro
        // then moves on at its first step without touching the animations.
        mbAnimateIntro = !FrontScreenKit::IsFrom(sender, FrontScreenKit::kControlName) &&
                         !FrontScreenKit::IsFrom(sender, kNoFadeSenderName);
        if (mbAnimateIntro) {
            SetAnimParams(false, false);
            AnimReset();
        }
        FrontScreenKit::ActivateSelf();
        SaveGameManager::smuiCurrentSaveSlot = 0;
        SetNextState(STATE_INTRO, kMainSlot);
        return 1;
    }
    // Either message ends the wait in STATE_LOADINGSAVEGAME. The flag is cleared on entry to that
    // state, so one that came in earlier does not count as the answer to the new request.
    case FrontScreenKit::kMsgDoneNoAutoSave:
    case FrontScreenKit::kMsgLoadDone:
        mbLoadFinished = true;
        return 1;
    case kMsgShowDialog:
        // The dialog is a member because the window manager receives its address, which must stay
        // valid after this handler returns. Without the HUD API it is still added, with the text
        // and caption Initialize left in it.
        mDialog.Initialize(true, TEXTWINDOWCOMPONENT_BUTTON);
        mDialog.mucPriority = kDialogPriority;
        if (gpAPIHUD != nullptr) {
            mDialog.mhText = gpAPIHUD->FindStringFromCRC(kDialogText);
            mDialog.mahCaptions[mDialog.muiCaptionIndex] = gpAPIHUD->FindStringFromCRC(kDialogCaption);
        }
        HUDWindowManager::AddComponent(&mDialog);
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

void HUDStartScreen_Mid::EnterIntro(uint32_t)
{
    mTitle.SetVisible(true);
    mPrompt.SetVisible(true);
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(InputManager::smuiMyObjHandle, nullptr, InputManager::kMsgInvalidateLockedPad, nullptr,
                                0, ENGINE_STATE_CURRENT_PHASE);
    // Stereo stays off for as long as the title is up; ExitOutro turns it on again.
    FrontScreenKit::SetStereo(false);
    GameStateManager::SetGameState(static_cast<GameStateManager::GameStateManagerState_e>(kTitleState));
}

void HUDStartScreen_Mid::UpdateIntro(float)
{
    if (mbAnimateIntro) {
        const float dt = FrontScreenKit::Delta();
        mTitle.AnimUpdate(dt);
        mPrompt.AnimUpdate(dt);
        // Waiting for the title alone is enough: both fades start together without delay, the
        // prompt needs 0.5 s and the title 0.75 s.
        if (!FrontScreenKit::IsDone(mTitle, kTitleFadeTime))
            return;
    }
    SetNextState(STATE_START, kMainSlot);
}

// Automatic saving is switched on as soon as the wait begins, before any input, so the flag is
// already set when the loading state asks IsAutoSave(). The object woken here is put back to sleep
// by UpdateStart once start is pressed.
void HUDStartScreen_Mid::EnterStart(uint32_t)
{
    SaveGameManager::smbAutoSave = true;
    FrontScreenKit::SendToNamed(kStartWaiterName, FrontScreenKit::kMsgActivate, nullptr);
    mfBlinkTimer = 0.0f;
}

void HUDStartScreen_Mid::UpdateStart(float)
{
    mfBlinkTimer += FrontScreenKit::Delta();
    // The timer restarts from zero, so the overshoot is dropped: steps of 0.3 s give 0.3, 0.6,
    // 0.9, 1.2, the prompt toggles at 1.2, and the next count begins at 0.
    if (mfBlinkTimer > kBlinkTime) {
        mfBlinkTimer = 0.0f;
        // An alpha other than exactly 0 counts as shown, so a prompt left at 1 by the fade-in is
        // hidden first. The blink changes alpha and leaves visibility alone.
        mPrompt.SetAlpha(mPrompt.GetAlpha() == kHidden ? kShown : kHidden, true);
    }
    if (!FrontScreenKit::IsDown(FrontScreenKit::kInputStart))
        return;
    FrontScreenKit::PlaySound(mpMenuSounds, FrontScreenKit::kSoundStart);
    SetNextState(STATE_LOADINGSAVEGAME, kMainSlot);
    FrontScreenKit::SendToNamed(kStartWaiterName, FrontScreenKit::kMsgDeActivate, nullptr);
    mPrompt.SetVisible(true);
}

// Both fades are armed in reverse here, but this state advances just the prompt. The title holds
// at the start of its fade until UpdateOutro runs it.
void HUDStartScreen_Mid::EnterLoadingSaveGame(uint32_t)
{
    SetAnimParams(false, true);
    AnimReset();
    if (!SaveGameManager::IsAutoSave()) {
        // No request is sent without automatic saving, so no answer can be waited for; raising the
        // flag lets the state end after the prompt's fade.
        mbLoadFinished = true;
        return;
    }
    // Cleared before the request goes out, since clearing it afterwards could wipe an answer that
    // came back during the call.
    mbLoadFinished = false;
    FrontScreenKit::RequestSaveGame(SaveGameManager::kMsgLoad);
}

void HUDStartScreen_Mid::UpdateLoadingSaveGame(float)
{
    mPrompt.AnimUpdate(FrontScreenKit::Delta());
    // The load and the prompt's 0.5 s fade may finish in either order; the outro waits for the
    // later one.
    if (!mbLoadFinished || !FrontScreenKit::IsDone(mPrompt, kPromptFadeTime))
        return;
    mPrompt.SetVisible(false);
    SetNextState(STATE_OUTRO, kMainSlot);
}

void HUDStartScreen_Mid::EnterOutro(uint32_t)
{
    GameStateManager::SetGameState(static_cast<GameStateManager::GameStateManagerState_e>(kPassedTitleState));
}

// Continues the title fade that EnterLoadingSaveGame armed, so the parameters must not be set
// again in between. The next screen is woken before this one drops its state, and ExitOutro then
// does the clean-up.
void HUDStartScreen_Mid::UpdateOutro(float)
{
    mTitle.AnimUpdate(FrontScreenKit::Delta());
    if (!FrontScreenKit::IsDone(mTitle, kTitleFadeTime))
        return;
    mTitle.SetVisible(false);
    FrontScreenKit::SendToNamed(SaveGameManager::IsAutoSave() ? FrontScreenKit::kSaveSelectName
                                                              : FrontScreenKit::kMainMenuName,
                                FrontScreenKit::kMsgActivate, nullptr);
    SetNextState(kNoState, kMainSlot);
}

void HUDStartScreen_Mid::ExitOutro(uint32_t)
{
    FrontScreenKit::DeactivateSelf();
    FrontScreenKit::SetStereo(true);
}
