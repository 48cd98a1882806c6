/*
 * Runs a health bar and an optional shield bar through the same Bar helpers. Messages switch a bar
 * on or off and set its target; while the bar's state is active, each update moves the shown value
 * towards that target and redraws fill and marker. The bars use separate state layers, so they
 * slide independently. Init binds the windows and registers the element with the HUD manager, and
 * the destructor removes that entry again.
 */
#include "Gamelogic/BaseNPC/Misc/HUDHealthBarDestroyer.h"

#include <algorithm>

#include "BaseUtils/Math/BUVector2.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Gamelogic/Common/HUD/HUDManager.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// The fill's window flag that lets its cut texture show.
constexpr uint32_t kHealthFillFlag = HUD::kFlagVisible;
constexpr float kMarkerLeft = 0.0f;
constexpr float kMarkerRight = 1.0f;
constexpr float kNoAutoHide = 0.0f;

} // namespace

BaseObject* GLInstanciateHUDHealthBarDestroyer(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<HUDHealthBarDestroyer>(args, first, second);
}

HUDHealthBarDestroyer::HUDHealthBarDestroyer(const BaseArgs* args)
    : BaseHUDElement(args, false, STATE_TOTAL, kElementSlot)
{
    // Shown and target start equal, so nothing slides until a value message changes the target.
    mHealth.mfShown = mHealth.mfTarget = kStartHealth;
    mShield.mfShown = mShield.mfTarget = kStartShield;
    SetStateFn(STATE_ACTIVE_HEALTH, static_cast<StepFn>(&HUDHealthBarDestroyer::UpdateActiveHealth),
               static_cast<TransitionFn>(&HUDHealthBarDestroyer::EnterActiveHealth),
               static_cast<TransitionFn>(&HUDHealthBarDestroyer::ExitActiveHealth), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_ACTIVE_SHIELD, static_cast<StepFn>(&HUDHealthBarDestroyer::UpdateActiveShield),
               static_cast<TransitionFn>(&HUDHealthBarDestroyer::EnterActiveShield),
               static_cast<TransitionFn>(&HUDHealthBarDestroyer::ExitActiveShield), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    // Both layers start without a state: Init activates health, while the shield waits for its
    // switch message.
    SetNextState(kNoState, kHealthLayer);
    SetNextState(kNoState, kShieldLayer);
}

HUDHealthBarDestroyer::~HUDHealthBarDestroyer()
{
    HUDManager::RemoveHUD(kHUDEntry);
}

void HUDHealthBarDestroyer::Init()
{
    const BaseArgs* args = GetArgs();
    const auto name = [args](size_t offset) {
        // Without arguments every name becomes kNoWindowName, which also makes the shield test
        // below fail.
        return args != nullptr ? args->ReadField<uint32_t>(offset, kNoWindowName) : kNoWindowName;
    };
    mHealth.mFrame.Init(name(kArgHealthFrame));
    mHealth.mFill.Init(name(kArgHealthFill));
    mHealth.mMarker.Init(name(kArgHealthMarker));
    // The fill's name alone decides whether there is a shield; without it none of the three shield
    // windows is initialised.
    if (name(kArgShieldFill) != kNoWindowName) {
        mShield.mFrame.Init(name(kArgShieldFrame));
        mShield.mFill.Init(name(kArgShieldFill));
        mShield.mMarker.Init(name(kArgShieldMarker));
        mbHasShield = 1;
    }
    SetBaseWindow(HUD(name(kArgBaseWindow)).GetHandle());
    BaseHUDElement::Init();
    SetTransitions(TRANSITION_FADE, TRANSITION_FADE);
    HUDManager::AddHUD(kHUDEntry, kSelf, kHUDStateMask, kNoAutoHide);
    SetNextState(STATE_ACTIVE_HEALTH, kHealthLayer);
    mHealth.mMarker.SetVisible(false);
    mHealth.mFrame.SetVisible(true);
    mHealth.mFill.SetFlag(kHealthFillFlag);
}

uint32_t HUDHealthBarDestroyer::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgAppear:
        HUDManager::ShowHUDElement(kHUDEntry, true, true);
        break;
    case kMsgHealthOn:
        Switch(mHealth, data, STATE_ACTIVE_HEALTH, kHealthLayer);
        break;
    case kMsgHealthValue:
        SetTarget(mHealth, data);
        break;
    case kMsgShieldOn:
        Switch(mShield, data, STATE_ACTIVE_SHIELD, kShieldLayer);
        break;
    case kMsgShieldValue:
        SetTarget(mShield, data);
        break;
    default:
        break;
    }
    // Every message also reaches the element, the bar's own included.
    return BaseHUDElement::HandleMessage(id, data);
}

