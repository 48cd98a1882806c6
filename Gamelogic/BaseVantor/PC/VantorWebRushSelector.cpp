/*
 * Turns the rush button into a tap rush, a rush back or slowed-down targeting, and hands the
 * chosen ghost to the rush. The main slot rests in WaitInstantGhost; a hold leads to Slow, then to
 * TargetSelect, or to Inputs while selection is suppressed, and back to the wait. Two more states
 * wait for a dodge or a button mash and share the wait's tap, back and hold tests. The detective
 * slot runs beside targeting and owns the halos of unreachable targets. Permission is a flag that
 * the plain wait uses up, so callers have to grant it again.
 */
#include "Gamelogic/BaseVantor/PC/VantorWebRushSelector.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIEmitter.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/HaloParams.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/BaseGameplay/FX/ArkelSenseTingle.h"
#include "Gamelogic/BaseGameplay/Objects/AntiWebRushZone.h"
#include "Gamelogic/BaseGameplay/Objects/InteractiveObjectModule.h"
#include "Gamelogic/BaseVantor/Manager/ContextualGhostManager.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostManager.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorHurtHelper.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Camera/RegisterCamData.h"
#include "Gamelogic/Common/HUD/HUDButtonPrompts.h"
#include "Gamelogic/Common/Manager/TimeScaleManager.h"
#include "Gamelogic/Common/Manager/Upgrade/UpgradeManager.h"
#include "Gamelogic/Common/Util/MessageUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/DDT.h"
#include "Gamelogic/Main/Math/GLArgMultiValue.h"
#include "Gamelogic/Main/SelfHandle.h"
#include "Gamelogic/Main/Util/PropertyFile.h"

// Both structures go out as raw memory, so a changed layout should stop the build here and not
// reach the receiver.
static_assert(sizeof(HaloParams) == 28);
static_assert(sizeof(TimeScaleManager::Retarget_MsgData) == 8);

namespace {

// The hero: the selector runs inside the hero's logic.
// A state request that leaves the slot's state.
constexpr uint32_t kLeaveState = BaseObject::kFirstSpecialState;

// The main module's situation bit: the hero hangs under a ceiling.
constexpr uint32_t kStateFlagCeiling = 0x100;
// The hero's concurrent slot that may run the photo module.
constexpr uint32_t kPhotoSlot = 7;
constexpr uint32_t kIndoorContext = 1;

// The hero's construction arguments: actions fired when targeting slows
// time and when it ends.
constexpr uint32_t kSlowStartActionsOffset = 0x18;
constexpr uint32_t kSlowEndActionsOffset = 0x1C;

// The targeting's time-scale request.
constexpr float kfSlowBlend = 0.1f;
// Used on entering the wait, where time has to be back to normal without a blend; the other exits
// blend out over kfSlowBlend.
constexpr float kfStopAtOnce = 0.0f;
constexpr float kfHeroFullSpeed = 1.0f;
constexpr uint32_t kNoTimeScaleFlags = 0;

// Camera slots: the selection camera's registration, the unregistration of
// the targeting (its slot, any camera) and of a Slow left early (any slot).
constexpr uint32_t kSelectionCameraPriority = 13;
constexpr uint32_t kSelectionCameraLayer = 0;
constexpr uint32_t kAnyCameraPriority = 14;
constexpr uint32_t kAnyCameraLayer = 3;
constexpr uint8_t kCameraTransition = 3;

constexpr float kfWebRushCamBlend = 3.0f;
constexpr uint32_t kSelectorShownValue = 4;

// The selector effect grows from 1 to 1 + 79 = 80 times its size.
constexpr float kfFXGrowth = 79.0f;

// The button-mash prompt.
constexpr uint32_t kPromptPriority = 8;
constexpr uint32_t kPromptDisplayKind = 1;
constexpr uint32_t kPromptText = 0x23274D05;
constexpr uint32_t kPromptSecondText = 0x4E962D73;
constexpr uint32_t kPromptExtra = 0;

// The rush-back ghost that the wall idle hands to the rush.
constexpr uint8_t kRetreatOption78 = 0;
constexpr uint8_t kRetreatCutMode = 2;

// Reads the first byte of a message's data. Callers have to rule out null before, as the message
// cases below do.
uint8_t ByteOf(const void* data)
{
    return *static_cast<const uint8_t*>(data);
}

// Queues a message for later delivery, in contrast to Send, whose reply is used at once. Without a
// logic interface or a receiver the message is dropped silently.
void Post(GameObjHandle to, uint32_t id, const void* data, uint32_t size,
          EngineStates_e phase = ENGINE_STATE_CURRENT_PHASE)
{
    if (gpAPILogic != nullptr && to != kNoGameObjHandle)
        gpAPILogic->PostMessage(to, nullptr, id, data, size, phase);
}

using MessageUtil::Send;

} // namespace

