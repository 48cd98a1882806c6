/*
 * Runs the hero's stay on a wall: it decides when it may begin, plays the way in, holds the idle
 * pose and hands over to the next module. CheckWallIdle or a ForceWallIdle call stores the wall
 * point and frame first and then requests the module, since Activate and the states read them.
 * Activate picks TransitionToIdle if an entry cue is set, otherwise Idle. In Idle the wall
 * camera's view messages start the idle tree and steer the look and the hero's orientation. A
 * departure through StartTransitionOut takes the module slot again, passes through TransitionOut
 * and ends in a second Deactivate, which does the cleanup.
 */
#include "Gamelogic/BaseVantor/PC/VantorWallIdle.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/AnimType/Procedural/AnimCueProcTransitionBone.h"
#include "Engine/Animation/AnimType/Procedural/AnimTransBone.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseGameplay/Manager/DamageSurfaceManager.h"
#include "Gamelogic/BaseVantor/Manager/ContextualGhostManager.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorHurtHelper.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Camera/CameraEnums.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Camera/CameraWallIdle.h"
#include "Gamelogic/Common/Helper/AnimCuePlay.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kBlenderHero = VantorHurtHelper::kHeroMainCue;
// The idle tree: a looping cue that tells when its blend-in is over.
constexpr uint32_t kuiIdleCueFlags = AnimCueParams::kLoop | AnimCueParams::kStopTransitionMsg;
// Used when no entry cue was set; after an entry cue mfTransitionBlend takes its place.
constexpr float kfIdleBlend = 0.5f;
constexpr uint32_t kuiSideCueFlags = AnimCueParams::kLoop;
// The entry cue of TransitionToIdle.
constexpr uint32_t kuiTransitionCueFlags = AnimCueParams::kHold | AnimCueParams::kNotifyEnd;
constexpr float kfTransitionCueBlend = 0.1f;
// TransitionToIdle hands over to Idle this long before its cue ends.
constexpr float kfTransitionToIdleLead = 0.4f;
// Up y outside this band is a ceiling or a floor.
constexpr float kfCeilingUpY = -0.77f;
// Up y is the cosine of the tilt from world up, so 0.6 is about 53 degrees: a 45 degree slope
// (0.71) counts as floor, a vertical wall (0) lies inside the band.
constexpr float kfFloorUpY = 0.6f;
// Look: 1 / 1.5620697 and 1 / 1.3962634; the zone interpolation's zones
// and speeds.
constexpr float kfLookXScale = 0.6401763f;
constexpr float kfLookYScale = 0.71619725f;
constexpr float kfLookInnerZone = skfPi / 10.0f;
constexpr float kfLookOuterZone = skfPi / 4.0f;
constexpr float kfLookInnerSpeed = skfPi;
constexpr float kfLookOuterSpeed = 10.0f * skfPi;
// The look snapped at once when the idle tree starts.
constexpr float kfLookSnapTime = 9000.1f;
// The stick.
constexpr float kfStickMoving = 0.1f;
// The cosine of 60 degrees: the stick pushes away when it points within 60 degrees of the wall's
// normal.
constexpr float kfPushAwayDot = 0.5f;
// Just above zero on purpose: larger dots go on to be a divisor in UpdateCheckStateBasedOnInput,
// so this bound keeps zero out of it.
constexpr float kfIntoWallDot = 1.0e-6f;
constexpr float kfMinPushFactor = 0.8f;
constexpr float kfIntoWallTransitionDot = -0.5f;
// The entry probe behind the hero.
constexpr float kfProbeRaise = 0.25f;
// The ray starts kfProbeRaise off the wall, so it reaches 0.75 behind the stored wall point.
constexpr float kfProbeLength = 1.0f;
constexpr uint32_t kuiProbeSurface = 4;
// The snap onto the wall as Idle starts.
constexpr float kfSnapRaise = 0.1f;
constexpr float kfSnapLength = 2.0f;
constexpr uint32_t kuiSnapSurface = 0x804;
constexpr float kfSnapParallelDot = 0.9f;
// The leaving pose.
constexpr float kfOutFrontUpY = 0.95f;
constexpr float kfOutRushRay = 3.5f;
constexpr float kfOutRushMiss = 3.0f;
constexpr uint32_t kuiOutRushSurface = 0x21;
constexpr float kfOutRootDrop = 0.5f;
// Far longer than a stay in TransitionOut, which ends by the change of module and not by this
// time.
constexpr float kfOutLength = 1000000.0f;
constexpr uint32_t kuiRootBone = 0;
constexpr uint32_t kuiOutBoneCount = 2;
constexpr uint32_t kuiReferenceBone = 18;
// The floor entry of TransitionToIdle: up onto the wall in front.
constexpr float kfFloorEntryRaise = 1.13f;
constexpr float kfFloorEntrySide = 0.55f;
constexpr float kfFloorEntryReach = 0.2985f;
constexpr float kfFloorEntryCamPitch = -0.61086524f;
// The camera's blend from the transition cue.
constexpr float kfMinCamBlend = 0.1f;
// Matches kfTransitionToIdleLead, so the camera's blend is over about when Idle takes over. Change
// the two together.
constexpr float kfCamBlendLead = 0.4f;
constexpr float kfCamCentreBackDot = -0.6f;
constexpr float kfCamCentreFrontDot = 0.9f;
constexpr uint32_t kNoCREnvFlags = 0x1C2F;
// Word 3 of action kActionLookAtObject: the object's name.
constexpr size_t kuiActionObjectOffset = 12;

// Sent by address as the data of kMsgLookAt, so its layout is shared with the camera that reads
// it. kMsgLookAtImmediate takes a bare vector instead.
struct CamLookData {
    BXVector3 mLook;
    uint8_t mbFlag;
};

// Seconds of the cue's first animation; 0 without one.
float FirstAnimDuration(ResourceHandle cue)
{
    ResourceHandle anim = kNoResourceHandle;
    // A null API, an empty handle and a cue without animations all end in 0, which Activate's
    // lower bound turns into the shortest camera blend.
    if (gpAPIAnimation == nullptr || cue == kNoResourceHandle ||
        gpAPIAnimation->AnimCueResourceGetAnims(cue, 1, &anim) != 1 || anim == kNoResourceHandle)
        return 0.0f;
    return gpAPIAnimation->AnimationGetDuration(anim);
}

