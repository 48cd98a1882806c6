/*
 * Slides or fades a window on and off the lower screen and shows in it the label of the current
 * action. The requested action and the displayed one are kept apart: ChangeAction stores a
 * request, UpdateActive notices the difference and starts an outro, and EnterIntro makes the two
 * equal again. Two pending flags tell UpdateOutro whether to go on to a new intro or to the
 * waiting state, where the window stays hidden until nothing forbids it. A separate overlay window
 * pulses while the requested entry asks for it.
 */
#include "Gamelogic/Common/HUD/HUD_3DS_LowerScreen.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Hud/HUDTxtChars.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kMainSlot = 0;
constexpr uint32_t kSlideCurveName = 0xA167F329u;
constexpr uint32_t kNoWindowName = 0;
// Alpha starts below zero, so on a straight ramp the window stays invisible for the first 0.25 /
// 1.25, a fifth, of the time, while a slide is already moving.
constexpr float kSlideAlphaStart = -0.25f;
constexpr float kSlideAlphaEnd = 1.0f;
constexpr float kTransparent = 0.0f;
constexpr float kOpaque = 1.0f;
constexpr float kNoDelay = 0.0f;
constexpr unsigned int kDeactivate = 0;

using EntryList = GLArgBlockArray<BaseArgs>;
using ActionList = GLArgBlockArray<GLActionArgs>;

float Delta()
{
    return gpAPIEngine != nullptr ? gpAPIEngine->GetDeltaTime(DELTA_CLAMPED) : 0.0f;
}

} // namespace

BaseObject* GLInstanciateHUD_3DS_LowerScreen(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<HUD_3DS_LowerScreen>(args, first, second);
}

HUD_3DS_LowerScreen::HUD_3DS_LowerScreen(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    SetStateFn(STATE_INTRO, static_cast<StepFn>(&HUD_3DS_LowerScreen::UpdateIntro),
               static_cast<TransitionFn>(&HUD_3DS_LowerScreen::EnterIntro), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&HUD_3DS_LowerScreen::UpdateActive),
               static_cast<TransitionFn>(&HUD_3DS_LowerScreen::EnterActive), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_OUTRO, static_cast<StepFn>(&HUD_3DS_LowerScreen::UpdateOutro),
               static_cast<TransitionFn>(&HUD_3DS_LowerScreen::EnterOutro),
               static_cast<TransitionFn>(&HUD_3DS_LowerScreen::ExitOutro), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_WAITING, static_cast<StepFn>(&HUD_3DS_LowerScreen::UpdateWaiting), nullptr, nullptr, nullptr,
               nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    // No state is active at first, so the window stays still until a message or action starts one.
    SetNextState(kNoState, kMainSlot);
}

void HUD_3DS_LowerScreen::PostInit()
{
    if (gpAPIGameObj != nullptr) {
        gpAPIGameObj->SetPackagePausableMask(kSelf, nullptr, kPackagePauseMask);
        gpAPIGameObj->AddGroupMask(kSelf, nullptr, kGroupBits);
    }
    const BaseArgs* args = GetArgs();
    const auto window = [args](uint32_t offset) {
        return args != nullptr ? args->ReadField<uint32_t>(offset, kNoWindowName) : kNoWindowName;
    };
    mMain.Init(window(kArgMainWindow));
    mMain.SetVisible(false);
    mOverlay.Init(window(kArgOverlayWindow));
    mOverlay.SetVisible(false);
    mLabel.Init(window(kArgLabelWindow));
    // The home position has to be read before the first slide, because SetAnimParams measures its
    // offsets from it.
    mvHome = mMain.GetPos();
    const BaseArgs* first = FirstEntry();
    // An element without entries has no action to show and switches itself off. HandleMessage then
    // ignores action requests, because it tests for activity first.
    if (first == nullptr) {
        GLAPIGameObj::Activate(kSelf, nullptr, kDeactivate);
        return;
    }
    muiRequestedAction = first->ReadField<uint32_t>(kEntryAction, 0);
    if (!GLAPIGameObj::IsActive(kSelf, nullptr))
        GLAPIGameObj::Activate(kSelf, nullptr, GLAPIGameObj::kActivateOn);
    SetNextState(kNoState, kMainSlot);
}

const BaseArgs* HUD_3DS_LowerScreen::FirstEntry() const
{
    const BaseArgs* args = GetArgs();
    if (args == nullptr || !args->Covers(kArgEntries, sizeof(EntryList)))
        return nullptr;
    const auto* entries = reinterpret_cast<const EntryList*>(reinterpret_cast<const uint8_t*>(args) + kArgEntries);
    return entries->Get(*args, 0);
}

