/*
 * Walks an actor along the nodes of a patrol graph and runs the interaction a node offers, alone
 * or together with a prop. Activation enters the patrolling state, where the navigation helper
 * moves the body; on arrival the node's data is copied into members and either an interaction
 * starts or the next node is chosen. Interactions advance on anim-end messages and on a step
 * timer, and leaving them for patrolling picks the next node. The graph helper's current node, the
 * prop handle and the look target are shared by the states, so their enter and exit functions have
 * to keep them consistent.
 */
#include "Gamelogic/BaseGameplay/AI/GameLogic/HumanPatrol.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Math/BUVector4.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GOGraph.h"
#include "Engine/GameObj/GOTimer.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Helper/AnimCuePlay.h"
#include "Gamelogic/Common/Util/AnimUtil.h"
#include "Gamelogic/Common/Util/GraphUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kMsgAnimEnd = 0;
constexpr uint8_t kTimerHandled = 1;
constexpr float kfInfinity = HUGE_VALF;
// Marks a point as unset. IsSet tests for finite components, so one infinite component is enough
// to make a point count as missing.
const BXVector3 kNoPoint(kfInfinity, kfInfinity, kfInfinity);

// Look control of a patroller: zone 40 to 90 degrees, 120 to 240 degrees a
// second; faster walks (longer move-bone strides) turn the head faster, up
// to 300 and 400 degrees a second.
constexpr float kfLookZoneMin = 0.6981317f;
constexpr float kfLookZoneMax = 1.5707964f;
constexpr float kfLookSpeedMin = 2.0943952f;
constexpr float kfLookSpeedMax = 4.1887903f;
constexpr float kfStrideSlow = 2.5f;
constexpr float kfStrideFast = 3.5f;
// The slopes join the slow and fast speeds over a stride range of exactly 1, from 2.5 to 3.5.
// Changing either end of the range or a speed means recomputing them, or the look speed jumps at
// 3.5.
constexpr float kfLookSpeedMinSlope = 3.1415925f;
constexpr float kfLookSpeedMaxSlope = 2.7925267f;
constexpr float kfLookSpeedMinFast = 5.2359877f;
constexpr float kfLookSpeedMaxFast = 6.981317f;
constexpr float kfNearRadiusSq = 1.0f;

// Navigation anim timing.
constexpr float kfNavTransition = 0.2f;
constexpr float kfNavStartMin = 0.0f;
constexpr float kfNavStartMax = 0.5f;
constexpr float kfNavSpeedMin = 0.95f;
constexpr float kfNavSpeedMax = 1.05f;

// Play requests.
constexpr uint32_t kModeLoop = AnimCueParams::kLoop;
constexpr uint32_t kModeNotifyEnd = AnimCueParams::kNotifyEnd;
constexpr uint8_t kTransitionNone = 0;
constexpr uint8_t kTransitionBlend = 1;
constexpr uint8_t kTransitionBlendEnded = 2;
constexpr float kfBlend = 0.2f;
constexpr uint32_t kPlayFlags = AnimCueParams::kDefaultTransitionFlags;

// The custom interaction block: the step array, then each step's fields.
constexpr size_t kCustomSteps = 12;
// The step offsets count from the start of one step record, while kCustomSteps counts from the
// start of the whole block, so the two values of 12 are unrelated.
constexpr size_t kStepAnim = 12;
constexpr size_t kStepRepeat = 16;
constexpr size_t kStepDuration = 20;
constexpr size_t kStepPropAnim = 24;
constexpr size_t kStepPlace = 28;
constexpr size_t kStepFace = 32;
constexpr size_t kStepAdvance = 36;

constexpr size_t kActionArgument = 12;
constexpr float kfAxisTinyLength = 1e-6f;

// Skips the lookup for kNone, so callers can pass an unset name and test the result for
// kNoResourceHandle.
ResourceHandle FindCue(uint32_t name)
{
    if (name == HumanPatrol::kNone)
        return kNoResourceHandle;
    return gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, name);
}

bool IsSet(const BXVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool IsSet(const BXMatrix3& m)
{
    return IsSet(m.GetRow(0)) && IsSet(m.GetRow(1)) && IsSet(m.GetRow(2));
}

// The graph helper marks a missing look point with FLT_MAX, the patrol with infinities.
bool IsPoint(const BXVector3& v)
{
    // FLT_MAX is finite and would pass IsSet, so it needs its own test; x alone stands for the
    // whole point.
    return IsSet(v) && v.x != FLT_MAX;
}

BXVector3 UnitAxis(const BXVector3& axis)
{
    // An axis this short has no usable direction and normalizing it would divide by nearly zero,
    // so the z axis is returned instead.
    if (std::sqrt(axis.SquaredLength()) <= kfAxisTinyLength)
        return BXVector3(0.0f, 0.0f, 1.0f);
    BXVector3 unit = axis;
    unit.Normalize();
    return unit;
}

} // namespace

HumanPatrol::HumanPatrolParams::HumanPatrolParams() : mOwnerTree(AnimTreeHelper::kOwnTree, kSelf)
{
    // Anims the owner does not fill in must read as missing, because EnterIdle and
    // EnterGenericInteraction compare them with kNoResourceHandle.
    std::fill(std::begin(mauiAnims), std::end(mauiAnims), kNoResourceHandle);
}