// The time left of the cue on the hero's main blender.
float TimeLeft(AnimTreeHelper& tree)
{
    return tree.GetDuration(kBlenderHero) - tree.GetTime(kBlenderHero);
}

} // namespace

VantorWallIdle::VantorWallIdle() : VantorModule(STATE_COUNT, 1), mTreeHelper(0, kSelf)
{
    SetStateFn(STATE_IDLE, static_cast<StepFn>(&VantorWallIdle::UpdateIdle),
               static_cast<TransitionFn>(&VantorWallIdle::EnterIdle), nullptr, nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_TRANSITIONTOIDLE, static_cast<StepFn>(&VantorWallIdle::UpdateTransitionToIdle),
               static_cast<TransitionFn>(&VantorWallIdle::EnterTransitionToIdle),
               static_cast<TransitionFn>(&VantorWallIdle::ExitTransitionToIdle), nullptr, nullptr, nullptr, kNoState);
    // No enter function here: StartTransitionOut has already placed the target and started the
    // bone transition before it asks for this state.
    SetStateFn(STATE_TRANSITIONOUT, static_cast<StepFn>(&VantorWallIdle::UpdateTransitionOut), nullptr, nullptr,
               nullptr, nullptr, nullptr, kNoState);
    muiCheckList = Vantor::CHECK_WALLIDLE_ALT;
    // Looked up once, at construction. If the object isn't found, SendToCamera drops its messages
    // silently.
    mhCameraObj = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, kCameraName);
    mhCameraObjAlt = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, kCameraAltName);
}

VantorWallIdle::~VantorWallIdle() = default;

void VantorWallIdle::InitAnimHandle()
{
    if (gpAPIResource == nullptr)
        return;
    const auto find = [](uint32_t name) { return gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, name); };
    mhIdleAnim = find(kIdleCueName);
    mhCrawlEntryDownAnim = find(kCrawlEntryDownCueName);
    mhCrawlEntryUpAnim = find(kCrawlEntryUpCueName);
    mhWallLeftAnim = find(kWallLeftCueName);
    mhWallRightAnim = find(kWallRightCueName);
}

bool VantorWallIdle::RequestSelf()
{
    Vantor* hero = GetVantor();
    // Death has priority: the main slot isn't requested while the hero is dying or about to.
    // Callers that need to know must look at the result.
    if (hero == nullptr || hero->IsDeathCurrentOrNext())
        return false;
    hero->SetNextModule(this, Vantor::kMainSlot);
    return true;
}

// Entries.

bool VantorWallIdle::CheckWallIdle(float dt)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr || gpAPIInput == nullptr || hero->GetMainModule() == this)
        return false;
    bool holdFired = false;
    // The timer runs before the tests below, so hold time builds up even on calls they reject.
    // After firing it restarts from zero, so a hold that fires on a rejected call is spent and
    // needs the full time again.
    if (gpAPIInput->GetInput(kInputHold, kInputHoldMask) != 0.0f) {
        mfHoldTime += dt;
        if (mfHoldTime > kfHoldTime) {
            holdFired = true;
            mfHoldTime = 0.0f;
        }
    } else {
        mfHoldTime = 0.0f;
    }
    if (hero->GetWebRushSelector().IsTargetingOpen())
        return false;
    const float* stick = hero->GetMoveInput();
    // The stick has to be at rest. The squared length is compared with a squared limit, which
    // saves the root.
    if (stick[0] * stick[0] + stick[1] * stick[1] >= kfRestingStickSq)
        return false;
    if (!gpAPIInput->IsInputDown(kInputPress, kInputMask) && !gpAPIInput->IsInputDown(kInputWebAttack, kInputMask) &&
        !holdFired)
        return false;
    BXMatrix3 heroOri;
    BXVector3 heroPos;
    VantorHurtHelper::GetHeroTransform(heroOri, heroPos);
    const BXVector3 up = heroOri.GetUp();
    if (up.y < kfCeilingUpY || up.y > kfFloorUpY || hero->IsDeathCurrentOrNext())
        return false;
    mvWallPos = heroPos;
    // The frame used throughout: its up axis is the wall's normal and its at axis runs up along
    // the wall.
    mWallOri.FromUpAndWantedAt(up, BXVector3::sUnitY);
    // Horizontal and at right angles to up, because up.x * up.z - up.z * up.x is 0. An up of (0,
    // 0, 1) gives a side of (1, 0, 0).
    const BXVector3 side(up.z, 0.0f, -up.x);
    // From the crawl an entry cue is chosen by whether the hero faces down or up, and the camera's
    // front decides the side. From other modules this function sets no cue, so an empty handle
    // makes Activate go straight to Idle.
    if (hero->GetMainModule() == &hero->GetCrawl()) {
        mhTransitionAnim = heroOri.GetAt().y < 0.0f ? mhCrawlEntryDownAnim : mhCrawlEntryUpAnim;
        BUVector3 camFront(0.0f, 0.0f, 0.0f);
        GLAPIGameObj::GetPos(PlayerData::smPlayerInfo.mahCameras[0], nullptr, nullptr, nullptr, &camFront, nullptr);
        mbWallLeft = BXVector3(camFront) * side <= 0.0f;
    } else {
        mbWallLeft = heroOri.GetAt() * side > 0.0f;
    }
    mucEntryKind = kEntryKindDefault;
    mbCamLookPending = false;
    return RequestSelf();
}

