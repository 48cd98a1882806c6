/*
 * Shows and hides one HUD window, either at once or through a fade, slide or custom transition run
 * by a small state machine. Appear and Disappear request a state; its enter handler sets up the
 * starting alpha, position or speed, and its step handler then moves the window each frame until
 * it is done. Entering ends in STATE_VISIBLE, while leaving ends in FinishHidden. The built-in
 * transitions work from the home rectangle and base alpha recorded during setup.
 */
#include "Gamelogic/Common/HUD/BaseHUDElement.h"

#include <cmath>

#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr unsigned int kActivateOff = 0;
// Paused with the package pause.
constexpr unsigned int kPackagePauseMask = 2;
// Screen edges in fractions of the screen.
constexpr float kFarEdge = 1.0f;

} // namespace

BaseHUDElement::BaseHUDElement(const BaseArgs* args) : BaseLogic(STATE_COUNT, args, 1)
{
    RegisterStates();
}

// The last BaseLogic argument is one more than the slot index, so slot 2 passes 3. A subclass that
// adds states has to number them from STATE_COUNT, because RegisterStates fills 0 to 2.
BaseHUDElement::BaseHUDElement(const BaseArgs* args, bool stayActive, unsigned int stateCount, unsigned int stateSlot)
    : BaseLogic(stateCount, args, stateSlot + 1), mbStayActive(stayActive), muiStateSlot(stateSlot)
{
    RegisterStates();
}

