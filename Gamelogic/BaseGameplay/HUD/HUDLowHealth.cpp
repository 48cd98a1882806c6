/*
 * Fades low-health overlay windows in as the hero's health drops and runs a pulsing window while
 * health lies within a set band. Init reads the windows and limits from the argument record,
 * leaves each window dark and switched off, then enters the single active state. From there
 * UpdateActive turns the HealthManager counters into one ratio per frame and hands it to the
 * overlays and the pulse. Messages show or hide the whole set through the windows' visible flag,
 * which the per-frame code leaves alone, so a hide lasts until the respawn message.
 */
#include "Gamelogic/BaseGameplay/HUD/HUDLowHealth.h"

#include <algorithm>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPICurve.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HealthManager.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr unsigned int kPackagePauseMask = 2;
constexpr unsigned int kGroupMask = 0x1008000;
constexpr uint32_t kNoName = 0xFFFFFFFFu;
// While a movie runs no overlay shows.
constexpr GameStateManager::BusyFlag_e kHidingBusyFlag = GameStateManager::BUSYFLAG_MOVIE;

void SwitchWindow(const HUD& window, bool on)
{
    if (gpAPIHUD != nullptr)
        gpAPIHUD->Activate(window.GetHandle(), on);
}

} // namespace

BaseObject* GLInstanciateHUDLowHealth(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<HUDLowHealth>(args, first, second);
}

HUDLowHealth::HUDLowHealth(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&HUDLowHealth::UpdateActive), nullptr, nullptr, nullptr, nullptr,
               nullptr, BaseObjectStateEntry::kNoParent);
}

float HUDLowHealth::HealthRatio()
{
    // No maximum yet (the hero is not set up): full health, nothing shows.
    if (HealthManager::smuiMaxHealth == 0)
        return 1.0f;
    // Both counters become floats before the division, since an integer division would drop the
    // fraction: 30 of 120 gives 0.25. The clamp holds the ratio at 1 if current health exceeds the
    // maximum.
    const float ratio =
        static_cast<float>(HealthManager::smuiCurrentHealth) / static_cast<float>(HealthManager::smuiMaxHealth);
    return std::clamp(ratio, 0.0f, 1.0f);
}

const HUD& HUDLowHealth::GetOverlay(uint32_t index) const
{
    BU_ASSERT(index < muiOverlayCount, "overlay index past the overlays read");
    return maOverlays[index].window;
}

void HUDLowHealth::ReadOverlays()
{
    muiOverlayCount = 0;
    const BaseArgs* args = GetArgs();
    if (args == nullptr || !args->Covers(kOverlaysOffset, sizeof(GLArgBlockArray<BaseArgs>)))
        return;
    const auto* list =
        reinterpret_cast<const GLArgBlockArray<BaseArgs>*>(reinterpret_cast<const uint8_t*>(args) + kOverlaysOffset);
    // Entries past kMaxOverlays are ignored, so the fixed array cannot overflow.
    const uint32_t count = std::min<uint32_t>(list->GetCount(*args), kMaxOverlays);
    for (uint32_t i = 0; i < count; ++i) {
        const BaseArgs* record = list->Get(*args, i);
        Overlay& overlay = maOverlays[muiOverlayCount++];
        overlay.low = record->ReadField<float>(kOverlayLowOffset, 0.0f);
        overlay.high = record->ReadField<float>(kOverlayHighOffset, 0.0f);
        overlay.window.Init(record->ReadField<uint32_t>(kOverlayWindowOffset, kNoName));
    }
}