// Fills the state table, then looks up the parameter blocks, cameras and managers once for the
// selector's lifetime. A missing parameter block is tolerated here and again in GetTimerValue.
VantorWebRushSelector::VantorWebRushSelector() : VantorBaseModule(STATE_COUNT, kSlotCount)
{
    SetStateFn(STATE_WAITINSTANTGHOST, static_cast<StepFn>(&VantorWebRushSelector::UpdateWaitInstantGhost),
               static_cast<TransitionFn>(&VantorWebRushSelector::EnterWait),
               static_cast<TransitionFn>(&VantorWebRushSelector::ExitWait), nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_SLOW, static_cast<StepFn>(&VantorWebRushSelector::UpdateSlow),
               static_cast<TransitionFn>(&VantorWebRushSelector::EnterSlow),
               static_cast<TransitionFn>(&VantorWebRushSelector::ExitSlow), nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_TARGETSELECT, static_cast<StepFn>(&VantorWebRushSelector::UpdateTargetSelect),
               static_cast<TransitionFn>(&VantorWebRushSelector::EnterTargetSelect),
               static_cast<TransitionFn>(&VantorWebRushSelector::ExitTargetSelect), nullptr, nullptr, nullptr,
               kNoState);
    SetStateFn(STATE_WAITDODGEBUTTONMASHINSTANT,
               static_cast<StepFn>(&VantorWebRushSelector::UpdateWaitDodgeButtonMashInstant),
               static_cast<TransitionFn>(&VantorWebRushSelector::EnterWaitDodgeButtonMashInstant),
               static_cast<TransitionFn>(&VantorWebRushSelector::ExitWaitDodgeButtonMashInstant), nullptr, nullptr,
               nullptr, kNoState);
    // Registered with a step only. What the state needs, the target and the pending flag, is set
    // by StartDodgeWait before the change.
    SetStateFn(STATE_WAITDODGEINSTANT, static_cast<StepFn>(&VantorWebRushSelector::UpdateWaitDodgeInstant), nullptr,
               nullptr, nullptr, nullptr, nullptr, kNoState);
    // Meant for kDetectiveSlot, not the main slot: UpdateSlow starts it and EndTargeting leaves
    // it. Its exit function is what switches the halos off.
    SetStateFn(STATE_DETECTIVEMODE, static_cast<StepFn>(&VantorWebRushSelector::UpdateDetectiveMode),
               static_cast<TransitionFn>(&VantorWebRushSelector::EnterDetectiveMode),
               static_cast<TransitionFn>(&VantorWebRushSelector::ExitDetectiveMode),
               static_cast<StepFn>(&VantorWebRushSelector::PostLogicUpdateDetectiveMode), nullptr, nullptr, kNoState);
    SetStateFn(STATE_INPUTS, static_cast<StepFn>(&VantorWebRushSelector::UpdateInputs),
               static_cast<TransitionFn>(&VantorWebRushSelector::EnterUpdateInputs),
               static_cast<TransitionFn>(&VantorWebRushSelector::ExitUpdateInputs), nullptr, nullptr, nullptr,
               kNoState);

    mpGhostParams = VantorHurtHelper::FindParamBlock(kGhostParamsName);
    mpSelectTimeParams = VantorHurtHelper::FindParamBlock(kSelectTimeParamsName);
    mhSelectionCameraDefault = FindObject(kSelectionCameraName);
    mhSelectionCameraCrawl = FindObject(kSelectionCameraCrawlName);
    mhContextualGhostManager = FindObject(ContextualGhostManager::kName);
    mSelectionHUD.Init(kSelectionHUDName);
    smbMatSwapDisabled = PropertyFile::sGlobalFile.GetBool(PropertyFile::kuiWebRushMatSwapOffKey, false);

    // Without the ghost block: an empty time curve and no puzzle effect.
    if (mpGhostParams != nullptr && mpGhostParams->Covers(kTimeCurveOffset, sizeof(GLCurveArgs))) {
        // The curve lies inside the parameter block at a byte offset. Covers has confirmed that
        // the whole structure fits before the pointer is formed.
        const auto* curve =
            reinterpret_cast<const GLCurveArgs*>(reinterpret_cast<const uint8_t*>(mpGhostParams) + kTimeCurveOffset);
        mTimeCurve.Initialize(curve, *mpGhostParams);
    }
    InitSelectionEmmiter();
    const uint32_t puzzleFX = mpGhostParams != nullptr
                                  ? mpGhostParams->ReadField<uint32_t>(kPuzzleFXSourceOffset, kNoGameObjHandle)
                                  : kNoGameObjHandle;
    // Stored in a static of another module, so that the interactive objects share the one emitter.
    // An unset name is kept as no handle and is not looked up.
    InteractiveObjectModule::smhWebRushPuzzleFXSource =
        puzzleFX == kNoGameObjHandle ? kNoGameObjHandle : GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_EMITTER, puzzleFX);
}

void VantorWebRushSelector::OnModuleRegistered()
{
    InitGhost();
}

void VantorWebRushSelector::Activate(LogicModuleEnabled_MsgData&)
{
    SetNextState(STATE_WAITINSTANTGHOST, kMainStateSlot);
    mhSelectorFX = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_3DOBJ, kSelectorFXName);
}

// Permission entries.

bool VantorWebRushSelector::AllowWebRush(bool backWithRush, bool noHold, bool backOnly)
{
    // Rewrites all four permission bits, so it can withdraw as well as grant: three false
    // arguments clear everything, while noHold alone sets kAllow and kNoHold. The overloads with a
    // float only add to what is there, apart from the one that also clears kBackOnly.
    SetBit(muiAllowFlags, kAllow, backWithRush || noHold || backOnly);
    SetBit(muiAllowFlags, kBackWithRush, backWithRush);
    SetBit(muiAllowFlags, kNoHold, noHold);
    SetBit(muiAllowFlags, kBackOnly, backOnly);
    return false;
}

bool VantorWebRushSelector::AllowWebRush(float)
{
    // Clears kBackOnly because HoldTest refuses a hold while that bit is set. kNoHold is left as
    // the last full call set it.
    muiAllowFlags = static_cast<uint8_t>((muiAllowFlags | kAllow | kBackWithRush) & ~kBackOnly);
    return false;
}

bool VantorWebRushSelector::AllowWebRushBackOnly(float)
{
    // Leaves kBackWithRush alone. If that is still set, WaitStep takes its combined branch and a
    // tap stays possible, but HoldTest sees kBackOnly and starts no targeting.
    muiAllowFlags |= kAllow | kBackOnly;
    return false;
}

bool VantorWebRushSelector::AllowWebRushHoldBefore(float)
{
    muiAllowFlags |= kAllow | kBackWithRush;
    return false;
}

bool VantorWebRushSelector::AllowWebRushAirborne(float)
{
    // Lasts until UpdateWaitInstantGhost uses up a permission and clears it; other objects read it
    // through kMsgGetAirborne.
    mbAirborneAllowed = 1;
    return false;
}

bool VantorWebRushSelector::IsTargetingOpen() const
{
    // Anything but the plain wait counts as open, including the two states that wait for a dodge
    // or a button mash.
    const uint32_t state = GetCurrentState(kMainStateSlot);
    return state != kNoState && state != STATE_WAITINSTANTGHOST;
}

// Rush back.

bool VantorWebRushSelector::CanWebRushBack() const
{
    // The checks are ordered by strength: hanging under a ceiling permits the rush back even when
    // it is blocked or not enabled, the photo and rush-back modules then refuse it, and only after
    // that do the two flags decide. Without a main module the flags alone count.
    const Vantor* hero = GetVantor();
    VantorModule* main = hero != nullptr ? hero->GetMainModule() : nullptr;
    if (main != nullptr && (main->GetStateFlag() & kStateFlagCeiling) != 0)
        return true;
    if (main != nullptr &&
        (main->GetModuleType() == Vantor::VNMODULE_PHOTO || main->GetModuleType() == Vantor::VNMODULE_WEBRUSHBACK))
        return false;
    if ((muiStateFlags & kBackBlocked) != 0 || (muiConfigFlags & kRushBackAllowed) == 0)
        return false;
    return true;
}

