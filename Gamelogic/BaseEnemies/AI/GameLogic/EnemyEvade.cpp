/*
 * Moves a mini boss out of the hero's way by leaping, alone or in a chain, to nodes of a graph.
 * DoEvade checks that an evade is allowed, posts the boss event and prepares the chain; Activate
 * shields the boss and enters the evading state. Entering it picks a node and plays an animation
 * stretched to land there, and the animation's end starts the next leap or closes the event. The
 * hit countdown and the vulnerable flag decide when an evade may start, and Init must supply the
 * parameters first.
 */
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyEvade.h"

#include <cfloat>
#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIGraph.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameObj/GOTimer.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/Physic/PSMoveByAnimationParams.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyRandomRange.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyReactionLook.h"
#include "Gamelogic/BaseEnemies/NPC/Boss/BaseMiniBoss.h"
#include "Gamelogic/BaseGameplay/Manager/SendOrPost.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {

// The boss's move-by-animation physics module and additive layer.
constexpr uint32_t kEnemyEvadeMoveByAnimModule = 0;
constexpr uint32_t kEnemyEvadeAdditiveCue = 0x36D8AACA;
// How the evade animation takes over the boss's main node.
constexpr uint32_t kEnemyEvadePlayFlags = 0x200010;
constexpr uint8_t kEnemyEvadeTransition = 3;
constexpr uint32_t kEnemyEvadeTransitionFlags = 5;
constexpr float kfEnemyEvadeBlend = 0.2f;

// PlayEvade passes this as the up direction when it turns the boss, and uses the front below only
// if the leap has no length.
const BXVector3 kEnemyEvadeUp(0.0f, 1.0f, 0.0f);
const BXVector3 kEnemyEvadeFront(0.0f, 0.0f, 1.0f);

} // namespace

EnemyEvade::EnemyEvade() : BaseEnemyModule(kStateCount)
{
    EnemyReactionLook::Setup(mLook);
    // One state does the work: entry picks a node and plays the leap, the update turns the look to
    // the hero near the end, and exit puts the movement scale back to 1.
    SetStateFn(kStateEvading, static_cast<StepFn>(&EnemyEvade::UpdateEvading),
               static_cast<TransitionFn>(&EnemyEvade::EnterEvading),
               static_cast<TransitionFn>(&EnemyEvade::ExitEvading), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
}

EnemyEvade::~EnemyEvade()
{
    // The timer is created lazily by BecomeVulnerable, so a boss that was never made vulnerable
    // that way has none to kill.
    if (muiVulnerableTimer != kNoTimer)
        GLAPIGameObj::TimerKill(muiVulnerableTimer);
}

BaseMiniBoss& EnemyEvade::Boss() const
{
    BU_ASSERT(GetOwner() != nullptr, "the evade runs registered with its mini boss");
    return *static_cast<BaseMiniBoss*>(GetOwner());
}

uint32_t EnemyEvade::ParamU32(uint32_t field) const
{
    return mpParams != nullptr ? mpParams->ReadField<uint32_t>(field, 0) : 0;
}

void EnemyEvade::InitAnimHandle()
{
    // Both handles may stay unset: PlayEvade uses the main animation when the alternate is
    // missing, and ends the evade when the chosen one is missing.
    mhEvadeAnim = EnemyReactionLook::LastOfKind(Boss(), kAnimKindEvade);
    mhAltEvadeAnim = EnemyReactionLook::LastOfKind(Boss(), kAnimKindAltEvade);
}

// --- Hits, vulnerability and the start of an evade -----------------------------------------

void EnemyEvade::Init(const ParamDescBlocks::MiniBossEvadeParamsArgs& params, unsigned int graphCRC)
{
    // Only the pointer is kept, so the block must outlive its use here. A null mpParams is what
    // the other methods take as "not set up".
    mpParams = &params;
    mhEvadeGraph = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_GRAPH, graphCRC);
    miHitsBeforeEvade = static_cast<int32_t>(
        EnemyRandomRange::Draw(ParamU32(kParamsMinHitsBeforeEvade), ParamU32(kParamsMaxHitsBeforeEvade)));
}

void EnemyEvade::RefillHits()
{
    // Init draws from the first range; later refills follow mbUseFirstHitRange, which the two
    // range messages switch before calling this.
    if (mpParams == nullptr)
        return;
    const uint32_t low = mbUseFirstHitRange ? kParamsMinHitsBeforeEvade : kParamsMinHitsBeforeEvadeAlt;
    const uint32_t high = mbUseFirstHitRange ? kParamsMaxHitsBeforeEvade : kParamsMaxHitsBeforeEvadeAlt;
    miHitsBeforeEvade = static_cast<int32_t>(EnemyRandomRange::Draw(ParamU32(low), ParamU32(high)));
}

