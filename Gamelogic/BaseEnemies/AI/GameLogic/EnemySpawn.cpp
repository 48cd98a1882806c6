/*
 * Plays an enemy's entrance or exit when a level action asks for it, then settles what becomes of
 * the enemy. HandleAction picks the animation, stores the state in muiStateToEnter and raises the
 * spawn event; Activate later reads that field, so it has to be set before the event. While
 * active, the module keeps the enemy invulnerable and marked as airborne, and Deactivate undoes
 * both. The end of the animation closes the event and leads to removal after an exit, or to a fall
 * if an entrance ended too high.
 */
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemySpawn.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyReactionUtil.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/Common/Base/ActionContext.h"

namespace {

// How the spawn animation takes over the enemy's main cue.
constexpr uint32_t kSpawnCue = 0x4E7D63B4;
// The end notice is what finishes the spawn: neither state has an update function that could end
// it.
constexpr uint32_t kSpawnPlayFlags = AnimCueParams::kNotifyEnd;
constexpr uint8_t kSpawnTransition = 2;
constexpr float kfSpawnBlend = 0.2f;
constexpr uint32_t kSpawnTransitionFlags = 3;
// Bit 0 of an object's activation state: switched on.
constexpr unsigned int kSpawnSwitchedOn = 0x1;

} // namespace

EnemySpawn::EnemySpawn() : BaseEnemyModule(kStateCount)
{
    SetStateFn(kStateSpawning, nullptr, static_cast<TransitionFn>(&EnemySpawn::EnterSpawning), nullptr, nullptr,
               nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    SetStateFn(kStateDespawning, nullptr, static_cast<TransitionFn>(&EnemySpawn::EnterDespawning), nullptr, nullptr,
               nullptr, nullptr, BaseObjectStateEntry::kNoParent);
}

EnemySpawn::~EnemySpawn() = default;

BaseEnemy& EnemySpawn::Enemy() const
{
    BU_ASSERT(GetMessageOwner() != nullptr, "reaction modules run registered with their enemy");
    return *static_cast<BaseEnemy*>(GetMessageOwner());
}

void EnemySpawn::InitAnimHandle()
{
    // Cleared first so that an enemy without this kind ends up with no animation. If several
    // entries have the kind, the last one visited wins.
    mhSpawnAnim = kNoResourceHandle;
    EnemyReactionUtil::ForEachAnim(Enemy(), [this](uint32_t kind, ResourceHandle anim) {
        if (kind == kAnimKindSpawn)
            mhSpawnAnim = anim;
    });
}

// An animation found by the action's name replaces the stored one and stays for later actions that
// name none. An unknown name leaves the stored one in place.
bool EnemySpawn::TakeAnimation(const BaseArgs& action)
{
    const uint32_t name = action.ReadField<uint32_t>(kActionAnim, kNoName);
    if (name != kNoName && gpAPIResource != nullptr) {
        const ResourceHandle anim = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, name);
        if (anim != kNoResourceHandle)
            mhSpawnAnim = anim;
    }
    return mhSpawnAnim != kNoResourceHandle;
}

bool EnemySpawn::IsGroundBelow() const
{
    // Without physics the ground counts as present, so the entrance does not start a fall.
    if (gpAPIPhysic == nullptr)
        return true;
    const BaseEnemy& enemy = Enemy();
    BUVector3 position;
    GLAPIGameObj::GetPos(enemy.mhSelf, nullptr, nullptr, nullptr, nullptr, &position);
    PSRayIntersectionIn ray;
    // The ray starts 0.2 above the enemy and is 1.5 long, so it reaches 1.3 below it. An enemy at
    // height 10 is probed from 10.2 down to 8.7. The raised start keeps ground level with the
    // enemy's position within the ray.
    ray.start = BUVector3(position.x, position.y + kfProbeRaise, position.z);
    ray.rayVector = BUVector3(0.0f, -kfProbeLength, 0.0f);
    ray.flags = kProbeFlags;
    ray.objectMask = kProbeMask;
    ray.environmentMask = kProbeMask;
    ray.ignoredObject = enemy.mhSelf;
    ray.requester = enemy.mhSelf;
    PSRayIntersectionOut out;
    return gpAPIPhysic->RayIntersect(ray, out) != 0;
}

