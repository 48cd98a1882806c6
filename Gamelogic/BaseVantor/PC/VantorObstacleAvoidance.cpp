/*
 * Turns a firmly held stick, or a drop command, into a two-part animated traversal. CheckAvoid
 * probes ahead, filters the result, picks an even cue index and queues this module; CheckDrop
 * reaches the same start through Drop without probing. EnterAvoid plays the in cue, its end chains
 * the odd out cue, and that cue's end hands the hero to ground movement or a fall. mResult and
 * muiAnimIndex carry the choice between these steps, so both must be set before the module starts.
 */
#include "Gamelogic/BaseVantor/PC/VantorObstacleAvoidance.h"

#include <cfloat>
#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Math/BUVector4.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Physic/PSBody.h"
#include "Engine/Physic/PSRedirector_Base_MsgData.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorHurtHelper.h"
#include "Gamelogic/BaseVantor/PC/VantorModuleCamera.h"
#include "Gamelogic/Common/Helper/AnimCuePlay.h"
#include "Gamelogic/Common/Util/AnimUtil.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

using Helper = ObstacleAvoidanceHelper;

constexpr uint32_t kPhysicContext = 7;
// The main primitive ignores the environment's response while avoiding.
constexpr uint32_t kNoResponseEnvFlag = 0x200000;
constexpr uint32_t kMainLayer = 0xB37092DC;
constexpr uint32_t kMoveByAnimModule = 0;
constexpr uint32_t kInCueFlags = AnimCueParams::kHold | AnimCueParams::kNotifyEnd;
constexpr uint32_t kOutCueFlags = AnimCueParams::kHold | AnimCueParams::kNotifyEnd;
constexpr float kfInCueBlend = 0.1f;
constexpr uint32_t kCameraCueFlags = 0x100;
constexpr float kfCameraCueBlend = 0.1f;
// Beyond this the result carries no measured distance.
constexpr float kfMeasuredDistanceLimit = 9000.0f;
// Root motion brings the hero this far short of the obstacle.
constexpr float kfVaultStandOff = 0.5f;
constexpr float kfSmallTravel = 0.000001f;
constexpr float kfSmallStick = 0.000001f;
constexpr float kfGroundEventDistance = 1.1f;
constexpr float kfOnGroundDistance = 0.2f;
constexpr float kfChainRatio = 0.8f;
constexpr float kfOrientMinSpeed = 0.02f;
constexpr float kfDefaultGravity = -30.0f;
constexpr float kfAutoMoveMagnitude = 1.0f;

// Out cues that end on the ground, and those that drop over the obstacle.
bool EndsOnGround(uint32_t index)
{
    return index == 1 || index == 5 || index == 9 || index == 13 || index == 15 || index == 17 || index == 19;
}

bool DropsOver(uint32_t index)
{
    return index == 3 || index == 7 || index == 11;
}

// Each is one above its in cue, 16 and 18, which SetAnimAnimAndCamForObstacle picks for the drops.
constexpr uint32_t kLandingOutCue = 17;
constexpr uint32_t kGroundDropOutCue = 19;

// The out cues of the drops, from a flagged object and from the ground.
bool IsDropOutCue(uint32_t index)
{
    return index == kLandingOutCue || index == kGroundDropOutCue;
}

bool IsDropKind(uint8_t kind)
{
    return kind == Helper::OBSTACLE_DROP || kind == Helper::OBSTACLE_DROP_INTO_VOID;
}

bool IsInFlaggableGroup(GameObjHandle object)
{
    return object != kNoGameObjHandle && GLAPIGameObj::GetGroupId(object, nullptr) == Helper::kFlaggableGroupId;
}

// World up is fixed, so the hero stands upright even when the given direction slopes.
BXMatrix3 UprightFacing(const BXVector3& forward)
{
    BXMatrix3 ori;
    ori.FromUpAndWantedAt(BXVector3(0.0f, 1.0f, 0.0f), forward);
    return ori;
}

