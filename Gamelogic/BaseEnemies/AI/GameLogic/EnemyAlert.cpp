/*
 * Runs an enemy's alert as a state machine on several layers. The main layer goes from a start
 * pause or a reaction, by way of walking to and examining a body or object, to a timed search
 * along the alert graph, while other layers aim and wait for a chance to taunt. Alert points
 * arrive by message, are kept in mAlertPoint and decide which state comes next. BeginPatrol leads
 * into the search and EndAlert closes the alert. InitAnimHandle has to run before the first
 * activation, because the states play the handles it collects.
 */
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyAlert.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIGraph.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GOTimer.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyActionLists.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyDetection.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyReactionUtil.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/TauntManager.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/BaseGameplay/Manager/DetectionManager.h"
#include "Gamelogic/Common/Pathfinding/PathfindingModule.h"
#include "Gamelogic/Main/Math/DDT.h"
#include "Gamelogic/Main/Math/GLArgMultiValue.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// Animation kinds of the enemy's animation list, by slot.
constexpr uint32_t kAnimKinds[EnemyAlert::ANIM_COUNT] = {7, 102, 103, 104, 72, 73, 29};

constexpr uint32_t kAlertTreeName = 0xD57D7595;
constexpr uint32_t kMainCue = 0x4E7D63B4;
constexpr uint32_t kReactionCue = 0x567ABF0A;
constexpr uint32_t kAimCue = 0x36255629;

constexpr uint32_t kFlagsNone = 0;
constexpr uint32_t kFlagsStart = 1;
constexpr uint32_t kFlagsAim = 8;
constexpr uint32_t kFlagsOnce = 16;
constexpr uint8_t kTransition = 2;
constexpr uint32_t kTransitionWord = 3;
constexpr uint8_t kAimTransition = 0;
constexpr uint32_t kAimTransitionWord = 0;
constexpr float kfBlend = 0.2f;
constexpr float kfNoBlend = 0.0f;
constexpr float kfStart = 0.0f;
constexpr float kfNormalSpeed = 1.0f;
constexpr float kfWeight = 1.0f;
constexpr float kfStartSpeedMin = 0.7f;
constexpr float kfStartSpeedMax = 1.3f;
constexpr float kfReactionSpeedMin = 0.8f;
constexpr float kfReactionSpeedMax = 1.2f;

// Look zone and speeds of the navigation helper's look; faster while reacting.
constexpr float kfLookZoneA = 2.5307274f;
constexpr float kfLookZoneB = 6.2831855f;
constexpr float kfLookSpeed = 2.443461f;
// About 3.9 times kfLookSpeed. EnterAlertInterrupted sets it and ExitAlertInterrupted puts the
// normal speed back.
constexpr float kfReactionLookSpeed = 9.424778f;
constexpr float kfLookSpeedSecond = 18.849556f;

// The ray that finds the ground below a high point.
constexpr float kfGroundRayLength = 60.0f;
constexpr float kfGroundRayRadius = 0.25f;
constexpr uint32_t kGroundRayEnvironment = 16;
constexpr uint32_t kGroundRayObjects = 0xFFFFFFFFu;

// Durations below this count as zero. BeginPatrol uses it to tell that no search time is set, and
// UpdateAiming to avoid dividing by an empty segment time.
constexpr float kfNoDuration = 1e-6f;
constexpr float kfInfinity = INFINITY;
const BXVector3 kNoPoint(kfInfinity, kfInfinity, kfInfinity);
const BXVector3 kUp(0.0f, 1.0f, 0.0f);

// A missing point has infinity in all its parts, so testing x is enough. This holds only while
// points are cleared by assigning kNoPoint as a whole, and it is also relied on for the search
// patrol's focus point.
bool IsSet(const BXVector3& point)
{
    return point.x != kfInfinity;
}

BXVector3 OwnPosition()
{
    BUVector3 at(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(kSelf, nullptr, nullptr, nullptr, nullptr, &at);
    return BXVector3(at);
}

void PostToSelf(uint32_t id, const void* data, uint32_t size)
{
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(kSelf, nullptr, id, data, size, ENGINE_STATE_CURRENT_PHASE);
}

// A null point sends the message without data, which is how UpdateAiming and ExitAiming report
// that there is nothing to aim at. A real point goes out as three plain floats in x, y, z order.
void SendAimPoint(const BXVector3* point)
{
    if (gpAPILogic == nullptr)
        return;
    if (point == nullptr) {
        gpAPILogic->SendMessage(kSelf, nullptr, EnemyDetection::kMsgAimPoint, nullptr);
        return;
    }
    float packed[3] = {point->x, point->y, point->z};
    gpAPILogic->SendMessage(kSelf, nullptr, EnemyDetection::kMsgAimPoint, packed);
}

bool IsRegisteredDetectable(GameObjHandle object)
{
    for (const DetectableObject& record : DetectionManager::smDetectableArray)
        if (record.mhObject == object)
            return true;
    return false;
}

} // namespace

