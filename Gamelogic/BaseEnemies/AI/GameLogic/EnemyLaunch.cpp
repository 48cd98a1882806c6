/*
 * Carries a thrown enemy from its release to its landing. The throw's messages only store a launch
 * velocity or a homing target; Activate then picks one of the two flights, and the update of the
 * single state watches for the end: target reached, ground touched or body at rest. Those endings
 * all go through CompleteLaunch, which stops the body and starts the landing animation;
 * HandleAnimEnd takes over from there, with the get-up or the death. Activate changes targeting,
 * the webshot registration and, for a ballistic flight, gravity, and Deactivate puts them back.
 */
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyLaunch.h"

#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Engine/Physic/PhysicPrimCollisionWithEnv_MsgData.h"
#include "Engine/Physic/PhysicPrimCollision_MsgData.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyReactionUtil.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/BaseGameplay/Manager/CombatTableManager.h"
#include "Gamelogic/BaseGameplay/Objects/WebshotTargetModule.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kAnimKindLaunch = 80;
constexpr uint32_t kAnimKindLand = 81;
constexpr uint32_t kAnimKindGetUp = 167;

constexpr uint32_t kAdditiveCue = 0x36D8AACA;
constexpr uint32_t kLaunchPlayFlags = 1;
constexpr uint32_t kLandPlayFlags = 0x10;
constexpr uint8_t kTransition = 2;
constexpr float kfBlend = 0.2f;

// Physics contexts: flying, back to normal; bit 0 follows the animation.
constexpr unsigned int kContextLaunch = 2;
// The launch context with bit 0 added: 2 | 1 = 3, which is also what CompleteLaunch makes of an
// unchanged launch context.
constexpr unsigned int kContextNormal = 3;
constexpr unsigned int kContextMoveByAnim = 0x1;
constexpr unsigned int kNoContactResponse = 0x80;
// Objects of this group (other enemies' debris and the like) are flown through.
constexpr unsigned int kIgnoredGroup = 14;
// Group-mask bit of the objects a thrown enemy hurts.
constexpr unsigned int kHittableMask = 0x20;

// Compared with a plain length in Normalised but with a squared speed in CheckLand, where it
// stands for a speed of 0.001.
constexpr float kfTiny = 1e-6f;
const BXVector3 kForward(0.0f, 0.0f, 1.0f);
const BXVector3 kUp(0.0f, 1.0f, 0.0f);
const BXVector3 kZero(0.0f, 0.0f, 0.0f);

// Payload of 0x06C494C7 to the hero: what the thrown enemy hit, and where.
struct ThrownHit_MsgData {
    GameObjHandle mhOther;
    BXVector3 mvPoint;
    // HandleObjectCollision fills this with zero, so receivers get no speed from it.
    BXVector3 mvVelocity;
};

BXVector3 OwnPosition()
{
    BUVector3 at(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(kSelf, nullptr, nullptr, nullptr, nullptr, &at);
    return BXVector3(at);
}

// Drops the height, so that headings built from the result stay level.
BXVector3 Flat(const BXVector3& v)
{
    return BXVector3(v.x, 0.0f, v.z);
}

// The product of two vectors is their dot product, so (3, 0, 4) has length 5 and gives (0.6, 0,
// 0.8). A vector too short to have a direction gives the fallback instead of a division by zero.
BXVector3 Normalised(const BXVector3& v, const BXVector3& fallback)
{
    const float length = std::sqrt(v * v);
    return length < kfTiny ? fallback : v * (1.0f / length);
}

void PostToCombatTable(uint32_t id, GameObjHandle enemy)
{
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(CombatTableManager::smhCombatTableManager, nullptr, id, &enemy, sizeof(enemy),
                                ENGINE_STATE_CURRENT_PHASE);
}

} // namespace

