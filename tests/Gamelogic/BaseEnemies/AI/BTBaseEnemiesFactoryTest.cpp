/*
 * Tests the chain from a behaviour tree's type id to a combat leaf and on to the attack module the
 * enemy creates for it. The factory builds leaves in the caller's storage; InitNode then has the
 * enemy create a module, list it and register it under its combat module. The fixture swaps the
 * global logic table for a copy that notes those registrations, so the tests can count live attack
 * modules and see that freeing combat memory or terminating the enemy releases them.
 */
#include "Gamelogic/BaseEnemies/AI/BTBaseEnemiesFactory.h"

#include <gtest/gtest.h>

#include <set>

#include "../NPC/EnemyFightRig.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/BaseEnemies/AI/Behavior/UnderAttackBehavior.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/Hide.h"
#include "Gamelogic/BaseGameplay/BT/BaseBehaviorNodeUpdateInfo.h"

namespace BTBaseEnemiesFactoryTest_cpp {

namespace {

// The order is the mapping: the index of an id must equal the EnemyCombatModule_e value of the
// leaf it builds. 0xFE8D00E8 at index 11 therefore has to give kind 11.
constexpr uint32_t kTypeIds[] = {0x877D9733, 0x706B065E, 0x345607DB, 0xA45340A3, 0x318FBEEE, 0xEFF31AD2,
                                 0xB2E8BB25, 0x6B4F501D, 0xB7D8909A, 0x3846B01D, 0x5D36D36C, 0xFE8D00E8,
                                 0xA1309CF1, 0x03E10E74, 0x6BF376DD, 0x9BC9B561};

class BTBaseEnemiesFactoryTest : public EnemyFightRig {
protected:
    // The logic table notes the modules registered under a combat module
    // and still registered: the attack modules alive.
    void SetUp() override
    {
        EnemyFightRig::SetUp();
        spMe = this;
        mpRigLogic = gpAPILogic;
        // Working on a copy leaves the rig's table intact and keeps its other entries in use. The
        // two replaced entries capture nothing, so they reach the original table through spMe.
        mLogic = *gpAPILogic;
        mLogic.RegisterObjectModule = [](GameObjHandle object, GetObjParams* params, BaseObject* module,
                                         BaseObject* parent, const char* name) {
            spMe->mpRigLogic->RegisterObjectModule(object, params, module, parent, name);
            if (parent != nullptr && spMe->mCombats.count(parent) != 0)
                spMe->mAttackModules.insert(module);
        };
        mLogic.UnregisterObjectModule = [](GameObjHandle object, GetObjParams* params, BaseObject* module) {
            // Erasing needs no check, because removing a module that was not noted leaves the set
            // unchanged.
            spMe->mAttackModules.erase(module);
            spMe->mpRigLogic->UnregisterObjectModule(object, params, module);
        };
        gpAPILogic = &mLogic;
    }

    void TearDown() override
    {
        // The rig's table goes back first, so whatever the base TearDown unregisters no longer
        // passes through lambdas that dereference spMe.
        gpAPILogic = mpRigLogic;
        spMe = nullptr;
        EnemyFightRig::TearDown();
    }

    FixtureEnemy& Watched(GOGameObj* object)
    {
        FixtureEnemy& enemy = *Enemy(object);
        // A registration counts only if its parent is already in mCombats, so call this before
        // adding attack modules.
        mCombats.insert(&enemy.mCombat);
        return enemy;
    }

    uint32_t Live() const { return static_cast<uint32_t>(mAttackModules.size()); }

    static inline BTBaseEnemiesFactoryTest* spMe = nullptr;
    APILogic mLogic{};
    APILogic* mpRigLogic = nullptr;
    std::set<const BaseObject*> mCombats;
    std::set<const BaseObject*> mAttackModules;