// Keeps pointers to both references without owning them, so the pathfinding module and the
// avoidance must outlive this object. The search patrol gets the same two pointers later, in
// InitAnimHandle. No enemy is touched here, since Enemy needs the owner to be registered first.
EnemyAlert::EnemyAlert(PathfindingModule& pathfinding, VelocityObstacleAvoidance& avoidance)
    : BaseEnemyModule(STATE_COUNT, kLayerCount), mAnimHelper(AnimTreeHelper::kNoId, kSelf),
      mvInvestigationPoint(kNoPoint), mvNearestGraphNode(kNoPoint)
{
    std::fill(std::begin(mahAnims), std::end(mahAnims), kNoResourceHandle);
    pathfinding.mfLookAhead = kfPathLookAhead;
    mNavigation.mpPathfinding = &pathfinding;
    mNavigation.mpAvoidance = &avoidance;
    muiTauntTimer = GLAPIGameObj::TimerCreate(kSelf, nullptr, 0);

    SetStateFn(STATE_STARTING_ALERT, static_cast<StepFn>(&EnemyAlert::UpdateStartingAlert),
               static_cast<TransitionFn>(&EnemyAlert::EnterStartingAlert),
               static_cast<TransitionFn>(&EnemyAlert::ExitStartingAlert), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_ALERT_INTERRUPTED, static_cast<StepFn>(&EnemyAlert::UpdateAlertInterrupted),
               static_cast<TransitionFn>(&EnemyAlert::EnterAlertInterrupted),
               static_cast<TransitionFn>(&EnemyAlert::ExitAlertInterrupted), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_MOVING_TO_INVESTIGATE, static_cast<StepFn>(&EnemyAlert::UpdateMovingToInvestigate),
               static_cast<TransitionFn>(&EnemyAlert::EnterMovingToInvestigate),
               static_cast<TransitionFn>(&EnemyAlert::ExitMovingToInvestigate), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_INVESTIGATING_VICTIM, static_cast<StepFn>(&EnemyAlert::UpdateInvestigatingVictim),
               static_cast<TransitionFn>(&EnemyAlert::EnterInvestigatingVictim),
               static_cast<TransitionFn>(&EnemyAlert::ExitInvestigatingVictim), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_AIMING, static_cast<StepFn>(&EnemyAlert::UpdateAiming),
               static_cast<TransitionFn>(&EnemyAlert::EnterAiming), static_cast<TransitionFn>(&EnemyAlert::ExitAiming),
               nullptr, nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    // Taunting needs no enter or exit function: Activate puts this state on its own layer, and its
    // progress is kept in mbTauntTimerRunning and mbHoldsTauntToken rather than in the state.
    SetStateFn(STATE_TAUNT, static_cast<StepFn>(&EnemyAlert::UpdateTaunt), nullptr, nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_SEARCHING, static_cast<StepFn>(&EnemyAlert::UpdateSearching),
               static_cast<TransitionFn>(&EnemyAlert::EnterSearching),
               static_cast<TransitionFn>(&EnemyAlert::ExitSearching), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
}

EnemyAlert::~EnemyAlert()
{
    // A holder that goes away gives its token back itself: nothing else would.
    GiveTauntTokenBack();
}

// The owner is cast down without a check of its real type, so this module may only be registered
// with a BaseEnemy. Methods that call this must not run before that registration.
BaseEnemy& EnemyAlert::Enemy() const
{
    BU_ASSERT(GetOwner() != nullptr, "the alert runs registered with its enemy");
    return *static_cast<BaseEnemy*>(GetOwner());
}

void EnemyAlert::Init()
{
    mSearchPatrol.RegisterOwner(this, nullptr, kSelf);
    MoveHelper& look = mNavigation.mMoveHelper;
    look.SetLookZone(kfLookZoneA, kfLookZoneB);
    look.SetLookMaxSpeed(kfLookSpeed, kfLookSpeedSecond);
    // The navigation helper compares squared distances here, so the value must be a squared one as
    // well.
    mNavigation.mfNearRadiusSq = kfArrivalDistanceSq;
}

// Collects what the alert borrows from its enemy: animation handles, the patrol's animations and
// the aim offset. It copies values out of enemy.mPatrol, so the enemy's own patrol has to be set
// up first, and later changes there do not reach these copies.
void EnemyAlert::InitAnimHandle()
{
    std::fill(std::begin(mahAnims), std::end(mahAnims), kNoResourceHandle);
    BaseEnemy& enemy = Enemy();
    EnemyReactionUtil::ForEachAnim(enemy, [this](uint32_t kind, ResourceHandle anim) {
        // The loop does not stop at the first match, so a kind listed for two slots would fill
        // both. A kind the enemy does not have leaves its slot at kNoResourceHandle, and if a kind
        // comes up twice the last one wins.
        for (uint32_t slot = 0; slot < ANIM_COUNT; ++slot)
            if (kAnimKinds[slot] == kind)
                mahAnims[slot] = anim;
    });
    // The search patrol and the walk to a point move with the enemy's own
    // patrol animations, played on the alert's reaction node.
    HumanPatrol::HumanPatrolParams patrol;
    patrol.muiOwnerWord = enemy.mPatrol.mParams.muiOwnerWord;
    patrol.muiAnimTree = kReactionCue;
    patrol.mOwnerTree = enemy.mAnimHelper;
    std::copy(std::begin(enemy.mPatrol.mParams.mauiAnims), std::end(enemy.mPatrol.mParams.mauiAnims),
              std::begin(patrol.mauiAnims));
    mSearchPatrol.Init(patrol, mNavigation.mpPathfinding, mNavigation.mpAvoidance);
    std::copy(std::begin(enemy.mPatrol.mNavigation.mauiAnims), std::end(enemy.mPatrol.mNavigation.mauiAnims),
              std::begin(mNavigation.mauiAnims));
    mNavigation.mbAnimsEnabled = enemy.mPatrol.mNavigation.mbAnimsEnabled;

    BXVector3 offset(0.0f, 0.0f, 0.0f);
    const BaseArgs* params = enemy.GetParams().Get(EnemyParamsHelper::SLOT_VISION);
    const uint32_t aimBone = params != nullptr
                                 ? params->ReadField<uint32_t>(EnemyDetection::kParamAimBoneName, BaseEnemy::kNoName)
                                 : BaseEnemy::kNoName;
    // The aim offset is the bone's world position minus the enemy's own, measured once in the pose
    // the enemy has now. With the enemy at (10, 0, 5) and the bone at (10, 1.5, 5), the offset is
    // (0, 1.5, 0). Without a bone name it stays zero.
    if (aimBone != BaseEnemy::kNoName) {
        const unsigned int bone = GLAPI3dObj::FindBoneIndexFromCRC(enemy.mhSelf, nullptr, aimBone);
        BXVector3 bonePosition;
        GLAPI3dObj::BoneGetWorldPos(enemy.mhSelf, nullptr, bone, nullptr, nullptr, nullptr, &bonePosition);
        offset = bonePosition - OwnPosition();
    }
    mAim.Init(offset, enemy.mhSelf);
}

float EnemyAlert::Param(uint32_t offset, float fallback) const
{
    const BaseArgs* params = Enemy().GetParams().Get(EnemyParamsHelper::SLOT_VISION);
    return params != nullptr ? params->ReadField<float>(offset, fallback) : fallback;
}

// Reads one of the search times from the vision parameters. Missing parameters, or a record too
// short to hold the value, give 0, and BeginPatrol takes two zero times to mean that this enemy
// does not search at all.
float EnemyAlert::SearchDuration(uint32_t offset) const
{
    const BaseArgs* params = Enemy().GetParams().Get(EnemyParamsHelper::SLOT_VISION);
    if (params == nullptr || !params->Covers(offset, sizeof(GLArgMultiValue<float, 1>)))
        return 0.0f;
    const auto& values =
        *reinterpret_cast<const GLArgMultiValue<float, 1>*>(reinterpret_cast<const uint8_t*>(params) + offset);
    return DDT::GetVar(values, *params, 0.0f);
}

bool EnemyAlert::IsSearchPatrolRunning() const
{
    return GetCurrentModule(kLayerMain) == &mSearchPatrol;
}

// The graph is kept in two places, here for the requests and in the search patrol for the walking,
// so it should be changed only through this method.
void EnemyAlert::SetAlertGraph(GameObjHandle graph)
{
    mhAlertGraph = graph;
    mSearchPatrol.SetPatrolGraph(graph);
}

// Makes the next activation count as a first one, so Activate restarts the route and the search
// timer and fires the start actions again.
void EnemyAlert::ResetSearchData()
{
    mbFirstActivation = true;
    ResetAlertPoint();
    mvInvestigationPoint = kNoPoint;
    mbPointDropped = false;
}

void EnemyAlert::ResetAlertPoint()
{
    mAlertPoint = AlertPointData();
}

// --- Activation ---------------------------------------------------------------

void EnemyAlert::SwitchToAlertTree()
{
    BaseEnemy& enemy = Enemy();
    const ResourceHandle tree = gpAPIResource != nullptr
                                    ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, kAlertTreeName)
                                    : kNoResourceHandle;
    enemy.mAnimHelper.Play(kMainCue, tree, kFlagsNone, kTransition, kfBlend, kfStart, kfNormalSpeed, kfWeight,
                           kTransitionWord);
    // The alert, the search patrol and the navigation helper each keep their own copy of the
    // enemy's helper. All three are refreshed after the new tree starts, or they would go on
    // playing through the copy they had before.
    mAnimHelper = enemy.mAnimHelper;
    mSearchPatrol.mParams.mOwnerTree = enemy.mAnimHelper;
    mNavigation.mAnimTree = enemy.mAnimHelper;
}

// Picks the opening state from two facts, whether this is the first activation and whether an
// alert point is waiting. A waiting point leads to the interrupted state in both cases. Without
// one, a first activation starts the alert and a later one goes straight back to searching, with
// the search timer running on from where it stood.
void EnemyAlert::Activate(LogicModuleEnabled_MsgData& data)
{
    BaseEnemyModule::Activate(data);
    mvNearestGraphNode = kNoPoint;
    mbTauntTimerRunning = false;
    mbStartAnimPlaying = false;
    mbHoldsTauntToken = false;
    // The aim layer starts empty; JoinSearch and EnterMovingToInvestigate fill it once there is
    // something to aim for.
    SetNextState(kNoState, kLayerAim);
    SetNextState(STATE_TAUNT, kLayerTaunt);

    uint32_t next = STATE_ALERT_INTERRUPTED;
    if (mbFirstActivation) {
        mbFirstActivation = false;
        mSearchRoute.Restart(nullptr, 0);
        mfSearchTimer = 0.0f;
        mbSearchMayEndEarly = false;
        EnemyActionLists::Fire(Enemy().GetArgs(), EnemyActionLists::AlertStartActions);
        if (mAlertPoint.mucPointKind == AlertPointData::POINT_NONE)
            next = STATE_STARTING_ALERT;
    } else if (mAlertPoint.mucPointKind == AlertPointData::POINT_NONE) {
        next = STATE_SEARCHING;
    }

    // If the start animation already plays on the enemy's current tree, changing trees now would
    // cut it off. The flag makes EnterStartingAlert leave the animation alone and puts the tree
    // change off until ExitStartingAlert.
    if (next == STATE_STARTING_ALERT && mahAnims[ANIM_START] != kNoResourceHandle &&
        Enemy().mAnimHelper.GetPlaying(kReactionCue) == mahAnims[ANIM_START])
        mbStartAnimPlaying = true;
    else
        SwitchToAlertTree();

    // The search is entered through BeginPatrol and not by setting the state directly, so that an
    // enemy without any search time ends the alert instead.
    if (next == STATE_SEARCHING)
        BeginPatrol();
    else
        SetNextState(next, kLayerMain);
}

void EnemyAlert::Deactivate(LogicModuleDisabled_MsgData& data)
{
    // The timer that returns the token is handled only in HandleMessageWhenActive, so a holder
    // that is switched off posts the return itself. HandleMessage takes that message without
    // needing the module to be active.
    if (mbHoldsTauntToken)
        PostToSelf(kMsgTauntTokenBack, nullptr, 0);
    mNavigation.Stop();
    EnemyActionLists::Fire(Enemy().GetArgs(), EnemyActionLists::AlertEndActions);
    BaseEnemyModule::Deactivate(data);
}

// --- Points -------------------------------------------------------------------

void EnemyAlert::InvestigatePoint(const AlertPointData& point)
{
    // While the module is inactive the point is only stored and the enemy marked as alert.
    // Activate finds the point later and opens with the reaction to it. A newer point replaces one
    // that is still waiting.
    if (!HasFlags(kFlagActive)) {
        mAlertPoint = point;
        Enemy().mEnemyBank.muiStateFlags |= EnemyKnowledgeBank::kFlagAwareAlert;
        return;
    }
    // A spread path is not broken off for a new point of whatever kind. The flag is cleared by
    // EndAlert or by the next path request that brings no spread path.
    if (mbFollowingSpreadPath)
        return;
    // A sneak attack overrides anything else; nothing overrides it, and
    // bodies do not override each other.
    if (!IsSearchPatrolRunning() && !(point.mucPointKind == AlertPointData::POINT_SNEAK_ATTACK &&
                                      mAlertPoint.mucPointKind != AlertPointData::POINT_SNEAK_ATTACK))
        return;
    // The point must be stored before the restart, because EnterAlertInterrupted chooses its
    // actions and animation from it. A restart is used since the state may already be running: a
    // sneak attack during the reaction to a body has to play its own reaction. The search time
    // then starts over.
    mAlertPoint = point;
    EnemyReactionUtil::RestartState(*this, STATE_ALERT_INTERRUPTED, kLayerMain);
    mfSearchTimer = 0.0f;
}

// The common way into the search. If both search times are zero there is nothing to do and the
// alert ends at once; one time above zero is enough to go on. The alert point is dropped because
// it has been dealt with by now, which lets a later point be judged afresh.
void EnemyAlert::BeginPatrol()
{
    if (SearchDuration(kParamSearchDuration) < kfNoDuration &&
        SearchDuration(kParamShortSearchDuration) < kfNoDuration) {
        EndAlert();
        return;
    }
    EnemyReactionUtil::RestartState(*this, STATE_SEARCHING, kLayerMain);
    ResetAlertPoint();
}

// Closes the alert and prepares the next one to begin as a first activation. The alert flag is
// lowered only if the enemy does not know of the hero, and this part also works while the module
// is inactive. The rest needs a running module: it reports the behavior as completed to the main
// tree and empties the main layer.
void EnemyAlert::EndAlert()
{
    BaseEnemy& enemy = Enemy();
    if ((enemy.mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagAwareOfHero) == 0)
        enemy.mEnemyBank.muiStateFlags &= ~EnemyKnowledgeBank::kFlagAwareAlert;
    if (!HasFlags(kFlagActive))
        return;
    enemy.mMainTree.SetBehaviorCompleted(true);
    mbFirstActivation = true;
    ResetAlertPoint();
    mvInvestigationPoint = kNoPoint;
    mbFollowingSpreadPath = false;
    SetNextState(kNoState, kLayerMain);
}

// Asks the alert graph where to search and passes the answer on: node ids to the route, the focus
// point to the patrol and the spread points to the aim. The old spread path is cleared first, so
// an answer without one leaves no points behind. Without a graph nothing is changed and
// RESULT_NONE comes back.
uint8_t EnemyAlert::AskGraphForPath(float duration)
{
    if (mhAlertGraph == kNoGameObjHandle || gpAPILogic == nullptr)
        return AlertPathRequest::RESULT_NONE;
    AlertPathRequest request;
    request.mhRequester = Enemy().mhSelf;
    request.mfSpreadFactor = kfSpreadFactor;
    request.mfUnused = 0.0f;
    request.mfDuration = duration;
    request.mvRequesterPos = OwnPosition();
    gpAPILogic->SendMessage(mhAlertGraph, nullptr, AlertGraph::kMsgPathRequest, &request);

    // The graph fills in the counts itself, so they are cut to the size of the request's arrays
    // before use; the spread points below get the same treatment.
    const uint32_t ids = std::min(request.muiNodeIdCount, AlertPathRequest::kMaxNodeIds);
    mSearchRoute.Restart(request.mauiNodeIds, ids);
    mSearchPatrol.SetFocusPoint(&request.mvFocusPoint, 0.0f);
    mSpreadPath.Clear();
    if (request.mucResult == AlertPathRequest::RESULT_SPREAD_PATH) {
        mbFollowingSpreadPath = true;
        mfSpreadPathTime = 0.0f;
        mfSpreadPathDuration = duration;
        const uint32_t points = std::min(request.muiSpreadPointCount, AlertPathRequest::kMaxSpreadPoints);
        for (uint32_t i = 0; i < points; ++i)
            mSpreadPath.PushBack(request.mavSpreadPoints[i]);
    } else {
        mbFollowingSpreadPath = false;
        mfSpreadPathDuration = 0.0f;
    }
    return request.mucResult;
}

// --- StartingAlert --------------------------------------------------------------

void EnemyAlert::EnterStartingAlert(uint32_t)
{
    // Stops the enemy, so it does not slide on with the speed of its last behavior while it stands
    // through the start.
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, BUVector3(0.0f, 0.0f, 0.0f));
    mfStateTimer = 0.0f;
    mfStartDuration =
        MathUtil::smRandGen.Randf(Param(kParamStartDurationMin, 0.0f), Param(kParamStartDurationMax, 0.0f));
    if (!mbStartAnimPlaying && mahAnims[ANIM_START] != kNoResourceHandle) {
        // Random speed between 0.7 and 1.3 and a random starting place keep enemies alerted
        // together from moving in step. The place can only be set once Play has returned a playing
        // animation.
        const float speed = MathUtil::smRandGen.Randf(kfStartSpeedMin, kfStartSpeedMax);
        const unsigned int playing = mAnimHelper.Play(kReactionCue, mahAnims[ANIM_START], kFlagsStart, kTransition,
                                                      kfBlend, kfStart, speed, kfWeight, kTransitionWord);
        if (playing != 0)
            mAnimHelper.SetTimeRatio(kReactionCue, MathUtil::smRandGen.Randf(0.0f, 1.0f));
    }
    if (mhAlertGraph == kNoGameObjHandle || gpAPIGraph == nullptr)
        return;
    const BXVector3 own = OwnPosition();
    const unsigned int count = gpAPIGraph->GetNodeCount(mhAlertGraph, nullptr);
    // Looks for the graph node closest to the enemy. Squared distances are compared, which gives
    // the same order without a square root: a node 3 away along x and 4 along z scores 25. On a
    // tie the earlier node stays.
    float best = FLT_MAX;
    for (unsigned int i = 0; i < count; ++i) {
        BUVector3 at(0.0f, 0.0f, 0.0f);
        gpAPIGraph->GetNodePos(mhAlertGraph, nullptr, i, nullptr, nullptr, nullptr, &at);
        const BXVector3 node(at);
        const BXVector3 gap = node - own;
        const float d = gap * gap;
        if (d < best) {
            best = d;
            mvNearestGraphNode = node;
        }
    }
    // With no graph or an empty one the nearest node stays at kNoPoint, and neither this method
    // nor UpdateStartingAlert turns the enemy.
    if (IsSet(mvNearestGraphNode))
        mNavigation.mMoveHelper.SetLookPos(mvNearestGraphNode, kUp);
}