bool VantorWallIdle::ForceWallIdle(BXVector3* camLook, bool camFlag)
{
    mbCamFlag = camFlag;
    BXMatrix3 heroOri;
    BXVector3 heroPos;
    VantorHurtHelper::GetHeroTransform(heroOri, heroPos);
    const BXVector3 up = heroOri.GetUp();
    const BXVector3 front = heroOri.GetAt();
    // Here a ceiling is the one surface refused. Unlike CheckWallIdle, a floor is accepted and
    // gets its own wall frame below.
    if (up.y < kfCeilingUpY)
        return false;
    BXMatrix3 frame;
    bool wallLeft = false;
    if (up.y > kfFloorUpY) {
        // The wall's normal is the hero's horizontal front.
        frame.FromAtAndWantedUp(BXVector3::sUnitY, front);
        BUVector3 boneFront(0.0f, 0.0f, 1.0f);
        Vantor* hero = GetVantor();
        if (hero != nullptr && gpAPI3dObj != nullptr)
            gpAPI3dObj->BoneGetWorldPos(kSelf, nullptr, hero->GetBone(kuiReferenceBone), nullptr, nullptr, &boneFront,
                                        nullptr);
        // On the floor the hero's front already serves as the normal, so it can't tell left from
        // right. The reference bone's front is measured against the horizontal side axis instead.
        wallLeft = BXVector3(boneFront) * BXVector3(front.z, 0.0f, -front.x) > 0.0f;
    } else {
        // World up is the given axis and the hero's up merely the wanted one, so a leaning hero
        // still gets an upright wall frame.
        frame.FromAtAndWantedUp(BXVector3::sUnitY, up);
        wallLeft = front * BXVector3(up.z, 0.0f, -up.x) > 0.0f;
    }
    mbWallLeft = wallLeft;
    mvWallPos = heroPos;
    mWallOri = frame;
    // Kept until EnterIdle sends it, after the camera has been set up there.
    mbCamLookPending = camLook != nullptr;
    if (camLook != nullptr)
        mvCamLook = *camLook;
    Vantor* hero = GetVantor();
    if (hero != nullptr && hero->GetMainModule() != this)
        RequestSelf();
    // True means that the wall data was taken, not that the module changes: RequestSelf can still
    // refuse, and a hero already in this module just gets the new data.
    return true;
}

bool VantorWallIdle::ForceWallIdle(const BXVector3& pos, const BXMatrix3& ori, bool wallLeft, BXVector3* camLook,
                                   bool anchorOnCamera, bool camLookFlag, bool cameraActive)
{
    // The caller's values are stored as they come, with no floor or ceiling test. The frame must
    // follow the module's convention: up is the wall's normal, at points up along the wall.
    mvWallPos = pos;
    mWallOri = ori;
    mbWallLeft = wallLeft;
    mbCameraActive = cameraActive;
    mbAnchorOnCamera = anchorOnCamera;
    mbCamLookFlag = camLookFlag;
    mbCamLookPending = camLook != nullptr;
    if (camLook != nullptr)
        mvCamLook = *camLook;
    Vantor* hero = GetVantor();
    if (hero != nullptr && hero->GetMainModule() != this)
        RequestSelf();
    return true;
}

// Activation.

void VantorWallIdle::Activate(LogicModuleEnabled_MsgData& data)
{
    // A target is already set when StartTransitionOut has requested this module again. The stay is
    // then merely being finished, so the setup below must not run a second time and reset the
    // camera and look values.
    if (mpTransitionTarget != nullptr) {
        SetNextState(STATE_TRANSITIONOUT, kExecutingSlot);
        return;
    }
    Vantor* hero = GetVantor();
    mfLookOutX = kfNoLookOut;
    mfLookOutY = kfNoLookOut;
    mfCamValueA = 1.0f;
    mfCamValueB = 1.0f;
    if (hero != nullptr) {
        // Gravity and these collision flags are undone together in Deactivate, except when the
        // crawl follows. Keep both places in step.
        hero->EnableGravity(false);
        gpAPIPhysic->ColPrimNoCRFlagsEnvAdd(kSelf, nullptr, hero->GetMainColPrim(), kNoCREnvFlags);
    }
    VantorHurtHelper::ZeroLinearVelocity();
    mbFromPhoto = false;
    mbCamOriented = false;
    mbIdleBlendedIn = false;
    mfPushTime = 0.0f;
    mpPreviousModule = static_cast<VantorModule*>(data.mpPreviousModule);
    const bool fromRushModule = hero != nullptr && mpPreviousModule == &hero->GetWebRush();
    if (mbCameraActive) {
        SendToCamera(CameraWallIdle::kMsgSetBlendTime, nullptr);
        if (fromRushModule)
            SendToCamera(CameraWallIdle::kMsgStartCentred, nullptr);
    }
    const bool fromCrawl = hero != nullptr && mpPreviousModule == &hero->GetCrawl();
    if (fromCrawl || mbFromRush) {
        SendToCamera(CameraWallIdle::kMsgReportUnblended, nullptr);
        mbCameraActive = true;
        if (mhTransitionAnim != kNoResourceHandle) {
            // A cue of 1.5 seconds gives a blend of 1.1 seconds; one of 0.3 seconds, or one
            // without an animation, gives the minimum of 0.1.
            float blend = std::max(kfMinCamBlend, FirstAnimDuration(mhTransitionAnim) - kfCamBlendLead);
            SendToCamera(CameraWallIdle::kMsgSetBlendTime, &blend);
        } else {
            SendToCamera(CameraWallIdle::kMsgSetBlendTime, nullptr);
        }
        BUVector3 rigFront(0.0f, 0.0f, 0.0f);
        GLAPIGameObj::GetPos(PlayerData::smPlayerInfo.mhCameraHolder, nullptr, nullptr, nullptr, &rigFront, nullptr);
        const BXVector3 front = rigFront;
        // Start centred when the rig looks within about 53 degrees of straight into the wall (dot
        // below -0.6) or within about 26 degrees of straight up along it (dot above 0.9).
        if (front * mWallOri.GetUp() < kfCamCentreBackDot || front * mWallOri.GetAt() > kfCamCentreFrontDot)
            SendToCamera(CameraWallIdle::kMsgStartCentred, nullptr);
        // Read again in ExitTransitionToIdle, where it is one of the two conditions for telling
        // the crawl that its spline transition is over.
        mbCamOriented = true;
    } else if (hero != nullptr && mpPreviousModule == &hero->GetPhoto()) {
        mbCameraActive = true;
        SendToCamera(CameraWallIdle::kMsgSetBlendTime, nullptr);
        mbFromPhoto = true;
    } else if (mpPreviousModule == nullptr) {
        BXVector3 normal = mWallOri.GetUp();
        SendToCamera(CameraWallIdle::kMsgLookAtImmediate, &normal);
    }
    SetNextState(mhTransitionAnim != kNoResourceHandle ? STATE_TRANSITIONTOIDLE : STATE_IDLE, kExecutingSlot);
}

