/*
 * Holds the hero on a perch point, which may ride on an object, and drives his animation, heading
 * and camera until he leaves. Activate starts in the in state or directly in idle; idle and turn
 * share the work of UpdatePerched. Camera messages feed HandleCameraUpdate, which follows the
 * object's rotation and starts a turn when the view swings away from the hero's front.
 * PlaceOnPerch, posted from UpdatePerched, writes the position. mPerchPoint and mPerchOri must be
 * set before activation, because the trees and the camera setup read them.
 */
#include "Gamelogic/BaseVantor/PC/VantorPerch.h"

#include <algorithm>
#include <cfloat>

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/AnimType/Procedural/AnimTransBone.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseVantor/Helper/WebSwingAnimHelper.h"
#include "Gamelogic/BaseVantor/Manager/ContextualGhostManager.h"
#include "Gamelogic/BaseVantor/Manager/LedgeRunManager.h"
#include "Gamelogic/BaseVantor/Object/WebRushScripted.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorWebShot.h"
#include "Gamelogic/Common/Base/BaseModule.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Helper/AnimCuePlay.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// Cue flags of the plays.
constexpr uint32_t kuiEntryCueFlags = 0x1018;
constexpr uint32_t kuiPerchedCueFlags = 8;
constexpr uint32_t kuiIdleCueInPlaceFlags = 0x1000;
constexpr uint32_t kuiOverlayCueFlags = 1;
constexpr uint8_t kuiIdleCueTransition = 1;
constexpr float kfIdleCueBlend = 0.5f;
constexpr float kfAlignedIdleBlend = 0.2f;
// The view looks at the hero's front or side below this dot.
constexpr float kfTurnDot = 0.000001f;
constexpr uint32_t kuiNoCRObjFlags = 0x82;
constexpr uint32_t kuiPhysicContextPerch = 0;
constexpr uint32_t kuiPhysicContextIdle = 6;
// The hero's bone table index of the camera bone.
constexpr uint32_t kuiCameraBoneIndex = 20;
// The scripted listener's flag that lets it take a perched hero.
constexpr uint32_t kuiListenerPerchFlag = 0x2;

BXVector3 HeroPosition()
{
    return PlayerData::smHeroPos.GetRow(3);
}

BXVector3 HeroRow(int row)
{
    return PlayerData::smHeroPos.GetRow(row);
}

// The listener's answer to kMsgCustomModule.
struct CustomModule_MsgData {
    // The ghost goes out with the question; mpModule starts null and is set if the listener offers
    // a module.
    WebRushGhost mGhost;
    BaseObject* mpModule;
};

} // namespace

VantorPerch::VantorPerch()
    : VantorModule(STATE_COUNT, 1), mPerchTree(0, kSelf), mOverlayTree(0, kSelf)
{
    SetStateFn(STATE_IN, static_cast<StepFn>(&VantorPerch::UpdateIn), static_cast<TransitionFn>(&VantorPerch::EnterIn),
               static_cast<TransitionFn>(&VantorPerch::ExitIn), nullptr, nullptr, nullptr, kNoState);
    // Idle and turn are tied to STATE_PERCHED by their last argument. Their updates also call
    // UpdatePerched themselves, so a new step registered this way has to do the same to keep the
    // hero placed and the camera fed.
    SetStateFn(STATE_IDLE, static_cast<StepFn>(&VantorPerch::UpdateIdle),
               static_cast<TransitionFn>(&VantorPerch::EnterIdle), nullptr, nullptr, nullptr, nullptr, STATE_PERCHED);
    SetStateFn(STATE_TURN, static_cast<StepFn>(&VantorPerch::UpdateTurn),
               static_cast<TransitionFn>(&VantorPerch::EnterTurn), nullptr, nullptr, nullptr, nullptr, STATE_PERCHED);
    SetStateFn(STATE_PERCHED, static_cast<StepFn>(&VantorPerch::UpdatePerched),
               static_cast<TransitionFn>(&VantorPerch::EnterPerched),
               static_cast<TransitionFn>(&VantorPerch::ExitPerched), nullptr, nullptr, nullptr, kNoState);
}

VantorPerch::~VantorPerch() = default;