// Builds the state tree; the last argument of SetStateFn is the parent. STATE_SEEING is the root,
// and both interactions sit under STATE_INTERACTING, which like STATE_APPROACHING_PROP sits under
// STATE_REGISTERED_TO_PROP. That lets the two interactions share one reset and one exit, and puts
// the release of the prop in a single place, ExitRegisteredToProp. STATE_WAITING_ON_PROP is
// outside that branch, since the prop has not accepted yet.
HumanPatrol::HumanPatrol()
    : BaseModule(STATE_COUNT, 1), mAnimTree(AnimTreeHelper::kOwnTree, kSelf), mLookTarget(kNoPoint), mFocusPoint(kNoPoint)
{
    SetStateFn(STATE_CHANGING_PATROL, nullptr, static_cast<TransitionFn>(&HumanPatrol::EnterChangingPatrol), nullptr,
               nullptr, nullptr, nullptr, STATE_SEEING);
    SetStateFn(STATE_PATROLLING, static_cast<StepFn>(&HumanPatrol::UpdatePatrolling),
               static_cast<TransitionFn>(&HumanPatrol::EnterPatrolling), nullptr, nullptr, nullptr, nullptr,
               STATE_SEEING);
    SetStateFn(STATE_IDLE, nullptr, static_cast<TransitionFn>(&HumanPatrol::EnterIdle), nullptr, nullptr, nullptr,
               nullptr, STATE_SEEING);
    SetStateFn(STATE_WAITING_ON_PROP, static_cast<StepFn>(&HumanPatrol::UpdateWaitingOnProp), nullptr, nullptr, nullptr,
               nullptr, nullptr, STATE_SEEING);
    SetStateFn(STATE_APPROACHING_PROP, static_cast<StepFn>(&HumanPatrol::UpdateApproachingProp), nullptr, nullptr,
               nullptr, nullptr, nullptr, STATE_REGISTERED_TO_PROP);
    SetStateFn(STATE_CUSTOM_INTERACTION, static_cast<StepFn>(&HumanPatrol::UpdateCustomInteraction),
               static_cast<TransitionFn>(&HumanPatrol::EnterCustomInteraction), nullptr, nullptr, nullptr, nullptr,
               STATE_INTERACTING);
    SetStateFn(STATE_GENERIC_INTERACTION, static_cast<StepFn>(&HumanPatrol::UpdateGenericInteraction),
               static_cast<TransitionFn>(&HumanPatrol::EnterGenericInteraction), nullptr, nullptr, nullptr, nullptr,
               STATE_INTERACTING);
    SetStateFn(STATE_INTERACTING, nullptr, static_cast<TransitionFn>(&HumanPatrol::EnterInteracting),
               static_cast<TransitionFn>(&HumanPatrol::ExitInteracting), nullptr, nullptr,
               static_cast<StepFn>(&HumanPatrol::PostUpdateInteracting), STATE_REGISTERED_TO_PROP);
    SetStateFn(STATE_SEEING, nullptr, nullptr, nullptr, nullptr, nullptr,
               static_cast<StepFn>(&HumanPatrol::PostUpdateSeeing), BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_REGISTERED_TO_PROP, nullptr, nullptr,
               static_cast<TransitionFn>(&HumanPatrol::ExitRegisteredToProp), nullptr, nullptr, nullptr, STATE_SEEING);
}

HumanPatrol::~HumanPatrol()
{
    mCounts.Clear();
}

// Copies the parameters and prepares navigation, look control and the focus timer. A null
// pathfinding or avoidance pointer leaves the one already in the navigation helper. It has to run
// before activation, because SetUpTrees plays through the owner tree copied here.
void HumanPatrol::Init(const HumanPatrolParams& params, PathfindingModule* pathfinding,
                       VelocityObstacleAvoidance* avoidance)
{
    mParams.muiOwnerWord = params.muiOwnerWord;
    mParams.muiAnimTree = params.muiAnimTree;
    mParams.mOwnerTree = params.mOwnerTree;
    mParams.muiReserved = params.muiReserved;
    std::copy(std::begin(params.mauiAnims), std::end(params.mauiAnims), std::begin(mParams.mauiAnims));
    if (pathfinding != nullptr)
        mNavigation.mpPathfinding = pathfinding;
    if (avoidance != nullptr)
        mNavigation.mpAvoidance = avoidance;

    mhSelf = gpAPIGameObj->GetGameObj(kSelf, nullptr);
    mGraph.SetPatroller(mhSelf);
    mAnimTree = AnimTreeHelper(AnimTreeHelper::kOwnTree, mhSelf);
    mNavigation.mAnimTree = mAnimTree;

    MoveHelper& look = mNavigation.mMoveHelper;
    look.SetLookZone(kfLookZoneMin, kfLookZoneMax);
    look.SetLookMaxSpeed(kfLookSpeedMin, kfLookSpeedMax);
    mNavigation.mfNearRadiusSq = kfNearRadiusSq;
    // Without an anim tree there is no walk anim to set the pace, so the navigation gets a fixed
    // wanted speed.
    if (!HasTree()) {
        mNavigation.mfWantedSpeed = kfNoTreeSpeed;
        mNavigation.mbAnimsEnabled = false;
    } else {
        uint32_t* anims = mNavigation.mauiAnims;
        const ResourceHandle* own = mParams.mauiAnims;
        anims[NavigationHelper::ANIM_STOP] = own[ANIM_IDLE];
        anims[NavigationHelper::ANIM_STOP_SECOND] = own[ANIM_IDLE_SECOND];
        anims[NavigationHelper::ANIM_WALK] = own[ANIM_WALK];
        anims[NavigationHelper::ANIM_WALK_SECOND] = own[ANIM_WALK_SECOND];
        anims[NavigationHelper::ANIM_TURN_NEGATIVE] = NavigationHelper::kNoAnim;
        anims[NavigationHelper::ANIM_TURN_POSITIVE] = NavigationHelper::kNoAnim;
        // Copies the jump anims as one block, the last one included. Both enums must therefore
        // list them without gaps and in the same order; inserting a value in only one of them
        // shifts the cues.
        std::copy(own + ANIM_JUMP_UP_START, own + ANIM_JUMP_DOWN_LAND + 1,
                  anims + NavigationHelper::ANIM_JUMP_UP_START);
        // The layers to play on travel in the same array as the cues, so these two entries hold
        // layer ids and not anims.
        anims[NavigationHelper::ANIM_MAIN_LAYER] = kMainLayer;
        anims[NavigationHelper::ANIM_SECOND_LAYER] = kSecondLayer;
        mNavigation.mfTransitionTime = kfNavTransition;
        mNavigation.mfStartOffsetMin = kfNavStartMin;
        mNavigation.mfStartOffsetMax = kfNavStartMax;
        mNavigation.mfPlaySpeedMin = kfNavSpeedMin;
        mNavigation.mfPlaySpeedMax = kfNavSpeedMax;
        mNavigation.mbAnimsEnabled = true;
    }
    // Created once and reused: SetFocusPoint restarts it, and HandleMessage recognizes its message
    // by this handle.
    muiFocusTimer = gpAPIGameObj->TimerCreate(kSelf, nullptr, 0);
}

