#include "Gamelogic/BaseEnemies/AI/GameLogic/MeleeAttack.h"

#include <gtest/gtest.h>

#include <deque>

#include "../../NPC/EnemyFightRig.h"
#include "Gamelogic/BaseGameplay/BT/BTBaseGameplayFactory.h"

namespace MeleeAttackTest_cpp {

namespace {

constexpr uint32_t kMeleeLeafType = 0x345607DB;
constexpr uint32_t kTreeId = 0x3E1E;
constexpr uint32_t kMoveListName = 0x3E1F;
constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr float kfMinChoose = 2.0f;
constexpr float kfMaxChoose = 4.0f;
constexpr float kfBuildUpRange = 3.0f;

class MeleeAttackTest : public EnemyFightRig {
protected:
    static MeleeAttackTest*& Current()
    {
        static MeleeAttackTest* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        EnemyFightRig::SetUp();
        Current() = this;
        mpRigResource = gpAPIResource;
        mResource = *gpAPIResource;
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t name) -> ResourceHandle {
            if (type == CM_RESOURCE_PARAM_TREE)
                return name == kTreeId ? name : kNoResourceHandle;
            return Current()->mpRigResource->FindResourceFromCRC(type, name);
        };
        mResource.GetParamTree = [](ResourceHandle) -> const void* { return Current()->mNodes.data(); };
        gpAPIResource = &mResource;
        mNodes.resize(1, RZParamTreeNode{});
        mNodes[0].mpParams = Keep(Block(kMeleeLeafType, {0, kMoveListName, kNone, kNone}));
        mpSetup = Keep(Block(kPlainType, {kTreeId, kNone}));
        AddResource(kMoveListName, {MoveList()});
        AddEnemyPackage();
    }

    void TearDown() override
    {
        gpAPIResource = mpRigResource;
        Current() = nullptr;
        EnemyFightRig::TearDown();
    }

    const BaseArgs* Keep(const Bytes& bytes)
    {
        mBlocks.push_back(bytes);
        return reinterpret_cast<const BaseArgs*>(mBlocks.back().data());
    }

    // One move of the default style with its distances inside the entry.
    static Bytes MoveList()
    {
        constexpr uint32_t kMoveSize = 0x58;
        constexpr uint32_t kDistancesAt = 0x34;
        constexpr uint32_t kDistancesField = 0x1C;
        constexpr uint32_t kDistancesSize = 0x24;
        romwriter::ArgsRecordWriter w(kPlainType);
        w.U16(static_cast<uint16_t>(0x18 - 0x0C)).U16(1).U32(0).U32(0);
        w.U32(kMoveSize).U32(kPlainType).U32(1);
        w.U32(0).U32(0).U32(0).U32(0);
        w.U16(static_cast<uint16_t>(kDistancesAt - kDistancesField)).U16(0);
        for (uint32_t at = 0x20; at < kDistancesAt; at += 4)
            w.U32(0);
        w.U32(kDistancesSize).U32(kPlainType).U32(1);
        w.F32(1.0f).F32(1.0f).F32(kfMinChoose).F32(kfMaxChoose).F32(kfBuildUpRange).F32(1.0f);
        return w.Build();
    }

    MeleeAttack* ReadyMelee()
    {
        GOGameObj* object = Place({}, {}, "FixtureEnemy");
        Instance(object)->Init();
        Instance(object)->PostInit();
        FlushAll();
        mpEnemy = Enemy(object);
        mpEnemy->mCombat.SetParams(mpSetup, nullptr);
        mpEnemy->mCombat.Reset();
        return mpEnemy->maAttackModules.GetCount() == 1 ? static_cast<MeleeAttack*>(mpEnemy->maAttackModules[0])
                                                        : nullptr;
    }

    void TargetAt(float distance)
    {
        mpEnemy->mAIBank.mvPosition = BXVector3(0.0f, 0.0f, 0.0f);
        mpEnemy->mAIBank.mvTargetPosition = BXVector3(0.0f, 0.0f, distance);
    }

    APIResource mResource{};
    APIResource* mpRigResource = nullptr;
    std::vector<RZParamTreeNode> mNodes;
    std::deque<Bytes> mBlocks;
    const BaseArgs* mpSetup = nullptr;
    FixtureEnemy* mpEnemy = nullptr;
};

TEST_F(MeleeAttackTest, TheMeleeLeafGetsAMeleeAttackThatChoosesItsMoveWithinInclusiveBounds)
{
    MeleeAttack* melee = ReadyMelee();
    ASSERT_NE(melee, nullptr);
    ASSERT_EQ(melee->GetKind(), Enums::ENEMYCOMBATMODULE_MELEE_ATTACK);
    const struct {
        float distance;
        bool chosen;
    } cases[] = {{1.99f, false}, {kfMinChoose, true}, {kfBuildUpRange, true}, {kfMaxChoose, true}, {4.01f, false}};
    for (const auto& c : cases) {
        TargetAt(c.distance);
        EXPECT_EQ(melee->ChooseAttack(Enums::ENEMYFIGHTINGSTYLE_DEFAULT), c.chosen) << c.distance;
    }
}

TEST_F(MeleeAttackTest, AFullCollisionListTakesNoSixthPrimitive)
{
    MeleeAttack* melee = ReadyMelee();
    ASSERT_NE(melee, nullptr);
    for (uint32_t primitive = 0; primitive <= MeleeAttack::kMaxActiveCollisions; ++primitive)
        melee->SwitchCollisionOn({mpEnemy->mhSelf, primitive});
    EXPECT_EQ(melee->GetActiveCollisionCount(), MeleeAttack::kMaxActiveCollisions);
    // The same primitive twice is one entry; switching off frees its place.
    melee->SwitchCollisionOn({mpEnemy->mhSelf, 0});
    melee->SwitchCollisionOff({mpEnemy->mhSelf, 0});
    EXPECT_EQ(melee->GetActiveCollisionCount(), MeleeAttack::kMaxActiveCollisions - 1);
    melee->DisableAttackCollision();
    EXPECT_EQ(melee->GetActiveCollisionCount(), 0u);
}

} // namespace

} // namespace MeleeAttackTest_cpp