// Infinity marks the velocity as not given; HasLaunchVelocity tests for it.
EnemyLaunch::EnemyLaunch() : BaseEnemyModule(1), mvLaunchVelocity(INFINITY, INFINITY, INFINITY)
{
    SetStateFn(kStateLaunch, static_cast<StepFn>(&EnemyLaunch::UpdateLaunch),
               static_cast<TransitionFn>(&EnemyLaunch::EnterLaunch),
               static_cast<TransitionFn>(&EnemyLaunch::ExitLaunch), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
}

BaseEnemy& EnemyLaunch::Enemy() const
{
    BU_ASSERT(GetOwner() != nullptr, "the launch runs registered with its enemy");
    return *static_cast<BaseEnemy*>(GetOwner());
}

void EnemyLaunch::InitAnimHandle()
{
    // Cleared first, so a kind absent from the list leaves no stale handle behind. If a kind is
    // listed twice, the later entry wins.
    mhLaunchAnim = mhLandAnim = mhGetUpAnim = kNoResourceHandle;
    EnemyReactionUtil::ForEachAnim(Enemy(), [this](uint32_t kind, ResourceHandle anim) {
        if (kind == kAnimKindLaunch)
            mhLaunchAnim = anim;
        else if (kind == kAnimKindLand)
            mhLandAnim = anim;
        else if (kind == kAnimKindGetUp)
            mhGetUpAnim = anim;
    });
}

// One infinite or NaN component is enough to make the whole velocity count as not given.
bool EnemyLaunch::HasLaunchVelocity() const
{
    return std::isfinite(mvLaunchVelocity.x) && std::isfinite(mvLaunchVelocity.y) && std::isfinite(mvLaunchVelocity.z);
}

// Read from the bank at each call, so a change during the flight counts. On an object hit it
// decides who hears of it: set, the enemy messages itself; clear, the hero gets kMsgThrownHit.
bool EnemyLaunch::HasImpactFlag() const
{
    return (Enemy().mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagSelfDestruct) != 0;
}

void EnemyLaunch::SendImpact()
{
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(kSelf, nullptr, kMsgImpact, nullptr);
}

// Clears target and flag together, so that the next update takes the ballistic branch and no
// longer steers the body.
void EnemyLaunch::ForgetHomingTarget()
{
    mHomingTarget = PositionHelper();
    mbHoming = false;
}

// Only the heading to the target counts, not its distance or height. A target offset by (3, 7, 4)
// with speeds 10 and 5 gives the heading (0.6, 0, 0.8) and the velocity (6, 5, 8).
void EnemyLaunch::ComputeVelocity(const CombatLaunchEnemyData& data)
{
    // Without a target there is no heading; a velocity stored earlier stays as it is.
    if (data.mhTarget == kNoGameObjHandle)
        return;
    BUVector3 at(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(data.mhTarget, nullptr, nullptr, nullptr, nullptr, &at);
    const BXVector3 direction = Normalised(Flat(BXVector3(at) - OwnPosition()), kForward);
    mvLaunchVelocity =
        BXVector3(direction.x * data.mfHorizontalSpeed, data.mfVerticalSpeed, direction.z * data.mfHorizontalSpeed);
}

// Stores the throw's data for Activate to use; no flight starts here. Both messages count as
// handled even without a payload.
uint32_t EnemyLaunch::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgThrowTarget:
        if (data != nullptr) {
            mHomingTarget = *static_cast<const PositionHelper*>(data);
            mbHoming = true;
        }
        return 1;
    case kMsgLaunchData:
        if (data != nullptr)
            ComputeVelocity(*static_cast<const CombatLaunchEnemyData*>(data));
        return 1;
    default:
        return BaseEnemyModule::HandleMessage(id, data);
    }
}

// --- Activation ---------------------------------------------------------------

void EnemyLaunch::PlayAdditive(ResourceHandle anim, uint32_t flags)
{
    // A kind missing from the enemy's list ends up here, and whatever is playing carries on.
    if (anim == kNoResourceHandle)
        return;
    AnimCuePlayParams params;
    params.muiFlags = flags;
    params.muiCue = anim;
    params.mucTransition = kTransition;
    params.mfTransitionTime = kfBlend;
    AnimTreeHelper tree = Enemy().mAnimHelper;
    tree.Play(kAdditiveCue, params);
}

void EnemyLaunch::Activate(LogicModuleEnabled_MsgData& data)
{
    BaseEnemyModule::Activate(data);
    BaseEnemy& enemy = Enemy();
    // Taken off both target lists for the whole flight. The end of the get-up puts the enemy back,
    // and so does Deactivate, for launches that end in another way.
    PostToCombatTable(CombatTableManager::kMsgNotTargetable, enemy.mhSelf);
    WebshotTargetModule::UnregisterTarget(enemy.mhSelf);
    SetNextState(kStateLaunch, 0);
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->SetContext(kSelf, nullptr, kContextLaunch);
    PlayAdditive(mhLaunchAnim, kLaunchPlayFlags);
    // Homing wins over a stored velocity. It leaves gravity alone, so mfSavedGravity stays 0 and
    // Deactivate has nothing to restore.
    if (mbHoming)
        StartHoming();
    else
        StartBallisticFlight();
}