uint32_t VantorPerch::HandleMessage(uint32_t id, void* data)
{
    return VantorModule::HandleMessage(id, data);
}

void VantorPerch::InitAnimHandle()
{
    if (gpAPIResource == nullptr)
        return;
    const auto find = [](uint32_t name) { return gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, name); };
    mhPerchTreeAnim = find(kPerchTreeAnimName);
    mhInAnim = find(kInAnimName);
    mhIdleReturnAnimA = find(kIdleReturnAnimAName);
    mhIdleReturnAnimB = find(kIdleReturnAnimBName);
    mhPerchedAnim = find(kPerchedAnimName);
    mhOverlayAnim = find(kOverlayAnimName);
}

// Stores the target without moving the hero; Activate and the tree setup read it afterwards.
void VantorPerch::SetForcedPerch(const BXVector3& pos, const BXMatrix3& ori, GameObjHandle anchor)
{
    if (anchor == kNoGameObjHandle) {
        mPerchPoint.Init(pos);
    } else {
        // Follows the object, keeping where on it the hero perches.
        BUVector3 origin(0.0f, 0.0f, 0.0f);
        GLAPIGameObj::GetPos(anchor, nullptr, nullptr, nullptr, nullptr, &origin);
        // With the object at (10, 0, 0) and pos at (12, 3, 0) the stored offset is (2, 3, 0), in
        // world axes.
        const BXVector3 offset = pos - BXVector3(origin);
        mPerchPoint.Init(anchor, PositionHelper::kuiNoBone, &offset, Enums::POSITIONOFFSET_WORLD, nullptr);
    }
    mPerchOri = ori;
    mhPerchObject = anchor;
    mbForced = true;
}

// --- Activation -------------------------------------------------------------------

void VantorPerch::Activate(LogicModuleEnabled_MsgData& data)
{
    mbLedgeCamActive = false;
    // Asked before any setup, so a module supplied by the listener takes over without the perch
    // registering a camera or switching gravity off.
    if (CheckCustomModule(kMsgCustomModule))
        return;
    Vantor* hero = GetVantor();
    auto* previous = static_cast<VantorModule*>(data.mpPreviousModule);
    // A one-shot request: with previous cleared, EnterIn goes on to idle without an entry cue, and
    // PrepareCamera does not treat this as a return from the ledge run.
    if (mbSkipIntro) {
        previous = nullptr;
        mbSkipIntro = false;
    }
    mbPlayIntro = previous != nullptr;
    // Baseline for HandleCameraUpdate, which measures how far the perch has rotated since the last
    // update.
    mPerchPoint.GetOri(mPerchPointOri);
    uint32_t start = STATE_IN;
    // Coming from photo, the web rush or a module carrying kStateFlagNoIntro, the hero starts in
    // idle unless mbForceIntro is set. With no previous module the start remains STATE_IN, and
    // EnterIn makes the jump to idle.
    if (!mbForceIntro && previous != nullptr && hero != nullptr &&
        (previous == &hero->GetPhoto() || previous == &hero->GetWebRush() ||
         (previous->GetStateFlag() & kStateFlagNoIntro) != 0))
        start = STATE_IDLE;
    uint8_t notice = previous != nullptr ? 1 : 0;
    // A non-zero start notice also sends kMsgNoticeNotFromRush with 1. The explicit send further
    // down must come after it: arriving from the web rush, the camera gets 1 and then the final 0.
    SendNotice(kMsgNoticeStart, notice);
    mvPerchFront = mPerchOri.GetAt();
    PrepareCamera(previous);
    SendNotice(kMsgNoticeNotFromRush, hero == nullptr || previous != &hero->GetWebRush() ? 1 : 0);
    mbAlignToCamera = false;
    // Leftover speed or gravity would carry the hero off the point between placements. Deactivate
    // turns gravity back on and removes the collision flags added here.
    gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, BXVector3::sZero);
    if (hero != nullptr) {
        hero->EnableGravity(false);
        gpAPIPhysic->ColPrimNoCRFlagsObjAdd(kSelf, nullptr, hero->GetMainColPrim(), kuiNoCRObjFlags);
    }
    gpAPIPhysic->SetContext(kSelf, nullptr, kuiPhysicContextPerch);
    SetNextState(start, kExecutingSlot);
}