// Switches to another graph; the graph already in use is left alone, so the patrol does not start
// over. While a state is running, STATE_CHANGING_PATROL sets up the first node; otherwise
// mbGraphChanged leaves that to Activate.
void HumanPatrol::SetPatrolGraph(GameObjHandle graph)
{
    if (graph == mGraph.mhGraph)
        return;
    // The counts are keyed by node name, so counts from the old graph could be charged to nodes of
    // the same name in the new one.
    mCounts.Clear();
    if (HasFlags(kFlagActive) && CurrentState() != kNoState)
        SetNextState(STATE_CHANGING_PATROL, 0);
    else
        mbGraphChanged = true;
    mGraph.SetGraph(graph);
    mGraph.ResetAllGraphData();
}

// Makes the patroller look at a point, or drops the point on null. The point is kept twice:
// mLookTarget is what applies now and is cleared by idling and interactions, while mFocusPoint
// survives so that MoveToPatrolPoint can take it up again.
void HumanPatrol::SetFocusPoint(const BXVector3* point, float duration)
{
    if (point == nullptr) {
        mLookTarget = kNoPoint;
        mFocusPoint = kNoPoint;
        ApplyLookTarget();
        return;
    }
    mLookTarget = *point;
    mFocusPoint = *point;
    ApplyLookTarget();
    // A duration of zero or less holds the point until the next node is chosen, and FLT_MAX sets
    // no expiry. Any other value starts the timer, which does not drop the point itself: with 5,
    // the point expires at the first node choice after those 5 have run out.
    if (duration <= 0.0f) {
        mbFocusExpiresAtNode = true;
        return;
    }
    mbFocusExpiresAtNode = false;
    if (duration == FLT_MAX)
        return;
    gpAPIGameObj->TimerReset(muiFocusTimer);
    gpAPIGameObj->TimerSetInterval(muiFocusTimer, duration);
    gpAPIGameObj->TimerStart(muiFocusTimer);
}

// Looks the node up without inserting it, so asking about an unvisited node gives 0 and takes no
// room in the table.
uint32_t HumanPatrol::GetInteractionCount(uint32_t nodeId)
{
    const auto found = mCounts.Find(nodeId);
    return found != mCounts.end() ? found->mValue : 0;
}

// --- Messages and actions ---------------------------------------------------

uint32_t HumanPatrol::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case GOTimer::kMsgTimerFired: {
        // Timers other than the focus timer belong to someone else and go on to the base class.
        auto* timer = static_cast<GOTimer::Message*>(data);
        if (timer == nullptr || timer->handle != muiFocusTimer)
            return BaseModule::HandleMessage(id, data);
        // Only marks the focus as expired. ChooseNextNode drops it at a node, so the head does not
        // swing away in the middle of a walk.
        mbFocusExpiresAtNode = true;
        timer->reply = kTimerHandled;
        return 1;
    }
    case kMsgSetPatrolGraph: {
        const uint32_t name = data != nullptr ? *static_cast<const uint32_t*>(data) : kNone;
        if (name == kNone)
            return 1;
        SetPatrolGraph(gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_GRAPH, name));
        // Raised even when SetPatrolGraph returned early because the graph was the same, so the
        // next Activate starts at the first node again unless EnterChangingPatrol clears the flag
        // before that.
        mbGraphChanged = true;
        return 1;
    }
    case kMsgStopMoving:
        // The flag only takes effect in the next UpdatePatrolling, which stops the navigation;
        // StopBody removes the velocity the body has right now.
        mbMovementEnabled = false;
        StopBody();
        return BaseModule::HandleMessage(id, data);
    case kMsgResumeMoving:
        mbMovementEnabled = true;
        return 0;
    default:
        return BaseModule::HandleMessage(id, data);
    }
}

uint32_t HumanPatrol::HandleMessageWhenActive(uint32_t id, void* data)
{
    switch (id) {
    // An answer that arrives in another state is swallowed without effect. An interaction with a
    // prop is counted here, once the prop is available, and not when it was asked, so a refused
    // request does not use up the node's limit.
    case kMsgPropReady:
        if (CurrentState() == STATE_WAITING_ON_PROP) {
            SetNextState(STATE_APPROACHING_PROP, 0);
            CountInteraction();
        }
        return 1;
    case kMsgPropRefused:
        if (CurrentState() == STATE_WAITING_ON_PROP) {
            // Must be cleared by hand: STATE_WAITING_ON_PROP is not under
            // STATE_REGISTERED_TO_PROP, whose exit function otherwise forgets the prop. A stale
            // handle would be taken for the partner of a later interaction.
            mhProp = kNoGameObjHandle;
            SetNextState(STATE_PATROLLING, 0);
            ChooseNextNode();
        }
        return 1;
    case kMsgAnimEnd: {
        // The running state decides who owns the ended anim: an interaction takes it first, and
        // outside interactions it belongs to the navigation's walk, stop and jump anims. The
        // generic handler gets the record itself, because it answers by writing the next cue into
        // it.
        auto* end = static_cast<AnimCueEnd_MsgData*>(data);
        if (CurrentState() == STATE_CUSTOM_INTERACTION) {
            HandleCustomInteractionAnim();
            return 0;
        }
        if (CurrentState() == STATE_GENERIC_INTERACTION && end != nullptr) {
            HandleGenericInteractionAnim(*end);
            return 0;
        }
        return mNavigation.HandleAnimEnd(end);
    }
    default:
        // The navigation sees the message first; the base class gets it only if the navigation
        // returned 0.
        if (const uint32_t handled = mNavigation.HandleMessageWhenActive(id, data))
            return handled;
        return BaseModule::HandleMessageWhenActive(id, data);
    }
}