void BaseHUDElement::RegisterStates()
{
    SetStateFn(STATE_VISIBLE, static_cast<StepFn>(&BaseHUDElement::Update),
               static_cast<TransitionFn>(&BaseHUDElement::EnterVisible), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_TRANSIT_IN, static_cast<StepFn>(&BaseHUDElement::UpdateTransitIn),
               static_cast<TransitionFn>(&BaseHUDElement::EnterTransitIn),
               static_cast<TransitionFn>(&BaseHUDElement::ExitTransitIn), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_TRANSIT_OUT, static_cast<StepFn>(&BaseHUDElement::UpdateTransitOut),
               static_cast<TransitionFn>(&BaseHUDElement::EnterTransitOut),
               static_cast<TransitionFn>(&BaseHUDElement::ExitTransitOut), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
}

// The alpha read here becomes the level that fades rise to, so the window must be at its full
// intended alpha when this is called.
void BaseHUDElement::SetBaseWindow(HUDWndHandle window)
{
    mHud.InitFromHandle(window);
    mfBaseAlpha = mHud.GetAlpha();
}

// Starts hidden with no state requested. The home rectangle is taken from where the window stands
// now, which needs a valid window to be set beforehand. EndDisappear runs here too, so an override
// must cope with a call that follows no Disappear.
void BaseHUDElement::Init()
{
    BaseLogic::Init();
    if (mHud.IsValid())
        mHomeRect = mHud.GetSizeAndPos();
    SetNextState(kNoState, muiStateSlot);
    mHud.SetVisible(false);
    if (!mbStayActive)
        SetActive(false);
    EndDisappear();
    gpAPIGameObj->SetPackagePausableMask(kSelf, nullptr, kPackagePauseMask);
    gpAPIGameObj->SetScaleWithEngine(kSelf, nullptr, true);
}

// A null payload on show or hide means no animation. The two queries return 1 even when there is
// nowhere to write the result.
uint32_t BaseHUDElement::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgShow:
        Appear(data != nullptr && *static_cast<const uint8_t*>(data) != 0);
        return 1;
    case kMsgHide:
        Disappear(data != nullptr && *static_cast<const uint8_t*>(data) != 0);
        return 1;
    case kMsgIsShown:
        if (data != nullptr)
            *static_cast<bool*>(data) = IsShown();
        return 1;
    case kMsgGetWindow:
        if (data != nullptr)
            *static_cast<HUDWndHandle*>(data) = mHud.GetHandle();
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

bool BaseHUDElement::InTransitOut() const
{
    // A pending request decides over the state still running.
    const uint32_t next = GetNextState(muiStateSlot);
    // An Appear during a hide therefore makes this false at once, even while STATE_TRANSIT_OUT is
    // still current.
    if (next != kNoState)
        return next == STATE_TRANSIT_OUT;
    return GetCurrentState(muiStateSlot) == STATE_TRANSIT_OUT;
}

bool BaseHUDElement::IsShown() const
{
    return mHud.IsVisible() && !InTransitOut();
}

void BaseHUDElement::SetActive(bool active)
{
    gpAPIGameObj->Activate(kSelf, nullptr, active ? GLAPIGameObj::kActivateOn : kActivateOff);
}

float BaseHUDElement::UnscaledDelta() const
{
    return gpAPIEngine != nullptr ? gpAPIEngine->GetDeltaTime(DELTA_CLAMPED) : 0.0f;
}

void BaseHUDElement::SetElementAlpha(float alpha)
{
    mHud.SetAlpha(alpha, true);
}

// A fade of zero length counts as immediate. That path restores the base alpha itself, since an
// earlier fade out may have left the window at 0; the animated path leaves visibility to
// EnterTransitIn, which places the window before showing it.
void BaseHUDElement::Appear(bool animate)
{
    if (!animate || muiInKind == TRANSITION_NONE || (muiInKind == TRANSITION_FADE && GetFadeTime() == 0.0f)) {
        SetElementAlpha(mfBaseAlpha);
        SetNextState(STATE_VISIBLE, muiStateSlot);
        mHud.SetVisible(true);
    } else {
        // An earlier slide may have left the window past an edge, where a fade would not be seen.
        if (muiInKind == TRANSITION_FADE)
            mHud.SetPos(mHomeRect.mX, mHomeRect.mY);
        SetNextState(STATE_TRANSIT_IN, muiStateSlot);
    }
    SetActive(true);
}

void BaseHUDElement::Disappear(bool animate)
{
    if (!animate || muiOutKind == TRANSITION_NONE || (muiOutKind == TRANSITION_FADE && GetFadeTime() == 0.0f)) {
        FinishHidden();
        return;
    }
    // A second hide during a running one is dropped, so the fade timer does not start again.
    if (InTransitOut())
        return;
    // EnterTransitOut does not touch the timer, so the fade out relies on this reset.
    mfTransitionTimer = 0.0f;
    SetActive(true);
    SetNextState(STATE_TRANSIT_OUT, muiStateSlot);
}

// Ends immediate hides and the built-in transitions. UpdateTransitOut never finishes a custom one,
// so its subclass has to, for example through Disappear(false), which comes here.
void BaseHUDElement::FinishHidden()
{
    SetNextState(kNoState, muiStateSlot);
    mHud.SetVisible(false);
    if (!mbStayActive)
        SetActive(false);
    EndDisappear();
}

// Subclasses put their frame work in UpdateImp. As registered, it runs in STATE_VISIBLE and not
// during transitions.
void BaseHUDElement::Update(float dt)
{
    UpdateImp(dt);
}

void BaseHUDElement::EnterVisible(uint32_t)
{
    OnVisible();
}

void BaseHUDElement::EnterTransitIn(uint32_t other)
{
    const BURect rect = mHud.GetSizeAndPos();
    // A window already on screen slides from where it is. One that was hidden or on its way out is
    // first placed just outside the screen.
    const bool shown = mHud.IsVisible() && other != STATE_TRANSIT_OUT;
    switch (muiInKind) {
    case TRANSITION_FADE: {
        mHud.SetPos(mHomeRect.mX, mHomeRect.mY);
        const float alpha = mHud.GetAlpha();
        if (alpha < mfBaseAlpha) {
            mfTransitionTimer = alpha;
        } else {
            SetElementAlpha(0.0f);
            mfTransitionTimer = 0.0f;
        }
        break;
    }
    case TRANSITION_LEFT:
        if (!shown)
            mHud.SetPos(kFarEdge, mHomeRect.mY);
        break;
    case TRANSITION_RIGHT:
        if (!shown)
            mHud.SetPos(-rect.mWidth, mHomeRect.mY);
        break;
    case TRANSITION_UP:
        if (!shown)
            mHud.SetPos(mHomeRect.mX, kFarEdge);
        break;
    case TRANSITION_DOWN:
        if (!shown)
            mHud.SetPos(mHomeRect.mX, -rect.mHeight);
        break;
    case TRANSITION_CUSTOM:
        EnterCustomIn();
        break;
    default:
        break;
    }
    // The speed comes from the distance still to go, so this must follow the placement above. From
    // x = 1 to a home of 0.25 in 0.5 seconds it is 0.75 / 0.5 = 1.5 screens per second. An unset
    // duration keeps the stored speed.
    if (mfSlideDuration > 0.0f) {
        const BXVector2 pos = mHud.GetPos();
        const float dx = mHomeRect.mX - pos.x;
        const float dy = mHomeRect.mY - pos.y;
        mfSlideSpeed = std::sqrt(dx * dx + dy * dy) / mfSlideDuration;
    }
    mHud.SetVisible(true);
}

void BaseHUDElement::UpdateTransitIn(float)
{
    const float dt = UnscaledDelta();
    const BXVector2 pos = mHud.GetPos();
    bool home = false;
    switch (muiInKind) {
    case TRANSITION_FADE: {
        mfTransitionTimer += dt;
        const float fadeTime = GetFadeTime();
        // With a base alpha of 0.8, a fade time of 2 and 0.5 seconds gone, this gives 0.5 / 2 *
        // 0.8 = 0.2.
        const float alpha = fadeTime != 0.0f ? mfTransitionTimer / fadeTime * mfBaseAlpha : 1.0f;
        if (alpha < mfBaseAlpha) {
            SetElementAlpha(alpha);
        } else {
            SetElementAlpha(mfBaseAlpha);
            SetNextState(STATE_VISIBLE, muiStateSlot);
        }
        return;
    }
    case TRANSITION_LEFT: {
        const float x = pos.x - mfSlideSpeed * dt;
        // Tested before moving, so an overshooting step is not shown and the window lands exactly
        // on home below.
        home = x <= mHomeRect.mX;
        if (!home)
            mHud.SetPos(x, pos.y);
        break;
    }
    case TRANSITION_RIGHT: {
        const float x = pos.x + mfSlideSpeed * dt;
        home = x >= mHomeRect.mX;
        if (!home)
            mHud.SetPos(x, pos.y);
        break;
    }
    case TRANSITION_UP: {
        const float y = pos.y - mfSlideSpeed * dt;
        home = y <= mHomeRect.mY;
        if (!home)
            mHud.SetPos(pos.x, y);
        break;
    }
    case TRANSITION_DOWN: {
        const float y = pos.y + mfSlideSpeed * dt;
        home = y >= mHomeRect.mY;
        if (!home)
            mHud.SetPos(pos.x, y);
        break;
    }
    case TRANSITION_CUSTOM:
        UpdateCustomIn(dt);
        return;
    default:
        return;
    }
    if (home) {
        mHud.SetPos(mHomeRect.mX, mHomeRect.mY);
        SetNextState(STATE_VISIBLE, muiStateSlot);
    }
}

void BaseHUDElement::ExitTransitIn(uint32_t)
{
    if (muiInKind == TRANSITION_CUSTOM)
        ExitCustomIn();
}

void BaseHUDElement::EnterTransitOut(uint32_t)
{
    float distance = 0.0f;
    switch (muiOutKind) {
    case TRANSITION_FADE:
        // Starting from the present alpha lets a hide that interrupts a fade in continue without a
        // jump.
        mfFadeOutStartAlpha = mHud.GetAlpha();
        break;
    case TRANSITION_LEFT:
        // The travel from home until the window's right side reaches x = 0. With home x 0.1, width
        // 0.3 and a duration of 0.5 the speed becomes 0.4 / 0.5 = 0.8.
        distance = mHomeRect.mX + mHomeRect.mWidth;
        break;
    case TRANSITION_RIGHT:
        distance = kFarEdge - mHomeRect.mX;
        break;
    case TRANSITION_UP:
        distance = mHomeRect.mY + mHomeRect.mHeight;
        break;
    case TRANSITION_DOWN:
        distance = kFarEdge - mHomeRect.mY;
        break;
    case TRANSITION_CUSTOM:
        EnterCustomOut();
        break;
    default:
        break;
    }
    if (mfSlideDuration > 0.0f)
        mfSlideSpeed = distance / mfSlideDuration;
}

void BaseHUDElement::UpdateTransitOut(float)
{
    const float dt = UnscaledDelta();
    const BXVector2 pos = mHud.GetPos();
    const BURect rect = mHud.GetSizeAndPos();
    bool finished = false;
    switch (muiOutKind) {
    case TRANSITION_FADE:
        UpdateFadeOut(dt);
        return;
    case TRANSITION_LEFT: {
        const float x = pos.x - mfSlideSpeed * dt;
        finished = x <= -rect.mWidth;
        if (!finished)
            mHud.SetPos(x, pos.y);
        break;
    }
    case TRANSITION_RIGHT: {
        const float x = pos.x + mfSlideSpeed * dt;
        finished = x >= kFarEdge;
        if (!finished)
            mHud.SetPos(x, pos.y);
        break;
    }
    case TRANSITION_UP: {
        const float y = pos.y - mfSlideSpeed * dt;
        finished = y <= -rect.mHeight;
        if (!finished)
            mHud.SetPos(pos.x, y);
        break;
    }
    case TRANSITION_DOWN: {
        const float y = pos.y + mfSlideSpeed * dt;
        finished = y >= kFarEdge;
        if (!finished)
            mHud.SetPos(pos.x, y);
        break;
    }
    case TRANSITION_CUSTOM:
        UpdateCustomOut(dt);
        return;
    default:
        return;
    }
    if (finished)
        FinishHidden();
}

void BaseHUDElement::UpdateFadeOut(float dt)
{
    mfTransitionTimer += dt;
    const float fadeTime = GetFadeTime();
    // Alpha falls by 1 / fadeTime per second whatever the start, so from 0.5 with a fade time of 1
    // the window is gone after about half a second. A zero fade time gives -1, which finishes at
    // once.
    const float alpha = fadeTime != 0.0f ? mfFadeOutStartAlpha - mfTransitionTimer / fadeTime : -1.0f;
    if (alpha >= 0.0f) {
        SetElementAlpha(alpha);
    } else {
        SetElementAlpha(0.0f);
        FinishHidden();
    }
}

void BaseHUDElement::ExitTransitOut(uint32_t)
{
    if (muiOutKind == TRANSITION_CUSTOM)
        ExitCustomOut();
}

BaseObject* GLInstanciateHUDText(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<HUDText>(args, first, second);
}

void HUDText::Init()
{
    SetBaseWindow(HUD(kWindowName).GetHandle());
    BaseHUDElement::Init();
    // With both kinds set to none, show and hide take effect at once even when the message asks
    // for animation.
    SetTransitions(TRANSITION_NONE, TRANSITION_NONE);
}

uint32_t HUDText::HandleMessage(uint32_t id, void* data)
{
    if (id == kMsgSetText) {
        if (data != nullptr && gpAPIHUD != nullptr)
            gpAPIHUD->TextWndSetText(mHud.GetHandle(), *static_cast<const StringHandle*>(data));
        return 1;
    }
    return BaseHUDElement::HandleMessage(id, data);
}