void VantorWallIdle::Deactivate(LogicModuleDisabled_MsgData& data)
{
    mbFromRush = false;
    Vantor* hero = GetVantor();
    VantorModule* next = static_cast<VantorModule*>(data.mpNextModule);
    // The first of two passes when the web rush takes over: the target is stored,
    // StartTransitionOut requests this module back, and the early return leaves the rest of the
    // state untouched. On the second pass next equals the target, this test fails and the cleanup
    // below runs.
    if (hero != nullptr && next != mpTransitionTarget && next == &hero->GetWebRush()) {
        // The idle keeps the hero until its transition ends.
        mpTransitionTarget = next;
        StartTransitionOut();
        return;
    }
    mpTransitionTarget = nullptr;
    mbFromCrawlSpline = false;
    mbCameraActive = false;
    mbCamFlag = false;
    mbAnchorOnCamera = false;
    mbAlternateState = false;
    // Has to be emptied: a leftover cue would send the next Activate through TransitionToIdle.
    mhTransitionAnim = kNoResourceHandle;
    mbCheckByInput = true;
    // The next stay has to see the stick at rest again before a push counts at the normal rate.
    mbStickWasNeutral = false;
    const bool toCrawl = hero != nullptr && next == &hero->GetCrawl();
    // The crawl takes the hero over with gravity off and the collision flags still in place; any
    // other successor gets both restored.
    if (hero != nullptr && !toCrawl)
        hero->EnableGravity(true);
    GLAPIGameObj::SetTimeScale(kSelf, nullptr, 1.0f);
    mucEntryKind = kEntryKindDefault;
    mfTransitionBlend = kfDefaultTransitionBlend;
    if (mhTransitionCamera != kNoGameObjHandle) {
        UnregisterCamera(mhTransitionCamera);
        mhTransitionCamera = kNoGameObjHandle;
    }
    if (hero != nullptr && !toCrawl)
        gpAPIPhysic->ColPrimNoCRFlagsEnvRemove(kSelf, nullptr, hero->GetMainColPrim(), kNoCREnvFlags);
    UnregisterCamera(mhCameraObj);
}

// Messages and actions.

uint32_t VantorWallIdle::HandleMessage(uint32_t id, void* data)
{
    // Handled here and not in HandleMessageWhenActive because Activate reads the flag, so it has
    // to be accepted before the module is active.
    if (id == kMsgRushEndsInIdle) {
        mbFromRush = true;
        return 1;
    }
    return VantorModule::HandleMessage(id, data);
}

uint32_t VantorWallIdle::HandleMessageWhenActive(uint32_t id, void* data)
{
    switch (id) {
    case kMsgCueBlendedIn: {
        const auto* notice = static_cast<const AnimCueStopTransition_MsgData*>(data);
        // The look is released by the idle cue's own notice. Notices of other cues go on to the
        // base class.
        if (notice == nullptr || notice->muiCue != mhIdleAnim)
            break;
        mbLookEnabled = true;
        mbIdleBlendedIn = true;
        return 1;
    }
    case kMsgEnableLook:
        mbLookEnabled = true;
        return 1;
    case kMsgGetWallOri:
        if (data != nullptr) {
            // The caller must provide room for nine floats; the frame is written row by row and no
            // size is checked.
            auto* words = static_cast<float*>(data);
            for (int row = 0; row < 3; ++row) {
                const BXVector3 v = mWallOri.GetRow(row);
                words[row * 3] = v.x;
                words[row * 3 + 1] = v.y;
                words[row * 3 + 2] = v.z;
            }
        }
        return 1;
    case kMsgStartIdleTree: {
        const auto* pose = static_cast<const BXMatrix4*>(data);
        // The pose is left out in one case: the look is already enabled and no entry cue was set.
        const bool withPose = !(mbLookEnabled && mhTransitionAnim == kNoResourceHandle);
        if (InitAnimTree(withPose, pose)) {
            // The huge time step makes the interpolation arrive at once, so the idle starts with
            // the look of the given view instead of swinging towards it.
            if (pose != nullptr)
                UpdateIdleLook(kfLookSnapTime, pose->GetRow(2));
            // Posted rather than set here, so the look is enabled when the message is handled and
            // not in the middle of this one.
            if (gpAPILogic != nullptr)
                gpAPILogic->PostMessage(kSelf, nullptr, kMsgEnableLook, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
        }
        return 1;
    }
    case kMsgRushChosen: {
        Vantor* hero = GetVantor();
        if (hero == nullptr)
            return 1;
        auto* next = static_cast<VantorModule*>(hero->GetNextModule(Vantor::kMainSlot));
        // Without a queued module, or with this one queued, the web rush is the target.
        mpTransitionTarget = next == nullptr || next == this ? &hero->GetWebRush() : next;
        StartTransitionOut();
        return 1;
    }
    case CameraWallIdle::kMsgHeroWallView:
        HandleWallView(data);
        return 1;
    case kMsgOwnsCamera:
        return 1;
    default:
        break;
    }
    return VantorModule::HandleMessageWhenActive(id, data);
}

void VantorWallIdle::HandleWallView(const void* data)
{
    Vantor* hero = GetVantor();
    // Views are ignored outside Idle and once TransitionOut is requested, as they would otherwise
    // turn the hero while the leaving transition moves the bones.
    if (data == nullptr || hero == nullptr || CurrentState() != STATE_IDLE ||
        GetNextState(kExecutingSlot) == STATE_TRANSITIONOUT)
        return;
    WallIdleViewData view;
    std::memcpy(&view, data, sizeof(view));
    if (hero->GetAnimTree().GetPlaying(kBlenderHero) == mhIdleAnim) {
        const float dt = gpAPIEngine != nullptr ? gpAPIEngine->GetDeltaTime(DELTA_CLAMPED) : 0.0f;
        UpdateIdleLook(dt, view.mView.GetRow(2));
    } else if (gpAPILogic != nullptr) {
        // The receiver reads this data as a BXMatrix4, so the view matrix has to stay at the very
        // start of WallIdleViewData.
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgStartIdleTree, &view, sizeof(view), ENGINE_STATE_CURRENT_PHASE);
    }
    // Until the look is enabled the hero keeps the orientation of the entry; from then on the hero
    // follows the camera's view on each accepted message.
    if (mbLookEnabled) {
        SetHeroOri(view.mView.GetRow(1), view.mView.GetRow(2));
        mfCamValueA = view.mfHorizontalEdge;
        mfCamValueB = view.mfVerticalEdge;
    }
}

