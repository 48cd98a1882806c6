/*
 * Runs a shield as a state machine that waits, activates, stays up, collapses when disabled and
 * starts over, with separate end states for destruction and for the enemy's death. The flag mbIsOn
 * holds what is wanted of the shield, while the state holds how far it has got. Calls and messages
 * request a state directly, and the timed states read the flag again when their time is up, so a
 * change of mind midway takes effect then. Delays, damage and strength come from the parameter
 * block, without which turning on or off and both notifications are ignored.
 */
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyForcefield.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"

EnemyForcefield::EnemyForcefield() : BaseEnemyModule(STATE_COUNT)
{
    // The inactive and active states have no functions: the shield rests in them until a call or a
    // message requests another state.
    SetStateFn(STATE_INACTIVE, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_WAITING_TO_ACTIVATE, static_cast<StepFn>(&EnemyForcefield::UpdateWaitingToActivate),
               static_cast<TransitionFn>(&EnemyForcefield::EnterWaitingToActivate), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_ACTIVATING, static_cast<StepFn>(&EnemyForcefield::UpdateActivating),
               static_cast<TransitionFn>(&EnemyForcefield::EnterActivating),
               static_cast<TransitionFn>(&EnemyForcefield::ExitActivating), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_ACTIVE, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_DISABLED, static_cast<StepFn>(&EnemyForcefield::UpdateDisabled),
               static_cast<TransitionFn>(&EnemyForcefield::EnterDisabled), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_DESTROYED, nullptr, static_cast<TransitionFn>(&EnemyForcefield::EnterDestroyed), nullptr, nullptr,
               nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_ENEMY_DIED, nullptr, static_cast<TransitionFn>(&EnemyForcefield::EnterEnemyDied), nullptr, nullptr,
               nullptr, nullptr, BaseObjectStateEntry::kNoParent);
}

BaseEnemy& EnemyForcefield::Enemy() const
{
    BU_ASSERT(GetOwner() != nullptr, "the forcefield runs registered with its enemy");
    return *static_cast<BaseEnemy*>(GetOwner());
}

// Without a parameter block each duration reads as 0, so a disabled shield then leaves that state
// at its first update.
float EnemyForcefield::Param(uint32_t field) const
{
    return mpForcefieldParams != nullptr ? mpForcefieldParams->ReadField<float>(field, 0.0f) : 0.0f;
}

uint32_t EnemyForcefield::Count(uint32_t field) const
{
    return mpForcefieldParams != nullptr ? mpForcefieldParams->ReadField<uint32_t>(field, 0) : 0;
}

uint32_t EnemyForcefield::ComingState() const
{
    const uint32_t next = GetNextState(0);
    return next != kNoState ? next : GetCurrentState(0);
}

bool EnemyForcefield::MayProgress() const
{
    return Enemy().muiCurrentEvent <= BaseEnemy::EVENT_FORCEFIELD_ANIM;
}

// Goes back to waiting and not straight to active, so a returning shield serves its delay again
// and gets fresh strength in EnterActivating.
void EnemyForcefield::OnOrOff()
{
    SetNextState(mbIsOn ? STATE_WAITING_TO_ACTIVATE : STATE_INACTIVE, 0);
}

// A shield still activating counts as up, and one with a pending transition to STATE_DISABLED
// already counts as down.
bool EnemyForcefield::IsForceFieldActive() const
{
    const uint32_t state = ComingState();
    return state == STATE_ACTIVATING || state == STATE_ACTIVE;
}

void EnemyForcefield::Activate(LogicModuleEnabled_MsgData& data)
{
    BaseEnemyModule::Activate(data);
    SetNextState(STATE_INACTIVE, 0);
}

uint32_t EnemyForcefield::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgIsForceFieldActive:
        // A sender that passes no data gets no answer, but the message still counts as handled.
        if (data != nullptr)
            *static_cast<uint8_t*>(data) = IsForceFieldActive() ? 1 : 0;
        return 1;
    case kMsgRestart:
        OnOrOff();
        return 1;
    case kMsgDisable:
        SetNextState(STATE_DISABLED, 0);
        return 1;
    case kMsgIgnored:
        return 1;
    default:
        return BaseEnemyModule::HandleMessage(id, data);
    }
}

