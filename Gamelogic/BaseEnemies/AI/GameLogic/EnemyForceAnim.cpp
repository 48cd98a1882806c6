/*
 * Plays a single animation on request, given by handle or by kind, and ends a chosen enemy event
 * when an animation end arrives. The request sits in member fields that must be filled in before
 * the state is entered, because EnterForceAnim reads them there.
 */
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyForceAnim.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyReactionUtil.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kForceAnimCue = 0x4E7D63B4;
constexpr uint32_t kForceAnimLoopFlags = 1;
constexpr uint32_t kForceAnimOnceFlags = 0x18;
constexpr uint8_t kForceAnimTransition = 2;
constexpr float kfForceAnimBlend = 0.2f;
constexpr uint32_t kForceAnimLastWord = 3;
// The event is the low byte of the word.
constexpr uint32_t kForceAnimEventMask = 0xFF;

} // namespace

EnemyForceAnim::EnemyForceAnim() : BaseEnemyModule(1)
{
    // There is no update function: everything happens on entry, and HandleAnimEnd does the rest.
    SetStateFn(kStateForceAnim, nullptr, static_cast<TransitionFn>(&EnemyForceAnim::EnterForceAnim), nullptr, nullptr,
               nullptr, nullptr, BaseObjectStateEntry::kNoParent);
}

BaseEnemy& EnemyForceAnim::Enemy() const
{
    BU_ASSERT(GetOwner() != nullptr, "the forced animation runs registered with its enemy");
    return *static_cast<BaseEnemy*>(GetOwner());
}

void EnemyForceAnim::Activate(LogicModuleEnabled_MsgData& data)
{
    BaseEnemyModule::Activate(data);
    EnemyReactionUtil::RestartState(*this, kStateForceAnim, 0);
}

void EnemyForceAnim::Deactivate(LogicModuleDisabled_MsgData& data)
{
    // Kind and event go back to their defaults so that the next request does not inherit them.
    muiAnimKind = kNoKind;
    muiEventToEnd = kDefaultEventToEnd;
    BaseEnemyModule::Deactivate(data);
}

void EnemyForceAnim::EnterForceAnim(uint32_t)
{
    BaseEnemy& enemy = Enemy();
    // A handle that is already set takes precedence; the kind is looked up only without one.
    if (muiAnimKind != kNoKind && mhAnim == kNoResourceHandle) {
        // The first entry of that kind.
        EnemyReactionUtil::ForEachAnim(enemy, [this](uint32_t kind, ResourceHandle anim) {
            if (kind == muiAnimKind && mhAnim == kNoResourceHandle)
                mhAnim = anim;
        });
    }
    // Done before the check for an animation, so the enemy is halted even when there is nothing to
    // play.
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, BUVector3(0.0f, 0.0f, 0.0f));
    if (mhAnim == kNoResourceHandle)
        return;
    enemy.mAnimHelper.Play(kForceAnimCue, mhAnim, mbLoop ? kForceAnimLoopFlags : kForceAnimOnceFlags,
                           kForceAnimTransition, kfForceAnimBlend, 0.0f, 1.0f, 1.0f, kForceAnimLastWord);
}

bool EnemyForceAnim::HandleAnimEnd(AnimCueEnd_MsgData*)
{
    // Only the low byte counts: 0x10C gives 0x0C, event 12.
    const auto event = static_cast<BaseEnemy::BaseEnemyEvent_e>(muiEventToEnd & kForceAnimEventMask);
    // Reset before the call, with the event already copied, so a new value set during
    // CatchEventEnd is not overwritten.
    muiEventToEnd = kDefaultEventToEnd;
    Enemy().CatchEventEnd(event);
    return true;
}