uint32_t VantorWallIdle::HandleAction(const ActionContext* context)
{
    const BaseArgs* action = context != nullptr ? context->mpAction : nullptr;
    if (action == nullptr)
        return 0;
    switch (action->muiTypeId) {
    case kActionAlternateOn:
        // While this is set, UpdateIdle skips its check for leaving the wall. The ghosts are
        // hidden for the same span, and Deactivate clears the flag as well.
        mbAlternateState = true;
        ContextualGhostManager::DisplayContextualGhosts(CONTEXTUALLAYER_WALLIDLE, false);
        return 1;
    case kActionAlternateOff:
        mbAlternateState = false;
        ContextualGhostManager::DisplayContextualGhosts(CONTEXTUALLAYER_WALLIDLE, true);
        return 1;
    case kActionLookAtObject: {
        if (GetNextState(kExecutingSlot) != STATE_IDLE)
            return 0;
        const uint32_t name = action->ReadField<uint32_t>(kuiActionObjectOffset, 0);
        const GameObjHandle object = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, name);
        if (object != kNoGameObjHandle) {
            BUVector3 pos;
            GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, nullptr, &pos);
            // The direction runs from the position in maCamFrame[3] to the object and is not
            // normalised here. An object that isn't found still counts as handled, just without a
            // camera move.
            BXVector3 look = BXVector3(pos) - maCamFrame[3].mVector;
            SendToCamera(CameraWallIdle::kMsgLookAtImmediate, &look);
        }
        return 1;
    }
    default:
        return 0;
    }
}

uint32_t VantorWallIdle::HandleAnimEnd(AnimCueEnd_MsgData* data)
{
    if (data != nullptr && CurrentState() == STATE_TRANSITIONOUT && mhTransitionAnim != kNoResourceHandle &&
        data->muiCue == mhTransitionAnim)
        SetNextState(STATE_IDLE, kExecutingSlot);
    // Not handled: the base handling goes on.
    return 0;
}

// Animation and look.

void VantorWallIdle::SetHeroOri(const BXVector3& up, const BXVector3& front) const
{
    BUVector3 pos;
    // SetPos takes position and axes together, so the present position is read and written back to
    // change the orientation alone.
    GLAPIGameObj::GetPos(kSelf, nullptr, nullptr, nullptr, nullptr, &pos);
    GLAPIGameObj::SetPos(kSelf, nullptr, &up, &front, &pos);
}

bool VantorWallIdle::InitAnimTree(bool withPose, const BXMatrix4* pose)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return false;
    AnimTreeHelper& tree = hero->GetAnimTree();
    // Each view message may ask for the tree again until the cue plays; this test keeps it from
    // restarting. False also tells the caller to leave the look alone.
    if (tree.GetPlaying(kBlenderHero) == mhIdleAnim)
        return false;
    // After a cutscene snap the idle starts without a blend. An entry cue overrides that choice
    // below with mfTransitionBlend, where 0 again means no blend.
    const bool released = hero->GetCutsceneSnap();
    uint8_t transition = released ? 0 : AnimCueParams::kTransitionBlendEnded;
    float blend = released ? 0.0f : kfIdleBlend;
    if (mhTransitionAnim != kNoResourceHandle) {
        blend = mfTransitionBlend;
        transition = blend > 0.0f ? AnimCueParams::kTransitionBlend : 0;
    }
    const AnimCuePlay cue(mhIdleAnim, kuiIdleCueFlags, transition, blend);
    unsigned int played = 0;
    // Moving into the pose needs a playing cue to start from. Otherwise the orientation is set at
    // once and the cue is played in place.
    if (withPose && pose != nullptr && tree.GetPlaying(kBlenderHero) != AnimTreeHelper::kNoId && !released) {
        BXMatrix3 ori;
        for (int row = 0; row < 3; ++row)
            ori.SetRow(row, pose->GetRow(row));
        played = tree.PlayAndMove(kBlenderHero, cue, pose->GetTranslation(), ori, false, nullptr, 0);
    } else {
        if (withPose && pose != nullptr)
            SetHeroOri(pose->GetRow(1), pose->GetRow(2));
        played = tree.Play(kBlenderHero, cue);
    }
    // The side layer belongs to the tree that was just started, so the helper must be rebuilt from
    // the returned id before the side cue is played on it.
    mTreeHelper = AnimTreeHelper(played, kSelf);
    mTreeHelper.Play(kWallSideLayer, AnimCuePlay(mbWallLeft ? mhWallLeftAnim : mhWallRightAnim, kuiSideCueFlags));
    return true;
}