void EnemyAlert::UpdateStartingAlert(float dt)
{
    if (IsSet(mvNearestGraphNode) && !mNavigation.mbPaused && !mNavigation.IsJumping())
        mNavigation.mMoveHelper.UpdateLook(dt, kSelf, false, false);
    mfStateTimer += dt;
    // The second test makes sure that no other state is already waiting on the main layer. Without
    // it, a sneak attack reported just as the time runs out would be overwritten by the search and
    // its point thrown away.
    if (mfStateTimer >= mfStartDuration && GetNextState(kLayerMain) == GetCurrentState(kLayerMain))
        BeginPatrol();
}

// Makes up for the tree change that Activate put off. It must happen on leaving, since the
// following states play their animations through mAnimHelper, which SwitchToAlertTree refreshes.
void EnemyAlert::ExitStartingAlert(uint32_t)
{
    if (mbStartAnimPlaying)
        SwitchToAlertTree();
}

// --- AlertInterrupted -------------------------------------------------------------

void EnemyAlert::PlayReaction(ResourceHandle anim, float speed)
{
    mAnimHelper.Play(kReactionCue, anim, kFlagsOnce, kTransition, kfBlend, kfStart, speed, kfWeight, kTransitionWord);
}

// Turns the enemy towards the position given earlier to SetLookPos. Paused or jumping navigation
// is left alone, so the look does not interfere with those movements.
void EnemyAlert::LookAtPoint(float dt)
{
    if (!mAlertPoint.HasPosition() || mNavigation.mbPaused || mNavigation.IsJumping())
        return;
    mNavigation.mMoveHelper.UpdateLook(dt, kSelf, false, false);
}