void EnemyLaunch::StartBallisticFlight()
{
    if (gpAPIPhysic == nullptr)
        return;
    PSPhysicParams params;
    gpAPIPhysic->GetPhysicParams(kSelf, nullptr, params);
    // Must be read before the launch value overwrites it. A value other than 0 also tells
    // Deactivate that gravity was changed.
    mfSavedGravity = params.gravity.y;
    params.gravity.y = kfLaunchGravity;
    gpAPIPhysic->SetPhysicParams(kSelf, nullptr, params);

    const BXVector3 heroForward = PlayerData::smHeroPos.GetRow(2);
    BXVector3 velocity;
    // The stored velocity counts only if it points into the half-space in front of the hero. With
    // the hero facing (0, 0, 1), a velocity of (8, 5, -2) gives -2 and the default throw is used
    // instead.
    if (HasLaunchVelocity() && mvLaunchVelocity * heroForward > 0.0f) {
        velocity = mvLaunchVelocity;
        // Used up, so a later throw that brings no velocity cannot fly on this one.
        mvLaunchVelocity = BXVector3(INFINITY, INFINITY, INFINITY);
    } else {
        const float length = std::sqrt(heroForward * heroForward);
        // The default throw goes where the hero faces: (1, 0, 0) gives (20, 3.5, 0). A hero
        // forward of no length gives +z, which avoids dividing by zero.
        velocity = length < kfTiny ? BXVector3(0.0f, kfDefaultThrowLift, kfDefaultThrowSpeed)
                                   : BXVector3(kfDefaultThrowSpeed * heroForward.x / length, kfDefaultThrowLift,
                                               kfDefaultThrowSpeed * heroForward.z / length);
    }
    gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, velocity);
    // Negated: the enemy flies backwards, facing the point it was thrown from.
    const BXVector3 facing = Normalised(Flat(velocity), kForward) * -1.0f;
    const BUVector3 up(kUp.x, kUp.y, kUp.z);
    const BUVector3 at(facing.x, facing.y, facing.z);
    GLAPIGameObj::SetPos(kSelf, nullptr, &up, &at, nullptr);
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(kSelf, nullptr, kMsgLaunched, nullptr);
}

void EnemyLaunch::StartHoming()
{
    BaseEnemy& enemy = Enemy();
    ApplyHomingVelocity();
    // Turned on for the key primitive for the homing flight only; a ballistic flight never sets
    // it.
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->ColPrimNoCRFlagsObjAdd(kSelf, nullptr, enemy.muiKeyPrimitive, kNoContactResponse);
    // The target may be a position without an object; then there is nobody to tell.
    const GameObjHandle target = mHomingTarget.GetObjHandle();
    if (target != kNoGameObjHandle && gpAPILogic != nullptr)
        gpAPILogic->SendMessage(target, nullptr, kMsgHomingOnTarget, &enemy.mhSelf);
}

// Called again on homing updates, so the flight bends after a target that moves. Height is part of
// the direction here, unlike in ComputeVelocity, and the speed is the same at any distance.
void EnemyLaunch::ApplyHomingVelocity()
{
    if (gpAPIPhysic == nullptr)
        return;
    const float speed = PlayerData::smPlayerInfo.mbThrownEnemyHoming != 0 ? kfFastHomingSpeed : kfHomingSpeed;
    const BXVector3 direction = Normalised(mHomingTarget.GetPos() - OwnPosition(), kForward);
    gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, direction * speed);
}

void EnemyLaunch::Deactivate(LogicModuleDisabled_MsgData& data)
{
    BaseEnemy& enemy = Enemy();
    // 0 means no ballistic flight changed gravity. Resetting it afterwards keeps a later homing
    // launch from restoring an old value.
    if (mfSavedGravity != 0.0f && gpAPIPhysic != nullptr) {
        PSPhysicParams params;
        gpAPIPhysic->GetPhysicParams(kSelf, nullptr, params);
        params.gravity.y = mfSavedGravity;
        gpAPIPhysic->SetPhysicParams(kSelf, nullptr, params);
        mfSavedGravity = 0.0f;
    }
    // Stands the enemy upright again: its forward is flattened and its up axis made vertical,
    // whatever tilt the flight left. A forward pointing straight up or down gives +z.
    BUVector3 forward(0.0f, 0.0f, 1.0f);
    GLAPIGameObj::GetPos(kSelf, nullptr, nullptr, nullptr, &forward, nullptr);
    const BXVector3 flat = Normalised(Flat(BXVector3(forward)), kForward);
    const BUVector3 up(kUp.x, kUp.y, kUp.z);
    const BUVector3 at(flat.x, flat.y, flat.z);
    GLAPIGameObj::SetPos(kSelf, nullptr, &up, &at, nullptr);
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->SetAngularVelocity(kSelf, nullptr, BUVector3(0.0f, 0.0f, 0.0f));
    PostToCombatTable(CombatTableManager::kMsgTargetable, enemy.mhSelf);
    WebshotTargetModule::RegisterTarget(enemy.mhSelf);
    // The knock-back's event: only matters when one replaced the launch.
    if (enemy.muiCurrentEvent == BaseEnemy::EVENT_KNOCKBACK)
        enemy.CatchEventEnd(BaseEnemy::EVENT_KNOCKBACK);
    if (mbHoming && gpAPIPhysic != nullptr)
        gpAPIPhysic->ColPrimNoCRFlagsObjRemove(kSelf, nullptr, enemy.muiKeyPrimitive, kNoContactResponse);
    // Checked here as well, so a launch cut short before CompleteLaunch still reports its impact.
    if (HasImpactFlag())
        SendImpact();
    BaseEnemyModule::Deactivate(data);
}