void VantorWebRushSelector::PerformWebRushBack()
{
    // Asks the ghost manager for a destination by letting it fill the local ghost. On a wall only
    // the indoor retreat is tried; elsewhere the normal back ghost comes first and the retreat is
    // the indoor fallback.
    Vantor* hero = GetVantor();
    if (hero == nullptr || hero->GetMainModule() == nullptr)
        return;
    const GameObjHandle manager = PlayerData::smhWebRushManager;
    const bool indoors = PlayerData::smPlayerInfo.muiPlayerContext == kIndoorContext;
    WebRushGhost ghost;
    // Returns true only when a retreat ghost was found and handed over. It reuses the ghost of the
    // enclosing method, so a failed attempt leaves that ghost invalid for the code that follows.
    const auto retreat = [&] {
        Send(manager, WebRushGhostManager::kMsgWebRushRetreat, &ghost);
        if (!ghost.IsValid())
            return false;
        ghost.Option78 = kRetreatOption78;
        ghost.CutMode = kRetreatCutMode;
        HandToRush(ghost);
        return true;
    };
    // Outdoors a hero on a wall gets no rush back at all, and the method ends here.
    if (hero->GetCurrentMainModuleType() == Vantor::VNMODULE_WALLIDLE) {
        if (indoors)
            retreat();
        return;
    }
    Send(manager, WebRushGhostManager::kMsgWebRushBack, &ghost);
    if (!ghost.IsValid() && indoors && retreat())
        return;
    // Reached with an invalid ghost as well, when the manager found nothing and the retreat did
    // not apply or failed. The rush-back module therefore has to cope with a ghost that has no
    // destination.
    hero->GetWebRushBack().SetNextGhost(ghost, true);
}

void VantorWebRushSelector::HandToRush(WebRushGhost& ghost)
{
    SetNextGhost(&ghost);
}

// The wait step of states 0, 3 and 4.

void VantorWebRushSelector::WaitStep(float t)
{
    // The hold time is counted before the suppression test, so a press made while selection is
    // suppressed already counts when the suppression ends.
    if (Input(kInputWebRush) >= kfPressedReading)
        mfHoldTime += t;
    if (PlayerData::smPlayerInfo.mbSelectionSuppress != 0)
        return;
    // Three cases follow. With neither bit, a tap or a hold is possible. With kBackOnly alone,
    // only the back button works, since HoldTest refuses that bit. With kBackWithRush, the back
    // button comes first and then the tap.
    const bool backWithRush = (muiAllowFlags & kBackWithRush) != 0;
    const bool backOnly = (muiAllowFlags & kBackOnly) != 0;
    if (!backWithRush && !backOnly) {
        if (TapTest())
            return;
    } else if (!backWithRush) {
        if (BackTest())
            return;
    } else {
        if (BackTest())
            return;
        // The result can be ignored: a tap resets the hold time to 0, so HoldTest below finds
        // nothing to start.
        TapTest();
        muiAllowFlags &= static_cast<uint8_t>(~kBackWithRush);
        // Set after a successful dodge or button mash. It skips one HoldTest, so the button used
        // there does not open the targeting in the same breath.
        if ((muiStateFlags & kSkipHoldOnce) != 0) {
            muiStateFlags &= static_cast<uint8_t>(~kSkipHoldOnce);
            return;
        }
    }
    HoldTest();
}

// A tap is recognised on release: the reading is back to 0 and the time collected lies above 0 and
// at most kfTapTime. Inside an anti-rush zone the tap is still used up, only without choosing a
// ghost.
bool VantorWebRushSelector::TapTest()
{
    if (Input(kInputWebRush) != 0.0f || mfHoldTime <= 0.0f || mfHoldTime > kfTapTime)
        return false;
    if (!HeroInAntiZone())
        SelectCenterGhost();
    mfHoldTime = 0.0f;
    return true;
}

// Returns true once the rush back was attempted, whether or not a destination was found, and
// WaitStep then skips its other tests for this update.
bool VantorWebRushSelector::BackTest()
{
    if (!InputDown(kInputWebRushBack) || !CheckWebRushBack() || HeroInAntiZone())
        return false;
    PerformWebRushBack();
    return true;
}

void VantorWebRushSelector::HoldTest()
{
    // A released button forgets its hold time, even one longer than a tap that was refused by a
    // flag or a zone. A later press has to start from 0.
    if (Input(kInputWebRush) == 0.0f)
        mfHoldTime = 0.0f;
    if (mfHoldTime < kfTapTime || (muiAllowFlags & (kBackOnly | kNoHold)) != 0 || HeroInAntiZone())
        return;
    SetNextState(STATE_SLOW, kMainStateSlot);
}

// The danger-sense tingle's emitter carries the targeting flag while the
// selector slows time; a missing tingle is left alone (no handle means
// every emitter to the engine).
void VantorWebRushSelector::SetTingleEmitterFlag(bool on)
{
    const GameObjHandle tingle = ArkelSenseTingle::smuiTingleFX;
    if (tingle == kNoGameObjHandle || gpAPIEmitter == nullptr)
        return;
    if (on)
        gpAPIEmitter->AddFlags(tingle, nullptr, kTingleTargetingFlag);
    else
        gpAPIEmitter->RemoveFlags(tingle, nullptr, kTingleTargetingFlag);
}

// WaitInstantGhost.

void VantorWebRushSelector::EnterWait(uint32_t)
{
    // Brings everything back to rest whichever state was left: effects, time scale, hero flag and
    // display. The hold time restarts at 0, so a hold that led into targeting is not counted
    // twice.
    SetTingleEmitterFlag(false);
    muiStateFlags &= static_cast<uint8_t>(~kCameraRefused);
    mhCenterGhostObj = kNoGameObjHandle;
    ContextualGhostManager::DisplayContextualGhosts(CONTEXTUALLAYER_WEBRUSH, true);
    SetHeroSelectorActive(false);
    KillGhostFX();
    mfHoldTime = 0.0f;
    StopTimeScale(kfStopAtOnce);
    PlayerData::mbIsWebRushSelectorActive = false;
    Send(FindObject(kSelectorDisplayName), kMsgSelectorHidden, nullptr);
}

void VantorWebRushSelector::UpdateWaitInstantGhost(float)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    // The photo module may run as the main module or in a concurrent slot; either one keeps the
    // selector quiet.
    const BaseObject* photo = &hero->GetPhoto();
    if (hero->GetMainModule() == photo || hero->GetCurrentModule(kPhotoSlot) == photo)
        return;
    // Cancel and UpdateInputs set kWaitRelease. While it is set the wait does nothing until the
    // button reads as released, or the same hold would open the targeting again.
    if ((muiModeFlags & kWaitRelease) != 0 && Input(kInputWebRush) >= kfPressedReading)
        return;
    muiModeFlags &= static_cast<uint8_t>(~kWaitRelease);
    // The pending bits outlive the state change. If the selector comes back to the wait while a
    // button mash or dodge is still open, it is sent to the matching state again, the button mash
    // first.
    if ((muiModeFlags & kButtonMashPending) != 0) {
        SetNextState(STATE_WAITDODGEBUTTONMASHINSTANT, kMainStateSlot);
        return;
    }
    if ((muiModeFlags & kDodgePending) != 0) {
        SetNextState(STATE_WAITDODGEINSTANT, kMainStateSlot);
        return;
    }
    if ((muiStateFlags & kRushMovingIn) != 0)
        return;
    if ((muiModeFlags & kAlwaysAllow) != 0)
        muiAllowFlags |= kAllow;
    if ((muiAllowFlags & kAllow) == 0)
        return;
    // Permission counts for one update: it is cleared here and has to be granted again by an
    // AllowWebRush call or by kAlwaysAllow above. Updates without it do not reach WaitStep, so the
    // hold time stands still in them.
    muiAllowFlags &= static_cast<uint8_t>(~kAllow);
    mbAirborneAllowed = 0;
    WaitStep(RealDeltaTime());
}

