// The web shot's states and entries: a request starts WebShot, which lasts
// while requests keep coming; with a target hit the module waits a moment
// for the camera, then recharges when it is due or rests in Idle.
#include "Gamelogic/BaseVantor/PC/VantorWebShot.h"

#include <algorithm>

#include "Engine/Animation/BlenderFadeState.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseVantor/PC/ShootWebShotArgs.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorHurtHelper.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Camera/RegisterCamData.h"
#include "Gamelogic/Common/Helper/AnimCuePlay.h"
#include "Gamelogic/Common/Util/MessageUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/GLCurveArgs.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// The look-at curve lies right after the web-shot block's header.
constexpr uint32_t kLookAtCurveOffset = BaseArgs::kHeaderSize;
constexpr uint32_t kShotCameraType = 4;
constexpr uint8_t kCameraTransition = 3;
// The recharge cue's play: from no state or Idle it cuts in, otherwise it
// blends over the shot.
constexpr uint32_t kRechargePlayFlags = 24;
constexpr uint8_t kRechargeCutTransition = 0;
constexpr uint8_t kRechargeBlendTransition = 2;
constexpr float kfRechargeBlend = 0.2f;

using MessageUtil::Send;

// Answers a query through the message's own data. With null data nothing is written, yet the
// message still counts as handled.
void WriteByte(void* data, bool value)
{
    if (data != nullptr)
        *static_cast<uint8_t*>(data) = value ? 1 : 0;
}

} // namespace

// All four states have an update and an entry function, but only WebShot and the wait have an
// exit. What must be undone after Recharge or Idle therefore has to happen in the entry of the
// state that follows.
VantorWebShot::VantorWebShot() : VantorBaseModule(STATE_COUNT, 1), mAnimTree(AnimTreeHelper::kOwnTree, kSelf)
{
    SetStateFn(STATE_WEBSHOT, static_cast<StepFn>(&VantorWebShot::UpdateWebShot),
               static_cast<TransitionFn>(&VantorWebShot::EnterWebShot),
               static_cast<TransitionFn>(&VantorWebShot::ExitWebShot), nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_TRANSITIONWAITTIMER, static_cast<StepFn>(&VantorWebShot::UpdateTransitionWaitTimer),
               static_cast<TransitionFn>(&VantorWebShot::EnterTransitionWaitTimer),
               static_cast<TransitionFn>(&VantorWebShot::ExitTransitionWaitTimer), nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_RECHARGE, static_cast<StepFn>(&VantorWebShot::UpdateRecharge),
               static_cast<TransitionFn>(&VantorWebShot::EnterRecharge), nullptr, nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_IDLE, static_cast<StepFn>(&VantorWebShot::UpdateIdle),
               static_cast<TransitionFn>(&VantorWebShot::EnterIdle), nullptr, nullptr, nullptr, nullptr, kNoState);
    // Both lists are filled to kMaxTargets with empty handles, so slots such as mTargets[0] can be
    // assigned directly without a size check.
    for (uint32_t k = 0; k < kMaxTargets; ++k) {
        mTargets.PushBack(kNoGameObjHandle);
        mPrevTargets.PushBack(kNoGameObjHandle);
    }
    // The cues are emptied before InitVars looks them up.
    std::fill(std::begin(mahAimSetCues), std::end(mahAimSetCues), kNoResourceHandle);
    InitVars();
    mpSpeedParams = VantorHurtHelper::FindParamBlock(kSpeedParamsName);
}

VantorWebShot::~VantorWebShot()
{
    mahShotListeners.Clear();
    mTargets.Clear();
    mPrevTargets.Clear();
}

// A package without the web-shot block leaves the look-at curve empty.
void VantorWebShot::InitVars()
{
    mpParams = VantorHurtHelper::FindParamBlock(kParamsName);
    // The block must reach past the whole curve header before it is read in place; a shorter block
    // is not touched beyond its end.
    if (mpParams != nullptr && mpParams->Covers(kLookAtCurveOffset, sizeof(GLCurveArgs)))
        mLookAtCurve.Initialize(
            reinterpret_cast<const GLCurveArgs*>(reinterpret_cast<const uint8_t*>(mpParams) + kLookAtCurveOffset),
            *mpParams);
    for (uint32_t set = 0; set < AIMSET_COUNT; ++set)
        mahAimSetCues[set] = VantorHurtHelper::FindAnim(kAimSetCues[set]);
    mhShotTemplate =
        GLAPIGameObj::FindGameObjFromCRC(static_cast<GameObjectTypes_e>(kShotTemplateType), kShotTemplateName);
}