// The ledge camera and full push when coming back from the ledge run it was
// left for; otherwise the perch camera, and the ledge under the perch point
// prepared for running off along it.
void VantorPerch::PrepareCamera(VantorModule* previous)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    VantorLedgeRun& ledge = hero->GetLedgeRun();
    if (previous == &ledge) {
        // With a zero ramp the push time builds up slowly at first, so a stick still held from the
        // ledge run does not throw the hero off at once.
        if (mbUsePerchCamFromLedge) {
            mfDetachRamp = 0.0f;
            RegisterPerchCam(false);
        } else {
            mfDetachRamp = 1.0f;
            mhCamera = hero->RegisterCamera(static_cast<Vantor::VNCameraType_e>(kCameraLedge));
            mbLedgeCamActive = true;
        }
        // Used up by this return. Deactivate sets it again when the perch is left for something
        // other than the ledge run, so going from perch to ledge and straight back brings the
        // ledge camera.
        mbUsePerchCamFromLedge = false;
        return;
    }
    const GameObjHandle spline = LedgeRunManager::GetSpline(mPerchPoint.GetPos(), nullptr, kfLedgeSearchRadius, 0,
                                                            nullptr, nullptr, nullptr, kNoGameObjHandle);
    // Without a spline in reach the entry spline is left as it was.
    if (spline != kNoGameObjHandle)
        ledge.SetEntrySpline(spline);
    mfDetachRamp = 1.0f;
    RegisterPerchCam(false);
}

void VantorPerch::Deactivate(LogicModuleDisabled_MsgData& data)
{
    CameraManager::UnregisterCamera(mhCamera);
    mbTransitionsLocked = false;
    mbForceIntro = false;
    Vantor* hero = GetVantor();
    if (hero != nullptr) {
        hero->EnableGravity(true);
        VantorLedgeRun& ledge = hero->GetLedgeRun();
        // The ledge run still needs its entry and ignored splines, so they survive when it comes
        // next. Obstacle avoidance keeps just the ignored one, which its own Deactivate resets.
        if (data.mpNextModule != &ledge) {
            if (data.mpNextModule != &hero->GetObstacleAvoidance())
                ledge.ResetIgnoredSpline();
            ledge.SetEntrySpline(kNoGameObjHandle);
            mbUsePerchCamFromLedge = true;
        }
        gpAPIPhysic->ColPrimNoCRFlagsObjRemove(kSelf, nullptr, hero->GetMainColPrim(), kuiNoCRObjFlags);
    }
    // The entry cue and its blend time apply to one activation; the next one falls back to
    // mhInAnim and the default blend.
    mhEntryAnim = kNoResourceHandle;
    mfEntryBlendTime = kfDefaultEntryBlend;
    gpAPIPhysic->SetContext(kSelf, nullptr, kuiPhysicContextIdle);
}

// --- Trees ------------------------------------------------------------------------

bool VantorPerch::InitPerchTree()
{
    // Starts the outer tree on the hero and returns true only if it did so. An outer tree already
    // playing is left alone along with mPerchTree, which makes repeated calls harmless.
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return false;
    AnimTreeHelper& tree = hero->GetAnimTree();
    if (tree.GetPlaying(kBlenderMain) == mhPerchTreeAnim)
        return false;
    // The snap flag is consumed here. When it was set, the cue starts with no blend and without
    // moving the hero; otherwise he is moved to the perch point with the camera bone as an extra
    // target.
    const bool released = hero->GetCutsceneSnap();
    hero->SetCutsceneSnap(false);
    const uint8_t transition = released ? 0 : AnimCueParams::kTransitionBlendEnded;
    const float blend = released ? 0.0f : mfEntryBlendTime;
    const AnimCuePlay cue(mhPerchTreeAnim, 0, transition, blend);
    unsigned int played = 0;
    if (released) {
        played = tree.Play(kBlenderMain, cue);
    } else {
        AnimTransBone bone;
        GetCameraTransBone(bone);
        const BXVector3 point = mPerchPoint.GetPos();
        // The hand-over frame is given to the cameras only if an animation is playing, and before
        // the new play replaces it.
        if (tree.GetPlaying(kBlenderMain) != AnimTreeHelper::kNoId)
            WebSwingAnimHelper::HandFrameToCameras(tree, mPerchOri, point);
        played = tree.PlayAndMove(kBlenderMain, cue, point, mPerchOri, true, &bone, 1);
    }
    // Later plays for the in, idle and perched cues go through the tree returned by this play, so
    // they need InitPerchTree to have run.
    mPerchTree = AnimTreeHelper(played, kSelf);
    return true;
}

