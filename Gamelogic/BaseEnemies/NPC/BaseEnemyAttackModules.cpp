// The attack modules of an enemy: created on demand when a combat leaf
// binds, found by kind, freed all at once.
#include <new>

#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/Main/Util/AllocUtil.h"

namespace {

constexpr unsigned short kAttackModuleTag = 0;

// The block header keeps 8-byte alignment only.
static_assert(alignof(AttackModuleStandIn) <= AllocUtil::kuiHeaderSize);

} // namespace

void BaseEnemy::AddAttackModule(AttackBehaviorSetupInfo& info)
{
    // A full list takes no module: one that could not be listed would never
    // be freed nor unregistered.
    if (info.meKind >= Enums::ENEMYCOMBATMODULE_NONE || maAttackModules.IsFull())
        return;
    void* block = AllocUtil::MemAlloc(sizeof(AttackModuleStandIn), kAttackModuleTag, MEMALLOCTYPE_OBJECT);
    if (block == nullptr)
        return;
    auto* module = new (block) AttackModuleStandIn(info.meKind);
    maAttackModules.PushBack(module);
    module->RegisterOwner(this, &mCombat, mhSelf);
    info.mpModule = module;
}

AttackModuleStandIn* BaseEnemy::GetAttackModule(Enums::EnemyCombatModule_e kind) const
{
    for (AttackModuleStandIn* module : maAttackModules)
        if (module->meKind == kind)
            return module;
    return nullptr;
}

void BaseEnemy::FreeCombatMemory()
{
    for (AttackModuleStandIn* module : maAttackModules) {
        module->UnregisterOwner(mhSelf);
        module->~AttackModuleStandIn();
        AllocUtil::MemFree(module, kAttackModuleTag);
    }
    maAttackModules.Clear();
}