uint32_t HumanPatrol::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr)
        return 0;
    const BaseArgs& action = *context->mpAction;
    // A missing argument reads as 0, which for the stop and advance actions means acting at once.
    const uint32_t argument = action.ReadField<uint32_t>(kActionArgument, 0);
    const uint32_t state = CurrentState();
    switch (action.muiTypeId) {
    case kActionStopInteraction:
        if (state == STATE_CUSTOM_INTERACTION || state == STATE_GENERIC_INTERACTION) {
            if (argument != 0)
                mbStopAfterAnim = true;
            else
                SetNextState(STATE_PATROLLING, 0);
        }
        return 1;
    case kActionSetPatrolGraph:
        SetPatrolGraph(gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_GRAPH, argument));
        return 1;
    // With argument 0 the current anim is cut and the next step plays, unless AdvanceStep has just
    // ended the interaction. A nonzero argument waits for HandleCustomInteractionAnim at the end
    // of the current anim.
    case kActionAdvanceStep:
        if (state == STATE_CUSTOM_INTERACTION) {
            if (argument != 0)
                mbAdvanceAfterAnim = true;
            else if (AdvanceStep())
                PlayInteractionAnim();
        }
        return 1;
    default:
        return BaseModule::HandleAction(context);
    }
}

// --- Activation ---------------------------------------------------------------

void HumanPatrol::SetUpTrees()
{
    // The base cue is played in the owner's tree, and the handle that returns becomes the tree for
    // the patroller's own layers. The navigation keeps its own copy of the helper, so it must be
    // replaced as well or its walk anims would go to the previous tree.
    const ResourceHandle base = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, kBaseCue);
    const AnimTreeHandle tree = mParams.mOwnerTree.Play(mParams.muiAnimTree, base, kModeLoop, kTransitionBlend, kfBlend,
                                                        0.0f, 1.0f, 1.0f, kPlayFlags);
    mAnimTree = AnimTreeHelper(tree, mhSelf);
    mNavigation.mAnimTree = mAnimTree;
}

// The tree comes first, because the states entered afterwards play their anims in it. A graph
// assigned while inactive gets its first node here, before STATE_PATROLLING is requested, since
// EnterPatrolling falls back to idle without a current node. With no graph change the patrol
// resumes at the node it had.
void HumanPatrol::Activate(LogicModuleEnabled_MsgData& data)
{
    BaseModule::Activate(data);
    if (HasTree())
        SetUpTrees();
    if (mbGraphChanged && mGraph.mhGraph != kNoGameObjHandle) {
        mbGraphChanged = false;
        mGraph.SetupFirstPatrolNode();
    }
    SetNextState(STATE_PATROLLING, 0);
}

// Drops the look target and the focus point, so neither carries over to the next activation. The
// graph and its current node are kept.
void HumanPatrol::Deactivate(LogicModuleDisabled_MsgData& data)
{
    mNavigation.Stop();
    mLookTarget = kNoPoint;
    mFocusPoint = kNoPoint;
    ApplyLookTarget();
    BaseModule::Deactivate(data);
}

// --- Walking -------------------------------------------------------------------

void HumanPatrol::ApplyLookTarget()
{
    // The navigation holds its own look mode and point, so code that changes mLookTarget has to
    // call this afterwards. Without a point the look mode returns to LOOK_DESIRED.
    if (IsSet(mLookTarget)) {
        mNavigation.mucLookMode = NavigationHelper::LOOK_POINT;
        mNavigation.mLookAtPoint = mLookTarget;
    } else {
        mNavigation.mucLookMode = NavigationHelper::LOOK_DESIRED;
    }
}

// Leaves mFocusPoint alone, so a focus that is still valid returns with the next
// MoveToPatrolPoint.
void HumanPatrol::ClearLookTarget()
{
    mLookTarget = kNoPoint;
    ApplyLookTarget();
}

// Starts the new graph at its first node, or idles if there is no graph or no node can be set up.
// Clearing mbGraphChanged keeps the next Activate from restarting the same graph.
void HumanPatrol::EnterChangingPatrol(uint32_t)
{
    ClearLookTarget();
    if (mGraph.mhGraph == kNoGameObjHandle) {
        SetNextState(STATE_IDLE, 0);
        return;
    }
    mbGraphChanged = false;
    SetNextState(mGraph.SetupFirstPatrolNode() ? STATE_PATROLLING : STATE_IDLE, 0);
}

void HumanPatrol::EnterPatrolling(uint32_t)
{
    if (mGraph.mpCurrentNode != nullptr && mGraph.mhGraph != kNoGameObjHandle)
        MoveToPatrolPoint();
    else
        SetNextState(STATE_IDLE, 0);
}

// Measures how far the move bone of the cue's first anim has travelled by its end. This is a
// distance per play, not a speed. Any failure gives 0, which MoveToPatrolPoint treats as a slow
// walk.
float HumanPatrol::WalkAnimMoveLength(ResourceHandle walk) const
{
    if (walk == kNoResourceHandle)
        return 0.0f;
    const ResourceHandle anim = AnimUtil::GetCueFirstAnim(walk);
    if (anim == kNoResourceHandle)
        return 0.0f;
    BUVector3 moved(0.0f, 0.0f, 0.0f);
    BUVector4 turned(0.0f, 0.0f, 0.0f, 1.0f);
    if (!gpAPIAnimation->AnimationGetMoveBoneFinalPosition(anim, &moved, &turned))
        return 0.0f;
    return std::sqrt(BXVector3(moved).SquaredLength());
}