// An entry too short to hold its action is skipped, and among entries with the same action the
// first wins. Null means that the action is unknown here, and ChangeAction then keeps the current
// one.
const BaseArgs* HUD_3DS_LowerScreen::FindEntry(uint32_t action) const
{
    const BaseArgs* args = GetArgs();
    if (args == nullptr || !args->Covers(kArgEntries, sizeof(EntryList)))
        return nullptr;
    const auto* entries = reinterpret_cast<const EntryList*>(reinterpret_cast<const uint8_t*>(args) + kArgEntries);
    const unsigned count = entries->GetCount(*args);
    for (unsigned i = 0; i < count; ++i) {
        const BaseArgs* entry = entries->Get(i);
        if (entry->Covers(kEntryAction, sizeof(uint32_t)) && entry->ReadField<uint32_t>(kEntryAction, 0) == action)
            return entry;
    }
    return nullptr;
}

bool HUD_3DS_LowerScreen::IsAnimated() const
{
    return GetArgs() != nullptr && GetArgs()->ReadField<uint32_t>(kArgAnimated, 0) != 0;
}

float HUD_3DS_LowerScreen::Duration() const
{
    return GetArgs() != nullptr ? GetArgs()->ReadField<float>(kArgDuration, 0.0f) : 0.0f;
}

// Only kProgressionAction can be held back, and only in two of the player's power states.
// HandleMessage then drops the request, and Show leaves the main window hidden.
bool HUD_3DS_LowerScreen::IsHeldBack(uint32_t action) const
{
    const uint8_t power = PlayerData::smPlayerInfo.muiPowerState;
    return action == kProgressionAction && (power == kPowerStateNone || power == kPowerStateBlocked);
}

// A movie, a pause or a non-zero hide counter is each enough on its own. The counter is raised and
// lowered by messages, so two calls to hide need two to release before the window may return.
bool HUD_3DS_LowerScreen::MustHide() const
{
    return GameStateManager::GetBusyFlagCount(GameStateManager::BUSYFLAG_MOVIE) != 0 ||
           GameStateManager::IsPaused() || miHideCounter != 0;
}

uint32_t HUD_3DS_LowerScreen::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgRequestAction:
        if (data != nullptr && GLAPIGameObj::IsActive(kSelf, nullptr)) {
            const uint32_t action = *static_cast<const uint32_t*>(data);
            if (!IsHeldBack(action))
                ChangeAction(action);
        }
        return 1;
    case kMsgDefaultAction:
        if (GLAPIGameObj::IsActive(kSelf, nullptr) && FirstEntry() != nullptr)
            ChangeAction(FirstEntry()->ReadField<uint32_t>(kEntryAction, 0));
        return 1;
    case kMsgCutsceneHide:
    case kMsgDeathTransition:
        mfHoldTimer = 0.0f;
        if (IsAnimated())
            SetNextState(STATE_OUTRO, kMainSlot);
        else
            mMain.SetVisible(false);
        return 1;
    case kMsgPostRespawn:
    case kMsgCutsceneShow:
        Show();
        return 1;
    case kMsgOverlayIn:
        if (!mbOverlayShown)
            OverlayIn();
        return 1;
    case kMsgOverlayOut:
        if (mbOverlayShown)
            OverlayOut();
        return 1;
    case kMsgHideMore:
        ++miHideCounter;
        return 1;
    case kMsgHideLess:
        --miHideCounter;
        return 1;
    case kMsgGetTransitionTime: {
        // The duration comes from data: a negative or non-finite one reads
        // as 0, and one past the range as the largest.
        if (data == nullptr)
            return 1;
        const float duration = Duration();
        uint32_t whole = 0;
        // As a float the limit rounds up to 4294967296, so every value that reaches the cast fits.
        // NaN fails both comparisons and leaves 0, while positive infinity takes the first branch.
        // The cast cuts off the fraction: 1.75 gives 1.
        if (duration >= static_cast<float>(std::numeric_limits<uint32_t>::max()))
            whole = std::numeric_limits<uint32_t>::max();
        else if (duration > 0.0f)
            whole = static_cast<uint32_t>(duration);
        *static_cast<uint32_t*>(data) = whole;
        return 1;
    }
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

