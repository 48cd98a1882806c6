// The attack modules of an enemy: created on demand when a combat leaf
// binds, found by kind, freed all at once.
#include <new>

#include "Gamelogic/BaseEnemies/AI/GameLogic/MeleeAttack.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/RangeAttack.h"
#include "Gamelogic/BaseEnemies/NPC/AttackModuleStandIn.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/Main/Util/AllocUtil.h"

namespace {

// The block header keeps 8-byte alignment only.
static_assert(alignof(AttackModuleStandIn) <= AllocUtil::kuiHeaderSize);
static_assert(alignof(MeleeAttack) <= AllocUtil::kuiHeaderSize);
static_assert(alignof(RangeAttack) <= AllocUtil::kuiHeaderSize);

template <class T>
AttackModule* Create(Enums::EnemyCombatModule_e kind)
{
    void* block = AllocUtil::MemAlloc(sizeof(T), BaseEnemy::kAttackModuleTag, MEMALLOCTYPE_OBJECT);
    return block != nullptr ? new (block) T(kind) : nullptr;
}

} // namespace

void BaseEnemy::AddAttackModule(AttackBehaviorSetupInfo& info)
{
    // A full list takes no module: one that could not be listed would never
    // be freed nor unregistered.
    if (info.meKind >= Enums::ENEMYCOMBATMODULE_NONE || maAttackModules.IsFull())
        return;
    AttackModule* module = nullptr;
    switch (info.meKind) {
    case Enums::ENEMYCOMBATMODULE_MELEE_ATTACK:
        module = Create<MeleeAttack>(info.meKind);
        break;
    case Enums::ENEMYCOMBATMODULE_RANGE_ATTACK:
        module = Create<RangeAttack>(info.meKind);
        break;
    default:
        module = Create<AttackModuleStandIn>(info.meKind);
        break;
    }
    if (module == nullptr)
        return;
    maAttackModules.PushBack(module);
    // The combat module's attack layer runs it: it lives under that module.
    module->RegisterOwner(&mCombat, this, mhSelf);
    info.mpModule = module;
}

AttackModule* BaseEnemy::GetAttackModule(Enums::EnemyCombatModule_e kind) const
{
    for (AttackModule* module : maAttackModules)
        if (module->GetKind() == kind)
            return module;
    return nullptr;
}

void BaseEnemy::FreeCombatMemory()
{
    for (AttackModule* module : maAttackModules) {
        module->UnregisterOwner(mhSelf);
        module->~AttackModule();
        AllocUtil::MemFree(module, kAttackModuleTag);
    }
    maAttackModules.Clear();
}