// --- The flight -------------------------------------------------------------------

void EnemyLaunch::EnterLaunch(uint32_t)
{
    EnemyReactionUtil::SetAirborne(Enemy(), true, kfAirborneGroundDistance);
    // For the first half second a ballistic flight is not tested for landing, as the enemy may
    // still touch the ground it is thrown from.
    mfLandTimer = kfLandDelay;
    muiStillFrames = kStillChecks;
}

// Reached when CompleteLaunch gives up the state, so the flight's context, homing and airborne
// mark end here, before the landing animation has finished.
void EnemyLaunch::ExitLaunch(uint32_t)
{
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->SetContext(kSelf, nullptr, kContextNormal);
    mbHoming = false;
    EnemyReactionUtil::SetAirborne(Enemy(), false, 0.0f);
}

void EnemyLaunch::UpdateLaunch(float dt)
{
    mfLandTimer -= dt;
    if (mbHoming) {
        // Once the target is reached, CompleteLaunch has already stopped the body, so it must not
        // get a new velocity.
        if (!CheckHomingEnd(nullptr))
            ApplyHomingVelocity();
        return;
    }
    if (mfLandTimer <= 0.0f)
        CheckLand();
}

// Called with null from the update and with the contact from a collision, so touching the target
// ends the flight even when its centre is still more than a unit away.
bool EnemyLaunch::CheckHomingEnd(const PhysicPrimCollision_MsgData* collision)
{
    const GameObjHandle target = mHomingTarget.GetObjHandle();
    const BXVector3 gap = mHomingTarget.GetPos() - OwnPosition();
    // Squared distances save the root: a gap of (0.6, 0, 0.7) gives 0.85, below 1, and ends the
    // flight.
    if (gap * gap < kfHomingEndDistanceSq ||
        (collision != nullptr && target != kNoGameObjHandle && collision->otherObject == target)) {
        CompleteLaunch();
        return true;
    }
    mfLandTimer -= gpAPIEngine->GetDeltaTime(DELTA_STEP);
    if (mfLandTimer < 0.0f)
        CheckLand();
    return false;
}

void EnemyLaunch::CheckLand()
{
    // Once CompleteLaunch has asked to leave the state, the next state differs; this keeps a
    // second call from completing the same launch twice.
    if (GetCurrentState(0) != kStateLaunch || GetNextState(0) != kStateLaunch)
        return;
    BUVector3 velocity(0.0f, 0.0f, 0.0f);
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->GetLinearVelocity(kSelf, nullptr, velocity);
    const BXVector3 v(velocity);
    if (v * v < kfTiny) {
        BU_ASSERT(muiStillFrames > 0, "the still count runs out only once");
        // Three still checks in a row end a launch whose body rests without the ground flag, for
        // instance on an object. Any movement in between starts the count again at 3.
        if (--muiStillFrames == 0) {
            CompleteLaunch();
            return;
        }
    } else {
        muiStillFrames = kStillChecks;
    }
    BaseEnemy& enemy = Enemy();
    if ((enemy.mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagOnGround) == 0)
        return;
    // A homing enemy may pass low over the ground on its way, so it must also be within 1 unit of
    // it.
    if (!mbHoming || enemy.mEnemyBank.mfHeightAboveGround <= kfHomingLandDistance)
        CompleteLaunch();
}

