/*
 * Carries an enemy through a run of leaps between the nodes of a graph, with waits on perches
 * between them and a last leap to the ground node. Activation picks the first state from the
 * owner's answers; entering a leap state chooses a target, lays a spline to it and starts the
 * take-off. From there the ends of animation cues drive the sequence: they chain take-off, flight
 * and landing, switch the movement along the spline on and off, and close the segment on landing.
 * The node, leap count, leap limit and start state are exchanged with the enemy by message, not
 * kept in members here.
 */
#include "Gamelogic/BaseEnemies/AI/GameLogic/StingtailLeapSequence.h"

#include <algorithm>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIBSpline.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIGraph.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameObj/GOSpline.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/Physic/PSMoveByAnimationParams.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyCombatModule.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/BaseGameplay/Manager/CombatTableManager.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Common/Util/LevelUtil.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {

// How the leap's animations take over the combat cue, moving the body.
constexpr uint32_t kStingPlayFlags = 24;
constexpr uint8_t kStingTransition = 2;
constexpr float kfStingBlend = 0.25f;
// The enemy's physics module that turns root motion into velocity.
constexpr uint32_t kStingMoveByAnimModule = 0;
// The flight spline: two world points, finely sampled.
constexpr uint32_t kStingSplineSamples = 128;
constexpr uint32_t kStingSplinePointCount = 2;
// Compared squared, so a leap counts as having no direction when its squared length is below
// 1e-12.
constexpr float kfStingMinLength = 1e-6f;

const BXVector3 kStingUp(0.0f, 1.0f, 0.0f);

// The entries must stand in the order of Anim_e: InitData stores the cue named by entry i in
// mahAnims[i], and the states read that array by Anim_e. The static assertion in the constructor
// compares only the counts, so two swapped entries would still compile and play the wrong cues.
const uint32_t kStingAnimFields[] = {
    StingtailLeapSequence::kGroundLandAnim,    StingtailLeapSequence::kGroundFlightAnim,
    StingtailLeapSequence::kGroundTakeOffAnim, StingtailLeapSequence::kPerchLandAnim,
    StingtailLeapSequence::kPerchFlightAnim,   StingtailLeapSequence::kPerchTakeOffAnim,
    StingtailLeapSequence::kFirstLandAnim,     StingtailLeapSequence::kFirstFlightAnim,
    StingtailLeapSequence::kFirstTakeOffAnim,  StingtailLeapSequence::kSpareAnim,
    StingtailLeapSequence::kPerchWaitAnim,
};

} // namespace