// --- Messages ---------------------------------------------------------------------------------

uint32_t VantorWebShot::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    // Any byte other than zero is stored as 1. Null data changes nothing and still returns 1,
    // whereas the cases in HandleMessageWhenActive return 0 for it.
    case kMsgCameraAllowed:
        if (data != nullptr)
            mbCameraAllowed = *static_cast<const uint8_t*>(data) != 0 ? 1 : 0;
        return 1;
    case kMsgIsShooting:
    case kMsgIsShootingAlso: {
        // Asks for the next state and not the current one, so a shot that was requested but not
        // yet entered already counts as shooting.
        const uint32_t pending = GetNextState(0);
        WriteByte(data, pending == STATE_WEBSHOT || pending == STATE_TRANSITIONWAITTIMER);
        return 1;
    }
    case kMsgHasTarget:
        WriteByte(data, HasFirstTarget());
        return 1;
    case kMsgAddShotListener:
        if (data != nullptr) {
            const GameObjHandle listener = *static_cast<const GameObjHandle*>(data);
            // A listener is stored at most once, and one that arrives when the list is full is
            // dropped without notice to the sender.
            if (!mahShotListeners.IsFull() &&
                std::find(mahShotListeners.begin(), mahShotListeners.end(), listener) == mahShotListeners.end())
                mahShotListeners.PushBack(listener);
        }
        return 1;
    case kMsgRemoveShotListener:
        // Since the list holds no duplicates, erasing the first match removes the listener
        // entirely. The order of the rest may change.
        if (data != nullptr)
            mahShotListeners.EraseFirstUnordered(*static_cast<const GameObjHandle*>(data));
        return 1;
    default:
        return VantorBaseModule::HandleMessage(id, data);
    }
}

uint32_t VantorWebShot::HandleMessageWhenActive(uint32_t id, void* data)
{
    switch (id) {
    case kMsgShootWebShot:
        if (data == nullptr)
            return 0;
        HandleShootWebShot(*static_cast<const uint32_t*>(data));
        return 1;
    case kMsgAnimCueEnd: {
        const auto* end = static_cast<const AnimCueEnd_MsgData*>(data);
        // Only the end of the recharge cue counts here; the ends of other cues return 0 as not
        // handled.
        if (end == nullptr || end->muiCue != mhRechargeCue)
            return 0;
        FadeOutShot();
        SetNextState(STATE_IDLE, 0);
        return 1;
    }
    case kMsgAnimEvent: {
        const auto* event = static_cast<const AnimEvent_MsgData*>(data);
        if (event == nullptr || event->muiId != kEventShootWebShot)
            return 0;
        // An event without a value passes null arguments on, and the hand then reads as 0.
        const BaseArgs* args = event->mpValue != nullptr ? event->mpValue->GetData() : nullptr;
        HandleShootWebShotAnimEvent(reinterpret_cast<const ParamDescBlocks::ShootWebShotArgs*>(args));
        return 1;
    }
    default:
        return VantorBaseModule::HandleMessageWhenActive(id, data);
    }
}

