/*
 * Carries an enemy through a fall, from the first animation to the end of its fall event. While
 * the module is active the enemy is out of reach for combat and web shots, and while the falling
 * state lasts it is also airborne. With a landing animation, a floor contact leaves the state and
 * the end of that animation ends the event; the height test in UpdateFalling serves enemies
 * without one. InitAnimHandle must have run first, since the handles decide which way is taken.
 */
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyFall.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Physic/PhysicPrimCollisionWithEnv_MsgData.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyReactionUtil.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/BaseGameplay/Manager/CombatTableManager.h"
#include "Gamelogic/BaseGameplay/Objects/WebshotTargetModule.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kAnimKindStart = 54;
constexpr uint32_t kAnimKindLoop = 55;
constexpr uint32_t kAnimKindLand = 56;

constexpr uint32_t kReactionCue = 0x4E7D63B4;
constexpr uint32_t kPlayFlags = 0x10;
constexpr uint8_t kLandTransition = 2;
constexpr float kfLandBlend = 0.3f;

void PostToCombatTable(uint32_t id, GameObjHandle enemy)
{
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(CombatTableManager::smhCombatTableManager, nullptr, id, &enemy, sizeof(enemy),
                                ENGINE_STATE_CURRENT_PHASE);
}

} // namespace

// Enter and exit are a pair: one sets the enemy airborne, the other takes that back.
EnemyFall::EnemyFall() : BaseEnemyModule(1)
{
    SetStateFn(kStateFalling, static_cast<StepFn>(&EnemyFall::UpdateFalling),
               static_cast<TransitionFn>(&EnemyFall::EnterFalling), static_cast<TransitionFn>(&EnemyFall::ExitFalling),
               nullptr, nullptr, nullptr, BaseObjectStateEntry::kNoParent);
}

BaseEnemy& EnemyFall::Enemy() const
{
    BU_ASSERT(GetOwner() != nullptr, "the fall runs registered with its enemy");
    return *static_cast<BaseEnemy*>(GetOwner());
}

void EnemyFall::InitAnimHandle()
{
    // Reset first, so a kind the enemy lacks reads as kNoResourceHandle, which the rest of the
    // class tests for.
    mhFallStartAnim = mhFallLoopAnim = mhFallLandAnim = kNoResourceHandle;
    EnemyReactionUtil::ForEachAnim(Enemy(), [this](uint32_t kind, ResourceHandle anim) {
        if (kind == kAnimKindStart)
            mhFallStartAnim = anim;
        else if (kind == kAnimKindLoop)
            mhFallLoopAnim = anim;
        else if (kind == kAnimKindLand)
            mhFallLandAnim = anim;
    });
}

// Three things mark the enemy as unreachable: its flag, the combat table and the web shot targets.
// Deactivate reverses each of them, so a change here needs its counterpart there.
void EnemyFall::Activate(LogicModuleEnabled_MsgData& data)
{
    BaseEnemyModule::Activate(data);
    BaseEnemy& enemy = Enemy();
    enemy.mbOutOfReach = 1;
    PostToCombatTable(CombatTableManager::kMsgNotTargetable, enemy.mhSelf);
    WebshotTargetModule::UnregisterTarget(enemy.mhSelf);
    SetNextState(kStateFalling, 0);
}

void EnemyFall::Deactivate(LogicModuleDisabled_MsgData& data)
{
    BaseEnemy& enemy = Enemy();
    enemy.mbOutOfReach = 0;
    PostToCombatTable(CombatTableManager::kMsgTargetable, enemy.mhSelf);
    WebshotTargetModule::RegisterTarget(enemy.mhSelf);
    // The base class comes last here and first in Activate, so the enemy is restored before the
    // module shuts down.
    BaseEnemyModule::Deactivate(data);
}

void EnemyFall::EnterFalling(uint32_t)
{
    BaseEnemy& enemy = Enemy();
    // Without a start animation the fall begins directly with the loop. With neither, nothing is
    // played but the enemy still becomes airborne.
    const ResourceHandle first = mhFallStartAnim != kNoResourceHandle ? mhFallStartAnim : mhFallLoopAnim;
    if (first != kNoResourceHandle) {
        AnimCuePlayParams params;
        params.muiFlags = kPlayFlags;
        params.muiCue = first;
        AnimTreeHelper tree = enemy.mAnimHelper;
        tree.Play(kReactionCue, params);
    }
    EnemyReactionUtil::SetAirborne(enemy, true, kfFallingGroundDistance);
}

void EnemyFall::UpdateFalling(float)
{
    BaseEnemy& enemy = Enemy();
    // With a landing animation the event must not end on height, or it would be over before that
    // animation has played; HandleAnimEnd ends it then.
    if (mhFallLandAnim == kNoResourceHandle && enemy.mEnemyBank.mfHeightAboveGround <= kfLandedGroundDistance)
        enemy.CatchEventEnd(BaseEnemy::EVENT_FALL);
}

void EnemyFall::ExitFalling(uint32_t)
{
    EnemyReactionUtil::SetAirborne(Enemy(), false, kfLandedGroundDistance);
}

void EnemyFall::CheckLanding(const PhysicPrimCollisionWithEnv_MsgData& collision)
{
    // The next state is checked too: once a contact has requested kNoState below, further contacts
    // before the change takes effect cannot restart the landing animation.
    if (GetCurrentState(0) != kStateFalling || GetNextState(0) != kStateFalling)
        return;
    BUVector3 origin(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(kSelf, nullptr, nullptr, nullptr, nullptr, &origin);
    // Height is measured from the enemy's origin: a contact 0.4 above it can count as floor, one
    // at 1.0 or more cannot. A normal with no vertical part is a wall.
    if (collision.contactPos.y - origin.y >= kfLandingContactHeight || collision.normal.y == 0.0f)
        return;
    if (mhFallLandAnim != kNoResourceHandle) {
        AnimCuePlayParams params;
        params.muiFlags = kPlayFlags;
        params.muiCue = mhFallLandAnim;
        params.mucTransition = kLandTransition;
        params.mfTransitionTime = kfLandBlend;
        AnimTreeHelper tree = Enemy().mAnimHelper;
        tree.Play(kReactionCue, params);
    }
    // Leaving the state runs ExitFalling, while the module itself stays active to catch the end of
    // the landing animation.
    SetNextState(kNoState, 0);
}

uint32_t EnemyFall::HandleMessageWhenActive(uint32_t id, void* data)
{
    if (id == PhysicPrimCollisionWithEnv_MsgData::kMsgId) {
        if (data != nullptr)
            CheckLanding(*static_cast<const PhysicPrimCollisionWithEnv_MsgData*>(data));
        // The collision message counts as handled even when it carries no data or the contact is
        // rejected.
        return 1;
    }
    return BaseEnemyModule::HandleMessageWhenActive(id, data);
}

bool EnemyFall::HandleAnimEnd(AnimCueEnd_MsgData* data)
{
    // Missing animations are stored as kNoResourceHandle, so an empty cue would match one of them
    // below and has to be turned away first.
    if (data == nullptr || data->muiCue == kNoResourceHandle)
        return false;
    if (data->muiCue == mhFallStartAnim) {
        // The engine goes on with the loop.
        data->muiNextCue = mhFallLoopAnim;
        return true;
    }
    if (data->muiCue == mhFallLandAnim) {
        Enemy().CatchEventEnd(BaseEnemy::EVENT_FALL);
        return true;
    }
    return false;
}