void VantorWallIdle::UpdateIdleLook(float dt, const BXVector3& dir)
{
    const BXVector3 normal = mWallOri.GetUp();
    const BXVector3 front = mWallOri.GetAt();
    const float a = MathUtil::Get2DVectorAngle(dir, normal, front);
    const float b = MathUtil::Get2DVectorAngle(dir, normal, mWallOri.GetRight());
    // An angle of 0.78 gives 0.78 * 0.64 = 0.5 and so a target of -0.5. Beyond about 1.56 either
    // way the target stays at the end of its range.
    mfLookTargetX = -std::clamp(a * kfLookXScale, -1.0f, 1.0f);
    // The factor |dir * front| fades the second axis out: with dir at right angles to the wall's
    // at axis it is 0, and so is the target.
    mfLookTargetY = std::clamp(-b * kfLookYScale * std::fabs(dir * front), -1.0f, 1.0f);
    mfLookX = MathUtil::DoZoneInterpolation(dt, mfLookX, mfLookTargetX, kfLookInnerZone, kfLookOuterZone,
                                            kfLookInnerSpeed, kfLookOuterSpeed);
    mfLookY = MathUtil::DoZoneInterpolation(dt, mfLookY, mfLookTargetY, kfLookInnerZone, kfLookOuterZone,
                                            kfLookInnerSpeed, kfLookOuterSpeed);
}

// Idle.

void VantorWallIdle::UpdateIdle(float dt)
{
    // After an arrival by the crawl's spline the hero can't leave until the idle cue has blended
    // in. When a transition is found, the damage and look steps are skipped.
    if (!mbAlternateState && (!mbFromCrawlSpline || mbIdleBlendedIn) && CheckTransition(dt))
        return;
    Vantor* hero = GetVantor();
    // SnapToWall filled this in if the surface found at entry was a damaging one, so the hero is
    // hurt on each such step for as long as the stay lasts.
    if (mDamageSurface.muiEnvironment != kNoEnvironment && hero != nullptr)
        DamageSurfaceManager::ApplySurfaceDamage(hero->GetHandle(), mDamageSurface.muiEnvironment,
                                                 mDamageSurface.muiPrimitive, mDamageSurface.mPoint);
    GameObjHandle active = kNoGameObjHandle;
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhCameraManager, nullptr, CameraMsg::kGetActiveCamHandle,
                                &active);
    // The look is published just while one of the module's own two cameras is active; under
    // another camera the last published values stay.
    if (mbLookEnabled && active != kNoGameObjHandle && (active == mhCameraObj || active == mhCameraObjAlt)) {
        mfLookOutX = mfLookX;
        mfLookOutY = mfLookY;
    }
}

void VantorWallIdle::UpdateCheckStateBasedOnInput(float dt, bool* moving, bool* pushAway, float* dotOut)
{
    if (!mbCheckByInput)
        return;
    // World up stands in when there is no camera rig.
    BUVector3 rigUp(0.0f, 1.0f, 0.0f);
    const GameObjHandle rig = PlayerData::smPlayerInfo.mhCameraHolder;
    if (rig != kNoGameObjHandle)
        GLAPIGameObj::GetPos(rig, nullptr, nullptr, &rigUp, nullptr, nullptr);
    const BXVector3 up = rigUp;
    float magnitude = 0.0f;
    const BXVector3 dir = GetInputDirectionRelativeToCam(&magnitude, &up, nullptr, 0.0f, 0.0f);
    const bool isMoving = magnitude > kfStickMoving;
    // A latch: once the stick has been seen at rest it stays set until Deactivate. It tells a new
    // push from a stick still held over from the previous move.
    if (!mbStickWasNeutral)
        mbStickWasNeutral = !isMoving;
    const float d = dir * mWallOri.GetUp();
    if (moving != nullptr)
        *moving = isMoving;
    if (pushAway != nullptr)
        *pushAway = d > kfPushAwayDot;
    if (dotOut != nullptr)
        *dotOut = d;
    if (!isMoving) {
        mfPushTime = 0.0f;
    } else if (d <= kfIntoWallDot && mbStickWasNeutral) {
        // Pushing along or into the wall needs no build-up: the full time is granted at once, so
        // CHECK_WALLIDLE is chosen in this same call.
        mfPushTime = kfPushTimeMoving;
    } else {
        // The push time grows by dt * magnitude / f. With a full stick straight away from the wall
        // f is 2, so it grows at half speed; at a dot of 0.25 it grows four times as fast as dt.
        // With a stick still held from before, f is doubled and at least 0.8: straight away gives
        // 4, a quarter of the speed, and straight into the wall gives 0.8. The lower bound also
        // keeps negative dots from becoming the divisor.
        float f = d > kfPushAwayDot ? d * 2.0f : d;
        if (!mbStickWasNeutral)
            f = std::max(kfMinPushFactor, f * 2.0f);
        mfPushTime += dt / f * magnitude;
    }
    muiCheckList = mfPushTime >= kfPushTimeMoving ? Vantor::CHECK_WALLIDLE : Vantor::CHECK_WALLIDLE_ALT;
}

void VantorWallIdle::InitCheckState()
{
    const BXVector3 normal = mWallOri.GetUp();
    PSRayIntersectionOut out;
    const bool hit = PhysicUtil::Raycast(mvWallPos + normal * kfProbeRaise, normal * -kfProbeLength, 0.0f, 0,
                                         kuiProbeSurface, kSelf, out, 0) != PSRayIntersectionOut::kResultNone;
    // Without a surface behind the hero the stick no longer changes the list:
    // UpdateCheckStateBasedOnInput returns at its first test and CHECK_WALLIDLE_ALT stays until
    // Idle is entered again.
    mbCheckByInput = hit;
    muiCheckList = hit ? Vantor::CHECK_WALLIDLE : Vantor::CHECK_WALLIDLE_ALT;
}

bool VantorWallIdle::CheckTransition(float dt)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return false;
    bool moving = false;
    float d = 0.0f;
    UpdateCheckStateBasedOnInput(dt, &moving, &mbPushAway, &d);
    // A stick more than 120 degrees from the normal, so clearly into the wall, tries the crawl
    // before the general check. If the input check is off, d is still 0 and this can't apply.
    if (muiCheckList == Vantor::CHECK_WALLIDLE && d < kfIntoWallTransitionDot &&
        hero->GetCrawl().CheckCrawlWallIdleTransition(mvWallPos, mWallOri.GetUp()))
        return true;
    if (!hero->CheckTransition(static_cast<Vantor::CheckStates_e>(muiCheckList), dt))
        return false;
    auto* next = static_cast<VantorModule*>(hero->GetNextModule(Vantor::kMainSlot));
    if (next != this && mpTransitionTarget != nullptr) {
        mbLookEnabled = false;
        mpTransitionTarget = next;
        StartTransitionOut();
        return true;
    }
    return false;
}