// Fires the actions and plays the animation that fit the kind of point; bodies and objects share
// one animation but not their actions. Kinds not listed fire nothing and use the animation without
// a point. The end of the animation, seen in HandleAnimEnd, is what moves the alert on, as the
// update only turns the enemy.
void EnemyAlert::EnterAlertInterrupted(uint32_t)
{
    const BaseArgs* args = Enemy().GetArgs();
    ResourceHandle anim = mahAnims[ANIM_INTERRUPTED_NO_POINT];
    switch (mAlertPoint.mucPointKind) {
    case AlertPointData::POINT_SNEAK_ATTACK:
        EnemyActionLists::Fire(args, EnemyActionLists::SneakAttackAlertActions);
        anim = mahAnims[ANIM_INTERRUPTED_SNEAK_ATTACK];
        break;
    case AlertPointData::POINT_BODY:
        EnemyActionLists::Fire(args, EnemyActionLists::BodySeenAlertActions);
        anim = mahAnims[ANIM_INTERRUPTED_SEEN];
        break;
    case AlertPointData::POINT_OBJECT:
        EnemyActionLists::Fire(args, EnemyActionLists::ObjectSeenAlertActions);
        anim = mahAnims[ANIM_INTERRUPTED_SEEN];
        break;
    default:
        break;
    }
    PlayReaction(anim, MathUtil::smRandGen.Randf(kfReactionSpeedMin, kfReactionSpeedMax));
    if (mAlertPoint.HasPosition()) {
        mNavigation.mMoveHelper.SetLookMaxSpeed(kfReactionLookSpeed, kfLookSpeedSecond);
        mNavigation.mMoveHelper.SetLookPos(mAlertPoint.mvPosition, kUp);
    }
}

