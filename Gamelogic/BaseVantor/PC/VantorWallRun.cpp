/*
 * Runs the hero along walls as a main module with five states: the swing in, the run itself, the
 * hoist over an obstacle, the top-out and the change of surface. The entry checks store the wall
 * and go through RequestState, which either switches state or has Activate start in the wanted
 * one. In a physics step the pre-update corrects the velocity, the update tests contacts, and the
 * post-update probes for the surface that the next pre-update sticks to. The ends of cues drive
 * much of the state flow: HandleAnimEnd chains the next cue, changes state or hands over to
 * another main module. An x of FLT_MAX in mvSurfacePoint means that no surface is known, and the
 * physics handlers rely on that mark.
 */
#include "Gamelogic/BaseVantor/PC/VantorWallRun.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLAPIUtil.h"
#include "Engine/Physic/PSBody.h"
#include "Engine/Physic/PSContactPoint_Info.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Engine/Physic/PSRedirector_Base_MsgData.h"
#include "Engine/Physic/PSRedirector_Update_MsgData.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseGameplay/Objects/WebRope.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorHurtHelper.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Helper/AnimCuePlay.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

// For unit vectors, the dot product of a direction with the outward wall normal is minus the sine
// of the angle at which it meets the wall. CheckWallRun can therefore compare dot products with
// these sines and needs no arc functions.
const float VantorWallRun::skfWallRunEnterInputAngle = std::sin(VantorWallRun::kfMaxRunAngle);
const float VantorWallRun::skfWallRunEnterVelocityAngle = std::sin(VantorWallRun::kfMaxRunAngle);

namespace {

// The material flag word of a contact; -1 material: no surface record.
constexpr uint32_t kuiMaterialFlagsWord = 2;
constexpr int32_t kNoMaterial = -1;
// The player context in which no wall run starts.
constexpr uint32_t kuiBlockedPlayerContext = 1;
constexpr uint32_t kuiSelectorIdleState = 0;
// Reply flags of a chained cue.
constexpr uint32_t kuiChainLoopFlags = 16;
constexpr uint32_t kuiChainHoistEndFlags = 24;
constexpr uint32_t kuiLoopCueFlags = 0x10;
constexpr uint32_t kuiRecoverCueFlags = 0x11;
constexpr float kfRecoverBlend = 0.25f;
constexpr float kfChangeEndBlend = 0.3f;
constexpr float kfOverlayFadeTime = 0.5f;
constexpr uint32_t kuiRandChoices = 3;
// The fall module's gravity when the top-out ends in a fall.
constexpr float kfFallGravityY = -30.0f;
constexpr uint32_t kuiMoveByAnimModule = 0;
constexpr uint32_t kuiRopeKillSwap = 5;

} // namespace

VantorWallRun::VantorWallRun() : VantorModule(STATE_COUNT, 1), mTreeHelper(0, kSelf)
{
    SetStateFn(STATE_SWINGTOWALLRUN, static_cast<StepFn>(&VantorWallRun::UpdateSwingToWallRun),
               static_cast<TransitionFn>(&VantorWallRun::EnterSwingToWallRun), nullptr, nullptr, nullptr, nullptr,
               kNoState);
    SetStateFn(STATE_WALLRUN, static_cast<StepFn>(&VantorWallRun::UpdateWallRun),
               static_cast<TransitionFn>(&VantorWallRun::EnterWallRun),
               static_cast<TransitionFn>(&VantorWallRun::ExitWallRun), nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_OBSTACLEHOIST, static_cast<StepFn>(&VantorWallRun::UpdateObstacleHoist),
               static_cast<TransitionFn>(&VantorWallRun::EnterObstacleHoist), nullptr, nullptr, nullptr, nullptr,
               kNoState);
    SetStateFn(STATE_WALLTOPOUT, static_cast<StepFn>(&VantorWallRun::UpdateWallTopOut),
               static_cast<TransitionFn>(&VantorWallRun::EnterWallTopOut), nullptr, nullptr, nullptr, nullptr,
               kNoState);
    SetStateFn(STATE_CHANGESURFACE, static_cast<StepFn>(&VantorWallRun::UpdateChangeSurface),
               static_cast<TransitionFn>(&VantorWallRun::EnterChangeSurface), nullptr, nullptr, nullptr, nullptr,
               kNoState);
    for (ResourceHandle& anim : mahAnims)
        anim = kNoResourceHandle;
    // Marks the surface as unknown. The test is made on x alone, so y, z and the normal mean
    // nothing while x holds FLT_MAX.
    mvSurfacePoint.x = FLT_MAX;
}