void VantorWallIdle::StartTransitionOut()
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    // Takes the main slot back, so that this module stays in charge while the hero is moved off
    // the wall.
    RequestSelf();
    BXMatrix3 heroOri;
    BXVector3 heroPos;
    VantorHurtHelper::GetHeroTransform(heroOri, heroPos);
    const BXVector3 normal = mWallOri.GetUp();
    BXMatrix3 target;
    // The target stands upright along the hero's front. A front within about 18 degrees of world
    // up has hardly any horizontal part left to aim with, so the wall's normal replaces it.
    target.FromUpAndWantedAt(BXVector3::sUnitY, heroOri.GetAt().y > kfOutFrontUpY ? normal : heroOri.GetAt());
    BXVector3 point = mvWallPos;
    // For the web rush the point moves forward: to the first hit within 3.5 units, or 3 units
    // ahead if nothing is hit.
    if (mpTransitionTarget == &hero->GetWebRush()) {
        PSRayIntersectionOut out;
        if (PhysicUtil::Raycast(point, target.GetAt() * kfOutRushRay, 0.0f, 0, kuiOutRushSurface, kSelf, out, 0) !=
            PSRayIntersectionOut::kResultNone)
            point = out.point;
        else
            point = point + target.GetAt() * kfOutRushMiss;
    }
    BUVector3 bone = heroPos;
    if (gpAPI3dObj != nullptr)
        gpAPI3dObj->BoneGetWorldPos(kSelf, nullptr, hero->GetBone(kuiReferenceBone), nullptr, nullptr, nullptr, &bone);
    // Keeps the reference bone's distance from the plane through the point, measured along the
    // normal. With the point at the origin, a normal of (0, 0, 1) and the bone at (0.2, 1.1, 0.4),
    // the root becomes (0, 0, 0.4), and after the drop (0, -0.5, 0.4).
    BXVector3 root = point + normal * ((BXVector3(bone) - point) * normal);
    root.y -= kfOutRootDrop;
    // The move bone the hero's tree carries along (its second layer) goes
    // to the same target as the root.
    const uint32_t moveBone = hero->GetAnimTree().muiMoveBone;
    const AnimTransBone bones[kuiOutBoneCount] = {AnimTransBone{kuiRootBone, target, root},
                                                  AnimTransBone{moveBone, target, root}};
    AnimCueProcTransitionBone record;
    record.mfSpeed = 1.0f;
    record.mfTransitionTime = kfOutLength;
    record.mTargetOrientation = target;
    record.mTargetPosition = root;
    // Without a move bone the count stops before the second entry, whose bone id would be invalid.
    record.muiBoneCount = moveBone != AnimTreeHelper::kNoId ? kuiOutBoneCount : 1;
    record.mpBones = bones;
    AnimCueGetParams cue;
    cue.muiNameCRC = kBlenderHero;
    if (gpAPIAnimation != nullptr)
        gpAPIAnimation->AnimCuePlayProc(kSelf, nullptr, cue, &record, 1);
    SetNextState(STATE_TRANSITIONOUT, kExecutingSlot);
}

void VantorWallIdle::SnapToWall(BXVector3& pos, BXMatrix3& ori)
{
    const BXVector3 normal = mWallOri.GetUp();
    const BXVector3 front = mWallOri.GetAt();
    // Cleared before the ray, so a miss or a harmless surface doesn't keep the damage of an
    // earlier wall.
    mDamageSurface.muiEnvironment = kNoEnvironment;
    PSRayIntersectionOut out;
    if (PhysicUtil::Raycast(mvWallPos + normal * kfSnapRaise, normal * -kfSnapLength, 0.0f, 0, kuiSnapSurface, kSelf,
                            out, 0) == PSRayIntersectionOut::kResultNone) {
        // On a miss the stored wall point and frame are the result, so the caller gets a usable
        // pose either way.
        pos = mvWallPos;
        ori.FromUpAndWantedAt(normal, front);
        return;
    }
    const BXVector3 hitNormal = out.normal;
    pos = out.point;
    // If the surface found faces almost along the at axis (within about 26 degrees), that axis
    // can't guide the new frame, since it nearly coincides with the new up. The right axis is used
    // instead.
    if (hitNormal * front > kfSnapParallelDot)
        ori.FromUpAndWantedRight(hitNormal, mWallOri.GetRight());
    else
        ori.FromUpAndWantedAt(hitNormal, front);
    if ((out.collisionFlags & VantorCrawl::kSurfaceDamaging) != 0) {
        mDamageSurface.muiEnvironment = out.environment;
        mDamageSurface.muiPrimitive = out.primitive;
        mDamageSurface.mPoint = out.point;
    }
}

void VantorWallIdle::EnterIdle(uint32_t previous)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    // With a ground move pending the crawl is detached and nothing of the idle is set up.
    if (hero->GetGroundMove().IsWaitingForGround()) {
        hero->GetCrawl().ForceDetach();
        return;
    }
    // Coming from TransitionToIdle the camera is usually registered already; it is set up again
    // just if the manager doesn't know it, as after an entry with its own transition camera.
    if (previous == kNoState || !IsCameraRegistered())
        InitCam();
    if (mbCamLookPending) {
        CamLookData look{mvCamLook, static_cast<uint8_t>(mbCamLookFlag ? 1 : 0)};
        SendToCamera(CameraWallIdle::kMsgLookAt, &look);
        mbCamLookPending = false;
    }
    mfLookX = -1.0f;
    mfLookY = 0.0f;
    mfLookTargetX = -1.0f;
    mfLookTargetY = 0.0f;
    AnimTreeHelper& tree = hero->GetAnimTree();
    // The hero stays where the playing cue has put it, unless nothing plays or TransitionToIdle
    // ran with a non-default entry kind. In those cases it is placed on the stored wall point at
    // once.
    const bool keepPose = tree.GetPlaying(kBlenderHero) != AnimTreeHelper::kNoId &&
                          (previous != STATE_TRANSITIONTOIDLE || mucEntryKind == kEntryKindDefault);
    if (mpPreviousModule != &hero->GetPhoto())
        mbLookEnabled = false;
    hero->SetCutsceneSnap(false);
    BXVector3 pos;
    BXMatrix3 ori;
    SnapToWall(pos, ori);
    // The snapped pose goes to the crawl, not to the hero, whose own placement follows below from
    // the stored wall data.
    hero->GetCrawl().SetForceCrawlWithOri(&ori, &pos, false);
    if (!keepPose) {
        const BXVector3 up = mWallOri.GetUp();
        const BXVector3 front = mWallOri.GetAt();
        GLAPIGameObj::SetPos(kSelf, nullptr, &up, &front, &mvWallPos);
    }
    // The order matters: the probe decides whether the stick counts, and the next call returns
    // early if it doesn't. Its time step of 0 adds no push time, but it already records a resting
    // stick and chooses the list.
    InitCheckState();
    UpdateCheckStateBasedOnInput(0.0f, nullptr, nullptr, nullptr);
}