// Removes the height before normalising, so a tilted view still gives a unit direction along the
// ground: (0.6, -0.8, 0) becomes (1, 0, 0).
BXVector3 Flattened(const BXVector3& v)
{
    BXVector3 flat(v.x, 0.0f, v.z);
    flat.Normalize();
    return flat;
}

} // namespace

bool VantorObstacleAvoidance::sbDebugDraw = false;

VantorObstacleAvoidance::VantorObstacleAvoidance() : VantorModule(STATE_COUNT, 1)
{
    SetStateFn(STATE_AVOID, static_cast<StepFn>(&VantorObstacleAvoidance::UpdateAvoid),
               static_cast<TransitionFn>(&VantorObstacleAvoidance::EnterAvoid), nullptr, nullptr, nullptr, nullptr,
               kNoState);
    SetStateFn(STATE_AVOIDOUT, static_cast<StepFn>(&VantorObstacleAvoidance::UpdateAvoidOut), nullptr, nullptr, nullptr,
               nullptr, nullptr, kNoState);
    // Until InitAnimHandle fills the table HasCues fails, so neither CheckAvoid nor Drop can start
    // anything.
    for (ResourceHandle& cue : mauiCues)
        cue = kNoResourceHandle;
    mpParams = VantorHurtHelper::FindParamBlock(kParamsName);
}

void VantorObstacleAvoidance::InitAnimHandle()
{
    for (uint32_t i = 0; i < kAnimCount; ++i)
        mauiCues[i] = VantorHurtHelper::FindAnim(skauiCueNames[i]);
}

// Goes from the cheap refusals to the probes and then to the choice of cue. True means a
// transition was taken, by this module or by the guided jump. Once the probes have run, mResult is
// overwritten even if the answer is false.
bool VantorObstacleAvoidance::CheckAvoid(float dt)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return false;
    const uint32_t webShotNext = hero->GetWebShot().GetNextState(0);
    if (webShotNext == 0 || webShotNext == 1)
        return false;
    VantorModule* main = hero->GetMainModule();
    if (main != nullptr && (main->GetStateFlag() & kStateFlagNoAvoid) != 0)
        return false;
    mDetectionData.mfDetectionDistance = kfDetectionDistance;
    if (!CheckAvoidance(dt))
        return false;
    // For a drop the guided jump gets the first claim; when it accepts, no cue is picked and this
    // module is not started.
    if (IsDropKind(mResult.mucKind) && hero->GetGuidedJump().CheckGuidedJump(dt))
        return true;
    if (!HandleObstacle())
        return false;
    SetAnimAnimAndCamForObstacle();
    // The index has to be chosen first, since HasCues looks up that entry; on failure it goes back
    // to kNoAnim.
    if (!HasCues()) {
        muiAnimIndex = kNoAnim;
        return false;
    }
    StartOrRestart();
    return true;
}

// Without its in cue the avoidance would wait for an end that never comes,
// the hero held where he stands with gravity off.
bool VantorObstacleAvoidance::HasCues() const
{
    // Tests the current index alone; an absent out cue is dealt with in EndInCue. The range test
    // comes first because kNoAnim, 20, lies one past the table.
    return muiAnimIndex < kAnimCount && mauiCues[muiAnimIndex] != kNoResourceHandle;
}