VantorWallRun::~VantorWallRun() = default;

uint32_t VantorWallRun::HandleMessage(uint32_t id, void* data)
{
    return VantorModule::HandleMessage(id, data);
}

// The tuning block is taken with the cues, once the hero's resources are
// loaded.
void VantorWallRun::InitAnimHandle()
{
    // Taken before the resource check, so the tuning block is looked up even when the cues cannot
    // be.
    mpParams = VantorHurtHelper::FindParamBlock(kParamsName);
    if (gpAPIResource == nullptr)
        return;
    // The cue names and mahAnims share one index, so both must keep the order of the anim enum.
    for (uint32_t i = 0; i < AnimCount; ++i)
        mahAnims[i] = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, kauiAnimNames[i]);
}

float VantorWallRun::ReadParam(uint32_t offset) const
{
    return ReadParamFloat(mpParams, offset, 0.0f);
}

float VantorWallRun::GetRunSpeed() const
{
    return ReadParam(kRunSpeedOffset);
}

// The message carries the address of the by-value parameter, which is gone once this returns; a
// receiver must read the byte during the call and not keep the pointer.
void VantorWallRun::SendToCamera(uint32_t id, uint8_t value) const
{
    if (mhCamera != kNoGameObjHandle)
        gpAPILogic->SendMessage(mhCamera, nullptr, id, &value);
}

void VantorWallRun::UnregisterCamera()
{
    CameraManager::UnregisterCamera(mhCamera);
}

void VantorWallRun::SetRootMotion(const BXVector3& scale, uint32_t flags)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    PhysicUtil::SetMoveByAnimationParams(hero->GetPhysicModule(kuiMoveByAnimModule), true, &BXVector3::sZero, &scale,
                                         flags);
}

// Each handle is cleared after its kill, so a second call does not pass the same rope again.
void VantorWallRun::KillWebRopes(uint32_t flags)
{
    for (GameObjHandle& rope : mahWebRopes) {
        WebRope::KillRope(rope, flags);
        rope = kNoGameObjHandle;
    }
}

void VantorWallRun::ResetGroundLanding()
{
    Vantor* hero = GetVantor();
    if (hero != nullptr)
        hero->GetGroundMove().SetLandAnim(kNoResourceHandle, FLT_MAX);
}

// --- Entries ----------------------------------------------------------------------

void VantorWallRun::RequestState(uint32_t state)
{
    // While this module is already the main one, Activate will not run for the request, so the
    // state is switched directly.
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    if (hero->GetMainModule() == this) {
        SetNextState(state, kExecutingSlot);
        return;
    }
    // Stored before the module is requested, so that the state is in place whenever Activate reads
    // it. It stays set until Deactivate clears it.
    muiStartState = state;
    hero->SafeSetNextMainModule(this);
}

// Takes the wall as given, with none of the input, speed, material or slope tests of CheckWallRun.
// The normal must have unit length, or the point ends up at the wrong distance from the wall.
void VantorWallRun::ForceWallRun(const BXVector3& pos, const BXVector3& normal)
{
    mvWallNormal = normal;
    mvWallPoint = pos + normal * kfWallOffset;
    RequestState(STATE_SWINGTOWALLRUN);
}