// Requests an evade and returns whether it was accepted. Nothing is played here: the posted event
// is only the request, and the leap begins once Activate enters the evading state.
bool EnemyEvade::DoEvade(EvadeType_e type)
{
    if (mpParams == nullptr || mbIsVulnerable)
        return false;
    BaseMiniBoss& boss = Boss();
    // Events are compared by number, so an evade already current, or an event numbered above it,
    // refuses a new one.
    if (boss.muiCurrentEvent >= BaseMiniBoss::kEventEvade)
        return false;
    const uint8_t event = BaseMiniBoss::kEventEvade;
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(boss.mhSelf, nullptr, BaseEnemy::kMsgThrowEvent, &event, sizeof(event),
                                ENGINE_STATE_CURRENT_PHASE);
    RefillHits();
    muiChainLength =
        static_cast<uint32_t>(EnemyRandomRange::Draw(ParamU32(kParamsMinChainLength), ParamU32(kParamsMaxChainLength)));
    // Must restart at zero: ChooseDestination allows its fallback node only while no leap of the
    // chain has been played.
    muiChainDone = 0;
    meEvadeType = type;
    return true;
}

bool EnemyEvade::CanEvade() const
{
    // A weaker test than DoEvade's, since it ignores the boss's current event; true here does not
    // promise that DoEvade will accept.
    return mpParams != nullptr && !mbIsVulnerable;
}

bool EnemyEvade::CanEvadeWebShots() const
{
    return CanEvade() && ParamU32(kParamsCanDodgeWebShots) != 0;
}

void EnemyEvade::ReceiveHitFromHero()
{
    // Stops at 1, the value on which kMsgWillEvadeHit answers yes. With 3 drawn, two hits bring it
    // to 1, and it stays there until a refill.
    if (CanEvade() && miHitsBeforeEvade > 1)
        --miHitsBeforeEvade;
}

void EnemyEvade::BecomeVulnerable(bool force)
{
    // While the boss is already vulnerable a further call changes nothing unless forced; a forced
    // one starts the vulnerable time afresh.
    if (mpParams == nullptr || (mbIsVulnerable && !force))
        return;
    mbIsVulnerable = true;
    // The timer is made with the boss it belongs to.
    if (muiVulnerableTimer == kNoTimer) {
        const unsigned int timer = GLAPIGameObj::TimerCreate(Boss().mhSelf, nullptr, kVulnerableTimerId);
        if (timer == 0)
            return;
        muiVulnerableTimer = timer;
    }
    GLAPIGameObj::TimerSetInterval(muiVulnerableTimer, mpParams->ReadField<float>(kParamsVulnerableTime, 0.0f));
    GLAPIGameObj::TimerReset(muiVulnerableTimer);
    GLAPIGameObj::TimerStart(muiVulnerableTimer);
}

void EnemyEvade::RemoveVulnerable()
{
    mbIsVulnerable = false;
    // The timer is reset but kept, so the next BecomeVulnerable reuses it.
    if (muiVulnerableTimer != kNoTimer)
        GLAPIGameObj::TimerReset(muiVulnerableTimer);
}

uint32_t EnemyEvade::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgEvadeHit:
        DoEvade(EVADETYPE_AWAY);
        return 1;
    // The optional payload is a uint32_t chain length. It has to be written after DoEvade, which
    // draws a random length of its own that would overwrite it.
    case kMsgEvadeChain:
        // A refused evade leaves a running chain's length alone.
        if (DoEvade(EVADETYPE_AWAY) && data != nullptr)
            muiChainLength = *static_cast<const uint32_t*>(data);
        return 1;
    case kMsgWillEvadeHit:
        // Answers through the sender's byte, so the sender can learn that the next hit will be
        // evaded without starting the evade.
        if (data != nullptr)
            *static_cast<uint8_t*>(data) = !mbIsVulnerable && miHitsBeforeEvade == 1 ? 1 : 0;
        return 1;
    case kMsgMakeVulnerable:
        // Sets only the flag and starts no timer, unlike BecomeVulnerable.
        mbIsVulnerable = true;
        return 1;
    case kMsgEndVulnerable:
        mbIsVulnerable = false;
        return 1;
    case kMsgUseFirstHitRange:
    case kMsgUseSecondHitRange:
        mbUseFirstHitRange = id == kMsgUseFirstHitRange;
        RefillHits();
        return 1;
    case GOTimer::kMsgTimerFired:
        // Timers are told apart by handle; one that is not the vulnerability timer goes on to the
        // base class.
        if (data != nullptr && muiVulnerableTimer != kNoTimer &&
            static_cast<GOTimer::Message*>(data)->handle == muiVulnerableTimer) {
            mbIsVulnerable = false;
            static_cast<GOTimer::Message*>(data)->reply = 1;
            return 1;
        }
        return BaseEnemyModule::HandleMessage(id, data);
    default:
        return BaseEnemyModule::HandleMessage(id, data);
    }
}