bool VantorObstacleAvoidance::CheckAvoidance(float dt)
{
    BXVector3 pos;
    PhysicUtil::GetPhysicPos(kSelf, nullptr, pos);
    // Ground movement's automatic move pushes the stick fully along its path.
    Vantor* hero = GetVantor();
    const bool autoMove = hero != nullptr && hero->GetGroundMove().IsAutoMovePathReady();
    float magnitude = kfAutoMoveMagnitude;
    // The automatic move leaves magnitude at its preset 1.0, which passes the full-stick test
    // below; otherwise the input call receives its address to report the real push.
    const BXVector3 dir = autoMove ? hero->GetGroundMove().GetAutoMoveFakeInput(dt)
                                   : GetInputDirectionRelativeToCam(&magnitude, nullptr, nullptr, 0.0f, 0.0f);
    if (magnitude <= kfMinStick)
        return false;
    // A push above 0.1 but below 0.975 restarts the hold count.
    if (magnitude < kfFullStick) {
        mfHoldTimer = 0.0f;
        return false;
    }
    // With steps of 0.04 the timer reads 0.04, 0.08, 0.12 and 0.16, so the fourth full push passes
    // 0.15 and the probes run. Success does not clear it: later full pushes go straight to the
    // probes until a partial push or Deactivate resets the timer.
    mfHoldTimer += dt;
    if (mfHoldTimer <= kfHoldTime)
        return false;
    const bool classifyOpen = !autoMove;
    // The horizontal perpendicular of dir: (0, 0, 1) gives (1, 0, 0).
    const BXVector3 side(dir.z, 0.0f, -dir.x);
    Helper::AnalyseForObstacle(mDetectionData, pos, dir, side, mResult, classifyOpen, sbDebugDraw);
    if (mResult.mucKind == Helper::OBSTACLE_NONE)
        return false;
    // Automatic movement asks for no open-side classification and gives up on an obstacle that is
    // too high.
    return classifyOpen || mResult.mucKind != Helper::OBSTACLE_TOO_HIGH;
}

bool VantorObstacleAvoidance::HandleObstacle()
{
    const uint8_t kind = mResult.mucKind;
    // A too-high obstacle goes on only when flagged; the object itself then decides at the end of
    // this method.
    if (kind == Helper::OBSTACLE_NONE || (kind == Helper::OBSTACLE_TOO_HIGH && mResult.mbFlagged != 1))
        return false;
    GroundDetectionResult ground;
    UpdateGroundDetection(ground, 1.0f);
    mbStandingOnFlagged = IsInFlaggableGroup(ground.mhGroundObj) ? 1 : 0;
    // The floor's slope limit is waived on an object of the flaggable group, and
    // OBSTACLE_DROP_INTO_VOID is accepted only from such an object.
    if (!mbStandingOnFlagged && ground.mNormal.y < Helper::skfMaxFloorAngleForAvoidance)
        return false;
    if (kind == Helper::OBSTACLE_DROP_INTO_VOID && !mbStandingOnFlagged)
        return false;
    if (!IsDropKind(kind) && mResult.mfAngle > kfMaxObstacleAngle)
        return false;
    if (!mResult.mbFlagged)
        return true;
    // The preset counts as a refusal, so an object that leaves it untouched, or an absent logic
    // API, fails the test; an answer of exactly 1.0 still passes.
    float answer = FLT_MAX;
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(mResult.mhHitObject, nullptr, kMsgCanTraverse, &answer);
    return answer <= 1.0f;
}

void VantorObstacleAvoidance::SetAnimAnimAndCamForObstacle()
{
    // Reset first, so a kind without an open side does not inherit the mode of an earlier run. The
    // indexes picked below are even, because EndInCue adds one to reach the out cue.
    muiCameraMode = kCameraModeDefault;
    switch (mResult.mucKind) {
    case Helper::OBSTACLE_TOO_HIGH:
        muiAnimIndex = mResult.mbFlagged ? 14 : 8;
        break;
    case Helper::OBSTACLE_VAULT_ONTO:
        muiAnimIndex = 12;
        break;
    case Helper::OBSTACLE_DROP:
        muiAnimIndex = mbStandingOnFlagged ? 16 : 18;
        break;
    case Helper::OBSTACLE_DROP_INTO_VOID:
        muiAnimIndex = 16;
        break;
    case Helper::OBSTACLE_MINUS_SIDE:
        muiAnimIndex = 0;
        break;
    case Helper::OBSTACLE_PLUS_SIDE:
        muiAnimIndex = 4;
        break;
    case Helper::OBSTACLE_BOTH_SIDES_OPEN:
        muiAnimIndex = 10;
        muiCameraMode = kCameraModeOpen;
        break;
    case Helper::OBSTACLE_MINUS_SIDE_OPEN:
        muiAnimIndex = 2;
        muiCameraMode = kCameraModeOpen;
        break;
    case Helper::OBSTACLE_PLUS_SIDE_OPEN:
        muiAnimIndex = 6;
        muiCameraMode = kCameraModeOpen;
        break;
    default:
        muiAnimIndex = 8;
        break;
    }
}