void EnemyAlert::UpdateAlertInterrupted(float dt)
{
    LookAtPoint(dt);
}

void EnemyAlert::ExitAlertInterrupted(uint32_t)
{
    mNavigation.mMoveHelper.SetLookMaxSpeed(kfLookSpeed, kfLookSpeedSecond);
}

// Moves the alert on when one of its own animations ends, and returns true if the end was used.
// The current state is checked along with the handle, so a late end from a state already left does
// not trigger a step. Other ends are offered to the navigation helper.
bool EnemyAlert::HandleAnimEnd(AnimCueEnd_MsgData* data)
{
    if (data == nullptr)
        return false;
    const uint32_t state = GetCurrentState(kLayerMain);
    const ResourceHandle ended = data->muiCue;
    if (state == STATE_ALERT_INTERRUPTED &&
        (ended == mahAnims[ANIM_INTERRUPTED_NO_POINT] || ended == mahAnims[ANIM_INTERRUPTED_SNEAK_ATTACK] ||
         ended == mahAnims[ANIM_INTERRUPTED_SEEN])) {
        const uint8_t kind = mAlertPoint.mucPointKind;
        // Only bodies and objects are worth a walk. After a sneak attack or a reaction without
        // such a point the enemy goes straight to searching.
        if (kind == AlertPointData::POINT_BODY || kind == AlertPointData::POINT_OBJECT)
            SetNextState(STATE_MOVING_TO_INVESTIGATE, kLayerMain);
        else
            BeginPatrol();
        return true;
    }
    if (state == STATE_INVESTIGATING_VICTIM &&
        (ended == mahAnims[ANIM_EXAMINE] || ended == mahAnims[ANIM_EXAMINE_ABOVE])) {
        BaseEnemy& enemy = Enemy();
        // The others learn of the find only after the examination has finished. The alert's
        // handler for this message marks an enemy as alert and, if its own alert is running,
        // starts its search time over.
        EnemyReactionUtil::BroadcastToSquads(enemy, kMsgSquadAlerted, enemy.mhSelf, nullptr);
        ResetAlertPoint();
        BeginPatrol();
        return true;
    }
    if (mNavigation.HandleAnimEnd(data) != 0)
        return true;
    return false;
}

