/*
 * Fades a HUD window in and out through three logic states. A hit message switches the object's
 * logic on and requests STATE_IN; the end of each ramp or hold requests the next state, and
 * UpdateOut hides the window and switches the logic off again. The fades share one window
 * animation, set up by StartRamp and stepped by UpdateIn and UpdateOut, while mfHoldTimer measures
 * the hold.
 */
#include "Gamelogic/BaseVantor/Object/RadivaHitFeedback.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

BaseObject* GLInstanciateRadivaHitFeedback(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<RadivaHitFeedback>(args, first, second);
}

RadivaHitFeedback::RadivaHitFeedback(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    SetStateFn(STATE_IN, static_cast<StepFn>(&RadivaHitFeedback::UpdateIn),
               static_cast<TransitionFn>(&RadivaHitFeedback::EnterIn),
               static_cast<TransitionFn>(&RadivaHitFeedback::ExitIn), nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&RadivaHitFeedback::UpdateActive),
               static_cast<TransitionFn>(&RadivaHitFeedback::EnterActive),
               static_cast<TransitionFn>(&RadivaHitFeedback::ExitActive), nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_OUT, static_cast<StepFn>(&RadivaHitFeedback::UpdateOut),
               static_cast<TransitionFn>(&RadivaHitFeedback::EnterOut),
               static_cast<TransitionFn>(&RadivaHitFeedback::ExitOut), nullptr, nullptr, nullptr, kNoState);
}

void RadivaHitFeedback::PostInit()
{
    mWindow.Init(kWindowName);
    mWindow.SetAlpha(kfTransparent, true);
    mWindow.SetVisible(false);
    // Without an argument record the three times keep their zero defaults, so each stage ends as
    // soon as its first check allows.
    const BaseArgs* args = GetArgs();
    if (args != nullptr) {
        mfFadeOutTime = args->ReadField<float>(kArgFadeOut, 0.0f);
        mfFadeInTime = args->ReadField<float>(kArgFadeIn, 0.0f);
        mfHoldTime = args->ReadField<float>(kArgHold, 0.0f);
        muiStoredA = args->ReadField<uint32_t>(kArgStoredA, kNoArg);
        muiStoredB = args->ReadField<uint32_t>(kArgStoredB, kNoArg);
    }
    SetNextState(kNoState, 0);
    SwitchLogic(false);
}

// A hit while the window fades in or holds changes nothing: the flash is
// not lengthened.
uint32_t RadivaHitFeedback::HandleMessage(uint32_t id, void* data)
{
    if (id != kMsgHandleHit)
        return BaseLogic::HandleMessage(id, data);
    const uint32_t state = GetCurrentState(0);
    // The payload is only tested for null and its contents are not read. A hit is taken when no
    // state is running or during STATE_OUT.
    if (data != nullptr && (state == kNoState || state == STATE_OUT)) {
        mfPeakAlpha = kfPeakAlpha;
        SwitchLogic(true);
        SetNextState(STATE_IN, 0);
    }
    // An ignored hit is still answered as handled and does not reach BaseLogic.
    return 1;
}

void RadivaHitFeedback::SwitchLogic(bool on)
{
    GLAPIGameObj::Activate(kSelf, nullptr, on ? GLAPIGameObj::kActivateOn : kLogicOff);
}

// The ramp is set before the window is reset, so a flash restarted during
// the fade-out shows the window transparent at once.
void RadivaHitFeedback::StartRamp(float from, float to, float duration)
{
    mWindow.AnimSetAlpha(from, to, kNoResourceHandle);
    mWindow.AnimSetTiming(duration, kfNoDelay);
    mWindow.AnimReset();
}

void RadivaHitFeedback::EnterIn(uint32_t)
{
    StartRamp(kfTransparent, mfPeakAlpha, mfFadeInTime);
    mWindow.SetVisible(true);
}

void RadivaHitFeedback::UpdateIn(float dt)
{
    mWindow.AnimUpdate(dt);
    if (RampDone())
        SetNextState(STATE_ACTIVE, 0);
}

void RadivaHitFeedback::ExitIn(uint32_t) {}

void RadivaHitFeedback::EnterActive(uint32_t)
{
    mfHoldTimer = 0.0f;
}

void RadivaHitFeedback::UpdateActive(float dt)
{
    mfHoldTimer += dt;
    // The test is strict: with a hold time of 0.5 and steps of 0.25, the timer reads 0.25, 0.5 and
    // 0.75, and only the third step leaves the state.
    if (mfHoldTimer > mfHoldTime)
        SetNextState(STATE_OUT, 0);
}

void RadivaHitFeedback::ExitActive(uint32_t) {}

void RadivaHitFeedback::EnterOut(uint32_t)
{
    StartRamp(mfPeakAlpha, kfTransparent, mfFadeOutTime);
}

void RadivaHitFeedback::UpdateOut(float dt)
{
    mWindow.AnimUpdate(dt);
    if (!RampDone())
        return;
    // The alpha is set outright before hiding, so the window ends fully transparent even if the
    // last step ran past the ramp's duration.
    mWindow.SetAlpha(kfTransparent, true);
    mWindow.SetVisible(false);
    SetNextState(kFirstSpecialState, 0);
    SwitchLogic(false);
}

void RadivaHitFeedback::ExitOut(uint32_t) {}