// The three leap states share one step function and differ in their enter functions, which choose
// the take-off cue and the target. No state is pending until Activate asks for one.
StingtailLeapSequence::StingtailLeapSequence(Enums::EnemyCombatModule_e kind)
    : AttackModule(kStateCount, kind, kLayerCount)
{
    static_assert(std::size(kStingAnimFields) == ANIM_COUNT);
    std::fill(std::begin(mahAnims), std::end(mahAnims), kNoResourceHandle);
    const StepFn leap = static_cast<StepFn>(&StingtailLeapSequence::UpdateStingtailLeap);
    SetStateFn(kStateGroundToLeap, leap, static_cast<TransitionFn>(&StingtailLeapSequence::EnterGroundToLeap), nullptr,
               nullptr, nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    SetStateFn(kStateLeapToLeap, leap, static_cast<TransitionFn>(&StingtailLeapSequence::EnterLeapToLeap), nullptr,
               nullptr, nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    SetStateFn(kStateWait, static_cast<StepFn>(&StingtailLeapSequence::UpdateWait),
               static_cast<TransitionFn>(&StingtailLeapSequence::EnterWait),
               static_cast<TransitionFn>(&StingtailLeapSequence::ExitWait), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(kStateLeapToGround, leap, static_cast<TransitionFn>(&StingtailLeapSequence::EnterLeapToGround),
               static_cast<TransitionFn>(&StingtailLeapSequence::ExitLeapToGround), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetNextState(kNoState, 0);
}

StingtailLeapSequence::~StingtailLeapSequence()
{
    // The flag marks a spline that CreateSpline made and this module therefore has to kill.
    if (mbSplineCreated && mhSpline != kNoGameObjHandle)
        GLAPIGameObj::Kill(mhSpline, nullptr);
}

AnimTreeHelper& StingtailLeapSequence::CombatAnims() const
{
    return Enemy().mCombat.GetAnimHelper();
}

// The receiver writes its answer through the pointer before SendMessage returns. The value starts
// at 0, so a question nobody answers reads as 0.
int32_t StingtailLeapSequence::Ask(uint32_t id) const
{
    int32_t value = 0;
    gpAPILogic->SendMessage(Enemy().mhSelf, nullptr, id, &value);
    return value;
}

void StingtailLeapSequence::Tell(uint32_t id, int32_t value) const
{
    gpAPILogic->SendMessage(Enemy().mhSelf, nullptr, id, &value);
}

void StingtailLeapSequence::TellOwner(uint32_t id) const
{
    gpAPILogic->SendMessage(Enemy().mhSelf, nullptr, id, nullptr);
}

// --- Initialisation ----------------------------------------------------------------------

void StingtailLeapSequence::InitData(const BaseArgs* args)
{
    // Without its block the module stays unconfigured: activation does nothing.
    const BaseArgs* block =
        args != nullptr ? LevelUtil::FindBlock(args->ReadField<uint32_t>(kArgBlock, kNoName)) : nullptr;
    if (block == nullptr)
        return;
    // A set block also marks the module as configured. The pointer is kept because the leap limit
    // and the leap ranges are read from it later, so the block has to outlive this module's use of
    // it.
    mpBlock = block;
    for (uint32_t i = 0; i < ANIM_COUNT; ++i) {
        const uint32_t name = block->ReadField<uint32_t>(kStingAnimFields[i], kNoName);
        mahAnims[i] = name != kNoName && gpAPIResource != nullptr
                          ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, name)
                          : kNoResourceHandle;
    }
    mhLeapGraph = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_GRAPH, block->ReadField<uint32_t>(kLeapGraph, kNoName));
}

// --- Activation ------------------------------------------------------------------------------

void StingtailLeapSequence::SetMoveByAnimation()
{
    if (gpAPIPhysic == nullptr)
        return;
    const uint32_t module = Enemy().mauiPhysicModules[kStingMoveByAnimModule];
    PSMoveByAnimationParams params;
    // The current parameters are read first so that the fields not set below keep their values. A
    // zero offset and unit scales leave the root motion as it was animated.
    gpAPIPhysic->ModuleGetParams(module, &params);
    params.modeFlags = kMoveByAnimFlags;
    params.linearOffset = BUVector3(0.0f, 0.0f, 0.0f);
    params.linearScales = BUVector3(1.0f, 1.0f, 1.0f);
    gpAPIPhysic->ModuleSetParams(module, &params);
}

void StingtailLeapSequence::Activate(LogicModuleEnabled_MsgData&)
{
    if (mpBlock == nullptr)
        return;
    BaseEnemy& enemy = Enemy();
    // Physics stays off from here over any perch landings; only leaving the leap to the ground
    // sends the message that turns it on again.
    TellOwner(kMsgPhysicsOff);
    SetMoveByAnimation();
    // The sequence flag, the hit reaction lock and the not-targetable message span several
    // activations. They are undone when the ground landing ends, not when a perch landing does.
    enemy.mEnemyBank.muiStateFlags |= kBankInSequence;
    enemy.mbHitReactionLock = 1;
    gpAPILogic->PostMessage(CombatTableManager::smhCombatTableManager, nullptr, CombatTableManager::kMsgNotTargetable,
                            &enemy.mhSelf, sizeof(enemy.mhSelf), ENGINE_STATE_CURRENT_PHASE);
    const int32_t start = Ask(kMsgGetStartState);
    // A new sequence resets the count and the limit before the comparison below asks for them. A
    // block without a leap limit gives 0, and since 0 < 0 fails, the module then goes to the wait
    // state.
    if (start == kStartNewSequence) {
        Tell(kMsgSetLeapCount, 0);
        Tell(kMsgSetLeapLimit, static_cast<int32_t>(mpBlock->ReadField<uint32_t>(kMaxLeaps, 0)));
    }
    // The start value is used as a state index, so it must lie in 0 to kStateCount - 1; a negative
    // or larger one falls back to waiting. So does a used-up count: with a limit of 3 and a count
    // of 3 the enemy waits, and the end of that wait sends it to the ground.
    if (Ask(kMsgGetLeapCount) < Ask(kMsgGetLeapLimit) && start >= 0 && start < static_cast<int32_t>(kStateCount))
        SetNextState(static_cast<uint32_t>(start), 0);
    else
        SetNextState(kStateWait, 0);
}

// --- Leaping ---------------------------------------------------------------------------------

bool StingtailLeapSequence::FindLeapTargetPos(BXVector3& target, unsigned int node)
{
    if (mhLeapGraph == kNoGameObjHandle || gpAPIGraph == nullptr)
        return false;
    const uint32_t current = static_cast<uint32_t>(Ask(kMsgGetNode));
    if (node == kAnyNode) {
        const uint32_t count = gpAPIGraph->GetNodeCount(mhLeapGraph, nullptr);
        // A graph of the ground spot alone has no perch to go to.
        if (count <= 1 || count > kMaxNodes)
            return false;
        // The range depends on where the leap starts, from the ground node or from a perch. A
        // missing field gives 0, which rules out practically any node and leaves the choice to the
        // unrestricted draw below.
        const float range =
            mpBlock->ReadField<float>(current == kGroundNode ? kGroundLeapRange : kPerchLeapRange, 0.0f);
        const BXVector3 own = Enemy().mAIBank.mvPosition;
        uint32_t candidates[kMaxNodes];
        uint32_t found = 0;
        // Node 0 is left out of a random choice, as is the node the enemy is on. The count check
        // above keeps the candidates within the array.
        for (uint32_t j = 1; j < count; ++j) {
            BUVector3 position;
            if (j == current || !gpAPIGraph->GetNodePos(mhLeapGraph, nullptr, j, nullptr, nullptr, nullptr, &position))
                continue;
            if ((BXVector3(position) - own).SquaredLength() <= range * range) {
                BU_ASSERT(found < kMaxNodes, "leap candidates within the graph's node count");
                candidates[found++] = j;
            }
        }
        // Candidates in range are preferred; without one, any node from 1 to count - 1 is drawn
        // whatever its distance. With 5 nodes, candidates 3 and 4 and a draw of 7, 7 % 2 = 1 picks
        // node 4; with no candidates, 7 % 4 + 1 = 4. Neither divisor can be 0, because count is at
        // least 2 here.
        const uint32_t draw = MathUtil::smRandGen.Rand();
        node = found != 0 ? candidates[draw % found] : draw % (count - 1) + 1;
    }
    BUVector3 position;
    if (!gpAPIGraph->GetNodePos(mhLeapGraph, nullptr, node, nullptr, nullptr, nullptr, &position))
        return false;
    target = BXVector3(position);
    // The owner learns the new node at take-off, before the body gets there, so that a later wait
    // can ask for it and find the perch just reached.
    Tell(kMsgSetNode, static_cast<int32_t>(node));
    return true;
}

// Ends this activation's share of the sequence and reports the state value the next one should
// start from.
void StingtailLeapSequence::EndSegment(int32_t start)
{
    SetNextState(kNoState, 0);
    Tell(kMsgSegmentOver, start);
    CompleteBehavior();
    // Asked for again last, so that no state requested during the message or CompleteBehavior
    // stays pending.
    SetNextState(kNoState, 0);
}

void StingtailLeapSequence::PlayMoving(ResourceHandle animation, const BXVector3& position,
                                       const BXMatrix3& orientation)
{
    AnimTreeHelper& anims = CombatAnims();
    AnimCuePlayParams params;
    params.muiFlags = kStingPlayFlags;
    params.muiCue = animation;
    params.mfStartTime = 0.0f;
    params.mfSpeed = 1.0f;
    params.mfWeight = 1.0f;
    params.mucTransition = kStingTransition;
    params.mfTransitionTime = kfStingBlend;
    params.muiBone = anims.muiPlayValue;
    anims.PlayAndMove(EnemyCombatModule::kCombatCue, params, position, orientation, false, nullptr, 0);
}

void StingtailLeapSequence::PerformLeap(ResourceHandle animation, unsigned int node)
{
    // Without a target there is nothing to fly to, so the segment closes before a spline or an
    // animation is started.
    if (!FindLeapTargetPos(mvJumpTarget, node)) {
        EndSegment(kStartNewSequence);
        return;
    }
    const BXVector3 start = Enemy().mAIBank.mvPosition;
    CreateSpline(start, mvJumpTarget);
    ResourceHandle first = kNoResourceHandle;
    mfFlightDuration = animation != kNoResourceHandle && gpAPIAnimation != nullptr &&
                               gpAPIAnimation->AnimCueResourceGetAnims(animation, 1, &first) != 0 &&
                               first != kNoResourceHandle
                           ? gpAPIAnimation->AnimationGetDuration(first)
                           : 0.0f;
    // The timer advances only while mbFlying is set, so the take-off takes no time from the
    // flight. The flag is cleared here because an interrupted flight may have left it set.
    mfFlightTimer = 0.0f;
    mbFlying = 0;
    BXVector3 facing = mvJumpTarget - start;
    // A target on the enemy's own spot gives no direction to normalise, so a fixed one along +Z
    // stands in.
    if (facing.SquaredLength() < kfStingMinLength * kfStingMinLength)
        facing = BXVector3(0.0f, 0.0f, 1.0f);
    else
        facing.Normalize();
    BXMatrix3 orientation;
    orientation.FromUpAndWantedAt(kStingUp, facing);
    PlayMoving(animation, start, orientation);
}

// Replaces the previous leap's spline, killing it first so that at most one is owned. If none can
// be made, the handle stays empty and the flight step leaves the body where it is.
void StingtailLeapSequence::CreateSpline(const BXVector3& from, const BXVector3& to)
{
    if (mbSplineCreated && mhSpline != kNoGameObjHandle)
        GLAPIGameObj::Kill(mhSpline, nullptr);
    mhSpline = kNoGameObjHandle;
    mbSplineCreated = false;
    if (gpAPIBSpline == nullptr)
        return;
    const BSplinePoint points[kStingSplinePointCount] = {{from, from, from}, {to, to, to}};
    BSplineDefinition definition;
    definition.points = points;
    definition.pointCount = kStingSplinePointCount;
    definition.samplesPerSegment = kStingSplineSamples;
    definition.flags = BSplineDefinition::kFlagWorldPoints;
    mhSpline = gpAPIBSpline->Create(definition);
    mbSplineCreated = mhSpline != kNoGameObjHandle;
}

void StingtailLeapSequence::UpdateStingtailLeap(float dt)
{
    // In the leap states the body follows the spline only between the end of the take-off cue and
    // the end of the flight cue.
    if (mbFlying == 0 || mhSpline == kNoGameObjHandle || gpAPIBSpline == nullptr)
        return;
    // With a duration of 0.8 s and 0.2 s flown, t is 0.25. Once the time is up t stays at 1,
    // holding the body at the target until the flight cue ends.
    mfFlightTimer += dt;
    // A flight without length lands at once.
    const float t = mfFlightDuration > 0.0f ? std::clamp(mfFlightTimer / mfFlightDuration, 0.0f, 1.0f) : 1.0f;
    BUVector3 position;
    gpAPIBSpline->GetPos(mhSpline, nullptr, t, &position, nullptr, nullptr);
    GLAPIGameObj::SetPos(Enemy().mhSelf, nullptr, nullptr, nullptr, &position);
}

// --- States ----------------------------------------------------------------------------------

void StingtailLeapSequence::EnterGroundToLeap(uint32_t)
{
    PerformLeap(mahAnims[ANIM_FIRST_TAKE_OFF], kAnyNode);
}

void StingtailLeapSequence::EnterLeapToLeap(uint32_t)
{
    // Only a leap from perch to perch sends this message; the leaps up from the ground and back to
    // it do not.
    TellOwner(kMsgAddLeap);
    PerformLeap(mahAnims[ANIM_PERCH_TAKE_OFF], kAnyNode);
}

void StingtailLeapSequence::EnterLeapToGround(uint32_t)
{
    PerformLeap(mahAnims[ANIM_GROUND_TAKE_OFF], kGroundNode);
}

void StingtailLeapSequence::ExitLeapToGround(uint32_t)
{
    TellOwner(kMsgPhysicsOn);
}

void StingtailLeapSequence::EnterWait(uint32_t)
{
    // The defaults, upright, facing +Z and at the origin, stand when there is no graph to read the
    // perch from.
    PerchFrame frame{};
    const uint32_t node = static_cast<uint32_t>(Ask(kMsgGetNode));
    BUVector3 axisY(0.0f, 1.0f, 0.0f);
    BUVector3 axisZ(0.0f, 0.0f, 1.0f);
    BUVector3 position(0.0f, 0.0f, 0.0f);
    if (mhLeapGraph != kNoGameObjHandle && gpAPIGraph != nullptr)
        gpAPIGraph->GetNodePos(mhLeapGraph, nullptr, node, nullptr, &axisY, &axisZ, &position);
    frame.mvAxisY = BXVector3(axisY);
    frame.mvAxisZ = BXVector3(axisZ);
    frame.mvPosition = BXVector3(position);
    // The owner gets the perch frame before the wait animation starts at that same place; ExitWait
    // sends the matching message to release it.
    gpAPILogic->SendMessage(Enemy().mhSelf, nullptr, kMsgPerchAt, &frame);
    BXMatrix3 orientation;
    orientation.FromUpAndWantedAt(frame.mvAxisY, frame.mvAxisZ);
    PlayMoving(mahAnims[ANIM_PERCH_WAIT], frame.mvPosition, orientation);
}

// Nothing to step: the wait lasts as long as its cue, and HandleAnimEnd chooses what follows.
void StingtailLeapSequence::UpdateWait(float) {}

void StingtailLeapSequence::ExitWait(uint32_t)
{
    TellOwner(kMsgPerchOff);
}

bool StingtailLeapSequence::HandleAnimEnd(AnimCueEnd_MsgData* end)
{
    // Slots without a cue hold kNoResourceHandle, so an empty handle let through here would match
    // the first unset slot.
    if (end == nullptr || end->muiCue == kNoResourceHandle)
        return false;
    const ResourceHandle ended = end->muiCue;
    // Take-off, flight, landing: the flight carries the body.
    const struct {
        Anim_e ended;
        Anim_e next;
        uint8_t flying;
    } chain[] = {
        {ANIM_FIRST_TAKE_OFF, ANIM_FIRST_FLIGHT, 1},   {ANIM_FIRST_FLIGHT, ANIM_FIRST_LAND, 0},
        {ANIM_PERCH_TAKE_OFF, ANIM_PERCH_FLIGHT, 1},   {ANIM_PERCH_FLIGHT, ANIM_PERCH_LAND, 0},
        {ANIM_GROUND_TAKE_OFF, ANIM_GROUND_FLIGHT, 1}, {ANIM_GROUND_FLIGHT, ANIM_GROUND_LAND, 0},
    };
    // Links are tried in order, so a cue used in two slots follows the first link that names it.
    for (const auto& link : chain) {
        if (mahAnims[link.ended] != ended)
            continue;
        // The end of a take-off turns the spline movement on and the end of a flight turns it off,
        // so the landing plays without the spline setting the position.
        mbFlying = link.flying;
        end->muiNextCue = mahAnims[link.next];
        return true;
    }
    if (ended == mahAnims[ANIM_FIRST_LAND] || ended == mahAnims[ANIM_PERCH_LAND]) {
        // The enemy stays marked as in its sequence here, since the run goes on from the perch in
        // a later activation.
        EndSegment(kStartOnPerch);
        return true;
    }
    if (ended == mahAnims[ANIM_GROUND_LAND]) {
        BaseEnemy& enemy = Enemy();
        // The run is over: the marks set in Activate are taken back before the segment is
        // reported, and the next activation is to begin a new sequence.
        SetNextState(kNoState, 0);
        enemy.mEnemyBank.muiStateFlags &= ~kBankInSequence;
        enemy.mbHitReactionLock = 0;
        gpAPILogic->PostMessage(CombatTableManager::smhCombatTableManager, nullptr, CombatTableManager::kMsgTargetable,
                                &enemy.mhSelf, sizeof(enemy.mhSelf), ENGINE_STATE_CURRENT_PHASE);
        EndSegment(kStartNewSequence);
        return true;
    }
    if (ended == mahAnims[ANIM_PERCH_WAIT]) {
        // With a limit of 3, a count of 2 leads to another perch and a count of 3 to the ground.
        // The leap follows within the same activation.
        SetNextState(Ask(kMsgGetLeapCount) < Ask(kMsgGetLeapLimit) ? kStateLeapToLeap : kStateLeapToGround, 0);
        return true;
    }
    return false;
}