uint32_t HUD_3DS_LowerScreen::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr)
        return BaseLogic::HandleAction(context);
    switch (context->mpAction->muiTypeId) {
    case kActionShow:
        // Without this test a repeated action would start the intro again on a window that is
        // already up.
        if (!mMain.IsVisible())
            Show();
        return 1;
    case kActionHide:
        if (mMain.IsVisible())
            Hide();
        return 1;
    case kActionTouched: {
        // While a change is pending the window still shows the old action, so a touch is swallowed
        // instead of running the actions of an entry that is not on display yet.
        if (muiDisplayedAction != muiRequestedAction)
            return 1;
        const BaseArgs* entry = FindEntry(muiRequestedAction);
        const BaseArgs* args = GetArgs();
        if (entry == nullptr || !entry->Covers(kEntryActions, sizeof(ActionList)))
            return 1;
        const auto* list =
            reinterpret_cast<const ActionList*>(reinterpret_cast<const uint8_t*>(entry) + kEntryActions);
        TriggerUtil::SendActions(*args, *list, nullptr, TriggerDebugInfo{});
        return 1;
    }
    default:
        return BaseLogic::HandleAction(context);
    }
}

// Records the new action and leaves the swap to UpdateActive, or to the next intro if the window
// is hidden. The overlay follows the new entry at once. An unknown or already requested action
// changes nothing.
void HUD_3DS_LowerScreen::ChangeAction(uint32_t action)
{
    if (action == muiRequestedAction)
        return;
    const BaseArgs* entry = FindEntry(action);
    if (entry == nullptr)
        return;
    // Leaves the displayed action up for at least kMinimumHold more. A longer remaining time is
    // kept, and a timer that has already run below zero is raised to the minimum.
    mfHoldTimer = std::max(mfHoldTimer, kMinimumHold);
    muiRequestedAction = action;
    const bool overlay = entry->ReadField<uint32_t>(kEntryOverlay, 0) != 0;
    if (overlay && !mbOverlayShown)
        OverlayIn();
    else if (!overlay && mbOverlayShown)
        OverlayOut();
}

// Describes intro and outro as one movement from the offset to the home position; the outro plays
// it backwards through the reverse flag.
void HUD_3DS_LowerScreen::SetAnimParams(bool outro)
{
    const ResourceHandle curve =
        gpAPIResource != nullptr ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_CURVE, kSlideCurveName)
                                 : kNoResourceHandle;
    const uint32_t direction = GetArgs() != nullptr ? GetArgs()->ReadField<uint32_t>(kArgDirection, 0) : 0;
    static const BXVector2* const kOffsets[] = {&BXVector2::sUnitInvX, &BXVector2::sUnitX, &BXVector2::sUnitInvY,
                                                &BXVector2::sUnitY};
    static_assert(std::size(kOffsets) == DIRECTION_FROM_ABOVE + 1, "one offset for each slide direction");
    uint32_t flags = 0;
    // The direction indexes the table, so its range is tested first. A value that is neither a
    // slide nor a fade sets up no movement and adds no animation flags.
    if (direction <= DIRECTION_FROM_ABOVE) {
        mMain.AnimSetTranslation(mvHome + *kOffsets[direction], mvHome, curve, curve);
        mMain.AnimSetAlpha(kSlideAlphaStart, kSlideAlphaEnd, curve);
        flags = kSlideFlags;
    } else if (direction == DIRECTION_FADE) {
        mMain.AnimSetAlpha(kSlideAlphaStart, kSlideAlphaEnd, curve);
        flags = kFadeFlags;
    }
    const float delay = GetArgs() != nullptr ? GetArgs()->ReadField<float>(kArgDelay, kNoDelay) : kNoDelay;
    mMain.AnimSetTiming(Duration(), delay);
    mMain.SetFlags(outro ? flags | AnimatedHUD::kFlagReverse : flags);
    mMain.AnimReset();
}

// mbOverlayShown says that the overlay is wanted, mbOverlayActive that it still has to be animated
// or hidden. OverlayOut clears only the first; the second stays set until the fade-out has ended
// or an intro cuts it short.
void HUD_3DS_LowerScreen::OverlayIn()
{
    mOverlay.SetFlags(0);
    mOverlay.AnimSetTiming(kOverlayInTime, kNoDelay);
    mOverlay.AnimSetAlpha(kTransparent, kOpaque, kNoResourceHandle);
    mOverlay.SetFlags(kPulseFlags);
    mOverlay.AnimReset();
    mOverlay.SetVisible(true);
    mbOverlayShown = true;
    mbOverlayActive = true;
}

// The pulse's loop and ping-pong go first, so the fade ends after its time
// and the window can be hidden.
void HUD_3DS_LowerScreen::OverlayOut()
{
    mOverlay.SetFlags(0);
    mOverlay.AnimSetTiming(kOverlayOutTime, kNoDelay);
    // Starts at the alpha the pulse has reached, so the overlay does not jump: caught at 0.4, it
    // fades from 0.4 to 0.
    mOverlay.AnimSetAlpha(mOverlay.GetAlpha(), kTransparent, kNoResourceHandle);
    mOverlay.SetFlags(kFadeFlags);
    mOverlay.AnimReset();
    mbOverlayShown = false;
}