void VantorObstacleAvoidance::StartOrRestart()
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    // Coming from another module, the cue starts later, once Activate has set STATE_AVOID.
    if (hero->GetMainModule() != this) {
        hero->SafeSetNextMainModule(this);
        return;
    }
    // Already the main module, as when an out cue chains: no activation is queued, so the state is
    // set here and flagged for re-entry to get EnterAvoid to play the new cue. The camera and air
    // control taken by Activate stay as they are.
    SetNextState(STATE_AVOID, kExecutingSlot);
    if (BaseObjectStateInfo* info = GetStateInfo(kExecutingSlot))
        info->muiFlags |= BaseObjectStateInfo::kFlagReEnter;
}

// Picks the drop direction by main module: a ledge run uses the stick if it is pushed, a perch or
// an unpushed ledge run uses the flattened camera view, and other modules pass null for the hero's
// own forward axis.
bool VantorObstacleAvoidance::CheckDrop(float)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr || gpAPIInput == nullptr || !gpAPIInput->IsInputDown(kInputDrop, kInputContextMask))
        return false;
    const uint32_t main = hero->GetCurrentMainModuleType();
    if (main == Vantor::VNMODULE_LEDGERUN) {
        float magnitude = 0.0f;
        const BXVector3 dir = GetInputDirectionRelativeToCam(&magnitude, nullptr, nullptr, 0.0f, 0.0f);
        if (magnitude > kfSmallStick)
            return Drop(&dir);
    } else if (main != Vantor::VNMODULE_PERCH) {
        return Drop(nullptr);
    }
    BXVector3 at;
    GLAPIGameObj::GetPos(PlayerData::smPlayerInfo.mhCameraHolder, nullptr, nullptr, nullptr, &at, nullptr);
    const BXVector3 dir = Flattened(at);
    return Drop(&dir);
}

// Writes the kind itself instead of probing. mfDistance may still hold an earlier probe's value,
// but EnterAvoid does not read it for a drop.
bool VantorObstacleAvoidance::Drop(const BXVector3* dir)
{
    mResult.mucKind = Helper::OBSTACLE_DROP;
    SetAnimAnimAndCamForObstacle();
    if (!HasCues()) {
        muiAnimIndex = kNoAnim;
        return false;
    }
    if (dir != nullptr) {
        mResult.mDirection = *dir;
    } else {
        BXMatrix3 ori;
        BXVector3 pos;
        VantorHurtHelper::GetHeroTransform(ori, pos);
        mResult.mDirection = ori.GetAt();
    }
    StartOrRestart();
    return true;
}

void VantorObstacleAvoidance::Activate(LogicModuleEnabled_MsgData&)
{
    Vantor* hero = GetVantor();
    VantorHurtHelper::SetContext(kPhysicContext);
    gpAPIPhysic->SetBodyActivationState(kSelf, nullptr, PSBody::kStateActive);
    // Stays on the hero's main primitive until Deactivate removes it, so both calls must name the
    // same flag.
    if (hero != nullptr)
        gpAPIPhysic->ColPrimNoCRFlagsEnvAdd(kSelf, nullptr, hero->GetMainColPrim(), kNoResponseEnvFlag);
    SetNextState(STATE_AVOID, kExecutingSlot);
    if (hero != nullptr) {
        // The mode was chosen before the module was queued, so it is already valid here.
        mhCamera = VantorModuleCamera::Take(*hero, muiCameraMode);
        LoadAirControl();
        hero->GetWebShot().ForceStopRecharge();
    }
    PlayerData::muiAnimState = PlayerData::kAnimStateRun;
}