// Starts a run on the first contact that passes every test; later contacts are not looked at. The
// stored wall is written just before the request, so a failed check leaves the earlier one
// untouched.
bool VantorWallRun::CheckWallRun(const PSContactPoint_Info* contacts, uint32_t count)
{
    if (PlayerData::smPlayerInfo.muiPlayerContext == kuiBlockedPlayerContext ||
        gpAPIInput->GetInput(kInputWebSwing, kInputMask) == 0.0f || contacts == nullptr)
        return false;
    float stick = 0.0f;
    const BXVector3 stickDir = GetInputDirectionRelativeToCam(&stick, &BXVector3::sUnitY, nullptr, 0.0f, 0.0f);
    BUVector3 linear(0.0f, 0.0f, 0.0f);
    gpAPIPhysic->GetLinearVelocity(kSelf, nullptr, linear);
    BXVector3 velocity = linear;
    // Compares squared lengths to spare a root, and turns a slow hero away before the velocity is
    // normalized, where a tiny vector would give a meaningless direction.
    if (velocity.SquaredLength() < kfMinSpeedSq)
        return false;
    velocity.Normalize();
    for (uint32_t i = 0; i < count; ++i) {
        const PSContactPoint_Info& contact = contacts[i];
        const BXVector3 normal = contact.normal;
        // The index test has to come first, as a contact without a material has no flags to read.
        // The slope band then keeps walls: for a unit normal, y is 0 on an upright wall, near 1 on
        // a floor and near -1 on a ceiling.
        if (contact.materialIndex == kNoMaterial || (contact.material[kuiMaterialFlagsWord] & kuiWallMaterialFlags) == 0 ||
            normal.y < kfWallMinNormalY || normal.y > kfWallMaxNormalY)
            continue;
        // A pushed stick decides alone, so a hero who flies at the wall while steering away from
        // it does not start a run; the velocity counts just when the stick rests. With normal
        // (0,0,1), a direction of (0,0,-1) gives -1 and enters, while one along the wall gives 0.
        const bool into = stick > kfNoStick ? stickDir * normal <= -skfWallRunEnterInputAngle
                                            : velocity * normal <= -skfWallRunEnterVelocityAngle;
        if (!into)
            continue;
        mvWallNormal = normal;
        // The point is lifted off the wall by kfWallOffset, the same shift that ForceWallRun
        // applies.
        mvWallPoint = BXVector3(contact.worldPointA) + normal * kfWallOffset;
        RequestState(STATE_SWINGTOWALLRUN);
        return true;
    }
    return false;
}

// Goes straight to the run without the swing in, since the hero is on the wall already. The stored
// wall point and normal are not updated here.
bool VantorWallRun::CheckCrawlToWallRun(float)
{
    if (PlayerData::smPlayerInfo.muiPlayerContext == kuiBlockedPlayerContext ||
        gpAPIInput->GetInput(kInputWebSwing, kInputMask) == 0.0f)
        return false;
    // The up row of a clinging hero points away from the surface, so its y falls towards -1 as the
    // surface turns into a ceiling.
    if (PlayerData::smHeroPos.GetRow(BXMatrix3::kUpRow).y < kfCrawlCeilingUpY)
        return false;
    RequestState(STATE_WALLRUN);
    return true;
}

// The run ends on release: over the top while carrying someone on the
// back, else back to the crawl with the cue.
void VantorWallRun::EndRunToCrawlOrTopOut(ResourceHandle crawlCue)
{
    if (PlayerData::smPlayerInfo.mbBackPackOn != 0) {
        SetNextState(STATE_WALLTOPOUT, kExecutingSlot);
        return;
    }
    Vantor* hero = GetVantor();
    if (hero != nullptr)
        hero->GetCrawl().SetForceCrawl(true, crawlCue);
}

// Ends the run once the swing input reads exactly zero. While the web-rush selector is out of its
// idle state the run goes on in spite of the release, so a rush being picked is not cut off by the
// crawl.
bool VantorWallRun::CheckWallRunToCrawl(float)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr || gpAPIInput->GetInput(kInputWebSwing, kInputMask) != 0.0f ||
        hero->GetWebRushSelector().GetCurrentState(0) != kuiSelectorIdleState)
        return false;
    EndRunToCrawlOrTopOut(mahAnims[AnimToCrawl]);
    return true;
}

bool VantorWallRun::CheckWallRunToSwing(float)
{
    if (!gpAPIInput->IsInputDown(kInputJump, kInputMask))
        return false;
    // Must be set for the top-out: HandlePhysicUpdate then leaves out the opening spell in which
    // it forces the contact result to 1.
    mbJumpedOff = true;
    SetNextState(STATE_WALLTOPOUT, kExecutingSlot);
    return true;
}

