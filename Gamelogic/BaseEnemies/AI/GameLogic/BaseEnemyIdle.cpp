/*
 * Plays one looping animation on an enemy. InitAnimHandle picks the animation from the enemy's
 * list, and Activate restarts the single state, whose enter function plays it, so the handle has
 * to be looked up before the module is activated.
 */
#include "Gamelogic/BaseEnemies/AI/GameLogic/BaseEnemyIdle.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyReactionLook.h"

BaseEnemyIdle::BaseEnemyIdle() : BaseEnemyModule(1)
{
    SetStateFn(kStateIdle, nullptr, static_cast<TransitionFn>(&BaseEnemyIdle::EnterIdle), nullptr, nullptr, nullptr,
               nullptr, BaseObjectStateEntry::kNoParent);
}

BaseEnemy& BaseEnemyIdle::Enemy() const
{
    BU_ASSERT(GetOwner() != nullptr, "the idle runs registered with its enemy");
    return *static_cast<BaseEnemy*>(GetOwner());
}

void BaseEnemyIdle::InitAnimHandle()
{
    // The first entry of the kind.
    mhIdleAnim = kNoResourceHandle;
    // A list without this kind leaves kNoResourceHandle in place; later entries of the same kind
    // are passed over.
    EnemyReactionUtil::ForEachAnim(Enemy(), [this](uint32_t kind, ResourceHandle anim) {
        if (kind == kAnimKind && mhIdleAnim == kNoResourceHandle)
            mhIdleAnim = anim;
    });
}

void BaseEnemyIdle::Activate(LogicModuleEnabled_MsgData& data)
{
    BaseEnemyModule::Activate(data);
    EnemyReactionUtil::RestartState(*this, kStateIdle, 0);
}

void BaseEnemyIdle::EnterIdle(uint32_t)
{
    EnemyReactionLook::Play(Enemy(), mhIdleAnim, EnemyReactionLook::kLoopFlags, 0.0f, 1.0f);
}