void HUDLowHealth::Init()
{
    BaseLogic::Init();
    gpAPIGameObj->SetPackagePausableMask(kSelf, nullptr, kPackagePauseMask);
    gpAPIGameObj->AddGroupMask(kSelf, nullptr, kGroupMask);
    ReadOverlays();
    const BaseArgs* args = GetArgs();
    // Without an argument record each setting takes its fallback.
    const auto field = [args](uint32_t offset, auto fallback) {
        return args != nullptr ? args->ReadField(offset, fallback) : fallback;
    };
    mPulse.Init(field(kPulseWindowOffset, kNoName));
    mfPulsePeriod = field(kPulsePeriodOffset, 0.0f);
    mfPulseBelow = field(kPulseBelowOffset, 0.0f);
    mfPulseAbove = field(kPulseAboveOffset, 0.0f);
    const uint32_t curve = field(kPulseCurveOffset, kNoName);
    mhPulseCurve =
        gpAPIResource != nullptr ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_CURVE, curve) : kNoResourceHandle;
    for (uint32_t i = 0; i < muiOverlayCount; ++i) {
        // Zero alpha has to go with the switched-off window: UpdateOverlay compares against this
        // alpha and leaves the window alone while the result is still 0.
        maOverlays[i].window.SetAlpha(0.0f, true);
        maOverlays[i].window.SetVisible(true);
        SwitchWindow(maOverlays[i].window, false);
    }
    mPulse.SetAlpha(0.0f, true);
    mPulse.SetVisible(true);
    SwitchWindow(mPulse, false);
    SetNextState(STATE_ACTIVE, 0);
}

uint32_t HUDLowHealth::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgPostRespawn:
        SetAllVisible(true);
        return 1;
    case kMsgHideAll:
        SetAllVisible(false);
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

void HUDLowHealth::SetAllVisible(bool visible)
{
    for (uint32_t i = 0; i < muiOverlayCount; ++i)
        maOverlays[i].window.SetVisible(visible);
    mPulse.SetVisible(visible);
}

void HUDLowHealth::UpdateActive(float dt)
{
    // Returning here also freezes the pulse clock, so a running pulse resumes at the same point of
    // its curve after the movie.
    if (GameStateManager::GetBusyFlagCount(kHidingBusyFlag) != 0) {
        for (uint32_t i = 0; i < muiOverlayCount; ++i)
            maOverlays[i].window.SetAlpha(0.0f, true);
        mPulse.SetAlpha(0.0f, true);
        return;
    }
    const float ratio = HealthRatio();
    for (uint32_t i = 0; i < muiOverlayCount; ++i)
        UpdateOverlay(maOverlays[i], ratio);
    UpdatePulse(ratio, dt);
}

void HUDLowHealth::UpdateOverlay(Overlay& overlay, float ratio)
{
    bool on = true;
    float alpha = 1.0f;
    if (ratio > overlay.high) {
        on = false;
        alpha = 0.0f;
    } else if (ratio >= overlay.low) {
        // Equal limits reach this line only when the ratio matches both, and the test avoids
        // dividing zero by zero.
        alpha = overlay.high == overlay.low ? 0.0f : 1.0f - (ratio - overlay.low) / (overlay.high - overlay.low);
    }
    // The window's own alpha serves as the memory of the last update, so steady health costs no
    // further HUD calls.
    if (overlay.window.GetAlpha() == alpha)
        return;
    SwitchWindow(overlay.window, on);
    overlay.window.SetAlpha(alpha, true);
}

void HUDLowHealth::UpdatePulse(float ratio, float dt)
{
    // mfPulseBelow is the upper limit of the band and mfPulseAbove the lower, both inclusive. A
    // fade that has begun runs to its end even if health returns to the band.
    if (ratio <= mfPulseBelow && ratio >= mfPulseAbove && !mbFading) {
        if (mfPulseTime > mfPulsePeriod)
            mfPulseTime = 0.0f;
        mbPulsing = true;
        SwitchWindow(mPulse, true);
        mfPulseTime += dt;
        // A period of zero keeps the pulse at the start of its curve.
        const float x = mfPulsePeriod > 0.0f ? mfPulseTime / mfPulsePeriod : 0.0f;
        const float alpha = gpAPICurve != nullptr ? gpAPICurve->GetYFromXPercent(mhPulseCurve, x) : 0.0f;
        mPulse.SetAlpha(alpha, true);
        return;
    }
    if (!mbPulsing)
        return;
    // Outside the band the pulse fades from whatever alpha the curve left. Only at zero is the
    // window switched off and the clock reset, so the next pulse starts from the beginning.
    mbFading = true;
    const float alpha = std::max(mPulse.GetAlpha() - kPulseFadeRate * dt, 0.0f);
    mPulse.SetAlpha(alpha, true);
    if (alpha > 0.0f)
        return;
    SwitchWindow(mPulse, false);
    mbPulsing = false;
    mbFading = false;
    mfPulseTime = 0.0f;
}