bool VantorWallRun::CheckCeilling(const PSContactPoint_Info* contacts, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        const PSContactPoint_Info& contact = contacts[i];
        // Uses the lower bound of CheckWallRun from the other side, so a surface is never both
        // wall and ceiling: a normal.y exactly at the bound still counts as wall.
        if ((contact.material[kuiMaterialFlagsWord] & kuiWallMaterialFlags) == 0 ||
            contact.normal.y >= kfWallMinNormalY)
            continue;
        EndRunToCrawlOrTopOut(kNoResourceHandle);
        return true;
    }
    return false;
}

// --- Activation -------------------------------------------------------------------

void VantorWallRun::Activate(LogicModuleEnabled_MsgData& data)
{
    Vantor* hero = GetVantor();
    gpAPIPhysic->SetBodyActivationState(kSelf, nullptr, PSBody::kStateActive);
    if (hero != nullptr) {
        mhCamera = hero->RegisterCamera(static_cast<Vantor::VNCameraType_e>(kCameraRun));
        // A missing air-control block keeps the hero's current values.
        hero->GetJump().LoadAirControl();
        // Written after the load, so that the load cannot overwrite it.
        hero->GetAirControl().mfReleaseDrag = 1.0f;
        mbFromCrawl = data.mpPreviousModule == &hero->GetCrawl();
        // Back to defaults, so that a fall following this run does not start with parameters left
        // by an earlier entry.
        hero->GetAerialFall().GetEntryParams() = VantorAerialFall::EntryParams();
    }
    // Set by RequestState. With kNoState the module was activated by another way and no state is
    // asked for here.
    if (muiStartState != kNoState)
        SetNextState(muiStartState, kExecutingSlot);
    // Without gravity nothing drags the hero down the wall. Deactivate does not restore it, so an
    // exit that needs gravity has to set it, as the end of the top-out does.
    PhysicUtil::SetGravity(0.0f, 0.0f, 0.0f);
    ResetGroundLanding();
    muiStateFlags = kStateFlagRunning;
    mbJumpedOff = false;
    // Forgets the surface of an earlier run; otherwise the first pre-update could pull the hero
    // towards a wall he has long left.
    mvSurfacePoint.x = FLT_MAX;
}

void VantorWallRun::Deactivate(LogicModuleDisabled_MsgData& data)
{
    UnregisterCamera();
    // Cleared so that the next activation does not start in the state of this run.
    muiStartState = kNoState;
    KillWebRopes(0);
    Vantor* hero = GetVantor();
    // Ground movement is the module the landing settings belong to, so they are left alone when it
    // comes next.
    if (hero != nullptr && data.mpNextModule != &hero->GetGroundMove())
        ResetGroundLanding();
}

// --- Messages and events ----------------------------------------------------------

uint32_t VantorWallRun::HandleMessageWhenActive(uint32_t id, void* data)
{
    switch (id) {
    case kMsgOwnsCamera:
        // Gives the camera up during the top-out and claims it in every other state.
        return CurrentState() == STATE_WALLTOPOUT ? 0 : 1;
    case kMsgWaitForGround:
        SetNextState(STATE_WALLTOPOUT, kExecutingSlot);
        return 1;
    default:
        return VantorModule::HandleMessageWhenActive(id, data);
    }
}

uint32_t VantorWallRun::HandleAnimEvent(AnimEvent_MsgData* data)
{
    if (data == nullptr || data->muiId != kEventFollowRootMotion)
        return 0;
    SetRootMotion(BXVector3::sOne, 0);
    return 1;
}

// --- Physics ----------------------------------------------------------------------