// Heads for the graph's current node: places the body there if the node asks for a teleport, then
// chooses the look target and walk anim and starts the navigation. It does not choose a node;
// SetupFirstPatrolNode or SetupNextPatrolNode must have done that.
void HumanPatrol::MoveToPatrolPoint()
{
    if (mGraph.mpCurrentNode == nullptr || mGraph.mhGraph == kNoGameObjHandle) {
        SetNextState(STATE_IDLE, 0);
        return;
    }
    const BXVector3 node = mGraph.mNodePos;
    if (mGraph.mbTeleport)
        gpAPIGameObj->SetPos(kSelf, nullptr, nullptr, nullptr, &node);

    mLookTarget = kNoPoint;
    // In order of priority, with the first valid point winning: an explicit focus beats the points
    // that come from the graph.
    const BXVector3 candidates[] = {mFocusPoint, mGraph.mLeaveLookPoint, mGraph.mLinkLookPoint,
                                    mGraph.mArrivalLookPoint};
    for (const BXVector3& candidate : candidates) {
        if (IsPoint(candidate)) {
            mLookTarget = candidate;
            break;
        }
    }
    ApplyLookTarget();

    // The link's own walk cue wins, then the graph's default, then the patroller's. The result
    // replaces the navigation's walk entry, so it is worked out anew for each walk and a link's
    // special walk does not stick.
    ResourceHandle walk = FindCue(mGraph.muiLinkWalkAnim);
    if (walk == kNoResourceHandle)
        walk = mGraph.muiDefaultWalkAnim;
    if (walk == kNoResourceHandle)
        walk = mParams.mauiAnims[ANIM_WALK];
    mNavigation.mauiAnims[NavigationHelper::ANIM_WALK] = walk;
    mNavigation.mbAnimsEnabled = true;

    const float stride = WalkAnimMoveLength(walk);
    float low = kfLookSpeedMin;
    float high = kfLookSpeedMax;
    // Between the two strides the speeds are interpolated: a stride of 3.0 gives 2.094 + 0.5 *
    // 3.142 = 3.665 for low and 4.189 + 0.5 * 2.793 = 5.585 for high, about 210 and 320 degrees a
    // second.
    if (stride >= kfStrideFast) {
        low = kfLookSpeedMinFast;
        high = kfLookSpeedMaxFast;
    } else if (stride > kfStrideSlow) {
        low = kfLookSpeedMin + (stride - kfStrideSlow) * kfLookSpeedMinSlope;
        high = kfLookSpeedMax + (stride - kfStrideSlow) * kfLookSpeedMaxSlope;
    }
    mNavigation.mMoveHelper.SetLookMaxSpeed(low, high);
    mNavigation.NavigateTo(node);
}

void HumanPatrol::UpdateWalk(float dt)
{
    mNavigation.UpdateMovement(dt);
    // The head is left alone while the navigation is paused or jumping.
    if (!mNavigation.mbPaused && !mNavigation.IsJumping())
        mNavigation.mMoveHelper.UpdateLook(dt, kSelf, false, false);
}

void HumanPatrol::UpdatePatrolling(float dt)
{
    if (!mbMovementEnabled) {
        mNavigation.Stop();
        return;
    }
    UpdateWalk(dt);
    // Coming near the node already counts as reaching it, and so does a navigation that no longer
    // walks for whatever reason; the lines below sort out failure.
    if (mNavigation.IsWalking() && !mNavigation.mbNearDestination)
        return;

    const bool failed = mNavigation.mpPathfinding != nullptr && mNavigation.mucState == NavigationHelper::STATE_FAILED;
    // A node that snaps is treated as reached even when no path led there: the body is put on it
    // and the interaction goes ahead. Without snapping, a failed walk skips the interaction and
    // moves on to the next node.
    if (failed && mGraph.mbSnap) {
        const BXVector3 node = mGraph.mNodePos;
        gpAPIGameObj->SetPos(kSelf, nullptr, nullptr, nullptr, &node);
    }
    if ((!failed || mGraph.mbSnap) && CheckCurrentNodeInteraction())
        return;
    ChooseNextNode();
}

// Moves the graph on to its next node and starts walking there, or idles when there is none. It is
// called on arrival, after a refusal by a prop and when an interaction ends.
void HumanPatrol::ChooseNextNode()
{
    const GOGraphNode* node = mGraph.mpCurrentNode;
    if (node == nullptr) {
        SetNextState(STATE_IDLE, 0);
        return;
    }
    const bool hasLinks = node->storedWord != 0 && node->link != nullptr;
    if (!hasLinks) {
        // At a dead end the patroller idles only if the node states outright that it has no
        // interaction. Otherwise it heads for the same node again, so that its interaction can
        // repeat.
        const BaseArgs* block = node->params;
        const bool noInteraction = block != nullptr && block->muiTypeId == PatrolGraphHelper::kPatrolNodeArgsId &&
                                   block->ReadField<uint32_t>(PatrolGraphHelper::kNodeInteractionTypeOffset, 0) ==
                                       PatrolGraphHelper::kInteractionNone;
        if (noInteraction)
            SetNextState(STATE_IDLE, 0);
        else
            MoveToPatrolPoint();
        return;
    }
    // An expired focus goes before MoveToPatrolPoint chooses the look target, or it would win once
    // more. A dead end returns above and so keeps it.
    if (mbFocusExpiresAtNode) {
        mFocusPoint = kNoPoint;
        mbFocusExpiresAtNode = false;
    }
    if (mGraph.SetupNextPatrolNode())
        MoveToPatrolPoint();
    else
        SetNextState(STATE_IDLE, 0);
}