// Returns 1 for both known actions even when nothing is played, and 0 for a missing action or
// another type.
uint32_t EnemySpawn::HandleAction(const ActionContext* context)
{
    const BaseArgs* action = context != nullptr ? context->mpAction : nullptr;
    if (action == nullptr)
        return 0;
    BaseEnemy& enemy = Enemy();
    const bool skipped = action->ReadField<uint32_t>(kActionSkip, 0) != 0;
    switch (action->muiTypeId) {
    case kActionExit: {
        if (skipped || !TakeAnimation(*action))
            return 1;
        // The state is stored before the event message is posted, because Activate takes it from
        // here.
        muiStateToEnter = kStateDespawning;
        uint8_t event = BaseEnemy::EVENT_SPAWN;
        gpAPILogic->PostMessage(enemy.mhSelf, nullptr, BaseEnemy::kMsgThrowEvent, &event, sizeof(event),
                                ENGINE_STATE_CURRENT_PHASE);
        return 1;
    }
    case kActionEntrance:
        // An enemy that is already switched on is left untouched, so a repeated entrance neither
        // probes nor plays again.
        if ((GLAPIGameObj::GetActivationState(enemy.mhSelf, nullptr) & kSpawnSwitchedOn) != 0)
            return 1;
        if (!IsGroundBelow())
            enemy.ThrowEvent(BaseEnemy::EVENT_FALL, false);
        // Switching on happens even for a skipped entrance or one without an animation; those two
        // cases just leave out the spawn event.
        enemy.Activate();
        if (skipped || !TakeAnimation(*action))
            return 1;
        muiStateToEnter = kStateSpawning;
        enemy.ThrowEvent(BaseEnemy::EVENT_SPAWN, false);
        return 1;
    default:
        return 0;
    }
}

void EnemySpawn::Activate(LogicModuleEnabled_MsgData&)
{
    BaseEnemy& enemy = Enemy();
    enemy.SetInvulnerable(true, true);
    SetNextState(muiStateToEnter, 0);
    // The enemy counts as 10 above the ground for as long as the module is active, wherever it
    // really stands.
    EnemyReactionUtil::SetAirborne(enemy, true, kfSpawnHeight);
}

void EnemySpawn::Deactivate(LogicModuleDisabled_MsgData&)
{
    BaseEnemy& enemy = Enemy();
    enemy.SetInvulnerable(false, true);
    EnemyReactionUtil::SetAirborne(enemy, false, 0.0f);
}

// Entrance and exit play the same stored handle. The current state is what later tells
// HandleAnimEnd which of them has finished.
void EnemySpawn::PlaySpawnAnim()
{
    Enemy().mAnimHelper.Play(kSpawnCue, mhSpawnAnim, kSpawnPlayFlags, kSpawnTransition, kfSpawnBlend, 0.0f, 1.0f, 1.0f,
                             kSpawnTransitionFlags);
}

void EnemySpawn::EnterSpawning(uint32_t)
{
    PlaySpawnAnim();
}

void EnemySpawn::EnterDespawning(uint32_t)
{
    PlaySpawnAnim();
}

bool EnemySpawn::HandleAnimEnd(AnimCueEnd_MsgData* end)
{
    if (end == nullptr || mhSpawnAnim == kNoResourceHandle || end->muiCue != mhSpawnAnim)
        return false;
    BaseEnemy& enemy = Enemy();
    // The state is also read before the event is closed, since closing it can take the enemy out
    // of this module.
    const uint32_t state = GetCurrentState(0);
    // Read before the event ends: leaving the module puts the enemy down.
    const bool inAir = enemy.mEnemyBank.mfHeightAboveGround > kfFallHeight;
    enemy.CatchEventEnd(BaseEnemy::EVENT_SPAWN);
    // An exit is tested first, so an enemy that finishes its exit in the air is removed and does
    // not fall.
    if (state == kStateDespawning) {
        gpAPILogic->PostMessage(enemy.mhSelf, nullptr, BaseEnemy::kMsgRemoveInvalid, nullptr, 0,
                                ENGINE_STATE_CURRENT_PHASE);
    } else if (inAir) {
        // The limit is strict: at a height of 1.5 the enemy stays, at 1.6 it falls.
        enemy.ThrowEvent(BaseEnemy::EVENT_FALL, false);
    }
    return true;
}