bool VantorPerch::InitIdleTree()
{
    // The trees are nested: the hero's tree holds mPerchTree, and that one holds mOverlayTree. The
    // outer tree must exist before the inner query. False means idle was already playing, which
    // HandleCameraUpdate relies on.
    InitPerchTree();
    if (mPerchTree.GetPlaying(kBlenderPerch) == mhPerchTreeAnim)
        return false;
    AnimCuePlay cue(mhPerchTreeAnim, 0, kuiIdleCueTransition, kfIdleCueBlend);
    unsigned int played = 0;
    // After a turn the perch takes the view direction as its new heading but keeps its up axis,
    // and the idle blends in from where the hero is. Otherwise the cue plays in place.
    if (mbAlignToCamera) {
        mPerchOri.FromUpAndWantedAt(mPerchOri.GetUp(), mvWantedAt);
        cue.mucTransition = AnimCueParams::kTransitionBlendEnded;
        cue.mfTransitionTime = kfAlignedIdleBlend;
        played = mPerchTree.PlayAndMove(kBlenderPerch, cue, HeroPosition(), mPerchOri, true, nullptr, 0);
    } else {
        cue.muiFlags = kuiIdleCueInPlaceFlags;
        played = mPerchTree.Play(kBlenderPerch, cue);
    }
    mOverlayTree = AnimTreeHelper(played, kSelf);
    mOverlayTree.Play(kBlenderPerch, AnimCuePlay(mhOverlayAnim, kuiOverlayCueFlags));
    return true;
}

void VantorPerch::GetCameraTransBone(AnimTransBone& bone)
{
    Vantor* hero = GetVantor();
    const uint32_t index = hero != nullptr ? hero->GetBone(kuiCameraBoneIndex) : Vantor::kNoIndex;
    bone.muiBone = index;
    bone.mOrientation = mPerchOri;
    // The offset stays zero when the perched cue has no animation or the bone cannot be read,
    // which puts the camera bone on the perch point itself.
    BXVector3 offset = BXVector3::sZero;
    ResourceHandle anim = kNoResourceHandle;
    if (mhPerchedAnim != kNoResourceHandle && gpAPIAnimation->AnimCueResourceGetAnims(mhPerchedAnim, 1, &anim) == 1) {
        BUVector3 first(0.0f, 0.0f, 0.0f);
        if (gpAPIAnimation->AnimGetBoneFirstFramePosition(kSelf, nullptr, index, anim, nullptr, nullptr, nullptr,
                                                          &first))
            offset = first;
    }
    // A first-frame offset of (0, 1.5, 0) on a perch at (10, 20, 5) gives (10, 21.5, 5).
    bone.mPosition = offset + mPerchPoint.GetPos();
}

// --- Cameras ----------------------------------------------------------------------

void VantorPerch::SendToCamera(uint32_t id, void* data) const
{
    if (mhCamera != kNoGameObjHandle)
        gpAPILogic->SendMessage(mhCamera, nullptr, id, data);
}

void VantorPerch::SendNotice(uint32_t id, uint8_t value) const
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    // Goes to the notice camera of the hero's table, not to mhCamera, so it does not depend on
    // which camera the perch has registered.
    const GameObjHandle camera = hero->GetCameraHandle(static_cast<Vantor::VNCameraType_e>(kCameraNotices));
    if (camera == kNoGameObjHandle)
        return;
    gpAPILogic->SendMessage(camera, nullptr, id, &value);
    if (id == kMsgNoticeStart && value != 0)
        gpAPILogic->SendMessage(camera, nullptr, kMsgNoticeNotFromRush, &value);
}