// The event fires only once the shot layer is in: it posts the shot for
// the frame's last flush and tells the hero which hand fires.
void VantorWebShot::HandleShootWebShotAnimEvent(const ParamDescBlocks::ShootWebShotArgs* args)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr || gpAPIAnimation == nullptr || gpAPILogic == nullptr)
        return;
    // Asks for the current fade of the web-shot blender in the hero's own tree; while it is below
    // kfShotLayerReady the event is dropped and not kept for later.
    BlenderGetParams blender;
    blender.muiTree = AnimTreeHelper::kOwnTree;
    blender.muiNameCRC = kBlenderWebShot;
    BlenderFadeState fade;
    gpAPIAnimation->BlenderGetFadeState(kSelf, nullptr, blender, fade);
    if (fade.mfCurrent < kfShotLayerReady)
        return;
    const uint32_t hand =
        args != nullptr ? args->ReadField<uint32_t>(ParamDescBlocks::ShootWebShotArgs::kHandOffset, 0) : 0;
    // Only kSecondHand selects the second hand; every other value falls to the first.
    const bool second = hand == ParamDescBlocks::ShootWebShotArgs::kSecondHand;
    const uint32_t bone = hero->GetBone(second ? kSecondHandBone : kFirstHandBone);
    // The message goes to this same object, so the bone comes back through HandleMessageWhenActive
    // and reaches HandleShootWebShot in the later flush. The hero's notice below is sent directly
    // and does not wait for it.
    gpAPILogic->PostMessage(kSelf, nullptr, kMsgShootWebShot, &bone, sizeof(bone), ENGINE_STATE_FLUSH_PHASE_2);
    uint8_t firing = second ? 1 : 0;
    Send(PlayerData::smPlayerInfo.mhHero, kMsgWebShooterFiring, &firing);
}

// --- Life -------------------------------------------------------------------------------------

void VantorWebShot::Activate(LogicModuleEnabled_MsgData&)
{
    // Each activation begins in Idle with the recharge timer at zero, so a due recharge is at
    // least kfRechargeDelay of counted time away.
    SetNextState(STATE_IDLE, 0);
    mfTimeSinceRecharge = 0.0f;
    if (gpAPIResource == nullptr)
        return;
    mhTreeCue = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, kTreeCueName);
    mhRechargeCue = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, kRechargeCueName);
}

void VantorWebShot::Deactivate(LogicModuleDisabled_MsgData&)
{
    // Permission goes back to 1, so a refusal received through kMsgCameraAllowed does not carry
    // over into the next activation.
    mbCameraAllowed = 1;
}

// --- Entries ----------------------------------------------------------------------------------

void VantorWebShot::RequestNewWebShot(GameObjHandle target, bool withCamera, bool keepTargets)
{
    // The old targets are saved first, because GetBestTargets takes them as input while it fills
    // mTargets anew.
    mPrevTargets = mTargets;
    if (!keepTargets)
        GetBestTargets(mPrevTargets, mTargets, muiTargetCount);
    // A target given by the caller takes the first slot even when keepTargets is set; the other
    // slots keep what they held.
    if (target != kNoGameObjHandle)
        mTargets[0] = target;
    // With the path blocked the request starts nothing: the targets are emptied, and neither the
    // state nor mfShotTime changes. A shot already running goes on until its window ends.
    if (!ArmsPathClear()) {
        ResetTargets();
        return;
    }
    // A shot without a target still goes ahead, only without a camera.
    if (!HasFirstTarget()) {
        mbCameraOnShot = 0;
        UnregisterCamera();
    } else {
        RegisterCamera();
        mbCameraOnShot = withCamera && mbCameraAllowed != 0 ? 1 : 0;
        if (mbCameraAllowed != 0) {
            // The message goes to the filled slot with the highest index. Slots A, empty, B give
            // B; with only A filled it goes to A.
            GameObjHandle last = mTargets[0];
            for (const GameObjHandle handle : mTargets)
                if (handle != kNoGameObjHandle)
                    last = handle;
            uint8_t framed = mbCameraOnShot;
            Send(last, kMsgTargetFramed, &framed);
        }
    }
    // This reset keeps the shot alive, since UpdateWebShot leaves the state once mfShotTime passes
    // kfShotWindow.
    mfShotTime = 0.0f;
    SetNextState(STATE_WEBSHOT, 0);
}

void VantorWebShot::Recharge(bool whenDue)
{
    // A recharge starts only from Idle or from no state, so it never breaks into a shot or the
    // wait after it. With whenDue false the delay is ignored, but this check still holds.
    const uint32_t state = GetCurrentState(0);
    if (state != STATE_IDLE && state != kNoState)
        return;
    if (whenDue && mfTimeSinceRecharge < kfRechargeDelay)
        return;
    SetNextState(STATE_RECHARGE, 0);
}

void VantorWebShot::ForceStopWebShot()
{
    // Every state but Idle is ended, a running recharge and the wait included. The camera is
    // released on the way, at the latest by EnterIdle.
    if (GetCurrentState(0) == STATE_IDLE)
        return;
    FadeOutShot();
    SetNextState(STATE_IDLE, 0);
}