// --- Switching on and off --------------------------------------------------------------------

void EnemyEvade::Activate(LogicModuleEnabled_MsgData& data)
{
    BaseEnemyModule::Activate(data);
    if (mpParams == nullptr)
        return;
    BaseMiniBoss& boss = Boss();
    boss.SetInvulnerable(true, false);
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->ColPrimDisableCollisionFlagsAdd(boss.mhSelf, nullptr, boss.GetEvadePrimitive(),
                                                     kDisableCollisionFlag);
    EnemyReactionUtil::RestartState(*this, kStateEvading, 0);
    if (gpAPIAnimation != nullptr) {
        AnimCueGetParams cue = boss.mAnimHelper.GetCueQuery();
        cue.muiNameCRC = kEnemyEvadeAdditiveCue;
        gpAPIAnimation->AnimCueStop(boss.mhSelf, nullptr, cue);
    }
    // Counts activations, not leaps: a chain of three adds 1. PlayEvade compares this count with
    // its limit and clears it when the alternate animation plays.
    ++boss.muiEvadeCount;
}

void EnemyEvade::Deactivate(LogicModuleDisabled_MsgData& data)
{
    BaseMiniBoss& boss = Boss();
    boss.SetInvulnerable(false, false);
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->ColPrimDisableCollisionFlagsRemove(boss.mhSelf, nullptr, boss.GetEvadePrimitive(),
                                                        kDisableCollisionFlag);
    // Forgetting the cue makes HandleAnimEnd ignore a late end message, which could otherwise
    // continue the chain after the module is off.
    mhPlaying = kNoResourceHandle;
    BaseEnemyModule::Deactivate(data);
}

void EnemyEvade::EndEvade() const
{
    Boss().CatchEventEnd(BaseMiniBoss::kEventEvade);
}

// --- The destination -------------------------------------------------------------------------

uint32_t EnemyEvade::NodeCount() const
{
    if (mhEvadeGraph == kNoGameObjHandle || gpAPIGraph == nullptr)
        return 0;
    return gpAPIGraph->GetNodeCount(mhEvadeGraph, nullptr);
}

BXVector3 EnemyEvade::NodePosition(uint32_t index) const
{
    // The index must be below NodeCount(), which is 0 without a graph or graph API, so a loop
    // bounded by it never reaches this assert.
    BU_ASSERT(gpAPIGraph != nullptr && mhEvadeGraph != kNoGameObjHandle, "evade node read without a graph");
    BUVector3 position(0.0f, 0.0f, 0.0f);
    gpAPIGraph->GetNodePos(mhEvadeGraph, nullptr, index, nullptr, nullptr, nullptr, &position);
    return BXVector3(position);
}