void VantorWebRushSelector::ExitWait(uint32_t)
{
    // Runs on the way into the dodge waits too, not only into Slow, so the display and the active
    // flag are on during those as well.
    uint32_t shown = kSelectorShownValue;
    Send(FindObject(kSelectorDisplayName), kMsgSelectorShown, &shown);
    PlayerData::mbIsWebRushSelectorActive = true;
    shSelectedGhost = kNoGameObjHandle;
    sfMatAnimTime = 0.0f;
}

// Slow.

void VantorWebRushSelector::EnterSlow(uint32_t)
{
    // Opens the slow phase before any target can be picked: camera, effects, hero actions and then
    // the time scale. ExitSlow or ExitTargeting takes these back, depending on which state
    // follows.
    SetTingleEmitterFlag(true);
    if ((muiModeFlags & kUseSelectionCamera) != 0)
        RegisterCamera();
    muiStateFlags &= static_cast<uint8_t>(~kStickChosen);
    // The destination lives in the contextual manager: read here only.
    WebRushGhost* destination = nullptr;
    Send(mhContextualGhostManager, ContextualGhostManager::kMsgGetSelectedAddress, &destination);
    mhCenterGhostObj = destination != nullptr ? destination->Register.Object : kNoGameObjHandle;
    ContextualGhostManager::DisplayContextualGhosts(CONTEXTUALLAYER_WEBRUSH, false);
    // -1 means that no candidate is selected; PostUpdateTargetSelect tests for it before using the
    // value as an index.
    miSelected = -1;
    muiModeFlags &= static_cast<uint8_t>(~(kWaitRelease | kMarkersHidden));
    SendHeroSlowActions(true);
    SetHeroSelectorActive(true);
    mfStateTime = 0.0f;
    // Only the time scale depends on this setting. The camera, the markers and the hero's actions
    // above happen with it off as well.
    if ((muiConfigFlags & kTimeSlowEnabled) == 0)
        return;
    // The hero moves at full speed if the player info says so, and otherwise at the same slowed
    // speed as the world.
    const float heroScale = PlayerData::smPlayerInfo.mbTimeScale != 0 ? kfHeroFullSpeed : sfSlowSpeed;
    // Held for the maximum time, so it ends by StopTimeScale with the same key. UpdateTimeScale
    // uses that key to change the speed in between.
    TimeScaleManager::StartTimeScale(sfSlowSpeed, kTimeScaleKey, Enums::TIMESCALEPRIORITY_4, kNoTimeScaleFlags,
                                     kfSlowBlend, TimeScaleManager::kMaxHoldTime, kfSlowBlend, kNoGameObjHandle,
                                     heroScale);
}

void VantorWebRushSelector::UpdateSlow(float)
{
    if (smbUseFocusCamSelection && InputDown(kInputCancel)) {
        Cancel();
        return;
    }
    // Counts with RealDeltaTime and ignores the step passed in, as the other targeting timers do.
    mfStateTime += RealDeltaTime();
    if (mfStateTime <= kfSlowTime)
        return;
    const bool suppressed = PlayerData::smPlayerInfo.mbSelectionSuppress != 0;
    // With selection suppressed the targeting still runs its time down, but in the state that
    // offers no candidates. The detective slot starts either way, which is why EndTargeting has to
    // leave both slots.
    SetNextState(suppressed ? STATE_INPUTS : STATE_TARGETSELECT, kMainStateSlot);
    SetNextState(STATE_DETECTIVEMODE, kDetectiveSlot);
}

void VantorWebRushSelector::ExitSlow(uint32_t next)
{
    // Moving on to targeting keeps the camera, slow time and effects; ExitTargeting ends them
    // later. Any other way out undoes here what EnterSlow began.
    if (next == STATE_TARGETSELECT || next == STATE_INPUTS)
        return;
    StopTimeScale(kfSlowBlend);
    SetHeroSelectorActive(false);
    // If the hero kept its own camera, RegisterCamera registered none, so there is nothing to take
    // back.
    if ((muiStateFlags & kCameraRefused) == 0) {
        const RegisterCamData request{kAnyCameraPriority, kAnyCameraLayer, mhSelectionCamera, kCameraTransition};
        Post(PlayerData::smPlayerInfo.mhCameraManager, CameraMsg::kUnregister, &request, sizeof(request));
    }
    SendHeroSlowActions(false);
    SetSelectorFXActive(false);
}

void VantorWebRushSelector::RegisterCamera()
{
    const Vantor* hero = GetVantor();
    // A non-zero answer means that the hero keeps its own camera. The flag records this for
    // ExitSlow and stays until the next wait.
    if (Send(kSelf, kMsgHeroOwnsCamera, nullptr) != 0) {
        muiStateFlags |= kCameraRefused;
    } else {
        mbCrawlCamera = hero != nullptr && hero->GetCurrentMainModuleType() == Vantor::VNMODULE_CRAWL ? 1 : 0;
        mhSelectionCamera = mbCrawlCamera != 0 ? mhSelectionCameraCrawl : mhSelectionCameraDefault;
        // Starts at 0, so a camera that does not answer counts as not allowed and no registration
        // is posted.
        uint8_t allowed = 0;
        Send(mhSelectionCamera, CameraMsg::kMayRegister, &allowed);
        if (allowed != 0) {
            const RegisterCamData request{kSelectionCameraPriority, kSelectionCameraLayer, mhSelectionCamera,
                                          kCameraTransition};
            Post(PlayerData::smPlayerInfo.mhCameraManager, CameraMsg::kRegister, &request, sizeof(request),
                 ENGINE_STATE_FLUSH_PHASE_0);
        }
    }
    // The effect is shown in every case, with or without a new camera, and starts at its normal
    // size; UpdateTimeScale makes it grow.
    ScaleSelectorFX(1.0f);
    SetSelectorFXActive(true);
}

// Cancels the targeting without a rush; a still-held button starts no new
// hold.
void VantorWebRushSelector::Cancel()
{
    // Leaves only the main slot. That is enough for a cancel during Slow, where the detective slot
    // has not been started; PostUpdateTargetSelect leaves that slot itself.
    miSelected = -1;
    muiModeFlags |= kWaitRelease;
    mhCenterGhostObj = kNoGameObjHandle;
    muiStateFlags &= static_cast<uint8_t>(~kStickChosen);
    SetNextState(STATE_WAITINSTANTGHOST, kMainStateSlot);
}