// --- MovingToInvestigate ----------------------------------------------------------

void EnemyAlert::DropPointToGround()
{
    if (gpAPIPhysic == nullptr)
        return;
    // The ray goes 60 units straight down from the point. It ignores the source object, which lies
    // at the start of the ray and would otherwise be the first thing hit. If nothing is found, the
    // point keeps its height.
    PSRayIntersectionIn ray;
    ray.start = mAlertPoint.mvPosition;
    ray.rayVector = BUVector3(0.0f, -kfGroundRayLength, 0.0f);
    ray.radius = kfGroundRayRadius;
    ray.objectMask = kGroundRayObjects;
    ray.environmentMask = kGroundRayEnvironment;
    ray.ignoredObject = mAlertPoint.mhSource;
    ray.requester = Enemy().mhSelf;
    PSRayIntersectionOut out;
    if (gpAPIPhysic->RayIntersect(ray, out) == 0)
        return;
    mAlertPoint.mvPosition = BXVector3(out.point);
}

// Prepares the walk to the body or object. A point without a position cannot be walked to, so the
// search begins instead.
void EnemyAlert::EnterMovingToInvestigate(uint32_t)
{
    if (!mAlertPoint.HasPosition()) {
        BeginPatrol();
        return;
    }
    BaseEnemy& enemy = Enemy();
    enemy.mDetection.SetCurrentVisionState(Enums::VISIONSTATE_ALERT_B);
    // Taken before the point may be dropped to the ground: the enemy walks to the place below, but
    // goes on aiming at the true height of the find.
    mvInvestigationPoint = mAlertPoint.mvPosition;
    SetNextState(STATE_AIMING, kLayerAim);
    mbPointDropped = false;
    // Only a find more than kfDropHeight above the enemy is dropped. mbPointDropped is remembered
    // because EnterInvestigatingVictim uses it to choose the animation for looking up at a body
    // and the matching actions.
    if (mAlertPoint.mvPosition.y - OwnPosition().y > kfDropHeight) {
        mbPointDropped = true;
        DropPointToGround();
    }
    mNavigation.NavigateTo(mAlertPoint.mvPosition);
}

void EnemyAlert::UpdateMovingToInvestigate(float dt)
{
    mNavigation.UpdateMovement(dt);
    LookAtPoint(dt);
    const uint8_t status = mNavigation.mucState;
    // Failure and idleness count as arrival too. An enemy that cannot get to the place examines
    // the find from where it stopped, rather than waiting in this state for good.
    if (mNavigation.mbNearDestination || status == NavigationHelper::STATE_IDLE ||
        status == NavigationHelper::STATE_FAILED || status == NavigationHelper::STATE_ARRIVED)
        SetNextState(STATE_INVESTIGATING_VICTIM, kLayerMain);
}

void EnemyAlert::ExitMovingToInvestigate(uint32_t) {}

// --- InvestigatingVictim ----------------------------------------------------------

void EnemyAlert::EnterInvestigatingVictim(uint32_t)
{
    mvInvestigationPoint = kNoPoint;
    // Registration works as a claim on the find. If two enemies walk to the same body, the first
    // to arrive takes it off the list, and the second no longer finds it here and returns to
    // searching.
    if (!IsRegisteredDetectable(mAlertPoint.mhSource)) {
        BeginPatrol();
        return;
    }
    // No other enemy reacts to the same body.
    DetectionManager::UnregisterDetectableObj(mAlertPoint.mhSource);
    const BaseArgs* args = Enemy().GetArgs();
    const ResourceHandle examine = mbPointDropped ? mahAnims[ANIM_EXAMINE_ABOVE] : mahAnims[ANIM_EXAMINE];
    switch (mAlertPoint.mucPointKind) {
    case AlertPointData::POINT_BODY:
        EnemyActionLists::Fire(args, mbPointDropped ? EnemyActionLists::BodyAboveExaminedActions
                                                    : EnemyActionLists::BodyExaminedActions);
        break;
    case AlertPointData::POINT_OBJECT:
        EnemyActionLists::Fire(args, EnemyActionLists::ObjectExaminedActions);
        break;
    default:
        return;
    }
    PlayReaction(examine, kfNormalSpeed);
}

void EnemyAlert::UpdateInvestigatingVictim(float dt)
{
    LookAtPoint(dt);
}

void EnemyAlert::ExitInvestigatingVictim(uint32_t) {}

// --- Searching --------------------------------------------------------------------

void EnemyAlert::EnterSearching(uint32_t)
{
    if (mhAlertGraph == kNoGameObjHandle) {
        EndAlert();
        return;
    }
    // No node has been left yet, so the first node of the route must not be reported as a change.
    muiLastGraphNode = kNoNode;
    // Joining is posted and not done here, because JoinSearch accepts the message only once
    // STATE_SEARCHING is the current state of the main layer.
    PostToSelf(kMsgJoinSearch, nullptr, 0);
}