void EnemyForcefield::TurnForcefieldOn()
{
    if (mpForcefieldParams == nullptr)
        return;
    mbIsOn = true;
    // Only an inactive shield has to be started. While it waits, activates or is disabled the flag
    // is enough, because those states read it when they end.
    if (ComingState() == STATE_INACTIVE)
        SetNextState(STATE_WAITING_TO_ACTIVATE, 0);
}

void EnemyForcefield::TurnForcefieldOff()
{
    if (mpForcefieldParams == nullptr)
        return;
    mbIsOn = false;
    // Only a shield that is fully up drops at once. One that is waiting or activating runs out its
    // time and then goes inactive, because the flag is clear.
    if (ComingState() == STATE_ACTIVE)
        SetNextState(STATE_INACTIVE, 0);
}

void EnemyForcefield::HandleWebShotHit()
{
    const uint32_t damage = Count(kWebShotDamage);
    // Comparing first keeps the unsigned subtraction from wrapping. With strength 100 and damage
    // 30, three hits leave 70, 40 and 10, and the fourth disables the shield. A hit equal to the
    // remaining strength leaves 0 and requests no state.
    if (damage <= muiStrength) {
        muiStrength -= damage;
        return;
    }
    muiStrength = 0;
    SetNextState(STATE_DISABLED, 0);
}

void EnemyForcefield::NotifyForcefieldDestroy()
{
    if (mpForcefieldParams != nullptr)
        SetNextState(STATE_DESTROYED, 0);
}

void EnemyForcefield::NotifyEnemyDied()
{
    if (mpForcefieldParams != nullptr)
        SetNextState(STATE_ENEMY_DIED, 0);
}

void EnemyForcefield::EnterWaitingToActivate(uint32_t)
{
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(Enemy().mhSelf, nullptr, kMsgReRegister, nullptr);
    mfWaitTimer = 0.0f;
}

void EnemyForcefield::UpdateWaitingToActivate(float dt)
{
    if (mpForcefieldParams == nullptr)
        return;
    // The clock runs on while a higher event blocks progress, so a delay that has passed meanwhile
    // ends at the first update after that event.
    mfWaitTimer += dt;
    if (MayProgress() && mfWaitTimer > Param(kActivationDelay))
        SetNextState(mbIsOn ? STATE_ACTIVATING : STATE_INACTIVE, 0);
}

void EnemyForcefield::EnterActivating(uint32_t)
{
    if (mpForcefieldParams == nullptr)
        return;
    // ExitActivating ends this event again. The event lies within the limit MayProgress tests, so
    // it does not block the activation that raised it.
    Enemy().ThrowEvent(BaseEnemy::EVENT_FORCEFIELD_ANIM, false);
    mfActivatingTimer = 0.0f;
    // Strength is refilled here on each activation and not in TurnForcefieldOn.
    muiStrength = Count(kMaxStrength);
}

void EnemyForcefield::UpdateActivating(float dt)
{
    mfActivatingTimer += dt;
    if (MayProgress() && mfActivatingTimer >= Param(kActivationTime))
        SetNextState(mbIsOn ? STATE_ACTIVE : STATE_INACTIVE, 0);
}

void EnemyForcefield::ExitActivating(uint32_t)
{
    Enemy().CatchEventEnd(BaseEnemy::EVENT_FORCEFIELD_ANIM);
}

void EnemyForcefield::EnterDisabled(uint32_t)
{
    mfDisabledTimer = 0.0f;
}

void EnemyForcefield::UpdateDisabled(float dt)
{
    mfDisabledTimer += dt;
    if (mfDisabledTimer >= Param(kDisabledTime))
        OnOrOff();
}

void EnemyForcefield::EnterDestroyed(uint32_t)
{
    // With the flag clear, a later kMsgRestart leads to STATE_INACTIVE and not to a new
    // activation, unless TurnForcefieldOn has set the flag again.
    mbIsOn = false;
}

void EnemyForcefield::EnterEnemyDied(uint32_t)
{
    mbIsOn = false;
}