void VantorWebRushSelector::EndTargeting()
{
    SetNextState(STATE_WAITINSTANTGHOST, kMainStateSlot);
    SetNextState(kLeaveState, kDetectiveSlot);
}

// TargetSelect.

void VantorWebRushSelector::EnterTargetSelect(uint32_t)
{
    // Prepares a fresh selection: clocks at zero, the allowed time read anew and the camera's
    // frame stored as it is now. kRequestCandidates makes the first update ask for ghosts.
    EnableRumbles(false);
    muiConfigFlags &= static_cast<uint8_t>(~kRushHandedOver);
    muiStateFlags |= kRequestCandidates;
    mfSelectElapsed = 0.0f;
    mfStillTime = 0.0f;
    GetTimerValue();
    // World axes and the origin stand in for the camera's frame wherever GetPos writes nothing.
    BUVector3 right(1.0f, 0.0f, 0.0f);
    BUVector3 up(0.0f, 1.0f, 0.0f);
    BUVector3 at(0.0f, 0.0f, 1.0f);
    BUVector3 position(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(PlayerData::GetCameraLenseID(PLAYERDATA_CAMLENSE_DEFAULT, 0), nullptr, &right, &up, &at,
                         &position);
    mCameraFrame[0] = right;
    mCameraFrame[1] = up;
    mCameraFrame[2] = at;
    mCameraFrame[3] = position;
    mfStateTime = 0.0f;
    mfStickIdleTime = 0.0f;
    muiModeFlags |= kFirstSelectFrame;
    // Seeded here so that the first speed is not measured from where the hero stood in an earlier
    // targeting.
    mvLastHeroPos = PlayerData::GetHeroPos().GetTranslation();
    mSelectionHUD.SetVisible(false);
}

// The candidates are chosen after every module has moved: the work runs
// when the posted message comes back.
void VantorWebRushSelector::UpdateTargetSelect(float)
{
    Post(kSelf, kMsgPostUpdateTargetSelect, nullptr, 0);
}

void VantorWebRushSelector::PostUpdateTargetSelect()
{
    // The real work of a targeting update: hero speed, then cancel or timeout, then candidates and
    // selection, then the time scale, and last the release of the button. A timeout therefore wins
    // over a release in the same update.
    const float t = RealDeltaTime();
    mfStateTime += t;
    mfStickIdleTime += t;
    mfSelectElapsed += t;
    const BXVector3 heroPos = PlayerData::GetHeroPos().GetTranslation();
    const float scaledDt = gpAPIEngine != nullptr ? gpAPIEngine->GetDeltaTime(DELTA_STEP) : 0.0f;
    // The speed uses the DELTA_STEP time, not the targeting's own clock: 0.2 units in a step of
    // 0.01 give 20. A step of 0 gives speed 0 and avoids the division.
    mfHeroSpeed = scaledDt > 0.0f ? std::sqrt((heroPos - mvLastHeroPos).SquaredLength()) / scaledDt : 0.0f;
    mvLastHeroPos = heroPos;

    // Running out of time is treated like a cancel: no rush follows, and a button still held has
    // to be released before a new hold counts.
    if ((smbUseFocusCamSelection && InputDown(kInputCancel)) || (mfSelectTimeLeft <= 0.0f && !sbDebugStayActive)) {
        Cancel();
        SetNextState(kLeaveState, kDetectiveSlot);
        return;
    }
    if ((muiStateFlags & kRequestCandidates) != 0)
        RequestGhosts();
    else
        KillGhostFX();

    bool rushOnRelease = false;
    if (!mCandidates.IsEmpty()) {
        SelectGhostByInput(nullptr, t);
        // Decided before the button is read. Under kBackOnly a target can still be highlighted,
        // but letting go will not rush to it.
        rushOnRelease = miSelected != -1 && (muiAllowFlags & kBackOnly) == 0;
        muiModeFlags &= static_cast<uint8_t>(~kFirstSelectFrame);
    } else {
        miSelected = -1;
        KillGhostFX();
    }
    UpdateTimeScale(t);
    // While the button is held the targeting goes on. Letting go ends it in any case, with a rush
    // only if a candidate was selected.
    if (Input(kInputWebRush) > 0.0f)
        return;
    if (rushOnRelease)
        HandToRush(mCandidates[static_cast<uint32_t>(miSelected)]);
    EndTargeting();
}

void VantorWebRushSelector::ExitTargetSelect(uint32_t)
{
    // Takes the candidates' markers and materials away and then runs the shared exit. When
    // material swapping is switched off, the first step is left out.
    if (!smbMatSwapDisabled)
        ClearCandidateMarkers();
    KillGhostFX();
    RemoveAppliedMat();
    for (GhostMarker& marker : mMarkers)
        marker.Reset();
    muiModeFlags |= kMarkersHidden;
    ExitTargeting();
}

// The common end of TargetSelect and Inputs. It takes back what EnterSlow set up, because ExitSlow
// leaves that alone when one of these two states follows.
void VantorWebRushSelector::ExitTargeting()
{
    EnableRumbles(true);
    SendHeroSlowActions(false);
    const GameObjHandle webRushCamera = FindObject(kWebRushCameraName);
    const float blend = kfWebRushCamBlend;
    Post(webRushCamera, kMsgWebRushCamBlend, &blend, sizeof(blend));
    StopTimeScale(kfSlowBlend);
    if ((muiModeFlags & kUseSelectionCamera) != 0) {
        const RegisterCamData request{kSelectionCameraPriority, kSelectionCameraLayer, kNoGameObjHandle,
                                      kCameraTransition};
        Post(PlayerData::smPlayerInfo.mhCameraManager, CameraMsg::kUnregister, &request, sizeof(request));
    }
    Send(webRushCamera, kMsgWebRushCamEnd, nullptr);
    SetHeroSelectorActive(false);
    SetSelectorFXActive(false);
}

void VantorWebRushSelector::UpdateTimeScale(float t)
{
    // Progress runs from 0 to 1 as the time is used up. With a duration of 4 and 1 left it is
    // 0.75; if the curve gives 0.6 there, the world runs at 0.4 and the effect is 1 + 79 * 0.75 =
    // 60.25 times its size. A duration of 0 counts as finished and avoids the division.
    mfSelectTimeLeft -= t;
    const float progress = mfSelectDuration > 0.0f ? 1.0f - mfSelectTimeLeft / mfSelectDuration : 1.0f;
    const float slowdown = mTimeCurve.Sample(progress);
    if ((muiConfigFlags & kTimeSlowEnabled) != 0) {
        // The lower limit keeps the speed at or above kMinScale when the curve reaches 1. The key
        // has to match the one EnterSlow started with.
        const TimeScaleManager::Retarget_MsgData retarget{kTimeScaleKey,
                                                          std::max(TimeScaleManager::kMinScale, 1.0f - slowdown)};
        Post(TimeScaleManager::smhTimeScaleManager, TimeScaleManager::kMsgRetarget, &retarget, sizeof(retarget));
    }
    ScaleSelectorFX(1.0f + kfFXGrowth * progress);
}

// The targeting time by difficulty and by the best web-rush upgrade
// unlocked; none without the block.
void VantorWebRushSelector::GetTimerValue()
{
    // Searches from the last upgrade down, so the highest one unlocked wins: if that is the
    // second, i is 2 and kSelectTimeOffsets[2] is read. Entry 0 is the time without upgrades, so
    // the offset table needs one entry more than the upgrade table.
    uint32_t choice = 0;
    for (uint32_t i = std::size(kSelectTimeUpgrades); i > 0; --i) {
        if (UpgradeManager::IsWebRushUpgradeUnlocked(kSelectTimeUpgrades[i - 1])) {
            choice = i;
            break;
        }
    }
    float time = 0.0f;
    const uint32_t offset = kSelectTimeOffsets[choice];
    if (mpSelectTimeParams != nullptr && mpSelectTimeParams->Covers(offset, sizeof(GLArgMultiValue<float, 1>))) {
        const auto* values = reinterpret_cast<const GLArgMultiValue<float, 1>*>(
            reinterpret_cast<const uint8_t*>(mpSelectTimeParams) + offset);
        time = DDT::GetVar(*values, *mpSelectTimeParams, 0.0f);
    }
    // Both values start equal, which makes progress begin at 0. If no time could be read both are
    // 0, and the targeting ends on its first update unless sbDebugStayActive holds it open.
    mfSelectTimeLeft = time;
    mfSelectDuration = time;
}

// Inputs: targeting without candidates while selection is suppressed.

void VantorWebRushSelector::EnterUpdateInputs(uint32_t)
{
    EnableRumbles(false);
    GetTimerValue();
}

void VantorWebRushSelector::UpdateInputs(float)
{
    // Runs the time and the slow motion as TargetSelect does. It ends on cancel, release or
    // timeout and hands over no ghost.
    UpdateTimeScale(RealDeltaTime());
    if (!InputDown(kInputCancel) && Input(kInputWebRush) != 0.0f && mfSelectTimeLeft > 0.0f)
        return;
    EndTargeting();
    // After a timeout or a cancel the button may still be down; without this flag the wait would
    // count it as a new hold.
    muiModeFlags |= kWaitRelease;
}

void VantorWebRushSelector::ExitUpdateInputs(uint32_t)
{
    ExitTargeting();
}

// DetectiveMode: the halos of unreachable targets while targeting runs.

void VantorWebRushSelector::EnterDetectiveMode(uint32_t) {}

void VantorWebRushSelector::UpdateDetectiveMode(float) {}

void VantorWebRushSelector::PostLogicUpdateDetectiveMode(float) {}

void VantorWebRushSelector::ExitDetectiveMode(uint32_t)
{
    // Each lit object is in this list, because a halo is switched on only together with adding the
    // object, so this turns off exactly what was lit.
    for (GameObjHandle object : mUnreachableTargets)
        ApplyHalo(object, false);
    mUnreachableTargets.Clear();
}

void VantorWebRushSelector::HandleShowUnreachableTargets(WebRushUnreachableTargetsData& data)
{
    // Compares the lit objects with the new list so that halos common to both are left untouched.
    // With A and B lit and B and C arriving, B is kept, A goes dark and C lights up. The count is
    // limited to the size of the message's array.
    const uint32_t count = std::min(data.muiCount, WebRushUnreachableTargetsData::kMaxTargets);
    // Goes backwards because a removed entry is replaced by the last one, which has then been
    // checked already. Going forwards would skip the entry moved into the gap.
    for (uint32_t i = mUnreachableTargets.GetCount(); i > 0; --i) {
        const GameObjHandle object = mUnreachableTargets[i - 1];
        GameObjHandle* const end = data.mahTargets + count;
        GameObjHandle* const found = std::find(data.mahTargets, end, object);
        if (found != end) {
            *found = kNoGameObjHandle;
            continue;
        }
        ApplyHalo(object, false);
        mUnreachableTargets[i - 1] = mUnreachableTargets[mUnreachableTargets.GetCount() - 1];
        mUnreachableTargets.Erase(mUnreachableTargets.GetCount() - 1);
    }
    for (uint32_t i = 0; i < count; ++i) {
        const GameObjHandle object = data.mahTargets[i];
        // Entries blanked above are already lit and are skipped. Once the list is full, further
        // targets get no halo, since nothing would record it for switching off.
        if (object == kNoGameObjHandle || mUnreachableTargets.IsFull())
            continue;
        ApplyHalo(object, true);
        mUnreachableTargets.PushBack(object);
    }
}

void VantorWebRushSelector::ApplyHalo(GameObjHandle object, bool on)
{
    if (gpAPI3dObj == nullptr)
        return;
    // Switching off also sends a complete parameter set, with the flag and the red part at 0.
    HaloParams halo;
    halo.on = on ? 1 : 0;
    halo.red = on ? 1.0f : 0.0f;
    gpAPI3dObj->HaloParamsSet(object, nullptr, halo);
}

// The dodge waits.

void VantorWebRushSelector::UpdateWaitDodgeInstant(float)
{
    // On the dodge input the hero is told the target and the wait is requested. The pending bit
    // must be cleared with it, or UpdateWaitInstantGhost would return here at once. The method
    // does not stop there: the usual rush tests still run in the same update.
    if (Input(kInputDodge) != 0.0f) {
        Send(kSelf, kMsgHeroDodge, &mhDodgeTarget);
        muiStateFlags |= kSkipHoldOnce;
        muiModeFlags &= static_cast<uint8_t>(~kDodgePending);
        muiAllowFlags &= static_cast<uint8_t>(~kBackWithRush);
        SetNextState(STATE_WAITINSTANTGHOST, kMainStateSlot);
    }
    if ((muiStateFlags & kRushMovingIn) != 0)
        return;
    if ((muiModeFlags & kAlwaysAllow) != 0)
        muiAllowFlags |= kAllow;
    if ((muiAllowFlags & kAllow) != 0)
        WaitStep(RealDeltaTime());
}

void VantorWebRushSelector::EnterWaitDodgeButtonMashInstant(uint32_t)
{
    // The prompt's priority also identifies it: ExitWaitDodgeButtonMashInstant removes the prompt
    // by the same constant.
    HUDButtonPromptData prompt{kPromptPriority, kPromptDisplayKind, HUDButtonPrompts::FindStringFromCRC(kPromptText),
                               HUDButtonPrompts::FindStringFromCRC(kPromptSecondText), kPromptExtra};
    Send(HUDButtonPrompts::smhMyHandle, HUDButtonPrompts::kMsgSetPrompt, &prompt);
}

void VantorWebRushSelector::UpdateWaitDodgeButtonMashInstant(float)
{
    // The target is checked first because EndButtonMashAnticipation clears it; input that arrives
    // after that cannot report success twice.
    if (mhButtonMashTarget != kNoGameObjHandle && Input(kInputDodge) != 0.0f)
        EndButtonMashAnticipation(true);
    if ((muiStateFlags & kRushMovingIn) != 0)
        return;
    if ((muiModeFlags & kAlwaysAllow) != 0)
        muiAllowFlags |= kAllow;
    if ((muiAllowFlags & kAllow) != 0)
        WaitStep(RealDeltaTime());
}

void VantorWebRushSelector::ExitWaitDodgeButtonMashInstant(uint32_t)
{
    uint32_t priority = kPromptPriority;
    Send(HUDButtonPrompts::smhMyHandle, HUDButtonPrompts::kMsgRemovePrompt, &priority);
}

// The single end of a button mash, for success and failure. The pending bit goes first, since the
// wait would otherwise lead straight back here. The hero hears of the result only while a target
// is set, and the target is cleared after the message that carries it.
void VantorWebRushSelector::EndButtonMashAnticipation(bool success)
{
    muiModeFlags &= static_cast<uint8_t>(~kButtonMashPending);
    if (mhButtonMashTarget != kNoGameObjHandle) {
        if (success) {
            muiStateFlags |= kSkipHoldOnce;
            muiAllowFlags &= static_cast<uint8_t>(~kBackWithRush);
        }
        Send(kSelf, success ? kMsgHeroButtonMashDone : kMsgHeroButtonMashFailed, &mhButtonMashTarget);
        mhButtonMashTarget = kNoGameObjHandle;
    }
    SetNextState(STATE_WAITINSTANTGHOST, kMainStateSlot);
}

// Sets the pending bit as well as the state, so the dodge survives a return to the wait and is
// ended only by the dodge itself or by an end message or action.
void VantorWebRushSelector::StartDodgeWait(GameObjHandle target)
{
    muiModeFlags |= kDodgePending;
    mhDodgeTarget = target;
    SetNextState(STATE_WAITDODGEINSTANT, kMainStateSlot);
}

void VantorWebRushSelector::StartButtonMashWait(GameObjHandle target)
{
    muiModeFlags |= kButtonMashPending;
    mhButtonMashTarget = target;
    SetNextState(STATE_WAITDODGEBUTTONMASHINSTANT, kMainStateSlot);
}

// Messages and actions.

uint32_t VantorWebRushSelector::HandleMessage(uint32_t id, void* data)
{
    // Tries the commands, then the queries, then the base class. Both tables report an unknown id
    // by clearing handled, so it has to be set again before the second call; the result alone is
    // not enough, because 0 also stands for missing data.
    bool handled = true;
    uint32_t result = HandleSwitch(id, data, handled);
    if (handled)
        return result;
    handled = true;
    result = HandleQuery(id, data, handled);
    if (handled)
        return result;
    return VantorBaseModule::HandleMessage(id, data);
}

// Messages that change what the selector does.
uint32_t VantorWebRushSelector::HandleSwitch(uint32_t id, void* data, bool& handled)
{
    // True only in TargetSelect. During Slow or Inputs a dodge or button mash message still takes
    // over the main slot.
    const bool targeting = GetCurrentState(kMainStateSlot) == STATE_TARGETSELECT;
    switch (id) {
    case kMsgSetRushFlags: {
        if (data == nullptr)
            return 0;
        // Two flag bytes of which the lowest bit counts: 1 and 0 turn constant permission on and
        // the rush back with rush off. kBackOnly is cleared whatever they hold.
        const auto* bytes = static_cast<const uint8_t*>(data);
        muiAllowFlags &= static_cast<uint8_t>(~kBackOnly);
        SetBit(muiModeFlags, kAlwaysAllow, (bytes[0] & 1) != 0);
        SetBit(muiAllowFlags, kBackWithRush, (bytes[1] & 1) != 0);
        return 1;
    }
    case kMsgKillHero:
        ResetGhosts();
        SetNextState(STATE_WAITINSTANTGHOST, kMainStateSlot);
        return 1;
    case kMsgUnreachable:
        if (data == nullptr)
            return 0;
        HandleShowUnreachableTargets(*static_cast<WebRushUnreachableTargetsData*>(data));
        return 1;
    case kMsgDropButtonMash:
        // With the target cleared first, EndButtonMashAnticipation only tidies up and the hero is
        // sent no failure message. The next case keeps the target and does report it.
        mhButtonMashTarget = kNoGameObjHandle;
        EndButtonMashAnticipation(false);
        return 1;
    case kMsgFailButtonMash:
        EndButtonMashAnticipation(false);
        return 1;
    case kMsgClearForcedThreat:
        muiConfigFlags &= static_cast<uint8_t>(~kForcedThreatValid);
        mForcedThreat = PositionHelper();
        return 1;
    case kMsgDodge:
        if (data == nullptr)
            return 0;
        if (!targeting)
            StartDodgeWait(*static_cast<const GameObjHandle*>(data));
        return 1;
    case kMsgButtonMash: {
        if (data == nullptr)
            return 0;
        const GameObjHandle target = *static_cast<const GameObjHandle*>(data);
        if (!targeting && target != kNoGameObjHandle)
            StartButtonMashWait(target);
        return 1;
    }
    case kMsgEndDodge:
        muiModeFlags &= static_cast<uint8_t>(~kDodgePending);
        SetNextState(STATE_WAITINSTANTGHOST, kMainStateSlot);
        return 1;
    case kMsgForbid:
        // Withdraws the permission in hand and ends what the main slot is doing. kAlwaysAllow is
        // left as it is and, if set, grants permission again on the next update of the wait.
        muiAllowFlags &= static_cast<uint8_t>(~(kAllow | kBackWithRush));
        if (GetCurrentState(kMainStateSlot) != STATE_WAITINSTANTGHOST)
            SetNextState(STATE_WAITINSTANTGHOST, kMainStateSlot);
        return 1;
    case kMsgForcedThreat:
        if (data == nullptr)
            return 0;
        mForcedThreat = *static_cast<const PositionHelper*>(data);
        muiConfigFlags |= kForcedThreatValid;
        return 1;
    case kMsgAlwaysThreat:
        if (data == nullptr)
            return 0;
        SetBit(muiStateFlags, kAlwaysThreat, ByteOf(data) != 0);
        return 1;
    case kMsgCentreRush:
        if (data == nullptr)
            return 0;
        SetBit(muiConfigFlags, kCentreRushEnabled, (ByteOf(data) & 1) != 0);
        return 1;
    case kMsgBackBlocked:
        if (data == nullptr)
            return 0;
        SetBit(muiStateFlags, kBackBlocked, (ByteOf(data) & 1) != 0);
        return 1;
    case kMsgSelectionCamera: {
        if (data == nullptr)
            return 0;
        // Registers only on a change from off to on while the slow phase or selection is running.
        // Before that EnterSlow does it, and a repeated message must not register the camera
        // again.
        const bool was = (muiModeFlags & kUseSelectionCamera) != 0;
        const bool on = (ByteOf(data) & 1) != 0;
        SetBit(muiModeFlags, kUseSelectionCamera, on);
        const uint32_t state = GetCurrentState(kMainStateSlot);
        if (on && !was && (state == STATE_SLOW || state == STATE_TARGETSELECT))
            RegisterCamera();
        return 1;
    }
    default:
        handled = false;
        return 0;
    }
}

// Questions other objects ask, and the message passed on to the hero.
uint32_t VantorWebRushSelector::HandleQuery(uint32_t id, void* data, bool& handled)
{
    switch (id) {
    case kMsgGetMarkers: {
        if (data == nullptr)
            return 0;
        // The caller's buffer has to hold kCandidateCount values of 32 bits; nothing here can
        // check its size.
        auto* out = static_cast<uint32_t*>(data);
        for (uint32_t i = 0; i < kCandidateCount; ++i)
            out[i] = mMarkers[i].hMarker;
        return 1;
    }
    case kMsgGetAirborne:
        if (data == nullptr)
            return 0;
        *static_cast<uint8_t*>(data) = mbAirborneAllowed;
        return 1;
    case kMsgGetAllowed:
        // The plain wait clears kAllow whenever it runs, so kBackWithRush by itself also counts as
        // allowed.
        if (data == nullptr)
            return 0;
        *static_cast<uint8_t*>(data) = (muiAllowFlags & (kAllow | kBackWithRush)) != 0 ? 1 : 0;
        return 1;
    case kMsgCentreGhost:
        if (data == nullptr)
            return 0;
        // The message counts as handled even when there is no centre ghost. The caller learns of
        // that from the invalidated ghost, not from the return value.
        if (!CalculateWebRushCenter(static_cast<WebRushGhost*>(data)))
            static_cast<WebRushGhost*>(data)->Invalidate();
        return 1;
    case kMsgToHero:
        // The hero hands what it does not handle back to its modules: the
        // arrival nested in our own send stops here.
        if (mbForwardingToHero != 0)
            return 1;
        mbForwardingToHero = 1;
        Send(kSelf, kMsgToHero, nullptr);
        mbForwardingToHero = 0;
        return 1;
    default:
        handled = false;
        return 0;
    }
}

uint32_t VantorWebRushSelector::HandleMessageWhenActive(uint32_t id, void*)
{
    // Receives the message UpdateTargetSelect posts to the hero, which is where a targeting update
    // really happens. A camera refocus only asks for new candidates, which the next such update
    // collects.
    switch (id) {
    case kMsgPostUpdateTargetSelect:
        // A message posted before the targeting ended finds nothing to do.
        if (GetCurrentState(kMainStateSlot) == STATE_TARGETSELECT)
            PostUpdateTargetSelect();
        return 1;
    case kMsgCameraRefocusA:
    case kMsgCameraRefocusB:
        muiStateFlags |= kRequestCandidates;
        return 1;
    default:
        return 0;
    }
}

uint32_t VantorWebRushSelector::HandleAction(const ActionContext* context)
{
    // Actions do the same as the matching messages but are not held back during TargetSelect. The
    // dodge action carries a name that is looked up, while the button mash action carries a handle
    // that is used directly.
    const BaseArgs* action = context != nullptr ? context->mpAction : nullptr;
    if (action == nullptr)
        return 0;
    switch (action->muiTypeId) {
    case kActionEndDodge:
        muiModeFlags &= static_cast<uint8_t>(~kDodgePending);
        SetNextState(STATE_WAITINSTANTGHOST, kMainStateSlot);
        return 1;
    case kActionFailButtonMash:
        EndButtonMashAnticipation(false);
        return 1;
    case kActionButtonMash:
        if (action->muiThirdWord != kNoGameObjHandle)
            StartButtonMashWait(action->muiThirdWord);
        return 1;
    case kActionDodge:
        StartDodgeWait(GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, action->muiThirdWord));
        return 1;
    default:
        return 0;
    }
}