void HumanPatrol::CountInteraction()
{
    if (mGraph.mpCurrentNode == nullptr)
        return;
    // Insert also serves nodes already in the table, and returns end() when a new one does not
    // fit; the visit then goes uncounted.
    const auto entry = mCounts.Insert(mGraph.mpCurrentNode->nameCrc);
    if (entry != mCounts.end())
        ++entry->mValue;
}

bool HumanPatrol::CheckCurrentNodeInteraction()
{
    // Requests left over from an earlier interaction must not cut the next one short.
    mbAdvanceAfterAnim = false;
    mbStopAfterAnim = false;
    // A loop count of 0 means nothing to play; a negative one repeats without limit, as
    // AdvanceStep shows.
    if (!mGraph.ShouldInteractWithCurrentNode() || mGraph.miLoopCount == 0)
        return false;
    mhProp = mGraph.mhProp;
    mpCustomBlock = mGraph.mpCustomBlock;
    muiInteractionType = mGraph.muiInteractionType;
    miLoopLimit = mGraph.miLoopCount;
    // A negative maximum means no limit. With a maximum of 2, counts of 0 and 1 let the
    // interaction start and a count of 2 refuses it.
    if (mGraph.miMaxInteractions >= 0) {
        // A full table refuses new nodes: a limited node that cannot be counted gives nothing.
        const auto entry = mCounts.Insert(mGraph.mpCurrentNode->nameCrc);
        if (entry == mCounts.end() || entry->mValue >= static_cast<uint32_t>(mGraph.miMaxInteractions))
            return false;
    }
    // Without a prop nobody has to agree, so the interaction is counted and started at once. With
    // one, counting waits for kMsgPropReady.
    if (mhProp == kNoGameObjHandle) {
        CountInteraction();
        SetNextState(muiInteractionType == PatrolGraphHelper::kInteractionCustom ? STATE_CUSTOM_INTERACTION
                                                                                 : STATE_GENERIC_INTERACTION,
                     0);
        return true;
    }
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(mhProp, nullptr, kMsgAskProp, &mhSelf, sizeof(mhSelf), ENGINE_STATE_CURRENT_PHASE);
    SetNextState(STATE_WAITING_ON_PROP, 0);
    return true;
}

// An idle or interacting patroller is not walking: its body stops too.
void HumanPatrol::StopBody()
{
    gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, BXVector3::sZero);
}

// Stops both navigation and body, then loops the idle cues on the main and second layers. A
// missing cue leaves its layer as it is.
void HumanPatrol::EnterIdle(uint32_t)
{
    mNavigation.Stop();
    StopBody();
    ClearLookTarget();
    if (!HasTree())
        return;
    const ResourceHandle idle = mParams.mauiAnims[ANIM_IDLE];
    const ResourceHandle idleSecond = mParams.mauiAnims[ANIM_IDLE_SECOND];
    if (idle != kNoResourceHandle)
        mAnimTree.Play(kMainLayer, idle, kModeLoop, kTransitionBlendEnded, kfBlend, 0.0f, 1.0f, 1.0f, kPlayFlags);
    if (idleSecond != kNoResourceHandle)
        mAnimTree.Play(kSecondLayer, idleSecond, kModeLoop, kTransitionBlendEnded, kfBlend, 0.0f, 1.0f, 1.0f,
                       kPlayFlags);
}

// --- Props --------------------------------------------------------------------

void HumanPatrol::UpdateWaitingOnProp(float)
{
    // The patroller answers itself: the wait ends at the first update here.
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(mhSelf, nullptr, kMsgPropReady, nullptr);
}

void HumanPatrol::UpdateApproachingProp(float dt)
{
    // No new destination is set, so this finishes the walk to the node. A failed path also ends
    // the approach, and the interaction then starts wherever the patroller stands.
    UpdateWalk(dt);
    const uint8_t state = mNavigation.mucState;
    if (state == NavigationHelper::STATE_IDLE || state == NavigationHelper::STATE_FAILED ||
        state == NavigationHelper::STATE_ARRIVED)
        SetNextState(muiInteractionType != PatrolGraphHelper::kInteractionCustom ? STATE_GENERIC_INTERACTION
                                                                                 : STATE_CUSTOM_INTERACTION,
                     0);
}