void EnemyLaunch::CompleteLaunch()
{
    BaseEnemy& enemy = Enemy();
    if (gpAPIPhysic != nullptr) {
        // Adds the animation bit and keeps the others, so that the landing animation moves the
        // enemy.
        gpAPIPhysic->SetContext(kSelf, nullptr, gpAPIPhysic->GetContext(kSelf, nullptr) | kContextMoveByAnim);
        if (HasImpactFlag())
            SendImpact();
        gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, BUVector3(0.0f, 0.0f, 0.0f));
    } else if (HasImpactFlag()) {
        SendImpact();
    }
    // Without a landing animation no animation end will follow, so the event has to end here; a
    // dead enemy goes limp first.
    if (mhLandAnim == kNoResourceHandle) {
        if (enemy.mHealth.muiCurrent == 0) {
            if (mbHoming && gpAPIPhysic != nullptr)
                gpAPIPhysic->ColPrimNoCRFlagsObjRemove(kSelf, nullptr, enemy.muiKeyPrimitive, kNoContactResponse);
            if (gpAPIAnimation != nullptr) {
                AnimCueGetParams cue = enemy.mAnimHelper.GetCueQuery();
                cue.muiNameCRC = kAdditiveCue;
                gpAPIAnimation->AnimCuePause(kSelf, nullptr, cue, true);
            }
            enemy.TriggerGenericRagdoll();
        }
        enemy.CatchEventEnd(BaseEnemy::EVENT_LAUNCH);
    } else {
        PlayAdditive(mhLandAnim, kLandPlayFlags);
    }
    // The landing goes on without a state: HandleAnimEnd compares cues and does not ask for
    // kStateLaunch.
    SetNextState(kNoState, 0);
}

bool EnemyLaunch::HandleAnimEnd(AnimCueEnd_MsgData* data)
{
    // Animations the enemy lacks hold kNoResourceHandle too, so an empty cue would otherwise match
    // them.
    if (data == nullptr || data->muiCue == kNoResourceHandle)
        return false;
    BaseEnemy& enemy = Enemy();
    if (data->muiCue == mhLandAnim) {
        // An enemy killed by the throw or in flight does not get up; it goes from the landing
        // straight to the death event.
        if (enemy.mHealth.muiCurrent == 0) {
            if (gpAPIAnimation != nullptr) {
                AnimTreeHelper tree = enemy.mAnimHelper;
                gpAPIAnimation->AnimCueAllStop(kSelf, nullptr, tree.GetCueQuery());
            }
            enemy.ThrowEvent(BaseEnemy::EVENT_DEATH, false);
        } else {
            PlayAdditive(mhGetUpAnim, kLandPlayFlags);
        }
        return true;
    }
    if (data->muiCue == mhGetUpAnim) {
        PostToCombatTable(CombatTableManager::kMsgTargetable, enemy.mhSelf);
        WebshotTargetModule::RegisterTarget(enemy.mhSelf);
        enemy.CatchEventEnd(BaseEnemy::EVENT_LAUNCH);
        return true;
    }
    return false;
}

// --- Collisions -------------------------------------------------------------------

void EnemyLaunch::HandleObjectCollision(const PhysicPrimCollision_MsgData& collision)
{
    // Contacts that fail either group test neither end the homing nor report a hit.
    if (GLAPIGameObj::GetGroupId(collision.otherObject, nullptr) == kIgnoredGroup)
        return;
    if ((GLAPIGameObj::GetGroupMask(collision.otherObject, nullptr) & kHittableMask) == 0)
        return;
    if (mbHoming) {
        // The order matters: the check reads the target that the next line forgets. Hitting
        // something else on the way ends the homing but not the flight, and that contact is not
        // reported.
        const bool ended = CheckHomingEnd(&collision);
        ForgetHomingTarget();
        if (!ended)
            return;
    }
    if (!HasImpactFlag()) {
        ThrownHit_MsgData hit{collision.otherObject, BXVector3(collision.pointOnOther), kZero};
        if (gpAPILogic != nullptr)
            gpAPILogic->PostMessage(PlayerData::smPlayerInfo.mhHero, nullptr, kMsgThrownHit, &hit, sizeof(hit),
                                    ENGINE_STATE_CURRENT_PHASE);
    } else {
        SendImpact();
    }
}

// A wall or the floor ends the homing, not the launch; landing is still left to CheckLand.
void EnemyLaunch::HandleEnvironmentCollision()
{
    if (HasImpactFlag())
        SendImpact();
    ForgetHomingTarget();
}

// An object contact needs its payload, while an environment contact is handled without looking at
// one.
uint32_t EnemyLaunch::HandleMessageWhenActive(uint32_t id, void* data)
{
    switch (id) {
    case PhysicPrimCollision_MsgData::kMsgId:
        if (data != nullptr)
            HandleObjectCollision(*static_cast<const PhysicPrimCollision_MsgData*>(data));
        return 1;
    case PhysicPrimCollisionWithEnv_MsgData::kMsgId:
        HandleEnvironmentCollision();
        return 1;
    default:
        return BaseEnemyModule::HandleMessageWhenActive(id, data);
    }
}