    // A tree operation of the enemy's tree with its three banks.
    struct TreeCall {
        // node keeps the address of banks, so a copied TreeCall would still point at the banks of
        // the original.
        explicit TreeCall(FixtureEnemy& enemy) : banks(enemy.MakeTreeInfo(true)), node{&enemy.mMainTree, &banks, 0} {}
        BehaviorTreeModuleUpdateInfo banks;
        BaseBehaviorNodeUpdateInfo node;
    };
};

TEST_F(BTBaseEnemiesFactoryTest, EveryTypeIdBuildsItsLeafOfItsKind)
{
    AddEnemyPackage();
    GOGameObj* object = Ready();
    FixtureEnemy& enemy = *Enemy(object);
    // A target that never says whom it attacks: block and counter leaves fail, attacks run.
    enemy.mAIBank.mhTarget = Hero();
    BTBaseEnemiesFactory factory;
    for (uint32_t kind = 0; kind < std::size(kTypeIds); ++kind) {
        const Bytes args = Block(kTypeIds[kind], {});
        ParamTreeNode node{nullptr, 0, nullptr, reinterpret_cast<const BaseArgs*>(args.data()), nullptr};
        // Without storage the call only reports the size needed; the second call builds the leaf.
        // Each kind must report the size of AttackBehavior, so one buffer fits them all.
        EXPECT_EQ(factory.CreateNode(&node, nullptr), sizeof(AttackBehavior));
        alignas(AttackBehavior) uint8_t storage[sizeof(AttackBehavior)];
        ASSERT_EQ(factory.CreateNode(&node, reinterpret_cast<BTBaseNode*>(storage)), sizeof(AttackBehavior));
        auto* leaf = reinterpret_cast<AttackBehavior*>(storage);
        EXPECT_EQ(leaf->GetKind(), static_cast<Enums::EnemyCombatModule_e>(kind));
        TreeCall call(enemy);
        leaf->Setup(&call.node);
        // Kinds up to COUNTER_ATTACK are the block and counter leaves, so this comparison depends
        // on the enum listing them first.
        const bool underAttack = kind <= Enums::ENEMYCOMBATMODULE_COUNTER_ATTACK;
        EXPECT_EQ(leaf->Run(0.0f, &call.node), underAttack ? AIBEHAVIORSTATUS_FAILURE : AIBEHAVIORSTATUS_RUNNING)
            << kind;
        // The leaf was built in place in the stack buffer, so it is destroyed by hand.
        leaf->~AttackBehavior();
    }
    // Nothing to build without arguments; other ids go to the gameplay factory.
    ParamTreeNode empty{nullptr, 0, nullptr, nullptr, nullptr};
    EXPECT_EQ(factory.CreateNode(&empty, nullptr), 0u);
    const Bytes sequence = Block(BTBaseGameplayFactory::kTypeSequence, {});
    ParamTreeNode gameplay{nullptr, 0, nullptr, reinterpret_cast<const BaseArgs*>(sequence.data()), nullptr};
    EXPECT_EQ(factory.CreateNode(&gameplay, nullptr), BTBaseGameplayFactory().CreateNode(&gameplay, nullptr));
    const Bytes unknown = Block(0x1234, {});
    ParamTreeNode other{nullptr, 0, nullptr, reinterpret_cast<const BaseArgs*>(unknown.data()), nullptr};
    EXPECT_EQ(factory.CreateNode(&other, nullptr), 0u);
}

TEST_F(BTBaseEnemiesFactoryTest, ALeafBindsOnceToAModuleItsEnemyCreates)
{
    AddEnemyPackage();
    GOGameObj* object = Ready();
    FixtureEnemy& enemy = Watched(object);
    const uint32_t before = Live();
    const Bytes args = Block(0xFE8D00E8, {});
    const auto* record = reinterpret_cast<const BaseArgs*>(args.data());
    AttackBehavior first(Enums::ENEMYCOMBATMODULE_HIDE, record);
    AttackBehavior second(Enums::ENEMYCOMBATMODULE_HIDE, record);
    TreeCall call(enemy);
    first.InitNode(call.node);
    // The repeated call must not create a second module, as the count of 1 below shows. Once
    // bound, the leaf reports kind NONE.
    first.InitNode(call.node);
    ASSERT_NE(first.GetModule(), nullptr);
    EXPECT_EQ(first.GetKind(), Enums::ENEMYCOMBATMODULE_NONE);
    auto* module = static_cast<Hide*>(enemy.GetAttackModule(Enums::ENEMYCOMBATMODULE_HIDE));
    EXPECT_EQ(static_cast<BaseModule*>(module), first.GetModule());
    EXPECT_EQ(module->GetLeaf(), record);
    EXPECT_TRUE(module->IsRegisteredWithOwner());
    EXPECT_EQ(enemy.GetAttackModuleCount(), 1u);

    // Modules are per leaf, not per kind: the same kind and arguments still give a second module.
    second.InitNode(call.node);
    EXPECT_EQ(enemy.GetAttackModuleCount(), 2u);
    EXPECT_NE(second.GetModule(), first.GetModule());
    EXPECT_EQ(Live(), before + 2);

    // mpModule is the reply field; a request for kind NONE leaves it null.
    BaseEnemy::AttackBehaviorSetupInfo none{nullptr, Enums::ENEMYCOMBATMODULE_NONE};
    AsEnemy(object, [&none](FixtureEnemy& e) { e.AddAttackModule(none); });
    EXPECT_EQ(none.mpModule, nullptr);

    // A leaf whose tree has no AI bank stays unbound.
    AttackBehavior orphan(Enums::ENEMYCOMBATMODULE_EVADE, record);
    BaseBehaviorNodeUpdateInfo bankless{&enemy.mMainTree, nullptr, 0};
    orphan.InitNode(bankless);
    EXPECT_EQ(orphan.GetModule(), nullptr);
    EXPECT_EQ(orphan.GetKind(), Enums::ENEMYCOMBATMODULE_EVADE);
    EXPECT_EQ(orphan.Run(0.0f, &bankless), AIBEHAVIORSTATUS_FAILURE);
}

// Sixteen modules fill the list; a seventeenth is not made at all.
TEST_F(BTBaseEnemiesFactoryTest, AFullListTakesNoModuleAndEveryListedOneIsFreed)
{
    AddEnemyPackage();
    GOGameObj* object = Ready();
    FixtureEnemy& enemy = Watched(object);
    const uint32_t before = Live();
    // Kinds may repeat in the list, so requests for HIDE alone are enough to fill it.
    for (uint32_t i = 0; i < BaseEnemy::kMaxAttackModules; ++i) {
        BaseEnemy::AttackBehaviorSetupInfo info{nullptr, Enums::ENEMYCOMBATMODULE_HIDE};
        Send(object, BaseEnemy::kMsgAddAttackModule, &info);
        ASSERT_NE(info.mpModule, nullptr) << i;
    }
    BaseEnemy::AttackBehaviorSetupInfo extra{nullptr, Enums::ENEMYCOMBATMODULE_MELEE_ATTACK};
    Send(object, BaseEnemy::kMsgAddAttackModule, &extra);
    EXPECT_EQ(extra.mpModule, nullptr);
    EXPECT_EQ(Live(), before + BaseEnemy::kMaxAttackModules);

    AsEnemy(object, [](FixtureEnemy& e) { e.FreeCombatMemory(); });
    EXPECT_EQ(Live(), before);
    for (uint32_t kind = 0; kind <= Enums::ENEMYCOMBATMODULE_NONE; ++kind)
        EXPECT_EQ(enemy.GetAttackModule(static_cast<Enums::EnemyCombatModule_e>(kind)), nullptr) << kind;

    // The enemy's destruction frees what it still holds.
    BaseEnemy::AttackBehaviorSetupInfo kept{nullptr, Enums::ENEMYCOMBATMODULE_FORCE_NAVIGATION};
    Send(object, BaseEnemy::kMsgAddAttackModule, &kept);
    EXPECT_EQ(Live(), before + 1);
    // Only fixture state is read after this, since the enemy reference may no longer be valid.
    Instance(object)->Terminate();
    EXPECT_EQ(Live(), before);
}

} // namespace

} // namespace BTBaseEnemiesFactoryTest_cpp