bool EnemyEvade::ChooseDestination(const BXVector3& position, BXVector3& destination) const
{
    BU_ASSERT(mpParams != nullptr, "an evade chooses its destination only with its parameters");
    const uint32_t count = NodeCount();
    const float low = mpParams->ReadField<float>(kParamsMinEvadeDistance, 0.0f);
    const float high = mpParams->ReadField<float>(kParamsMaxEvadeDistance, 0.0f);
    // Distances are compared squared, which saves a square root per node.
    const float lowSq = low * low;
    const float highSq = high * high;
    const BXVector3 toTarget = Boss().mAIBank.mvTargetPosition - position;
    BXVector3 candidates[kMaxCandidates];
    uint32_t candidateCount = 0;
    BXVector3 fallback = position;
    bool hasFallback = false;
    float bestBandError = FLT_MAX;
    // Away: the widest angle so far; side: the nearest to the side range.
    float bestAngle = meEvadeType == EVADETYPE_AWAY ? -1.0f : FLT_MAX;
    for (uint32_t i = 0; i < count; ++i) {
        const BXVector3 node = NodePosition(i);
        const BXVector3 apart = position - node;
        const float distanceSq = apart * apart;
        if (distanceSq < lowSq || distanceSq > highSq) {
            // The error is measured between squares. With a band of 4 to 10, a node at 3 scores |9
            // - 16| = 7 and one at 11 scores |121 - 100| = 21, so the nearer node is kept although
            // both miss by 1.
            const float error = std::fmin(std::fabs(distanceSq - lowSq), std::fabs(distanceSq - highSq));
            if (error < bestBandError) {
                bestBandError = error;
                fallback = node;
                hasFallback = true;
            }
            continue;
        }
        // The angle lies between the directions to the target and to the node, so a wide one leads
        // away from the target. Its sign is dropped, making left and right equal.
        const float angle = std::fabs(MathUtil::GetHorizontalAngle(toTarget, node - position));
        bool candidate = meEvadeType == EVADETYPE_ANY;
        if (meEvadeType == EVADETYPE_AWAY) {
            candidate = angle > kfAwayAngle;
            if (!candidate && angle > bestAngle) {
                bestAngle = angle;
                fallback = node;
                hasFallback = true;
            }
        } else if (meEvadeType == EVADETYPE_SIDE) {
            candidate = angle >= kfSideAngleLow && angle < kfSideAngleHigh;
            // Scores the gap to the closer bound. With bounds 1.0 and 2.0, an angle of 0.7 scores
            // 0.3 and one of 2.5 scores 0.5, so the first is kept.
            const float nearness = std::fmin(std::fabs(angle - kfSideAngleLow), std::fabs(angle - kfSideAngleHigh));
            if (!candidate && nearness < bestAngle) {
                bestAngle = nearness;
                fallback = node;
                hasFallback = true;
            }
        }
        // A full list takes no more.
        if (candidate && candidateCount < kMaxCandidates)
            candidates[candidateCount++] = node;
    }
    // A lone candidate is taken without a ray test; the test only chooses among several.
    if (candidateCount == 1) {
        destination = candidates[0];
        return true;
    }
    if (candidateCount > 1 && PickClearCandidate(candidates, candidateCount, destination))
        return true;
    // Without a candidate only the chain's first evade falls back, and only
    // to a node: blocked candidates leave no fallback to leap to.
    if (muiChainDone != 0 || !hasFallback)
        return false;
    destination = fallback;
    return true;
}

// Draws candidates at random until one has a free line to the boss's evade bone. Blocked ones are
// removed from the caller's array, so the list is used up and the loop runs at most count times.
bool EnemyEvade::PickClearCandidate(BXVector3* candidates, uint32_t count, BXVector3& destination) const
{
    BU_ASSERT(count <= kMaxCandidates, "the candidates fit their list");
    const BaseMiniBoss& boss = Boss();
    BUVector3 bone(0.0f, 0.0f, 0.0f);
    GLAPI3dObj::BoneGetWorldPos(boss.mhSelf, nullptr, boss.mauiBones[BaseMiniBoss::kBoneEvade], nullptr, nullptr,
                                nullptr, &bone);
    while (count > 0) {
        const uint32_t pick = static_cast<uint32_t>(MathUtil::smRandGen.Rand()) % count;
        BU_ASSERT(pick < count, "a drawn candidate lies in the list");
        PSRayIntersectionIn ray;
        ray.start = candidates[pick] + BXVector3(0.0f, kfRayRise, 0.0f);
        // The full vector from the raised node to the bone, not a unit direction, so the ray spans
        // exactly that stretch.
        ray.rayVector = BXVector3(bone) - BXVector3(ray.start);
        ray.flags = kRayFlags;
        ray.requester = boss.mhSelf;
        PSRayIntersectionOut out;
        if (gpAPIPhysic == nullptr || gpAPIPhysic->RayIntersect(ray, out) == 0) {
            destination = candidates[pick];
            return true;
        }
        // Closes the gap so the next draw covers only untried nodes: if B of A, B, C is blocked, A
        // and C remain with a count of 2.
        for (uint32_t i = pick; i + 1 < count; ++i)
            candidates[i] = candidates[i + 1];
        --count;
    }
    return false;
}

// --- The evade itself ------------------------------------------------------------------------

void EnemyEvade::EnterEvading(uint32_t)
{
    if (mpParams == nullptr || NodeCount() == 0)
        return;
    const BXVector3 position = Boss().mAIBank.mvPosition;
    BXVector3 destination;
    // With no destination the chain ends early, even if fewer leaps than its length were played.
    if (!ChooseDestination(position, destination)) {
        EndEvade();
        return;
    }
    mvDestination = destination;
    PlayEvade(position, destination);
}