void VantorPerch::RegisterPerchCam(bool enter)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    // Must come first, since SendToCamera addresses mhCamera. PrepareCamera calls with enter
    // false; EnterPerched and the retry in UpdatePerched call with true.
    mhCamera = hero->RegisterCamera(static_cast<Vantor::VNCameraType_e>(kCameraPerch));
    uint8_t perching = enter ? 1 : 0;
    SendToCamera(kMsgCamPerching, &perching);
    SendToCamera(kMsgCamPerchOri, &mPerchOri);
    AnimTransBone bone;
    GetCameraTransBone(bone);
    BXVector3 position = bone.mPosition;
    SendToCamera(kMsgCamBonePos, &position);
}

bool VantorPerch::IsActiveCamera() const
{
    // Preset to no handle, so a camera manager that gives no answer counts as not active.
    GameObjHandle active = kNoGameObjHandle;
    gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhCameraManager, nullptr, CameraMsg::kGetActiveCamHandle,
                            &active);
    return active != kNoGameObjHandle && active == mhCamera;
}

void VantorPerch::SetHeroOri(const BXVector3& up, const BXVector3& front) const
{
    GLAPIGameObj::SetPos(kSelf, nullptr, &up, &front, nullptr);
}

void VantorPerch::HandleCameraUpdate(CameraUpdate_MsgData& update)
{
    // Raises a pitch below kfMinCameraPitch to that limit in the caller's data.
    update.mfPitch = std::max(update.mfPitch, kfMinCameraPitch);
    BXMatrix3 current;
    mPerchPoint.GetOri(current);
    // The heading change since the last update is the amount a rotating object has turned the
    // perch; the baseline then moves on so the same turn is not applied twice.
    const float turn = MathUtil::GetHorizontalAngle(mPerchPointOri.GetAt(), current.GetAt());
    mPerchPointOri = current;
    const uint32_t state = CurrentState();
    if (state == STATE_IDLE) {
        // True when idle was playing before this call. On the update that starts it, UpdateYaw
        // records the view but may not begin a turn.
        const bool idleWasPlaying = !InitIdleTree();
        mPerchOri.Rotate(BXVector3::sUnitY, -turn);
        SetHeroOri(mPerchOri.GetUp(), mPerchOri.GetAt());
        UpdateYaw(update.mFrame, idleWasPlaying);
    } else if (state == STATE_TURN) {
        UpdateYaw(update.mFrame, true);
    }
}

void VantorPerch::HandleMovingCameraUpdate(CameraUpdate_MsgData& update)
{
    update.mfPitch = std::max(update.mfPitch, kfMinCameraPitch);
    if (CurrentState() != STATE_IDLE)
        return;
    InitIdleTree();
    // Rebuilds the heading from the object's forward axis with world up, so the hero faces the way
    // the object faces; without an object he faces world Z. Unlike HandleCameraUpdate, this path
    // starts no turn.
    BXVector3 front = BXVector3::sUnitZ;
    if (mhPerchObject != kNoGameObjHandle) {
        BUVector3 at(0.0f, 0.0f, 1.0f);
        GLAPIGameObj::GetPos(mhPerchObject, nullptr, nullptr, nullptr, &at, nullptr);
        front = at;
    }
    mPerchOri.FromUpAndWantedAt(BXVector3::sUnitY, front);
    SetHeroOri(mPerchOri.GetUp(), mPerchOri.GetAt());
}

void VantorPerch::UpdateYaw(const BXMatrix3& cameraFrame, bool allowTurn)
{
    // While another camera is shown its view must not steer the hero, so mvWantedAt keeps its last
    // value.
    if (!IsActiveCamera())
        return;
    mvWantedAt = cameraFrame.GetAt();
    // A dot near zero or below means the view is a quarter turn or more from the hero's front.
    // Front (0, 0, 1) and view (1, 0, 0) give 0 and start a turn; a view of (0.6, 0, 0.8) gives
    // 0.8 and does not.
    if (CurrentState() != STATE_TURN && allowTurn && mvWantedAt * HeroRow(BXMatrix3::kAtRow) <= kfTurnDot)
        SetNextState(STATE_TURN, kExecutingSlot);
}