// A missing block, or one naming no air-control block that resolves, keeps
// the hero's current air control.
void VantorObstacleAvoidance::LoadAirControl()
{
    Vantor* hero = GetVantor();
    const uint32_t name = ReadParamWord(mpParams, kAirControlNameOffset, AirControlHelper::kNoBlock);
    if (hero == nullptr || name == AirControlHelper::kNoBlock || VantorHurtHelper::FindParamBlock(name) == nullptr)
        return;
    // Overwrites the hero's shared helper; Deactivate does not put the earlier one back.
    hero->GetAirControl() = AirControlHelper(name);
}

void VantorObstacleAvoidance::Deactivate(LogicModuleDisabled_MsgData&)
{
    VantorModuleCamera::Release(mhCamera);
    // The next run has to choose its own cue and gather the hold time from zero.
    muiAnimIndex = kNoAnim;
    mfHoldTimer = 0.0f;
    mbStandingOnFlagged = 0;
    Vantor* hero = GetVantor();
    if (hero != nullptr) {
        gpAPIPhysic->ColPrimNoCRFlagsEnvRemove(kSelf, nullptr, hero->GetMainColPrim(), kNoResponseEnvFlag);
        hero->GetLedgeRun().ResetIgnoredSpline();
    }
    PlayerData::muiAnimState = PlayerData::kAnimStateNone;
}

void VantorObstacleAvoidance::EnterAvoid(uint32_t)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr || muiAnimIndex >= kAnimCount)
        return;
    // Gravity would pull against the root motion of the in cue. EndOutCue sets it again when the
    // hero goes on falling.
    VantorHurtHelper::SetGravity(BXVector3::sZero);
    const ResourceHandle cue = mauiCues[muiAnimIndex];
    BXVector3 scale(1.0f, 1.0f, 1.0f);
    // Drops have no obstacle to reach, and a distance of 9000 or more was not measured, so both
    // keep a scale of 1.
    if (!IsDropKind(mResult.mucKind) && mResult.mfDistance < kfMeasuredDistanceLimit) {
        BUVector3 end(0.0f, 0.0f, 0.0f);
        BUVector4 rotation;
        const ResourceHandle anim = AnimUtil::GetCueFirstAnim(cue);
        // An animation without forward travel keeps its own root motion.
        if (anim != kNoResourceHandle && gpAPIAnimation->AnimationGetMoveBoneFinalPosition(anim, &end, &rotation) &&
            std::fabs(end.z) > kfSmallTravel) {
            // Fits the travel to end 0.5 short of the obstacle: a distance of 2.0 and an animation
            // travel of 3.0 give (2.0 - 0.5) / 3.0 = 0.5. Height keeps a scale of 1, so a shorter
            // run-up does not flatten the climb.
            const float s = (mResult.mfDistance - kfVaultStandOff) / end.z;
            scale = BXVector3(s, 1.0f, s);
        }
    }
    PhysicUtil::SetMoveByAnimationParams(hero->GetPhysicModule(kMoveByAnimModule), true, &BXVector3::sZero, &scale, 0);
    BXMatrix3 ori;
    BXVector3 pos;
    VantorHurtHelper::GetHeroTransform(ori, pos);
    const AnimCuePlay play(cue, kInCueFlags, AnimCueParams::kTransitionBlend, kfInCueBlend);
    hero->GetAnimTree().PlayAndMove(kMainLayer, play, pos, UprightFacing(mResult.mDirection), false, nullptr, 0);
    PlayCameraAnimation(cue);
}

void VantorObstacleAvoidance::PlayCameraAnimation(ResourceHandle cue)
{
    const uint32_t cameraCue =
        ReadParamWord(static_cast<const BaseArgs*>(GetHeroAnimArgs(cue)), kCameraCueOffset, kNoResourceHandle);
    // The camera animation is optional; a cue that names none plays without it.
    if (cameraCue == kNoResourceHandle)
        return;
    VantorModuleCamera::PlayAnimation(VantorHurtHelper::FindAnim(cameraCue), kCameraCueFlags,
                                      AnimCueParams::kTransitionBlendEnded, kfCameraCueBlend);
}

