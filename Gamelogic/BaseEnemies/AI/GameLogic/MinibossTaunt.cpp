/*
 * Decides when a mini boss taunts and runs the taunt itself. A timer started at the beginning of
 * combat sets mbTauntAllowed when it fires, and from then on an offered opportunity can pass the
 * distance and chance tests. Passing them only posts a throw-event message to the boss; the
 * animation starts later, when the module is activated. The end of that animation posts the
 * matching end event, and deactivation starts the same timer again with the cooldown time. Without
 * taunt parameters neither timer nor opportunity does anything.
 */
#include "Gamelogic/BaseEnemies/AI/GameLogic/MinibossTaunt.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GOTimer.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyReactionLook.h"
#include "Gamelogic/BaseGameplay/Manager/CombatTableManager.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {

// A 15-bit draw scaled into [0, 1].
constexpr float kfMinibossUnitDraw = 3.0518509e-5f;

} // namespace

MinibossTaunt::MinibossTaunt() : BaseEnemyModule(1)
{
    EnemyReactionLook::Setup(mLook);
    SetStateFn(kStateTaunting, static_cast<StepFn>(&MinibossTaunt::UpdateTaunting),
               static_cast<TransitionFn>(&MinibossTaunt::EnterTaunting), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
}

MinibossTaunt::~MinibossTaunt()
{
    if (muiCooldownTimer != kNoTimer)
        GLAPIGameObj::TimerKill(muiCooldownTimer);
}

BaseEnemy& MinibossTaunt::Enemy() const
{
    BU_ASSERT(GetOwner() != nullptr, "the mini-boss taunt runs registered with its boss");
    return *static_cast<BaseEnemy*>(GetOwner());
}

float MinibossTaunt::Param(uint32_t field) const
{
    return mpTauntParams != nullptr ? mpTauntParams->ReadField<float>(field, 0.0f) : 0.0f;
}

bool MinibossTaunt::Invulnerable() const
{
    return mpTauntParams != nullptr && mpTauntParams->ReadField<uint32_t>(kInvulnerableWhileTaunting, 0) != 0;
}

void MinibossTaunt::InitAnimHandle()
{
    mhTauntAnim = EnemyReactionLook::LastOfKind(Enemy(), kAnimKind);
}

void MinibossTaunt::StartCooldown(float seconds)
{
    // The timer is made with the boss it belongs to.
    if (muiCooldownTimer == kNoTimer) {
        const unsigned int timer = GLAPIGameObj::TimerCreate(Enemy().mhSelf, nullptr, kTimerId);
        // TimerCreate signals failure with 0, while the member uses kNoTimer for no timer. Storing
        // the 0 would make later calls treat it as a real timer, so it is dropped and the next
        // call tries again.
        if (timer == 0)
            return;
        muiCooldownTimer = timer;
    }
    // One timer serves both the first delay and the cooldown. Setting the interval and resetting
    // before the start makes the full new time count, even if the timer was still running.
    GLAPIGameObj::TimerSetInterval(muiCooldownTimer, seconds);
    GLAPIGameObj::TimerReset(muiCooldownTimer);
    GLAPIGameObj::TimerStart(muiCooldownTimer);
}

void MinibossTaunt::NotifyCombatStarted()
{
    if (mpTauntParams != nullptr)
        StartCooldown(Param(kFirstTauntDelay));
}

void MinibossTaunt::NotifyTauntOpportunity(uint32_t kind)
{
    // The upper limit on kind keeps the chance lookup inside its four floats.
    if (mpTauntParams == nullptr || !mbTauntAllowed || kind >= kOpportunityKinds)
        return;
    BaseEnemy& enemy = Enemy();
    const float minDistance = Param(kMinTauntDistance);
    // Both sides are squared, which saves a square root. A hero exactly at the minimum distance
    // still counts as too close.
    if (enemy.mEnemyBank.mfDistanceToHeroSq <= minDistance * minDistance)
        return;
    // The chances lie one after another as floats from byte 20: kind 2 reads byte 28 and kind 3
    // byte 32, just before the minimum distance at 36.
    const float chance = Param(kChances + kind * sizeof(float));
    // A draw of 0 isn't greater than a chance of 0, so without this test a kind with no chance
    // could still taunt now and then.
    if (chance < kfNoChance)
        return;
    // With a chance of 0.25, a raw draw of 8191 gives about 0.24998 and taunts, while 8192 gives
    // about 0.25001 and doesn't.
    const float draw = static_cast<float>(MathUtil::smRandGen.Rand()) * kfMinibossUnitDraw;
    if (draw > chance || gpAPILogic == nullptr)
        return;
    const uint8_t event = BaseEnemy::EVENT_MINIBOSS_TAUNT;
    gpAPILogic->PostMessage(enemy.mhSelf, nullptr, BaseEnemy::kMsgThrowEvent, &event, sizeof(event),
                            ENGINE_STATE_CURRENT_PHASE);
}

uint32_t MinibossTaunt::HandleMessage(uint32_t id, void* data)
{
    if (id == GOTimer::kMsgTimerFired && data != nullptr && muiCooldownTimer != kNoTimer) {
        auto* timer = static_cast<GOTimer::Message*>(data);
        if (timer->handle == muiCooldownTimer) {
            mbTauntAllowed = true;
            timer->reply = 1;
            return 1;
        }
    }
    return BaseEnemyModule::HandleMessage(id, data);
}

void MinibossTaunt::Activate(LogicModuleEnabled_MsgData& data)
{
    BaseEnemyModule::Activate(data);
    EnemyReactionUtil::RestartState(*this, kStateTaunting, 0);
}

void MinibossTaunt::Deactivate(LogicModuleDisabled_MsgData& data)
{
    if (mpTauntParams != nullptr)
        StartCooldown(Param(kTauntCooldown));
    BaseEnemyModule::Deactivate(data);
}

void MinibossTaunt::EnterTaunting(uint32_t)
{
    BaseEnemy& enemy = Enemy();
    EnemyReactionLook::Stop(enemy);
    EnemyReactionLook::Play(enemy, mhTauntAnim, EnemyReactionLook::kOnceFlags, EnemyReactionLook::kfBlend, 1.0f);
    // A time step of 0 sets up the look towards the hero without turning for any elapsed time;
    // UpdateTaunting does the turning with the real step.
    EnemyReactionLook::LookAtHero(mLook, enemy, 0.0f);
    if (Invulnerable())
        enemy.SetInvulnerable(true, false);
}

void MinibossTaunt::UpdateTaunting(float dt)
{
    EnemyReactionLook::LookAtHero(mLook, Enemy(), dt);
}

bool MinibossTaunt::HandleAnimEnd(AnimCueEnd_MsgData*)
{
    BaseEnemy& enemy = Enemy();
    const uint8_t event = BaseEnemy::EVENT_MINIBOSS_TAUNT;
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(enemy.mhSelf, nullptr, BaseEnemyModule::kMsgEventEnd, &event, sizeof(event),
                                ENGINE_STATE_CURRENT_PHASE);
    // Pairs with EnterTaunting, which made the boss invulnerable under the same parameter.
    if (Invulnerable())
        enemy.SetInvulnerable(false, false);
    return true;
}