void VantorPerch::SetPosToWantedAt(float yaw)
{
    BXVector3 front = HeroRow(BXMatrix3::kAtRow);
    // Measured from the current heading on each call, so the hero keeps the offset yaw from the
    // wanted direction while the view goes on moving.
    front.RotateY(MathUtil::GetHorizontalAngle(mvWantedAt, front) - yaw);
    SetHeroOri(HeroRow(BXMatrix3::kUpRow), front);
}

// Carries the hero to the perch point after the frame's physics.
void VantorPerch::PlaceOnPerch()
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    // The placement was posted earlier, and by now another module may be queued; pulling the hero
    // back would spoil its start.
    const BaseObject* next = hero->GetNextModule(Vantor::kMainSlot);
    if (next != nullptr && next != this)
        return;
    const BXVector3 old = HeroPosition();
    const BXVector3 point = mPerchPoint.GetPos();
    GLAPIGameObj::SetPos(kSelf, nullptr, nullptr, nullptr, &point);
    // The camera receives the correction itself: from (4, 9.5, 2) to (4, 10, 2) it is (0, 0.5, 0).
    BXVector3 moved = point - old;
    SendToCamera(kMsgCamPerchMoved, &moved);
}

// --- Leaving ----------------------------------------------------------------------

void VantorPerch::UpdateDetach(float dt)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    float magnitude = 0.0f;
    const BXVector3 dir = GetInputDirectionRelativeToCam(&magnitude, nullptr, nullptr, 0.0f, 0.0f);
    // Rises to 1.0 and weights the time counted below: at a ramp of 0.5, a step of 0.04 adds 0.02.
    if (mfDetachRamp < 1.0f)
        mfDetachRamp = std::min(mfDetachRamp + kfDetachRampRate * dt, 1.0f);
    // A push does not count while a shot is on its way.
    const uint32_t shot = hero->GetWebShot().GetNextState(0);
    if (magnitude <= kfDetachStick || shot == VantorWebShot::STATE_WEBSHOT ||
        shot == VantorWebShot::STATE_TRANSITIONWAITTIMER)
        return;
    // A direction the ledge run rejects discards the time gathered so far and the recorded
    // heading, so the push has to start over.
    if (!hero->GetLedgeRun().IsInputValid(dir)) {
        mfDetachTime = 0.0f;
        mvDetachDir = BXVector3::sInvalid;
        return;
    }
    const BXVector3 front = HeroRow(BXMatrix3::kAtRow);
    // The first accepted push records the hero's heading; time counts from the next call on.
    if (!mvDetachDir.IsValid()) {
        mvDetachDir = front;
        return;
    }
    if (front * mvDetachDir <= skfDetachStickAngleThreshold) {
        mfDetachTime = 0.0f;
        mvDetachDir = BXVector3::sInvalid;
        return;
    }
    mfDetachTime += dt * mfDetachRamp;
    // The drop follows the stick direction, not the hero's front. Drop may refuse for want of a
    // cue, and then the hero stays perched.
    if (mfDetachTime >= kfDetachTime)
        hero->GetObstacleAvoidance().Drop(&dir);
}

bool VantorPerch::CheckInteraction(float)
{
    const GameObjHandle object = mPerchPoint.GetObjHandle();
    if (!gpAPIInput->IsInputDown(kInputInteract, kInputMask) || object == kNoGameObjHandle)
        return false;
    // The perch object decides; the preset 0 means an object that leaves the byte alone refuses.
    uint8_t taken = 0;
    gpAPILogic->SendMessage(object, nullptr, kMsgInteract, &taken);
    return taken != 0;
}

bool VantorPerch::CheckCustomModule(uint32_t msg)
{
    const GameObjHandle listener = WebRushScripted::GetListener();
    // Needs a listener with the perch flag and an object under the hero, because the ghost is
    // built from that object.
    if (listener == kNoGameObjHandle || (WebRushScripted::GetListenerFlags() & kuiListenerPerchFlag) == 0 ||
        mhPerchObject == kNoGameObjHandle)
        return false;
    CustomModule_MsgData ask{WebRushGhost(), nullptr};
    if (!ContextualGhostManager::CreateGhost(mhPerchObject, &ask.mGhost))
        return false;
    gpAPILogic->SendMessage(listener, nullptr, msg, &ask);
    Vantor* hero = GetVantor();
    auto* module = static_cast<BaseModule*>(ask.mpModule);
    if (module == nullptr || hero == nullptr)
        return false;
    // The owner is registered before the module is queued, so the module knows its hero when it is
    // activated. Setting kNoState then keeps the perch from starting a state of its own.
    module->RegisterOwner(hero, nullptr, kSelf);
    hero->SafeSetNextMainModule(module);
    SetNextState(kNoState, kExecutingSlot);
    return true;
}