// Tells the prop that the interaction is over, then forgets it; the message needs the handle, so
// the order matters. Covers the approach as well as both interactions.
void HumanPatrol::ExitRegisteredToProp(uint32_t)
{
    if (mhProp != kNoGameObjHandle && gpAPILogic != nullptr)
        gpAPILogic->PostMessage(mhProp, nullptr, kMsgEndInteraction, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
    mhProp = kNoGameObjHandle;
}

// --- Interactions ---------------------------------------------------------------

void HumanPatrol::EnterInteracting(uint32_t)
{
    // Shared by both kinds of interaction. The counters must be reset before
    // EnterCustomInteraction runs, because that plays the step muiStep points at.
    muiStep = 0;
    muiPlays = 0;
    mfStepTimer = 0.0f;
    muiLoopsDone = 0;
    StopBody();
    ClearLookTarget();
    // ClearLookTarget has just removed the walk's look point, so the head is turned to the prop
    // instead; PostUpdateInteracting keeps it moving there.
    if (mhProp != kNoGameObjHandle) {
        BUVector3 prop(0.0f, 0.0f, 0.0f);
        gpAPIGameObj->GetPos(mhProp, nullptr, nullptr, nullptr, nullptr, &prop);
        mNavigation.mMoveHelper.SetLookPos(prop, BXVector3::sUnitY);
    }
}

// Choosing the next node on the way out is what gets the patroller away from this one; otherwise
// EnterPatrolling would walk to the same node and could start its interaction again. For other
// target states, such as a change of graph, the node is left alone.
void HumanPatrol::ExitInteracting(uint32_t next)
{
    if (next == STATE_PATROLLING)
        ChooseNextNode();
}

void HumanPatrol::PostUpdateInteracting(float dt)
{
    if (mhProp != kNoGameObjHandle && !mNavigation.mbPaused && !mNavigation.IsJumping())
        mNavigation.mMoveHelper.UpdateLook(dt, kSelf, false, false);
    mfStepTimer += dt;
    if (mpCustomBlock == nullptr || muiStep >= StepCount())
        return;
    const Step step = GetStep(muiStep);
    // Only steps flagged to advance on time are cut in mid-anim. With a duration of 3 and an anim
    // lasting 2, a flagged step ends at 3; an unflagged one replays at 2 and ends at 4, when
    // HandleCustomInteractionAnim next compares the timer. A duration of 0 means the step is not
    // timed.
    if (step.mfDuration == 0.0f || mfStepTimer < step.mfDuration || !step.mbAdvanceOnTime)
        return;
    if (AdvanceStep())
        PlayInteractionAnim();
}

void HumanPatrol::PostUpdateSeeing(float) {}

// Gives 0 when there is no block or it is too short to hold the array, so callers need no separate
// check before comparing muiStep with it.
uint32_t HumanPatrol::StepCount() const
{
    if (mpCustomBlock == nullptr || !mpCustomBlock->Covers(kCustomSteps, sizeof(GLArgBlockArray<BaseArgs>)))
        return 0;
    const auto* steps = reinterpret_cast<const GLArgBlockArray<BaseArgs>*>(
        reinterpret_cast<const uint8_t*>(mpCustomBlock) + kCustomSteps);
    return steps->GetCount(*mpCustomBlock);
}

// The index must be below StepCount, which also guarantees that the block exists; callers check
// this first. A field the record lacks takes its default, so a short record reads as an untimed
// step without place or face.
HumanPatrol::Step HumanPatrol::GetStep(uint32_t index) const
{
    BU_ASSERT(index < StepCount(), "custom interaction step out of range");
    const auto* steps = reinterpret_cast<const GLArgBlockArray<BaseArgs>*>(
        reinterpret_cast<const uint8_t*>(mpCustomBlock) + kCustomSteps);
    const BaseArgs& record = *steps->Get(index);
    return Step{record.ReadField<uint32_t>(kStepAnim, kNone),    record.ReadField<int32_t>(kStepRepeat, 0),
                record.ReadField<float>(kStepDuration, 0.0f),    record.ReadField<uint32_t>(kStepPropAnim, kNone),
                record.ReadField<uint32_t>(kStepPlace, 0) != 0,  record.ReadField<uint32_t>(kStepFace, 0) != 0,
                record.ReadField<uint32_t>(kStepAdvance, 0) != 0};
}

// Returns true if a step is ready to play and false if the interaction is over, in which case
// patrolling has already been requested and the caller must not play anything. With 3 steps and a
// limit of 2, passing step 2 the first time wraps to step 0, and the second time ends it.
bool HumanPatrol::AdvanceStep()
{
    ++muiStep;
    muiPlays = 0;
    mfStepTimer = 0.0f;
    if (muiStep < StepCount())
        return true;
    ++muiLoopsDone;
    if (miLoopLimit < 0 || muiLoopsDone < static_cast<uint32_t>(miLoopLimit)) {
        muiStep = 0;
        return true;
    }
    // muiStep stays past the last step here, so PostUpdateInteracting and PlayInteractionAnim do
    // nothing more until the state changes.
    SetNextState(STATE_PATROLLING, 0);
    return false;
}

void HumanPatrol::EnterCustomInteraction(uint32_t)
{
    PlayInteractionAnim();
}

void HumanPatrol::UpdateCustomInteraction(float) {}

void HumanPatrol::HandleCustomInteractionAnim()
{
    // A stop request wins over any repeats or steps that remain.
    if (mbStopAfterAnim) {
        SetNextState(STATE_PATROLLING, 0);
        return;
    }
    ++muiPlays;
    if (muiStep >= StepCount()) {
        SetNextState(STATE_PATROLLING, 0);
        return;
    }
    const Step step = GetStep(muiStep);
    // An untimed step counts plays: a repeat of 3 advances after the third anim end, 0 and 1 both
    // play once, and a negative value repeats until an action intervenes. A timed step ignores the
    // repeat count.
    const bool advance =
        mbAdvanceAfterAnim || (step.mfDuration != 0.0f && mfStepTimer > step.mfDuration) ||
        (step.mfDuration == 0.0f && step.miRepeat >= 0 && muiPlays >= static_cast<uint32_t>(step.miRepeat));
    if (advance) {
        // The request was for the anim that just ended.
        mbAdvanceAfterAnim = false;
        if (!AdvanceStep())
            return;
    }
    PlayInteractionAnim();
}

// Plays the current step's anim, at a place taken from the prop's bone if it names one, else from
// the graph node, else where the patroller stands.
void HumanPatrol::PlayInteractionAnim()
{
    if (muiStep >= StepCount())
        return;
    const Step step = GetStep(muiStep);
    const ResourceHandle anim = FindCue(step.muiAnim);
    // Position and orientation start out unset, so the tests further down can tell which of them a
    // prop or node has supplied.
    BXVector3 position = kNoPoint;
    BXMatrix3 orientation;
    for (int row = 0; row < 3; ++row)
        orientation.SetRow(row, kNoPoint);

    bool placedByProp = false;
    if (mhProp != kNoGameObjHandle && gpAPILogic != nullptr) {
        // Preset so that a prop which does not answer leaves kNoBone. The message is sent and not
        // posted, because the reply is read on the next lines.
        uint32_t bone = kNoBone;
        gpAPILogic->SendMessage(mhProp, nullptr, kMsgPropBone, &bone);
        if (step.muiPropAnim != kNone) {
            uint32_t propAnim = step.muiPropAnim;
            gpAPILogic->SendMessage(mhProp, nullptr, kMsgPropAnim, &propAnim);
        }
        if (bone != kNoBone) {
            BUVector3 axes[3];
            BUVector3 at(0.0f, 0.0f, 0.0f);
            gpAPI3dObj->BoneGetWorldPos(mhProp, nullptr, bone, &axes[0], &axes[1], &axes[2], &at);
            for (int row = 0; row < 3; ++row)
                orientation.SetRow(row, axes[row]);
            position = at;
            placedByProp = true;
        }
    }
    // The step's place and face flags matter only without a prop bone, and independently: a step
    // may take just the node's position or just its facing.
    if (!placedByProp && mGraph.mpCurrentNode != nullptr) {
        if (step.mbPlace)
            GraphUtil::GetNodePos(mGraph.mhGraph, *mGraph.mpCurrentNode, position);
        if (step.mbFace)
            GraphUtil::GetNodeOri(mGraph.mhGraph, *mGraph.mpCurrentNode, orientation);
    }
    // Tested only now, so a prop still plays its part when the patroller has no anim tree.
    if (!HasTree())
        return;

    // The end notification drives the interaction: without it HandleCustomInteractionAnim would
    // not be called and an untimed step would not advance.
    AnimCuePlay play(anim, kModeNotifyEnd, kTransitionBlendEnded, kfBlend, 0.0f, 1.0f, 1.0f, kPlayFlags);
    play.muiBone = mAnimTree.muiPlayValue;
    const bool hasPosition = IsSet(position);
    const bool hasOrientation = IsSet(orientation);
    if (!hasPosition && !hasOrientation) {
        mAnimTree.Play(kMainLayer, play);
        return;
    }
    BUVector3 axes[3];
    BUVector3 here(0.0f, 0.0f, 0.0f);
    // PlayAndMove takes both a position and an orientation, so the half that was not supplied
    // comes from where the patroller is now.
    gpAPIGameObj->GetPos(kSelf, nullptr, &axes[0], &axes[1], &axes[2], &here);
    if (!hasPosition)
        position = here;
    // The rows may come from a bone or node and need not have unit length, so they are normalized
    // before use.
    for (int row = 0; row < 3; ++row)
        orientation.SetRow(row, UnitAxis(hasOrientation ? orientation.GetRow(row) : BXVector3(axes[row])));
    mAnimTree.PlayAndMove(kMainLayer, play, position, orientation, false, nullptr, 0);
}

// Asks for the end notification, which HandleGenericInteractionAnim needs to chain the cues.
void HumanPatrol::PlayGenericAnim(ResourceHandle anim)
{
    if (HasTree())
        mAnimTree.Play(kMainLayer, anim, kModeNotifyEnd, kTransitionNone, 0.0f, 0.0f, 1.0f, 1.0f, kPlayFlags);
}

void HumanPatrol::EnterGenericInteraction(uint32_t)
{
    const ResourceHandle* anims = mParams.mauiAnims;
    // The start, loop and end cues work only as a set; if one is missing the interaction is given
    // up and the patrol goes on.
    if (anims[ANIM_GENERIC_START] == kNoResourceHandle || anims[ANIM_GENERIC_LOOP] == kNoResourceHandle ||
        anims[ANIM_GENERIC_END] == kNoResourceHandle) {
        SetNextState(STATE_PATROLLING, 0);
        return;
    }
    PlayGenericAnim(anims[ANIM_GENERIC_START]);
    mfGenericTimer = 0.0f;
    // The length of the end anim is needed in advance, so that UpdateGenericInteraction can start
    // it early enough to finish with the cycle. An end cue without an anim counts as length 0.
    const ResourceHandle endAnim = AnimUtil::GetCueFirstAnim(anims[ANIM_GENERIC_END]);
    mfGenericEndDuration = endAnim != kNoResourceHandle ? gpAPIAnimation->AnimationGetDuration(endAnim) : 0.0f;
}

void HumanPatrol::UpdateGenericInteraction(float dt)
{
    mfGenericTimer += dt;
    // Waits until the rest of the cycle is no longer than the end anim: with a cycle of 10 and an
    // end anim of 2, it starts when the timer reaches 8. Afterwards the timer drops to -FLT_MAX,
    // where adding dt changes nothing, so this test keeps returning until the timer is set to 0
    // again.
    if (kfGenericCycle - mfGenericTimer > mfGenericEndDuration)
        return;
    PlayGenericAnim(mParams.mauiAnims[ANIM_GENERIC_END]);
    // Played once a cycle.
    mfGenericTimer = -FLT_MAX;
}

void HumanPatrol::HandleGenericInteractionAnim(AnimCueEnd_MsgData& data)
{
    const ResourceHandle start = mParams.mauiAnims[ANIM_GENERIC_START];
    // The start cue leads into the loop cue by way of the message record. The loop runs until
    // UpdateGenericInteraction plays the end cue on the same layer.
    if (data.muiCue == start) {
        data.muiNextCue = mParams.mauiAnims[ANIM_GENERIC_LOOP];
        data.muiFlags = kModeLoop;
        return;
    }
    // The end of any cue but the start one counts as a finished loop. A limit of 1 therefore
    // returns to patrolling the first time, and a negative limit does not end it here.
    ++muiLoopsDone;
    if (miLoopLimit >= 0 && muiLoopsDone >= static_cast<uint32_t>(miLoopLimit)) {
        SetNextState(STATE_PATROLLING, 0);
        return;
    }
    // Chains the start cue again and restarts the timer with it, so the next cycle plays its own
    // end cue.
    if (muiInteractionType == PatrolGraphHelper::kInteractionGeneric) {
        data.muiNextCue = start;
        mfGenericTimer = 0.0f;
    }
}