// Services.

void VantorWebRushSelector::EnableRumbles(bool on) const
{
    // The message says whether rumbles are paused, so the value is the reverse of the argument.
    const uint8_t paused = on ? 0 : 1;
    Post(PlayerData::smPlayerInfo.mhCameraHolder, kMsgRumblesPaused, &paused, sizeof(paused));
}

void VantorWebRushSelector::StopTimeScale(float blendOut) const
{
    // Uses the same condition as the start in EnterSlow, so with slow motion off no request is
    // started or stopped.
    if ((muiConfigFlags & kTimeSlowEnabled) != 0)
        TimeScaleManager::StopTimeScale(kTimeScaleKey, blendOut);
}

void VantorWebRushSelector::SendHeroSlowActions(bool start) const
{
    const Vantor* hero = GetVantor();
    if (hero != nullptr)
        VantorHurtHelper::SendActions(hero->GetArgsRef(), start ? kSlowStartActionsOffset : kSlowEndActionsOffset,
                                      hero->GetHandle());
}

void VantorWebRushSelector::SetSelectorFXActive(bool on) const
{
    Send(mhSelectorFX, on ? kMsgFXActivate : kMsgFXDeactivate, nullptr);
}

void VantorWebRushSelector::ScaleSelectorFX(float scale) const
{
    if (mhSelectorFX != kNoGameObjHandle)
        GLAPIGameObj::Scale(mhSelectorFX, nullptr, BUVector3(scale, scale, scale));
}

void VantorWebRushSelector::SetHeroSelectorActive(bool on) const
{
    if (Vantor* hero = GetVantor())
        hero->SetSelectorActive(on);
}

bool VantorWebRushSelector::HeroInAntiZone() const
{
    return AntiWebRushZone::IsInZone(nullptr);
}

float VantorWebRushSelector::Input(uint32_t input)
{
    // Without an input interface the button reads 0, which the tests above take as released.
    return gpAPIInput != nullptr ? gpAPIInput->GetInput(input, kInputMask) : 0.0f;
}

bool VantorWebRushSelector::InputDown(uint32_t input)
{
    return gpAPIInput != nullptr && gpAPIInput->IsInputDown(input, kInputMask);
}

float VantorWebRushSelector::RealDeltaTime()
{
    // Without an engine interface the step is 0 and the targeting timers stand still.
    return gpAPIEngine != nullptr ? gpAPIEngine->GetDeltaTime(DELTA_CLAMPED) : 0.0f;
}

GameObjHandle VantorWebRushSelector::FindObject(uint32_t name)
{
    return GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, name);
}