float HUDHealthBarDestroyer::ArgSpeed(size_t offset) const
{
    return GetArgs() != nullptr ? GetArgs()->ReadField<float>(offset, 0.0f) : 0.0f;
}

// Only a payload byte of exactly 1 switches the bar on; a null payload or another value hides its
// three windows.
void HUDHealthBarDestroyer::Switch(Bar& bar, const void* data, uint32_t state, uint32_t layer)
{
    if (data != nullptr && *static_cast<const uint8_t*>(data) == 1) {
        SetNextState(state, layer);
        bar.mMarker.SetVisible(false);
        bar.mFrame.SetVisible(true);
        bar.mFill.SetVisible(true);
        return;
    }
    // With no state in the layer Slide no longer runs for this bar. A value sent meanwhile moves
    // only the target, and the fill slides on from where it stood once the bar is switched on
    // again.
    SetNextState(kNoState, layer);
    bar.mFrame.SetVisible(false);
    bar.mFill.SetVisible(false);
    bar.mMarker.SetVisible(false);
}

// Sets where the fill is heading and leaves mfShown to Slide. At rest on 1.0, a value of 0.6 shows
// the marker; if 0.3 arrives when the fill has reached 0.8, the marker is left as it is and the
// fill carries on down to 0.3.
void HUDHealthBarDestroyer::SetTarget(Bar& bar, const void* data)
{
    if (data == nullptr)
        return;
    const float value = *static_cast<const float*>(data);
    // A fill already on its way keeps the marker it shows.
    if (bar.mfShown == bar.mfTarget && bar.mfShown != value)
        bar.mMarker.SetVisible(true);
    bar.mfTarget = value;
    Redraw(bar);
}

// The fill is cut to the value, not squeezed: its width and the right edge
// of its texture move together. A value above 1 overflows the frame while
// the marker stays at the frame's ends.
void HUDHealthBarDestroyer::Redraw(Bar& bar)
{
    bar.mFill.SetWidth(bar.mfShown);
    if (gpAPIHUD != nullptr) {
        BUVector2 corners[4] = {};
        // The current corners are read first so that only the right edge, corners 1 and 2,
        // changes. A shown value of 0.4 gives width 0.4 and a right edge at 0.4; at 1.2 both
        // follow, but the marker stops at 1.
        gpAPIHUD->Wnd2DGetUVs(bar.mFill.GetHandle(), corners[0], corners[1], corners[2], corners[3], false);
        corners[1].x = bar.mfShown;
        corners[2].x = bar.mfShown;
        gpAPIHUD->Wnd2DSetUVs(bar.mFill.GetHandle(), corners[0], corners[1], corners[2], corners[3], false);
    }
    bar.mMarker.SetPosX(std::clamp(bar.mfShown, kMarkerLeft, kMarkerRight));
    // Arms the hold in Slide, which later hides the marker.
    bar.mbMarkerUp = 1;
}

void HUDHealthBarDestroyer::Slide(Bar& bar, float dt, float speed)
{
    // The comparison is exact, so the hold can begin only once the interpolation returns the
    // target value itself.
    if (bar.mfShown != bar.mfTarget) {
        bar.mfShown = MathUtil::DoLinearInterpolation(dt, bar.mfShown, bar.mfTarget, speed);
        Redraw(bar);
        return;
    }
    if (bar.mbMarkerUp == 0)
        return;
    // Time adds up only in updates that find the fill at rest, because the moving branch returns
    // earlier.
    bar.mfMarkerTime += dt;
    if (bar.mfMarkerTime < kMarkerHoldTime)
        return;
    bar.mbMarkerUp = 0;
    bar.mMarker.SetVisible(false);
    bar.mfMarkerTime = 0.0f;
}

void HUDHealthBarDestroyer::EnterActiveHealth(uint32_t)
{
    // A bar switched off during the hold leaves a partial count behind, which would shorten the
    // next one.
    mHealth.mfMarkerTime = 0.0f;
}

void HUDHealthBarDestroyer::UpdateActiveHealth(float dt)
{
    Slide(mHealth, dt, ArgSpeed(kArgHealthSpeed));
}

void HUDHealthBarDestroyer::ExitActiveHealth(uint32_t) {}

void HUDHealthBarDestroyer::EnterActiveShield(uint32_t)
{
    mShield.mfMarkerTime = 0.0f;
}

void HUDHealthBarDestroyer::UpdateActiveShield(float dt)
{
    // The speed is read from the arguments on every update and is 0 when there are none.
    Slide(mShield, dt, ArgSpeed(kArgShieldSpeed));
}

void HUDHealthBarDestroyer::ExitActiveShield(uint32_t) {}