void VantorObstacleAvoidance::UpdateAvoid(float dt)
{
    if (Vantor* hero = GetVantor())
        hero->CheckTransition(Vantor::CHECK_AVOIDOUT, dt);
}

void VantorObstacleAvoidance::UpdateAvoidOut(float dt)
{
    Vantor* hero = GetVantor();
    // Out cues 3, 7 and 11 skip these checks; EndOutCue turns their end into a fall.
    if (hero == nullptr || DropsOver(muiAnimIndex))
        return;
    if (hero->CheckTransition(Vantor::CHECK_AVOIDOUT, dt))
        return;
    // Out cue 17 can also finish early by landing, which is tried only after CHECK_AVOIDOUT found
    // nothing.
    if (muiAnimIndex == kLandingOutCue)
        hero->GetGroundMove().CheckLand(dt);
}

uint32_t VantorObstacleAvoidance::FindCueIndex(ResourceHandle cue) const
{
    // Table entries without an animation hold this same value, so an empty handle could otherwise
    // match one of them.
    if (cue == kNoResourceHandle)
        return kAnimCount;
    for (uint32_t i = 0; i < kAnimCount; ++i)
        if (mauiCues[i] == cue)
            return i;
    return kAnimCount;
}

uint32_t VantorObstacleAvoidance::HandleAnimEnd(AnimCueEnd_MsgData* data)
{
    if (data == nullptr)
        return 0;
    const uint32_t index = FindCueIndex(data->muiCue);
    if (index >= kAnimCount)
        return 0;
    // Parity tells the halves apart: 12 is an in cue and 13 its out cue.
    if (index % 2 == 0)
        return EndInCue(data, index) ? 1 : 0;
    EndOutCue(index);
    return 1;
}

bool VantorObstacleAvoidance::EndInCue(AnimCueEnd_MsgData* data, uint32_t index)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return false;
    const float dt = gpAPIEngine != nullptr ? gpAPIEngine->GetDeltaTime(DELTA_STEP) : 0.0f;
    // Tried before anything changes, so when the ledge takes the hero no out cue is chained.
    if (hero->GetLedgeRun().CheckVaultOverToLedge(dt))
        return true;
    // The highest in cue, 18, gives 19, which is still inside the table.
    muiAnimIndex = static_cast<uint8_t>(index + 1);
    BU_ASSERT(muiAnimIndex < kAnimCount, "an in cue is followed by its out cue");
    const BXVector3 unit(1.0f, 1.0f, 1.0f);
    // The in cue may have been scaled to the measured distance; the out cue must play at its own
    // length.
    PhysicUtil::SetMoveByAnimationParams(hero->GetPhysicModule(kMoveByAnimModule), true, &BXVector3::sZero, &unit, 0);
    // Without an out cue no end would ever come: the avoidance ends here as
    // the out cue's end would.
    if (mauiCues[muiAnimIndex] == kNoResourceHandle) {
        EndOutCue(muiAnimIndex);
        return true;
    }
    // The out cue goes back to the sender through the message instead of being played here.
    data->muiNextCue = mauiCues[muiAnimIndex];
    data->muiFlags = kOutCueFlags;
    SetNextState(STATE_AVOIDOUT, kExecutingSlot);
    return true;
}