// Second half of entering the search. The state is checked again, since it may have changed
// between posting and delivery. The graph is asked for permission first, and a refusal ends the
// alert; only then does the enemy register, ask for a path and start its patrol. Returns false if
// there was nothing to join.
bool EnemyAlert::JoinSearch()
{
    if (GetCurrentState(kLayerMain) != STATE_SEARCHING || mhAlertGraph == kNoGameObjHandle || gpAPILogic == nullptr)
        return false;
    uint8_t reply = 0;
    gpAPILogic->SendMessage(mhAlertGraph, nullptr, AlertGraph::kMsgMaySearch, &reply);
    if (reply != AlertGraph::kSearchAllowed) {
        EndAlert();
        return true;
    }
    GameObjHandle self = Enemy().mhSelf;
    gpAPILogic->SendMessage(mhAlertGraph, nullptr, AlertGraph::kMsgRegisterSearcher, &self);
    Enemy().mDetection.SetCurrentVisionState(Enums::VISIONSTATE_ALERT_A);
    SetNextState(STATE_AIMING, kLayerAim);
    AskGraphForPath(0.0f);
    SetNextModule(&mSearchPatrol, kLayerPatrol);
    if (BaseObjectStateInfo* info = GetStateInfo(kLayerPatrol))
        info->muiFlags |= BaseObjectStateInfo::kFlagReEnter;
    return true;
}

void EnemyAlert::UpdateSearching(float dt)
{
    mfSearchTimer += dt;
    const uint32_t heading = mSearchRoute.CurrentNode();
    // Tells the graph about the node just left whenever the route heads for another one. Going
    // from node 4 to node 7 reports 4, and 7 is remembered for the next change.
    if (heading != muiLastGraphNode) {
        if (muiLastGraphNode != kNoNode && gpAPILogic != nullptr)
            gpAPILogic->PostMessage(mhAlertGraph, nullptr, AlertGraph::kMsgNodeLeft, &muiLastGraphNode,
                                    sizeof(muiLastGraphNode), ENGINE_STATE_CURRENT_PHASE);
        muiLastGraphNode = heading;
    }
    // The search ends at the full time, or at the short time once kMsgAllSearched has come. With
    // 30 and 10 seconds, a timer at 12 ends the search only if that message has arrived; otherwise
    // it runs on to 30.
    const bool timeUp = mfSearchTimer >= SearchDuration(kParamSearchDuration);
    const bool shortDone = mbSearchMayEndEarly && mfSearchTimer >= SearchDuration(kParamShortSearchDuration);
    if (!timeUp && !shortDone)
        return;
    EnemyActionLists::Fire(Enemy().GetArgs(), EnemyActionLists::SearchEndActions);
    EndAlert();
}

// Undoes JoinSearch: the graph loses its searcher and the patrol layer is emptied. It does so
// however the search ends, be it by time or by a new alert point.
void EnemyAlert::ExitSearching(uint32_t)
{
    if (mhAlertGraph != kNoGameObjHandle && gpAPILogic != nullptr) {
        GameObjHandle self = Enemy().mhSelf;
        gpAPILogic->SendMessage(mhAlertGraph, nullptr, AlertGraph::kMsgUnregisterSearcher, &self);
    }
    SetNextState(kNoState, kLayerPatrol);
}

// --- Aiming -------------------------------------------------------------------------

void EnemyAlert::EnterAiming(uint32_t)
{
    mAnimHelper.Play(kAimCue, mahAnims[ANIM_AIM], kFlagsAim, kAimTransition, kfNoBlend, kfStart, kfNormalSpeed,
                     kfWeight, kAimTransitionWord);
}

// Chooses a point to aim at and eases the aim angles towards it. A find under investigation comes
// first, then the moving point on the spread path, then the patrol's focus point. With none of
// them the angles return to zero.
void EnemyAlert::UpdateAiming(float dt)
{
    BXVector3 point = kNoPoint;
    const uint32_t count = mSpreadPath.GetCount();
    if (count >= 2 && !IsSet(mvInvestigationPoint)) {
        mfSpreadPathTime += dt;
        const uint32_t segments = count - 1;
        const float segmentTime = mfSpreadPathDuration / static_cast<float>(segments);
        // Time is turned into a position counted in segments. Four points over 6 seconds make 3
        // segments of 2 seconds; after 5 seconds this gives 2.5, halfway between points 2 and 3. A
        // duration of zero gives the point count, which lies past the last segment and so jumps to
        // the end.
        const float along = segmentTime < kfNoDuration ? static_cast<float>(count) : mfSpreadPathTime / segmentTime;
        const float whole = std::floor(along);
        if (whole < static_cast<float>(segments)) {
            const uint32_t i = static_cast<uint32_t>(whole);
            const float f = along - whole;
            point = mSpreadPath[i] + (mSpreadPath[i + 1] - mSpreadPath[i]) * f;
        } else {
            // At the end of the path its last point becomes the patrol's focus point for
            // kfFocusDuration, so the aim does not snap back when the path is cleared.
            point = mSpreadPath[count - 1];
            mSearchPatrol.SetFocusPoint(&point, kfFocusDuration);
            mSpreadPath.Clear();
        }
    } else if (IsSet(mvInvestigationPoint)) {
        point = mvInvestigationPoint;
    } else if (IsSet(mSearchPatrol.mFocusPoint)) {
        point = mSearchPatrol.mFocusPoint;
    }

    if (IsSet(point)) {
        SendAimPoint(&point);
        mAim.ComputeAimPointAngles(point, mafAimTargetAngles[0], mafAimTargetAngles[1]);
    } else {
        SendAimPoint(nullptr);
        mafAimTargetAngles[0] = 0.0f;
        mafAimTargetAngles[1] = 0.0f;
    }
    for (uint32_t i = 0; i < 2; ++i) {
        const float gap = mafAimTargetAngles[i] - mafAimAngles[i];
        // The step grows with the remaining gap, so the aim slows down as it closes in. With a
        // speed of 4, a frame of 0.1 seconds and a gap of 0.5, the step is 0.2. Once dt *
        // mfAimSpeed reaches 1 the target is taken directly, which prevents overshooting on long
        // frames.
        const float step = dt * mfAimSpeed * std::fabs(gap);
        mafAimAngles[i] =
            std::fabs(step) >= std::fabs(gap) ? mafAimTargetAngles[i] : mafAimAngles[i] + std::copysign(step, gap);
    }
}

void EnemyAlert::ExitAiming(uint32_t)
{
    mAnimHelper.Play(kAimCue, kNoResourceHandle, kFlagsNone, kAimTransition, kfNoBlend, kfStart, kfNormalSpeed,
                     kfWeight, kAimTransitionWord);
    // Withdraws the last aim point; otherwise it would stay in force after UpdateAiming has
    // stopped sending new ones.
    SendAimPoint(nullptr);
}