// TransitionToIdle and TransitionOut.

void VantorWallIdle::EnterTransitionToIdle(uint32_t)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    // Paired with the opposite call in ExitTransitionToIdle, which also runs when the module is
    // left in mid transition.
    GLAPIGameObj::SetScaleWithEngine(kSelf, nullptr, false);
    BXMatrix3 heroOri;
    BXVector3 pos;
    VantorHurtHelper::GetHeroTransform(heroOri, pos);
    const BXVector3 normal = mWallOri.GetUp();
    BXMatrix3 ori;
    ori.FromUpAndWantedAt(normal, BXVector3::sUnitY);
    // An entry from the floor swaps the axes: the hero stands upright and faces along the wall's
    // normal, where a wall entry has the normal as up.
    if (mucEntryKind >= kEntryKindDefault && heroOri.GetUp().y >= kfFloorUpY) {
        // From the floor: up onto the wall in front.
        ori.FromUpAndWantedAt(BXVector3::sUnitY, normal);
        pos.y += kfFloorEntryRaise;
        pos = pos + ori.GetRight() * kfFloorEntrySide;
        // Measured after the raise and the side step, so the hero ends exactly 0.2985 past the
        // wall point along at. With at (0, 0, 1), the wall at z 5 and pos at z 4.2 the step is
        // 1.0985, which gives z 5.2985.
        pos = pos + ori.GetAt() * ((mvWallPos - pos) * ori.GetAt() + kfFloorEntryReach);
        BXVector3 look = ori.GetAt();
        // Tilts the view by 35 degrees about the right axis.
        look.Rotate(ori.GetRight(), kfFloorEntryCamPitch);
        CamLookData data{look, 0};
        SendToCamera(CameraWallIdle::kMsgLookAt, &data);
    }
    hero->GetAnimTree().PlayAndMove(kBlenderHero,
                                    AnimCuePlay(mhTransitionAnim, kuiTransitionCueFlags,
                                                AnimCueParams::kTransitionBlendEnded, kfTransitionCueBlend),
                                    pos, ori, false, nullptr, 0);
    if (mhTransitionCamera != kNoGameObjHandle)
        VantorHurtHelper::RegisterCamera(mhTransitionCamera, kCamPriority);
    else
        InitCam();
}

void VantorWallIdle::UpdateTransitionToIdle(float)
{
    Vantor* hero = GetVantor();
    // A cue of 1.5 seconds hands over at 1.1 seconds, so the idle blends in from a cue that is
    // still moving.
    if (hero != nullptr && TimeLeft(hero->GetAnimTree()) <= kfTransitionToIdleLead)
        SetNextState(STATE_IDLE, kExecutingSlot);
}

void VantorWallIdle::ExitTransitionToIdle(uint32_t next)
{
    GLAPIGameObj::SetScaleWithEngine(kSelf, nullptr, true);
    // Released here only if the whole module is left; on the way to Idle the transition camera
    // stays registered until Deactivate.
    if (next == kNoState && mhTransitionCamera != kNoGameObjHandle) {
        UnregisterCamera(mhTransitionCamera);
        mhTransitionCamera = kNoGameObjHandle;
    }
    Vantor* hero = GetVantor();
    if (hero != nullptr && mbCamOriented && mbFromCrawlSpline)
        hero->GetCrawl().OnCrawlSplineToWallIdleTransitionEnd();
}

void VantorWallIdle::UpdateTransitionOut(float)
{
    Vantor* hero = GetVantor();
    // For a dying hero no module is queued, so the request can't displace the death.
    if (mpTransitionTarget == nullptr || hero == nullptr || hero->IsDeathCurrentOrNext())
        return;
    // Queues the target, and the Deactivate that follows sees next equal to it and does the full
    // cleanup.
    hero->SetNextModule(mpTransitionTarget, Vantor::kMainSlot);
}

// Cameras.

void VantorWallIdle::SendToCamera(uint32_t id, void* data) const
{
    // Callers pass addresses of their locals, so data is valid for the length of this call and
    // must not be kept by the receiver.
    if (gpAPILogic != nullptr && mhCameraObj != kNoGameObjHandle)
        gpAPILogic->SendMessage(mhCameraObj, nullptr, id, data);
}

void VantorWallIdle::UnregisterCamera(GameObjHandle camera) const
{
    if (camera != kNoGameObjHandle && gpAPILogic != nullptr)
        VantorHurtHelper::UnregisterCamera(camera);
}

bool VantorWallIdle::IsCameraRegistered() const
{
    // Both values start as ANY and the camera manager is expected to overwrite them with the
    // camera's slot. If either is still ANY afterwards, or no message could be sent, the camera
    // counts as not registered.
    CameraManager::SlotQuery query{Enums::CAMERA_PRIORITY_ANY, Enums::CAMERA_LAYER_ANY, mhCameraObj};
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhCameraManager, nullptr, CameraMsg::kGetCameraSlot, &query);
    return query.muiPriority != Enums::CAMERA_PRIORITY_ANY && query.muiLayer != Enums::CAMERA_LAYER_ANY;
}