void EnemyEvade::PlayEvade(const BXVector3& position, const BXVector3& destination)
{
    BU_ASSERT(mpParams != nullptr, "an evade plays only with its parameters");
    BaseMiniBoss& boss = Boss();
    // Points away from the landing place, so the boss leaps with its back to it: going from (0, 0,
    // 0) to (0, 0, 5) gives (0, 0, -5).
    BXVector3 front = position - destination;
    if (front * front <= 0.0f)
        front = kEnemyEvadeFront;
    GLAPIGameObj::SetPos(boss.mhSelf, nullptr, &kEnemyEvadeUp, &front, nullptr);

    // The alternate animation plays once after enough evades; the root
    // travel read is the one of the animation that plays.
    const int32_t altAfter = mpParams->ReadField<int32_t>(kParamsEvadesBeforeAltAnim, -1);
    // The count must exceed the limit: with 2 the alternate waits for a count of 3, and a negative
    // limit, the default, turns it off.
    const bool alternate =
        altAfter >= 0 && boss.muiEvadeCount > static_cast<uint32_t>(altAfter) && mhAltEvadeAnim != kNoResourceHandle;
    const ResourceHandle cue = alternate ? mhAltEvadeAnim : mhEvadeAnim;
    ResourceHandle first = kNoResourceHandle;
    BUVector3 root(0.0f, 0.0f, 0.0f);
    if (cue != kNoResourceHandle && gpAPIAnimation != nullptr &&
        gpAPIAnimation->AnimCueResourceGetAnims(cue, 1, &first) != 0 && first != kNoResourceHandle)
        gpAPIAnimation->AnimationGetMoveBoneFinalPosition(first, &root, nullptr);
    const float travel = std::sqrt(BXVector3(root).SquaredLength());
    // Keeps the division below away from zero. A missing cue or animation leaves the root at zero
    // and also ends here, before the evade count is cleared or the leap counted.
    if (travel < kfMinRootTravel) {
        EndEvade();
        return;
    }
    BU_ASSERT(gpAPIAnimation != nullptr && first != kNoResourceHandle, "root travel read without an animation");
    mfEvadeTimeLeft = gpAPIAnimation->AnimationGetDuration(first);
    // Scales the animation's own travel to the distance needed: 6 units with a travel of 4 gives
    // 1.5 on x and z, while y stays 1 so the height is unchanged.
    const float stretch = std::sqrt((destination - position).SquaredLength()) / travel;
    SetMoveScale(BXVector3(stretch, 1.0f, stretch));
    if (alternate)
        boss.muiEvadeCount = 0;
    boss.mAnimHelper.Play(EnemyReactionLook::kCue, cue, kEnemyEvadePlayFlags, kEnemyEvadeTransition, kfEnemyEvadeBlend,
                          0.0f, 1.0f, 1.0f, kEnemyEvadeTransitionFlags);
    mhPlaying = cue;
    ++muiChainDone;
    ManagerMessaging::FireActionList(boss.GetEvadeActions(), BaseMiniBoss::kEvadeActionsList);
}

void EnemyEvade::SetMoveScale(const BXVector3& scale) const
{
    if (gpAPIPhysic == nullptr)
        return;
    const uint32_t module = Boss().mauiPhysicModules[kEnemyEvadeMoveByAnimModule];
    PSMoveByAnimationParams params;
    // The current parameters are read first so that writing them back changes the scale alone.
    gpAPIPhysic->ModuleGetParams(module, &params);
    params.linearScales = scale;
    gpAPIPhysic->ModuleSetParams(module, &params);
}

void EnemyEvade::UpdateEvading(float dt)
{
    // Starts at the animation's duration. With 1.2 seconds and a look time of 0.4, the look begins
    // after 0.8 seconds.
    mfEvadeTimeLeft -= dt;
    if (mfEvadeTimeLeft <= kfLookTime)
        EnemyReactionLook::LookAtHero(mLook, Boss(), dt);
}

void EnemyEvade::ExitEvading(uint32_t)
{
    // The scale is held by the boss's physics module, not by the leap, so without this later
    // animations moved by it would stay stretched.
    SetMoveScale(BXVector3(1.0f, 1.0f, 1.0f));
}

bool EnemyEvade::HandleAnimEnd(AnimCueEnd_MsgData* data)
{
    if (data == nullptr || mhPlaying == kNoResourceHandle || data->muiCue != mhPlaying)
        return false;
    // Cleared before the restart, because entering the state again stores the next leap's cue
    // here.
    mhPlaying = kNoResourceHandle;
    // A length of 3 restarts after leaps 1 and 2 and ends after 3. A length of 0 still gives one
    // leap, as the check comes after it.
    if (muiChainDone < muiChainLength)
        EnemyReactionUtil::RestartState(*this, kStateEvading, 0);
    else
        EndEvade();
    return true;
}