void VantorWallRun::AdjustStickToWallVel(float dt)
{
    // Nothing to stick to without a surface, and a step of zero would divide by zero below.
    if (mvSurfacePoint.x == FLT_MAX || dt <= 0.0f)
        return;
    BUVector3 linear(0.0f, 0.0f, 0.0f);
    gpAPIPhysic->GetLinearVelocity(kSelf, nullptr, linear);
    BXVector3 position;
    PhysicUtil::GetPhysicPos(kSelf, nullptr, position);
    // Signed distance from the surface plane, positive on the side the normal points to; this
    // needs a unit normal.
    const float d = (position - mvSurfacePoint) * mvSurfaceNormal;
    // Adds just the speed that closes the gap within one step. At 0.1 off the wall and a step of
    // 0.05 s it adds -2 along the normal, which moves the hero by -0.1. Speed along the wall is
    // unchanged.
    const BXVector3 velocity = BXVector3(linear) + mvSurfaceNormal * (-d / dt);
    gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, velocity);
}

uint32_t VantorWallRun::HandlePhysicPreUpdate(PSRedirector_Base_MsgData* data)
{
    Vantor* hero = GetVantor();
    if (data == nullptr || hero == nullptr)
        return 0;
    const float dt = data->step;
    const uint32_t state = CurrentState();
    // Off the wall in the top-out, the stick steers through air control; sticking to the surface
    // here would pull the hero back.
    if (state == STATE_WALLTOPOUT) {
        float magnitude = 0.0f;
        const BXVector3 dir = GetInputDirectionRelativeToCam(&magnitude, nullptr, nullptr, 0.0f, 0.0f);
        BUVector3 linear(0.0f, 0.0f, 0.0f);
        gpAPIPhysic->GetLinearVelocity(kSelf, nullptr, linear);
        BXVector3 velocity = linear;
        hero->GetAirControl().AdjustInAirVelocity(dt, dir, magnitude, &velocity);
        gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, velocity);
    } else if (state == STATE_SWINGTOWALLRUN || state == STATE_WALLRUN) {
        AdjustStickToWallVel(dt);
    }
    // Comes after the velocity changes above, in every state. The update and post-update handlers
    // make the matching calls for the same step.
    hero->GetContactVelocity().PreUpdate(dt);
    return 1;
}

uint32_t VantorWallRun::HandlePhysicUpdate(PSRedirector_Update_MsgData* data)
{
    VantorModule::HandlePhysicUpdate(data);
    Vantor* hero = GetVantor();
    if (data == nullptr || hero == nullptr || data->manifold == nullptr)
        return 0;
    // A manifold holds at most four points: the copy is clamped to them.
    PSContactPoint_Info contacts[PSRedirector_Update_MsgData::kPointCount];
    const uint32_t count = std::min<uint32_t>(gpAPIPhysic->ManifoldGetNbContactPoints(data->manifold),
                                              PSRedirector_Update_MsgData::kPointCount);
    // With a count of zero the array stays unfilled, so it must be read only up to count, as both
    // contact checks do.
    if (count > 0)
        gpAPIPhysic->ManifoldGetContactPointInfo(data->manifold, contacts);
    const uint32_t state = CurrentState();
    const bool running = state == STATE_SWINGTOWALLRUN || state == STATE_WALLRUN;
    if (running || state == STATE_WALLTOPOUT)
        HandleSmallStepEnvCollision(data, kfSmallStepHeight, &mvSurfaceNormal);
    if (state == STATE_WALLTOPOUT) {
        // The delay keeps the top-out from catching the very wall the hero has just left; after
        // it, a new wall can start a new run.
        if (mfTopOutTime >= kfTopOutNewRunTime)
            CheckWallRun(contacts, count);
        // Early in a top-out that was not a jump, the contact result is forced to 1, so that the
        // edge being passed does not get in the way.
        if (mfTopOutTime < kfTopOutIgnoreTime && !mbJumpedOff)
            data->result = 1;
    }
    // A result already set means the contact has been dealt with, and no ceiling is looked for.
    if (running && data->result == 0)
        CheckCeilling(contacts, count);
    hero->GetContactVelocity().Update(data);
    return 1;
}