// --- Taunting -----------------------------------------------------------------------

void EnemyAlert::UpdateTaunt(float)
{
    // A taunt is considered only during the search patrol, while a token is free and no wait is
    // under way. No token is taken yet: the enemy first waits a random time, so several searchers
    // do not all reach for it at the same moment.
    if (!IsSearchPatrolRunning() || TauntManager::smuiAvailableTokens == 0 || mbTauntTimerRunning)
        return;
    const BaseArgs* params = Enemy().mCombat.GetParams();
    const float low =
        params != nullptr ? params->ReadField<float>(EnemyCombatModule::kParamsTauntDelayMin, 0.0f) : 0.0f;
    const float high =
        params != nullptr ? params->ReadField<float>(EnemyCombatModule::kParamsTauntDelayMax, 0.0f) : 0.0f;
    GLAPIGameObj::TimerReset(muiTauntTimer);
    GLAPIGameObj::TimerSetInterval(muiTauntTimer, MathUtil::smRandGen.Randf(low, high));
    GLAPIGameObj::TimerStart(muiTauntTimer);
    mbTauntTimerRunning = true;
}

// Runs after the random wait, so the token is checked again, as another enemy may have taken it
// meanwhile. The count is shared by all enemies; mbHoldsTauntToken records this enemy's part in it
// and keeps it from taking a second one.
void EnemyAlert::TakeTauntToken()
{
    if (TauntManager::smuiAvailableTokens == 0 || mbHoldsTauntToken)
        return;
    --TauntManager::smuiAvailableTokens;
    mbHoldsTauntToken = true;
    EnemyActionLists::Fire(Enemy().GetArgs(), EnemyActionLists::TauntActions);
    const BaseArgs* params = Enemy().mCombat.GetParams();
    const float hold =
        params != nullptr ? params->ReadField<float>(EnemyCombatModule::kParamsTauntDelayMin, 0.0f) : 0.0f;
    // The shortest taunt delay also serves as the holding time. When it is over, HandleTimer posts
    // the message that gives the token back.
    GLAPIGameObj::TimerSingleShot(kSelf, nullptr, kMsgTauntTokenBack, hold, true);
}

void EnemyAlert::GiveTauntTokenBack()
{
    if (!mbHoldsTauntToken)
        return;
    if (TauntManager::smuiAvailableTokens == 0)
        TauntManager::smuiAvailableTokens = TauntManager::kTokenCount;
    mbHoldsTauntToken = false;
    BU_ASSERT(TauntManager::smuiAvailableTokens <= TauntManager::kTokenCount, "taunt tokens beyond their count");
}

// Sorts out the two timers of the taunt, the wait before it by its handle and the end of the
// token's holding time by its message id. Returns 0 for other timers.
uint32_t EnemyAlert::HandleTimer(void* data)
{
    if (data == nullptr)
        return 0;
    auto& timer = *static_cast<GOTimer::Message*>(data);
    // The test against zero keeps a timer message with handle 0 from being taken for the taunt
    // timer when none was created.
    if (timer.handle == muiTauntTimer && muiTauntTimer != 0) {
        if (mbTauntTimerRunning) {
            // Cleared before the attempt is posted, so UpdateTaunt can start a new wait even if
            // the attempt finds no free token.
            mbTauntTimerRunning = false;
            PostToSelf(kMsgTryTaunt, nullptr, 0);
        }
        timer.reply = GOTimer::kReplyStop;
        return 1;
    }
    if (timer.id == kMsgTauntTokenBack && mbHoldsTauntToken) {
        PostToSelf(kMsgTauntTokenBack, nullptr, 0);
        return 1;
    }
    return 0;
}

// --- Messages -----------------------------------------------------------------------

uint32_t EnemyAlert::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case AlertPointData::kMsgAlertPoint:
        if (data != nullptr)
            InvestigatePoint(*static_cast<const AlertPointData*>(data));
        return 1;
    case kMsgSquadAlerted:
        // The enemy is marked as alert even when this module is not running; only a running search
        // has its time started over.
        Enemy().mEnemyBank.muiStateFlags |= EnemyKnowledgeBank::kFlagAwareAlert;
        if (HasFlags(kFlagActive))
            mfSearchTimer = 0.0f;
        return 1;
    case kMsgAllSearched:
        // Does not end the search by itself. It allows UpdateSearching to stop at the short
        // duration, and Activate withdraws it on the next first activation.
        mbSearchMayEndEarly = true;
        return 1;
    case kMsgResetAimSpeed:
        mfAimSpeed = kfDefaultAimSpeed;
        return 1;
    case kMsgTauntTokenBack:
        // Handled here and not among the active messages, because Deactivate posts it while the
        // module is being switched off.
        GiveTauntTokenBack();
        return 1;
    default:
        return BaseEnemyModule::HandleMessage(id, data);
    }
}

// Takes the messages that make sense only while the alert runs. Two of them, kMsgTryTaunt and
// kMsgJoinSearch, are posted by this class to itself, so those that arrive after the alert has
// stopped must not start a taunt or a search.
uint32_t EnemyAlert::HandleMessageWhenActive(uint32_t id, void* data)
{
    switch (id) {
    case kMsgFocusPoint:
        if (data != nullptr)
            mSearchPatrol.SetFocusPoint(static_cast<const BXVector3*>(data), kfFocusDuration);
        return 1;
    case kMsgTryTaunt:
        TakeTauntToken();
        return 1;
    case kMsgJoinSearch:
        return JoinSearch() ? 1 : 0;
    case GOTimer::kMsgTimerFired:
        return HandleTimer(data);
    case NavigationHelper::kMsgStartJump:
        return mNavigation.HandleMessageWhenActive(id, data);
    default:
        return BaseEnemyModule::HandleMessageWhenActive(id, data);
    }
}