// A recharge fades out and ends when its cue changes.
void VantorWebShot::ForceStopRecharge()
{
    const uint32_t state = GetCurrentState(0);
    if (state == STATE_RECHARGE) {
        FadeOutShot();
        return;
    }
    if (state == STATE_IDLE)
        return;
    // Zeroing the timer puts the next due recharge a full kfRechargeDelay away.
    mfTimeSinceRecharge = 0.0f;
    SetNextState(STATE_IDLE, 0);
}

// --- States -----------------------------------------------------------------------------------

void VantorWebShot::EnterWebShot(uint32_t previous)
{
    // The setup is told whether the shot interrupts a recharge, and it runs before the shot's
    // animation is started.
    SetupAnimTreeAndCue(previous == STATE_RECHARGE);
    PlayWebShotAnim();
    RegisterCamera();
}

void VantorWebShot::UpdateWebShot(float dt)
{
    UpdateGridTarget(dt);
    UpdateAnims();
    // Tried again on every update, because RegisterCamera does nothing outside ground movement and
    // jumps. A shot begun in another main module gets its camera once the hero enters one of
    // these.
    RegisterCamera();
    UpdateCamera(false);
    // The timer grows only here and in UpdateIdle; it stands still during the wait and the
    // recharge.
    mfTimeSinceRecharge += dt;
    mfShotTime += dt;
    if (mfShotTime <= kfShotWindow)
        return;
    // Only a shot with a target passes through the wait; without one it goes straight to Recharge
    // or Idle.
    if (HasFirstTarget()) {
        SetNextState(STATE_TRANSITIONWAITTIMER, 0);
        return;
    }
    LeaveShot();
}

void VantorWebShot::ExitWebShot(uint32_t next)
{
    // With a target the camera stays up for the wait state. ExitTransitionWaitTimer releases it,
    // or EnterIdle when the shot is stopped by force.
    if (!HasFirstTarget())
        UnregisterCamera();
    mfYaw = 0.0f;
    mfAnimYaw = 0.0f;
    mfPitch = 0.0f;
    // Ahead of a recharge the layer is left alone, since EnterRecharge deals with the blender
    // itself.
    if (next != STATE_RECHARGE)
        FadeOutShot();
}

void VantorWebShot::EnterTransitionWaitTimer(uint32_t)
{
    mfWaitTime = 0.0f;
    // Only the wall idle really waits. Elsewhere the duration is 0, so the first update already
    // satisfies mfWaitTime >= mfWaitDuration and leaves.
    mfWaitDuration = GetMainModuleType() == Vantor::VNMODULE_WALLIDLE ? kfWallIdleWait : 0.0f;
}

void VantorWebShot::UpdateTransitionWaitTimer(float dt)
{
    mfWaitTime += dt;
    UpdateCamera(false);
    GameObjHandle camera = kNoGameObjHandle;
    // The active camera is asked for on each update, as it can change during the wait. Without a
    // live camera the input stays zero and only the time ends the wait.
    Send(PlayerData::smPlayerInfo.mhCameraManager, CameraMsg::kGetActiveCamHandle, &camera);
    float input[2] = {0.0f, 0.0f};
    if (camera != kNoGameObjHandle && !GLAPIGameObj::IsKilled(camera, nullptr))
        Send(camera, CameraMsg::kGetCameraInput, input);
    // The slightest camera input on either axis ends the wait early; there is no dead zone here.
    if (mfWaitTime >= mfWaitDuration || input[0] != 0.0f || input[1] != 0.0f)
        LeaveShot();
}

void VantorWebShot::ExitTransitionWaitTimer(uint32_t next)
{
    // The camera is released even when another shot follows, and EnterWebShot then registers a new
    // one. The targets survive only in that case, because RequestNewWebShot has already set them
    // for the coming shot.
    UnregisterCamera();
    if (next != STATE_WEBSHOT)
        ResetTargets();
}