void HUD_3DS_LowerScreen::Show()
{
    HUD frame(kFrameWindowName);
    if (!frame.IsVisible())
        frame.SetVisible(true);
    if (IsHeldBack(muiRequestedAction))
        return;
    // The request is not dropped: the waiting state tries again on each update.
    if (MustHide()) {
        SetNextState(STATE_WAITING, kMainSlot);
        return;
    }
    if (IsAnimated())
        SetNextState(STATE_INTRO, kMainSlot);
    else
        mMain.SetVisible(true);
}

void HUD_3DS_LowerScreen::Hide()
{
    if (IsAnimated())
        SetNextState(STATE_OUTRO, kMainSlot);
    else
        mMain.SetVisible(false);
}

void HUD_3DS_LowerScreen::EnterIntro(uint32_t)
{
    // From here on both actions agree, which lets touches through again. The pending flags are
    // cleared so that a later outro does not act on an old reason.
    muiDisplayedAction = muiRequestedAction;
    mbReIntroPending = false;
    mbWaitingPending = false;
    SetAnimParams(false);
    mMain.SetVisible(true);
    const BaseArgs* entry = FindEntry(muiDisplayedAction);
    const StringHandle text =
        entry != nullptr && gpAPIHUD != nullptr
            ? gpAPIHUD->FindStringFromCRC(entry->ReadField<uint32_t>(kEntryLabel, HUDTxtChars::kNoString))
            : HUDTxtChars::kNoString;
    // When no string is found, the label keeps the text it had.
    if (text != HUDTxtChars::kNoString)
        mLabel.SetText(text);
    // The fade-out advances only in the active state, so one that an outro interrupted is ended
    // here by hiding the overlay.
    if (mbOverlayActive && !mbOverlayShown) {
        mOverlay.SetVisible(false);
        mbOverlayActive = false;
    }
}

void HUD_3DS_LowerScreen::UpdateIntro(float)
{
    mMain.AnimUpdate(Delta());
    if (mMain.GetTime() >= Duration())
        SetNextState(STATE_ACTIVE, kMainSlot);
}

void HUD_3DS_LowerScreen::EnterActive(uint32_t)
{
    // Replaces any hold that ChangeAction set during the intro, so a change requested that early
    // waits for the full configured time.
    mfHoldTimer = GetArgs() != nullptr ? GetArgs()->ReadField<float>(kArgHoldTime, 0.0f) : 0.0f;
}

void HUD_3DS_LowerScreen::UpdateActive(float)
{
    const float dt = Delta();
    mfHoldTimer -= dt;
    // Hiding is tested before a pending change of action. The change is not lost, since the intro
    // after the wait takes the requested action.
    if (MustHide()) {
        mbWaitingPending = true;
        SetNextState(STATE_OUTRO, kMainSlot);
        return;
    }
    // Several requests within the hold time lead to a single swap, to the last of them, because
    // only the latest request is stored.
    if (mfHoldTimer <= 0.0f && muiDisplayedAction != muiRequestedAction) {
        mbReIntroPending = true;
        SetNextState(STATE_OUTRO, kMainSlot);
        return;
    }
    // The overlay stands still while a change is pending, and its fade-out is finished only while
    // both actions agree.
    if (!mbOverlayActive || muiDisplayedAction != muiRequestedAction)
        return;
    mOverlay.AnimUpdate(dt);
    if (!mbOverlayShown && mOverlay.GetTime() >= kOverlayOutTime) {
        mOverlay.SetVisible(false);
        mbOverlayActive = false;
    }
}

void HUD_3DS_LowerScreen::EnterOutro(uint32_t)
{
    SetAnimParams(true);
}

void HUD_3DS_LowerScreen::UpdateOutro(float)
{
    mMain.AnimUpdate(Delta());
    if (mMain.GetTime() < Duration())
        return;
    // With neither flag set the outro came from a plain hide, and the window stays away until Show
    // is called.
    if (mbReIntroPending)
        SetNextState(STATE_INTRO, kMainSlot);
    else if (mbWaitingPending)
        SetNextState(STATE_WAITING, kMainSlot);
    else
        SetNextState(kNoState, kMainSlot);
}

void HUD_3DS_LowerScreen::ExitOutro(uint32_t)
{
    // Runs on every way out of the outro; for a swap, EnterIntro shows the window again with the
    // new label.
    mMain.SetVisible(false);
}

void HUD_3DS_LowerScreen::UpdateWaiting(float)
{
    // Polls all the reasons for hiding, so the window returns in the first update in which none of
    // them holds.
    if (MustHide())
        return;
    if (IsAnimated())
        SetNextState(STATE_INTRO, kMainSlot);
    else
        mMain.SetVisible(true);
}