void VantorObstacleAvoidance::EndOutCue(uint32_t index)
{
    Vantor* hero = GetVantor();
    if (hero == nullptr)
        return;
    // A drop whose animation ends above the ground goes on falling.
    const bool fallsOn = DropsOver(index) || (IsDropOutCue(index) && !IsGroundClose(kfGroundEventDistance));
    // Cue 17 with the ground at 0.8 has landed, since 0.8 is below 1.1; with the ground at 3.0 it
    // falls on. Cues 3, 7 and 11 fall whatever the distance.
    if (EndsOnGround(index) && !fallsOn) {
        hero->GetGroundMove().HandleHeroAnimArgs(mauiCues[index]);
        hero->SafeSetNextMainModule(&hero->GetGroundMove());
        return;
    }
    if (!fallsOn)
        return;
    // EnterAvoid turned gravity off, so it has to be back before a fall takes over. The aerial
    // fall is asked first and the ordinary fall is the fallback.
    VantorHurtHelper::SetGravity(BXVector3(0.0f, kfDefaultGravity, 0.0f));
    if (hero->GetAerialFall().CheckAerialFall())
        return;
    hero->SafeSetNextMainModule(&hero->GetFall());
}

uint32_t VantorObstacleAvoidance::HandleAnimEvent(AnimEvent_MsgData* data)
{
    // Other events, and null, go to the base class. On the ground event the cue carries on if the
    // ground is nearer than 1.1; otherwise the hero leaves for the fall in mid-cue.
    if (data == nullptr || data->muiId != kEventCheckGround)
        return VantorModule::HandleAnimEvent(data);
    if (IsGroundClose(kfGroundEventDistance))
        return 1;
    if (Vantor* hero = GetVantor())
        hero->SafeSetNextMainModule(&hero->GetFall());
    return 1;
}

bool VantorObstacleAvoidance::IsGroundClose(float distance)
{
    GroundDetectionResult ground;
    UpdateGroundDetection(ground, 1.0f);
    return ground.mfDistance < distance;
}

uint32_t VantorObstacleAvoidance::HandlePhysicPreUpdate(PSRedirector_Base_MsgData* data)
{
    Vantor* hero = GetVantor();
    if (data == nullptr || hero == nullptr)
        return 0;
    // Air steering belongs to the out state; during the in cue the stick must not disturb the
    // measured approach.
    if (GetCurrentState(kExecutingSlot) == STATE_AVOIDOUT)
        UpdateAvoidOutPhysic(*hero, data->step);
    hero->GetContactVelocity().PreUpdate(data->step);
    return 1;
}

uint32_t VantorObstacleAvoidance::HandlePhysicUpdate(PSRedirector_Update_MsgData* data)
{
    if (Vantor* hero = GetVantor())
        hero->GetContactVelocity().Update(data);
    return 0;
}

uint32_t VantorObstacleAvoidance::HandlePhysicPostUpdate(PSRedirector_Base_MsgData*)
{
    if (Vantor* hero = GetVantor())
        hero->GetContactVelocity().PostUpdate();
    return 0;
}

// On the way out the hero steers in the air, turns with his velocity and,
// late in the cue, may chain another avoidance.
void VantorObstacleAvoidance::UpdateAvoidOutPhysic(Vantor& hero, float dt)
{
    float magnitude = 0.0f;
    const BXVector3 dir = GetInputDirectionRelativeToCam(&magnitude, nullptr, nullptr, 0.0f, 0.0f);
    hero.GetAirControl().AdjustInAirVelocity(dt, dir, magnitude, nullptr);
    UpdateOriByVelWithMoveHelper(dt, hero.GetFall().GetInAirMove(), nullptr, nullptr, kfOrientMinSpeed);
    AnimTreeHelper& tree = hero.GetAnimTree();
    const float duration = tree.GetDuration(kMainLayer);
    // A cue lasting 1.0 opens the chain once its time passes 0.8. The result can be ignored
    // because CheckAvoid restarts the state itself.
    if (duration > 0.0f && tree.GetTime(kMainLayer) > kfChainRatio * duration)
        CheckAvoid(dt);
}

// Uses a tighter limit than the landing test, 0.2 against 1.1: at 0.5 the hero is in the air here,
// yet near enough for a drop's out cue to end on the ground.
uint32_t VantorObstacleAvoidance::GetStateFlag()
{
    return IsGroundClose(kfOnGroundDistance) ? kStateFlagOnGround : kStateFlagInAir;
}