void VantorWebShot::EnterRecharge(uint32_t previous)
{
    const bool cut = previous == kNoState || previous == STATE_IDLE;
    AnimTreeHelper host(AnimTreeHelper::kOwnTree, kSelf);
    host.Play(kBlenderHost,
              AnimCuePlay(mhRechargeCue, kRechargePlayFlags, cut ? kRechargeCutTransition : kRechargeBlendTransition,
                          cut ? 0.0f : kfRechargeBlend));
    // While this set is active LeaveShot will not choose a recharge, since it asks for
    // AIMSET_STANDING.
    muiAimSet = AIMSET_RECHARGING;
    mfTimeSinceRecharge = 0.0f;
    FadeBlender();
}

void VantorWebShot::UpdateRecharge(float)
{
    AnimTreeHelper host(AnimTreeHelper::kOwnTree, kSelf);
    // Catches a recharge whose cue was replaced on the host blender, where the end message for the
    // cue may not be what closes the state.
    if (host.GetPlaying(kBlenderHost) != mhRechargeCue)
        SetNextState(STATE_IDLE, 0);
}

void VantorWebShot::EnterIdle(uint32_t)
{
    // Covers the ways into Idle that left a camera registered; when none is held the call does
    // nothing.
    UnregisterCamera();
}

void VantorWebShot::UpdateIdle(float dt)
{
    // Time spent in Idle counts towards the delay that Recharge checks when whenDue is set.
    mfTimeSinceRecharge += dt;
}

// --- Helpers ----------------------------------------------------------------------------------

void VantorWebShot::LeaveShot()
{
    // Both conditions must hold: with enough time passed but another aim set, the shot still ends
    // in Idle.
    const bool due = mfTimeSinceRecharge >= kfRechargeDelay && muiAimSet == AIMSET_STANDING;
    SetNextState(due ? STATE_RECHARGE : STATE_IDLE, 0);
}

void VantorWebShot::ResetTargets()
{
    // The slots are overwritten and not removed, so the lists keep their length and mTargets[0]
    // stays valid.
    for (GameObjHandle& handle : mTargets)
        handle = kNoGameObjHandle;
    for (GameObjHandle& handle : mPrevTargets)
        handle = kNoGameObjHandle;
}

void VantorWebShot::FadeOutShot()
{
    AnimTreeHelper host(AnimTreeHelper::kOwnTree, kSelf);
    host.BlenderSetFade(kBlenderWebShot, 0.0f, kfFadeOutTime, kFadeOutFlags);
}

uint32_t VantorWebShot::GetMainModuleType() const
{
    // Without a hero the result is VNMODULE_NONE, so callers can compare module types without
    // checking for him first.
    const Vantor* hero = GetVantor();
    return hero != nullptr ? hero->GetCurrentMainModuleType() : static_cast<uint32_t>(Vantor::VNMODULE_NONE);
}

void VantorWebShot::RegisterCamera()
{
    // A held handle makes this a no-op, which is why the request, the entry and every update can
    // all call it and still register one camera.
    if (mhCamera != kNoGameObjHandle || !HasFirstTarget() || mbCameraAllowed == 0)
        return;
    const uint32_t main = GetMainModuleType();
    if (main != Vantor::VNMODULE_GROUNDMOVE && main != Vantor::VNMODULE_JUMP)
        return;
    // The pointer is used directly because a missing hero gives VNMODULE_NONE and has already
    // returned above.
    Vantor* hero = GetVantor();
    mhCamera = hero->RegisterCamera(static_cast<Vantor::VNCameraType_e>(kShotCameraType));
}

// Without a camera of its own there is nothing to release: a request for
// camera -1 would release every camera of the stack.
void VantorWebShot::UnregisterCamera()
{
    if (mhCamera == kNoGameObjHandle)
        return;
    if (gpAPILogic != nullptr) {
        // Priority and layer are left open, so the handle alone picks the camera to release.
        const RegisterCamData release{Enums::CAMERA_PRIORITY_ANY, Enums::CAMERA_LAYER_ANY, mhCamera, kCameraTransition};
        gpAPILogic->PostMessage(CameraManager::smhMyHandle, nullptr, CameraMsg::kUnregister, &release, sizeof(release),
                                ENGINE_STATE_FLUSH_PHASE_0);
    }
    // Cleared once the release is posted, so a second call returns early and RegisterCamera can
    // register again.
    mhCamera = kNoGameObjHandle;
}