uint32_t VantorPerch::HandleAnimEnd(AnimCueEnd_MsgData* data)
{
    if (data == nullptr)
        return 0;
    const ResourceHandle ended = data->muiCue;
    // mhEntryAnim is empty unless an entry cue was requested, so an empty handle would match it
    // and force idle.
    if (ended == kNoResourceHandle)
        return 0;
    if (ended == mhInAnim || ended == mhEntryAnim) {
        SetNextState(STATE_IDLE, kExecutingSlot);
        return 1;
    }
    // These cues bring the hero back to idle, and the camera is told as well; the entry cues above
    // send no such message.
    if (ended == mhIdleReturnAnimA || ended == mhIdleReturnAnimB) {
        SetNextState(STATE_IDLE, kExecutingSlot);
        SendToCamera(kMsgCamIdleReturn, nullptr);
        return 1;
    }
    return 0;
}

// --- Messages ---------------------------------------------------------------------

uint32_t VantorPerch::HandleMessageWhenActive(uint32_t id, void* data)
{
    switch (id) {
    case kMsgCueBlendedIn:
        // Leaves the in state as soon as the blend is reported, without waiting for the cue's end.
        // The message still goes on to the base class.
        if (CurrentState() == STATE_IN)
            SetNextState(STATE_IDLE, kExecutingSlot);
        return VantorModule::HandleMessageWhenActive(id, data);
    case kMsgUpdatePerch:
        if (data != nullptr)
            HandleCameraUpdate(*static_cast<CameraUpdate_MsgData*>(data));
        return 1;
    case kMsgUpdateMovingPerch:
        if (data != nullptr)
            HandleMovingCameraUpdate(*static_cast<CameraUpdate_MsgData*>(data));
        return 1;
    case kMsgGetViewTransform:
        if (data != nullptr) {
            BXMatrix3 view;
            // Fills four rows for the caller: right, up and forward with a last component of 0,
            // then the hero's position with 1. The buffer must have room for all four.
            view.FromUpAndWantedAt(mPerchOri.GetUp(), mvWantedAt);
            auto* rows = static_cast<ViewRow*>(data);
            for (int row = BXMatrix3::kRightRow; row <= BXMatrix3::kAtRow; ++row)
                rows[row] = {view.GetRow(row), 0.0f};
            rows[BXMatrix3::kAtRow + 1] = {HeroPosition(), 1.0f};
        }
        return 1;
    case kMsgPlaceOnPerch:
        PlaceOnPerch();
        return 1;
    case kMsgGetPerchObject:
        if (data != nullptr)
            *static_cast<GameObjHandle*>(data) = mPerchPoint.GetObjHandle();
        return 1;
    case kMsgGetPerchPoint:
        if (data != nullptr)
            static_cast<PositionHelper*>(data)->Init(mPerchPoint);
        return 1;
    case kMsgOwnsCamera:
        // The perch claims the camera in every state except the in state.
        return CurrentState() == STATE_IN ? 0 : 1;
    default:
        return VantorModule::HandleMessageWhenActive(id, data);
    }
}

// --- States -----------------------------------------------------------------------

void VantorPerch::EnterIn(uint32_t)
{
    // Comes first because the entry cue below plays on mPerchTree.
    InitPerchTree();
    mfDetachTime = 0.0f;
    if (!mbPlayIntro) {
        SetNextState(STATE_IDLE, kExecutingSlot);
        return;
    }
    // A requested entry cue takes precedence over the standard one; HandleAnimEnd accepts the end
    // of either.
    const ResourceHandle entry = mhEntryAnim != kNoResourceHandle ? mhEntryAnim : mhInAnim;
    mPerchTree.Play(kBlenderPerch, AnimCuePlay(entry, kuiEntryCueFlags));
}