uint32_t VantorWallRun::HandlePhysicPostUpdate(PSRedirector_Base_MsgData*)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return 0;
    const uint32_t state = CurrentState();
    // Probed after the step, from the position it produced. The top-out and the surface change are
    // left out, as a probe there would replace the surface while the hero is away from it or
    // turning to another.
    if (state != STATE_WALLTOPOUT && state != STATE_CHANGESURFACE)
        UpdateSurfaceDetection();
    // The wall has run out ahead of the hero. Unless ShouldDrop holds, he goes over the top, and
    // the jump flag is cleared so that this counts as a plain top-out.
    if ((state == STATE_SWINGTOWALLRUN || state == STATE_WALLRUN) && mvSurfacePoint.x == FLT_MAX && !ShouldDrop()) {
        mbJumpedOff = false;
        SetNextState(STATE_WALLTOPOUT, kExecutingSlot);
    }
    hero->GetContactVelocity().PostUpdate();
    return 1;
}

void VantorWallRun::UpdateSurfaceDetection()
{
    constexpr float kfProbeUp = 0.5f;
    constexpr float kfProbeFront = 0.8f;
    constexpr float kfProbeLength = 1.2f;
    constexpr float kfProbeRadius = 0.1f;
    constexpr uint32_t kuiProbeQueryFlags = 64;
    BXVector3 position;
    PhysicUtil::GetPhysicPos(kSelf, nullptr, position);
    const BXVector3 up = PlayerData::smHeroPos.GetRow(BXMatrix3::kUpRow);
    const BXVector3 front = PlayerData::smHeroPos.GetRow(BXMatrix3::kAtRow);
    PSRayIntersectionOut hit;
    // The sphere starts 0.5 above the hero along his own up and 0.8 ahead, then sweeps 1.2 back
    // down, so its centre ends 0.7 below him. Looking ahead finds the edge before he reaches it.
    const BXVector3 from = position + up * kfProbeUp + front * kfProbeFront;
    if (PhysicUtil::Raycast(from, up * -kfProbeLength, kfProbeRadius, kuiWallMaterialFlags, kuiWallMaterialFlags, kSelf,
                            hit, kuiProbeQueryFlags) != PSRayIntersectionOut::kResultNone) {
        mvSurfacePoint = hit.point;
        mvSurfaceNormal = hit.normal;
        return;
    }
    // The surface is lost; the web swing is given the present height as its reference, so that a
    // swing from here is measured from where the wall ended.
    mvSurfacePoint.x = FLT_MAX;
    Vantor* hero = GetVantor();
    if (hero != nullptr)
        hero->GetWebSwing().SetRefAltitude(position.y);
}

// --- Direction --------------------------------------------------------------------

void VantorWallRun::UpdateRunDirection(float dt, const BXVector3& wantedUp, BXVector3& outFront,
                                       const BXVector3* forcedFront)
{
    const BXVector3 up = PlayerData::smHeroPos.GetRow(BXMatrix3::kUpRow);
    const BXVector3 front = PlayerData::smHeroPos.GetRow(BXMatrix3::kAtRow);
    // With no forced front and a resting stick, the hero keeps his present heading.
    BXVector3 wanted = front;
    if (forcedFront != nullptr) {
        wanted = *forcedFront;
    } else {
        float magnitude = 0.0f;
        const BXVector3 stick = GetInputDirectionRelativeToCam(&magnitude, &up, nullptr, 0.0f, 0.0f);
        if (magnitude >= kfNoStick)
            wanted = stick;
    }
    // The tuning value is in degrees and the interpolation takes radians: 90 becomes about 1.57.
    // The up vector below turns at a fixed rate of pi instead.
    const float turn = ReadParam(kTurnSpeedOffset) * skfPi / 180.0f;
    const BXVector3 newFront = MathUtil::InterpolateVectorByRotation(dt, turn, front, wanted);
    const BXVector3 newUp = MathUtil::InterpolateVectorByRotation(dt, skfPi, up, wantedUp);
    GLAPIGameObj::SetPos(kSelf, nullptr, &newUp, &newFront, nullptr);
    // The caller gets the heading reached in this step, not the one wished for.
    outFront = newFront;
}

// --- Animation --------------------------------------------------------------------

