// The attack modules of an enemy: created on demand when a combat leaf
// binds, found by kind, freed all at once.
#include <new>

#include "Gamelogic/BaseEnemies/AI/GameLogic/AoeAttack.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/BlockAttack.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/ChargeAttack.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/CounterAttack.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/Evade.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/ForceNavigation.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/FrontalConeAttack.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/GrabAttack.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/Hide.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/LeapAttack.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/LeapNear.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/MeleeAttack.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/RangeAttack.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/SingleProjectileAttack.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/StingtailLeapSequence.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/Teleport.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/Main/Util/AllocUtil.h"

namespace {

// The block header keeps 8-byte alignment only.
static_assert(alignof(MeleeAttack) <= AllocUtil::kuiHeaderSize);
// The list has one check for each class that CreateOfKind can build, sixteen in all. A new kind
// needs its check here as well as its case in the switch, since Create places the object straight
// at the address the allocator returns.
static_assert(alignof(RangeAttack) <= AllocUtil::kuiHeaderSize);
static_assert(alignof(BlockAttack) <= AllocUtil::kuiHeaderSize);
static_assert(alignof(CounterAttack) <= AllocUtil::kuiHeaderSize);
static_assert(alignof(GrabAttack) <= AllocUtil::kuiHeaderSize);
static_assert(alignof(LeapAttack) <= AllocUtil::kuiHeaderSize);
static_assert(alignof(LeapNear) <= AllocUtil::kuiHeaderSize);
static_assert(alignof(AoeAttack) <= AllocUtil::kuiHeaderSize);
static_assert(alignof(FrontalConeAttack) <= AllocUtil::kuiHeaderSize);
static_assert(alignof(SingleProjectileAttack) <= AllocUtil::kuiHeaderSize);
static_assert(alignof(StingtailLeapSequence) <= AllocUtil::kuiHeaderSize);
static_assert(alignof(ChargeAttack) <= AllocUtil::kuiHeaderSize);
static_assert(alignof(Teleport) <= AllocUtil::kuiHeaderSize);
static_assert(alignof(ForceNavigation) <= AllocUtil::kuiHeaderSize);
static_assert(alignof(Evade) <= AllocUtil::kuiHeaderSize);
static_assert(alignof(Hide) <= AllocUtil::kuiHeaderSize);

// Memory and construction are separate steps here, so a module must not be released with delete:
// FreeCombatMemory calls the destructor itself and then frees the block with the same tag. When
// the allocation fails no constructor runs and the result is null.
template <class T>
AttackModule* Create(Enums::EnemyCombatModule_e kind)
{
    void* block = AllocUtil::MemAlloc(sizeof(T), BaseEnemy::kAttackModuleTag, MEMALLOCTYPE_OBJECT);
    return block != nullptr ? new (block) T(kind) : nullptr;
}

// The kind picks the class and is also passed to the constructor, because GetAttackModule later
// finds the module by what GetKind reports. A kind without a case gives null, which
// AddAttackModule treats like a failed allocation.
AttackModule* CreateOfKind(Enums::EnemyCombatModule_e kind)
{
    switch (kind) {
    case Enums::ENEMYCOMBATMODULE_BLOCK_ATTACK:
        return Create<BlockAttack>(kind);
    case Enums::ENEMYCOMBATMODULE_COUNTER_ATTACK:
        return Create<CounterAttack>(kind);
    case Enums::ENEMYCOMBATMODULE_MELEE_ATTACK:
        return Create<MeleeAttack>(kind);
    case Enums::ENEMYCOMBATMODULE_RANGE_ATTACK:
        return Create<RangeAttack>(kind);
    case Enums::ENEMYCOMBATMODULE_LEAP_ATTACK:
        return Create<LeapAttack>(kind);
    case Enums::ENEMYCOMBATMODULE_LEAP_NEAR:
        return Create<LeapNear>(kind);
    case Enums::ENEMYCOMBATMODULE_CHARGE_ATTACK:
        return Create<ChargeAttack>(kind);
    case Enums::ENEMYCOMBATMODULE_TELEPORT:
        return Create<Teleport>(kind);
    case Enums::ENEMYCOMBATMODULE_GRAB_ATTACK:
        return Create<GrabAttack>(kind);
    case Enums::ENEMYCOMBATMODULE_AOE_ATTACK:
        return Create<AoeAttack>(kind);
    case Enums::ENEMYCOMBATMODULE_FRONTAL_CONE_ATTACK:
        return Create<FrontalConeAttack>(kind);
    case Enums::ENEMYCOMBATMODULE_SINGLE_PROJECTILE_ATTACK:
        return Create<SingleProjectileAttack>(kind);
    case Enums::ENEMYCOMBATMODULE_STINGTAIL_LEAP_SEQUENCE:
        return Create<StingtailLeapSequence>(kind);
    case Enums::ENEMYCOMBATMODULE_FORCE_NAVIGATION:
        return Create<ForceNavigation>(kind);
    case Enums::ENEMYCOMBATMODULE_EVADE:
        return Create<Evade>(kind);
    case Enums::ENEMYCOMBATMODULE_HIDE:
        return Create<Hide>(kind);
    default:
        return nullptr;
    }
}

} // namespace

// The new module is handed back through info.mpModule, which is written only on success. On a
// refused kind, a full list or a failed allocation the field keeps what the caller put there, so a
// caller that wants to detect failure must clear it first. An existing module of the same kind is
// not looked for.
void BaseEnemy::AddAttackModule(AttackBehaviorSetupInfo& info)
{
    // A full list takes no module: one that could not be listed would never
    // be freed nor unregistered.
    if (info.meKind >= Enums::ENEMYCOMBATMODULE_NONE || maAttackModules.IsFull())
        return;
    AttackModule* module = CreateOfKind(info.meKind);
    if (module == nullptr)
        return;
    maAttackModules.PushBack(module);
    // The combat module's attack layer runs it: it lives under that module.
    module->RegisterOwner(&mCombat, this, mhSelf);
    info.mpModule = module;
}

// Searches in the order the modules were added, so with two of one kind the earlier one is
// returned. Null means that no module of this kind has been added since the list was last cleared.
// The list keeps ownership, and the pointer is dead after FreeCombatMemory.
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
        // The module has to leave its owner while it is still a live object, so this comes before
        // the destructor.
        module->UnregisterOwner(mhSelf);
        // The call goes through the base class, so the concrete part is destroyed only if that
        // destructor is virtual. MemFree then gets the same pointer, which requires AttackModule
        // to lie at the very start of each concrete class.
        module->~AttackModule();
        AllocUtil::MemFree(module, kAttackModuleTag);
    }
    // The entries point at freed blocks by now. Emptying the list keeps GetAttackModule from
    // returning them and makes room for new modules.
    maAttackModules.Clear();
}