void VantorPerch::UpdateIn(float dt)
{
    if (mhCamera != kNoGameObjHandle) {
        gpAPILogic->PostMessage(mhCamera, nullptr, kMsgCamUpdate, nullptr, 0, ENGINE_STATE_FLUSH_PHASE_0);
        float values[3] = {0.0f, 0.0f, 0.0f};
        SendToCamera(kMsgCamGetValues, values);
    }
    // Idle is started kfIdleLead before the entry cue runs out, so there is no gap between them.
    // Later calls, including the one in ExitIn, then find it playing and do nothing.
    if (mPerchTree.GetDuration(kBlenderPerch) - mPerchTree.GetTime(kBlenderPerch) <= kfIdleLead)
        InitIdleTree();
    Vantor* hero = GetVantor();
    if (mbTransitionsLocked || hero == nullptr)
        return;
    hero->CheckTransition(Vantor::CHECK_PERCH, dt);
    UpdateDetach(dt);
}

void VantorPerch::ExitIn(uint32_t)
{
    // Covers an entry cut short before its last moments, when UpdateIn has not yet started the
    // idle.
    InitIdleTree();
}

void VantorPerch::EnterPerched(uint32_t previous)
{
    // No previous state means the in state was skipped, so nothing has prepared the tree and the
    // perched cue must be started here.
    const bool straight = previous == kNoState;
    if (straight) {
        InitPerchTree();
        mPerchTree.Play(kBlenderPerch, AnimCuePlay(mhPerchedAnim, kuiPerchedCueFlags));
    }
    mfCameraTimer = 0.0f;
    // The ledge camera chosen by PrepareCamera is kept for now; UpdatePerched replaces it after
    // kfCameraRetryTime.
    if (!mbLedgeCamActive && (straight || previous == STATE_IN))
        RegisterPerchCam(true);
}

void VantorPerch::UpdatePerched(float dt)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    if (!mbTransitionsLocked) {
        // A transition taken here ends the update, so no placement is posted for a hero who is
        // leaving.
        if (hero->CheckTransition(Vantor::CHECK_PERCH, dt))
            return;
        UpdateDetach(dt);
    }
    // Deferred to flush phase 2 so the placement has the last word over the frame's movement; the
    // camera update below is posted to phase 0.
    gpAPILogic->PostMessage(kSelf, nullptr, kMsgPlaceOnPerch, nullptr, 0, ENGINE_STATE_FLUSH_PHASE_2);
    const GameObjHandle perchCamera = hero->GetCameraHandle(static_cast<Vantor::VNCameraType_e>(kCameraPerch));
    if (mhCamera != kNoGameObjHandle && mhCamera == perchCamera) {
        gpAPILogic->PostMessage(mhCamera, nullptr, kMsgCamUpdate, nullptr, 0, ENGINE_STATE_FLUSH_PHASE_0);
        return;
    }
    // Runs while some other camera, such as the ledge camera, is held. Once the perch camera is
    // registered the branch above returns first and the timer stops.
    mfCameraTimer += dt;
    if (mfCameraTimer > kfCameraRetryTime)
        RegisterPerchCam(true);
}

void VantorPerch::ExitPerched(uint32_t)
{
    uint8_t perching = 0;
    SendToCamera(kMsgCamPerching, &perching);
}

void VantorPerch::EnterIdle(uint32_t previous)
{
    // Read by InitIdleTree: only an idle reached from a turn adopts the view direction as its
    // heading.
    mbAlignToCamera = previous == STATE_TURN;
}

void VantorPerch::UpdateIdle(float dt)
{
    UpdatePerched(dt);
}

void VantorPerch::EnterTurn(uint32_t)
{
    // The sign depends on the side the view lies on. A view to the right, with a positive dot,
    // gives minus a quarter turn; a view to the left or exactly behind gives plus a quarter turn.
    mfTurnYaw = mvWantedAt * HeroRow(BXMatrix3::kRightRow) > 0.0f ? -skfHalfPi : skfHalfPi;
}

void VantorPerch::UpdateTurn(float dt)
{
    UpdatePerched(dt);
    // Applied on every update with the yaw fixed by EnterTurn. The turn does not end itself;
    // HandleAnimEnd returns to idle when one of the idle-return cues ends.
    SetPosToWantedAt(mfTurnYaw);
}