void VantorWallRun::InitAnimTree(const BXVector3* pos, const BXMatrix3* ori)
{
    constexpr float kfTreeBlend = 0.1f;
    constexpr uint32_t kuiTreeFlags = 1;
    constexpr uint32_t kuiTreeLastWord = 1;
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    AnimTreeHelper& tree = hero->GetAnimTree();
    // The tree is not restarted while it is already playing, which keeps its layers running;
    // mTreeHelper then goes on with the instance it holds.
    if (tree.GetPlaying(kBlenderMain) == mahAnims[AnimTree])
        return;
    const AnimCuePlay cue(mahAnims[AnimTree], kuiTreeFlags, AnimCueParams::kTransitionBlendEnded, kfTreeBlend, 0.0f,
                          1.0f, 1.0f, kuiTreeLastWord);
    const unsigned int played = pos != nullptr && ori != nullptr
                                    ? tree.PlayAndMove(kBlenderMain, cue, *pos, *ori, true, nullptr, 0)
                                    : tree.Play(kBlenderMain, cue);
    // Binds the helper to the instance just started. PlayOnRunLayer plays through this helper, so
    // the tree has to be set up first.
    mTreeHelper = AnimTreeHelper(played, kSelf);
}

void VantorWallRun::PlayOnRunLayer(ResourceHandle cue, uint32_t flags, float blend, bool procAdditive)
{
    // A blend of zero or less also drops the transition flag, so the cue starts without a blend.
    const AnimCuePlay play(cue, flags, blend > 0.0f ? AnimCueParams::kTransitionBlendEnded : 0, blend);
    if (procAdditive)
        mTreeHelper.PlayWithProcAdditive(kLayerRun, play, kNoResourceHandle, kNoResourceHandle);
    else
        mTreeHelper.Play(kLayerRun, play);
}

// Length of the cue's first animation, or 0 when there is no cue or no animation.
float VantorWallRun::CueFirstAnimDuration(ResourceHandle cue) const
{
    ResourceHandle anim = kNoResourceHandle;
    if (cue == kNoResourceHandle || gpAPIAnimation->AnimCueResourceGetAnims(cue, 1, &anim) != 1 ||
        anim == kNoResourceHandle)
        return 0.0f;
    return gpAPIAnimation->AnimationGetDuration(anim);
}

void VantorWallRun::ChainFromHalfLoop(AnimCueEnd_MsgData* data)
{
    data->muiNextCue = mahAnims[AnimLoop];
    data->muiFlags = kuiChainLoopFlags;
    // Enters the loop at its middle: a loop of 0.8 s starts at 0.4 s. A duration of 0 simply
    // starts it at the beginning.
    data->mfStartTime = CueFirstAnimDuration(mahAnims[AnimLoop]) * 0.5f;
}

void VantorWallRun::FallUnlessAerial()
{
    Vantor* hero = GetVantor();
    // The check itself starts the aerial fall when it succeeds, so the plain fall must not be
    // requested on top of it.
    if (hero == nullptr || hero->GetAerialFall().CheckAerialFall())
        return;
    hero->SafeSetNextMainModule(&hero->GetFall());
}

