/*
 * Runs a scripted text through three states: fade in, stay, fade out. A show action activates the
 * object and starts the intro, which sets the string and plays the alpha animation forwards. The
 * active state waits for its countdown or a hide action, and the outro plays the same animation in
 * reverse. The visibility of mRoot doubles as the running flag that both actions test, so it has
 * to be cleared at the end of each run.
 */
#include "Gamelogic/BaseGameplay/HUD/HUDCustomText.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Hud/HUDTxtChars.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kNoName = 0xFFFFFFFFu;
constexpr uint32_t kFadeCurveName = 0xA167F329u;
// Starting below zero holds the text back at first: on a linear ramp from -0.25 to 1, alpha
// reaches 0 only after 0.25 / 1.25 = 0.2 of the fade time.
constexpr float kAlphaFrom = -0.25f;
constexpr unsigned int kActivateOff = 0;

void ActivateSelf(bool on)
{
    gpAPIGameObj->Activate(kSelf, nullptr, on ? GLAPIGameObj::kActivateOn : kActivateOff);
}

} // namespace

BaseObject* GLInstanciateHUDCustomText(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<HUDCustomText>(args, first, second);
}

HUDCustomText::HUDCustomText(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    SetStateFn(STATE_INTRO, static_cast<StepFn>(&HUDCustomText::UpdateIntro),
               static_cast<TransitionFn>(&HUDCustomText::EnterIntro), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&HUDCustomText::UpdateActive),
               static_cast<TransitionFn>(&HUDCustomText::EnterActive), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_OUTRO, static_cast<StepFn>(&HUDCustomText::UpdateOutro),
               static_cast<TransitionFn>(&HUDCustomText::EnterOutro),
               static_cast<TransitionFn>(&HUDCustomText::ExitOutro), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    ActivateSelf(false);
}

float HUDCustomText::ArgFloat(uint32_t offset) const
{
    const BaseArgs* args = GetArgs();
    // Without arguments each time reads as 0, which for the display time means no limit.
    return args != nullptr ? args->ReadField<float>(offset, 0.0f) : 0.0f;
}

// Without its own text window the text goes on the root.
void HUDCustomText::PostInit()
{
    const BaseArgs* args = GetArgs();
    mRoot.Init(args != nullptr ? args->ReadField<uint32_t>(kRootOffset, kNoName) : kNoName);
    mText.Init(args != nullptr ? args->ReadField<uint32_t>(kTextWindowOffset, kNoName) : kNoName);
    if (!mText.IsValid())
        mText.InitFromHandle(mRoot.GetHandle());
    // A show action is accepted only while the root is hidden, so it must start out hidden.
    mRoot.SetVisible(false);
}

uint32_t HUDCustomText::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr)
        return BaseLogic::HandleAction(context);
    switch (context->mpAction->muiTypeId) {
    case kActionShow:
        // The root stays visible until ExitOutro, so a show during the fade-out is dropped, though
        // it still counts as handled.
        if (!mRoot.IsVisible()) {
            ActivateSelf(true);
            SetNextState(STATE_INTRO, 0);
        }
        return 1;
    case kActionHide:
        if (mRoot.IsVisible())
            SetNextState(STATE_OUTRO, 0);
        return 1;
    default:
        return BaseLogic::HandleAction(context);
    }
}

void HUDCustomText::Fade(bool in)
{
    const ResourceHandle curve = gpAPIResource != nullptr
                                     ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_CURVE, kFadeCurveName)
                                     : kNoResourceHandle;
    // Both directions share one range and curve. The reverse flag alone makes the outro run alpha
    // from 1 down to -0.25.
    mRoot.SetFlags(AnimatedHUD::kFlagToChildren | (in ? 0u : uint32_t{AnimatedHUD::kFlagReverse}));
    mRoot.AnimSetTiming(ArgFloat(kFadeTimeOffset), 0.0f);
    mRoot.AnimSetAlpha(kAlphaFrom, 1.0f, curve);
    mRoot.AnimReset();
}

void HUDCustomText::EnterIntro(uint32_t)
{
    const BaseArgs* args = GetArgs();
    const uint32_t name = args != nullptr ? args->ReadField<uint32_t>(kStringOffset, kNoName) : kNoName;
    const StringHandle text = gpAPIHUD != nullptr ? gpAPIHUD->FindStringFromCRC(name) : HUDTxtChars::kNoString;
    // An unknown string leaves the window's present text in place.
    if (text != HUDTxtChars::kNoString)
        mText.SetText(text);
    Fade(true);
    // Made visible only after Fade has reset the animation, so the text does not show up with the
    // alpha of an earlier run.
    mRoot.SetVisible(true);
}

void HUDCustomText::UpdateIntro(float dt)
{
    mRoot.AnimUpdate(dt);
    if (mRoot.GetTime() >= mRoot.GetDuration())
        SetNextState(STATE_ACTIVE, 0);
}

void HUDCustomText::EnterActive(uint32_t)
{
    mfRemaining = ArgFloat(kDisplayTimeOffset);
    // Decided once on entry, because the countdown itself reaches zero too. A time of 3 with steps
    // of 0.5 asks for the outro on the sixth update; a time of 0 waits for the hide action.
    mbTimed = mfRemaining != 0.0f;
}

void HUDCustomText::UpdateActive(float dt)
{
    if (!mbTimed)
        return;
    mfRemaining -= dt;
    if (mfRemaining <= 0.0f)
        SetNextState(STATE_OUTRO, 0);
}

void HUDCustomText::EnterOutro(uint32_t)
{
    Fade(false);
}

void HUDCustomText::UpdateOutro(float dt)
{
    mRoot.AnimUpdate(dt);
    // Leaving for no state still runs ExitOutro, which hides the root and deactivates the object.
    if (mRoot.GetTime() >= mRoot.GetDuration())
        SetNextState(kNoState, 0);
}

void HUDCustomText::ExitOutro(uint32_t)
{
    mRoot.SetVisible(false);
    ActivateSelf(false);
}