uint32_t VantorWallRun::HandleAnimEnd(AnimCueEnd_MsgData* data)
{
    Vantor* hero = GetVantor();
    if (data == nullptr || hero == nullptr)
        return 0;
    const ResourceHandle ended = data->muiCue;
    // Cues that were not found can leave kNoResourceHandle in mahAnims, so an empty handle would
    // match such a slot below and trigger its branch.
    if (ended == kNoResourceHandle)
        return 0;
    constexpr uint32_t kuiOverlayCrcOffset = 16;
    const auto* args = static_cast<const BaseArgs*>(GetHeroAnimArgs(ended));
    // The ended cue's own arguments can name an overlay cue. It is stored before the branches, so
    // it is taken even from a cue that none of them handles.
    const uint32_t overlay = ReadParamWord(args, kuiOverlayCrcOffset, kNoResourceHandle);
    if (overlay != kNoResourceHandle)
        mhOverlayAnim = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, overlay);
    if (ended == mahAnims[AnimSwingInLevel] || ended == mahAnims[AnimSwingInUp]) {
        SetNextState(STATE_WALLRUN, kExecutingSlot);
    } else if (ended == mahAnims[AnimLoop]) {
        ++muiLoopCount;
        // The chance of the variant grows with each plain loop: r is 0, 1 or 2, so it is 1 in 3
        // after the first loop, 2 in 3 after the second and certain after the third. The end of
        // the variant sets the count back to 0.
        const uint32_t r = gpAPIUtil->Rand() % kuiRandChoices;
        data->muiNextCue = r < muiLoopCount ? mahAnims[AnimLoopVariant] : mahAnims[AnimLoop];
        data->muiFlags = kuiChainLoopFlags;
    } else if (ended == mahAnims[AnimLoopVariant]) {
        data->muiNextCue = mahAnims[AnimLoop];
        data->muiFlags = kuiChainLoopFlags;
        muiLoopCount = 0;
        KillWebRopes(kuiRopeKillSwap);
    } else if (ended == mahAnims[AnimFromCrawl]) {
        ChainFromHalfLoop(data);
    } else if (ended == mahAnims[AnimTopOut]) {
        const float dt = gpAPIEngine->GetDeltaTime(DELTA_STEP);
        // A swing is tried first, then an aerial fall, and the plain fall is what remains. The
        // order matters, as a check that succeeds has already taken over.
        if (!hero->GetWebSwing().CheckWebSwing(dt) && !hero->GetAerialFall().CheckAerialFall()) {
            // Activate switched gravity off, so the fall would hang in the air without this.
            PhysicUtil::SetGravity(0.0f, kfFallGravityY, 0.0f);
            hero->SafeSetNextMainModule(&hero->GetFall());
        }
    } else if (ended == mahAnims[AnimHighHoist] || ended == mahAnims[AnimLowHoist]) {
        // Each hoist has its own end cue, chosen by which of the two has just ended.
        data->muiNextCue = mahAnims[ended == mahAnims[AnimHighHoist] ? AnimHighHoistEnd : AnimLowHoistEnd];
        data->muiFlags = kuiChainHoistEndFlags;
    } else if (ended == mahAnims[AnimHighHoistEnd]) {
        // The run state resumes while the recovery still plays; the end of that cue then leads
        // into the loop.
        PlayOnRunLayer(mahAnims[AnimHighHoistRecover], kuiRecoverCueFlags, kfRecoverBlend, true);
        SetNextState(STATE_WALLRUN, kExecutingSlot);
    } else if (ended == mahAnims[AnimLowHoistEnd]) {
        PlayOnRunLayer(mahAnims[AnimLoop], kuiLoopCueFlags, kfRecoverBlend, true);
        SetNextState(STATE_WALLRUN, kExecutingSlot);
    } else if (ended == mahAnims[AnimHighHoistRecover]) {
        ChainFromHalfLoop(data);
        // The loop takes over the run layer while the recovery cue plays again on the overlay
        // layer and fades out, which hides the jump between the two poses.
        mTreeHelper.Play(kLayerOverlay, AnimCuePlay(mahAnims[AnimHighHoistRecover]));
        // Sets the full weight at once, with a fade time of 0; the next call then takes it down to
        // 0 over half a second. In the other order the overlay would stay visible.
        mTreeHelper.BlenderSetFade(kBlenderFade, 1.0f, 0.0f, 0);
        mTreeHelper.BlenderSetFade(kBlenderFade, 0.0f, kfOverlayFadeTime, 0);
    } else if (ended == mahAnims[AnimDrop]) {
        data->muiNextCue = mahAnims[AnimLoop];
        data->muiFlags = kuiChainLoopFlags;
        SetNextState(STATE_WALLRUN, kExecutingSlot);
    } else if (ended == mahAnims[AnimChangeEnd] || ended == mahAnims[AnimWallToWall]) {
        PlayOnRunLayer(mahAnims[AnimLoop], kuiLoopCueFlags, kfChangeEndBlend, true);
        SetNextState(STATE_WALLRUN, kExecutingSlot);
    } else if (ended == mahAnims[AnimWallToFloor]) {
        hero->SafeSetNextMainModule(&hero->GetGroundMove());
    } else if (ended == mahAnims[AnimWallToCeiling]) {
        // On a ceiling the run cannot go on, so the crawl takes over without an entry cue.
        hero->GetCrawl().SetForceCrawl(true, kNoResourceHandle);
    } else {
        // Tells the caller that the cue is not one of this module's transitions and that no
        // follow-up was filled in.
        return 0;
    }
    return 1;
}
