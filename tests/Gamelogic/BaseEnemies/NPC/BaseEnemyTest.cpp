#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "BaseEnemyRig.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace BaseEnemyTest_cpp {

namespace {

// Whether the web-shot target list holds the handle.
bool Listed(GameObjHandle handle)
{
    const auto& list = WebshotTargetModule::smTargetList;
    return std::find(list.begin(), list.end(), handle) != list.end();
}

class BaseEnemyTest : public BaseEnemyRig {};

constexpr float kAgentRadius = 0.5f;

bool AgentRegistered(GameObjHandle object)
{
    return VelocityObstacleAvoidance::smRegisteredAgentList.Find(object) !=
           VelocityObstacleAvoidance::smRegisteredAgentList.end();
}

TEST_F(BaseEnemyTest, LifecycleFromPlacementToDestruction)
{
    // A spawn animation the reaction modules' handle initialisation finds.
    constexpr uint32_t kSpawnAnim = 0xB100;
    mSlotBlocks[EnemyParamsHelper::SLOT_ANIMATIONS] = {AnimListBlock({{kSpawnAnim, EnemySpawn::kAnimKindSpawn}})};
    AddEnemyPackage();
    GOGameObj* object = Place();
    FixtureEnemy& enemy = *Enemy(object);
    enemy.mhSpawner = mpSpawner->GetHandle();
    TakeLogicLog();

    Instance(object)->Init();
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"build tree"});
    EXPECT_TRUE(enemy.GetParams().HasAllRequiredParams());
    // The combat module builds its tree from the set-up block and reads its
    // delays from the combat parameter block.
    ASSERT_NE(enemy.GetParams().Get(EnemyParamsHelper::SLOT_COMBAT_SETUP), nullptr);
    EXPECT_EQ(enemy.mCombat.GetSetup(), enemy.GetParams().Get(EnemyParamsHelper::SLOT_COMBAT_SETUP));
    EXPECT_EQ(enemy.mCombat.GetParams(), enemy.GetParams().Get(EnemyParamsHelper::SLOT_COMBAT_PARAMS));
    EXPECT_EQ(enemy.mEnemyBank.mhOwner, object->GetHandle());
    EXPECT_EQ(GLAPIGameObj::GetGroupMask(object->GetHandle(), nullptr) & BaseEnemy::kEnemyGroupMask,
              BaseEnemy::kEnemyGroupMask);
    EXPECT_EQ(enemy.GetNextState(BaseEnemy::kLayerMain), BaseEnemy::STATE_ACTIVE);
    // Targeting switched on in the initialisation waits for the flush.
    EXPECT_FALSE(Listed(object->GetHandle()));

    Instance(object)->PostInit();
    EXPECT_NE(enemy.mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagOnGround, 0u);
    EXPECT_EQ(enemy.mbPostInitialised, 1);
    // The first post-reset builds the combat data.
    EXPECT_FALSE(enemy.mCombat.mbTreeSwitched);
    EXPECT_EQ(enemy.mSpawn.GetSpawnAnim(), kSpawnAnim);

    // Registration with the combat table and the post-activation wait for the flush.
    FlushAll();
    Instance(object)->HandleStateTransition();
    EXPECT_EQ(enemy.GetCurrentState(BaseEnemy::kLayerMain), BaseEnemy::STATE_ACTIVE);
    EXPECT_TRUE(AgentRegistered(object->GetHandle()));
    EXPECT_TRUE(Listed(object->GetHandle()));

    AsEnemy(object, [](FixtureEnemy& e) { e.Deactivate(); });
    FlushAll();
    Instance(object)->Terminate();
    FlushAll();

    EXPECT_EQ(TakeLogicLog(), (std::vector<std::string>{
                                  // PostInit asks whether the enemy was dealt with.
                                  Msg("persistence", PersistanceManager::kMsgGetCommittedMemory),
                                  // Activation, delivered at the flush.
                                  Msg("table", CombatTableManager::kMsgRegister),
                                  // Deactivation: out of the table, ghost removal posted.
                                  Msg("table", CombatTableManager::kMsgUnregister),
                                  Msg("ghosts", ContextualGhostManager::kMsgRemoveTarget),
                                  // Destruction: the table and the spawner at once, the ghost posted.
                                  Msg("table", CombatTableManager::kMsgUnregister),
                                  Msg("spawner", BaseEnemy::kMsgSpawnedCopyGone),
                                  Msg("ghosts", ContextualGhostManager::kMsgRemoveTarget),
                              }));
}

// Tree handle 0 is the object's own tree; the animation manager finds no
// tree for any other unregistered handle, so an enemy helper holding one
// played nothing and no cue ever ended.
TEST_F(BaseEnemyTest, TheEnemyPlaysItsCuesOnItsOwnTree)
{
    constexpr AnimTreeHandle kOwnTree = AnimTreeHelper::kOwnTree;
    AddEnemyPackage();
    GOGameObj* object = Place();
    FixtureEnemy& enemy = *Enemy(object);
    EXPECT_EQ(enemy.mAnimHelper.GetTree(), kOwnTree);
    // The modules take copies of it.
    AnimTreeHelper copy(AnimTreeHelper::kNoId, kSelf);
    copy = enemy.mAnimHelper;
    EXPECT_EQ(copy.GetTree(), kOwnTree);
}

TEST_F(BaseEnemyTest, AnEnemyWithoutItsRootBlockNeverBecomesActiveAndRemovesItself)
{
    constexpr uint32_t kReleasedGroup = 40;
    AddEnemyPackage();
    RemoveResource(kRootName);
    GOGameObj* object = Place();
    // What the enemy carries: a child of the released group lives on, any
    // other child goes with the enemy.
    GOGameObj* released = Built("released");
    GOGameObj* carried = Built("carried");
    released->groupId = kReleasedGroup;
    GLAPIGameObj::AddChild(object->GetHandle(), nullptr, released->GetHandle(), nullptr);
    GLAPIGameObj::AddChild(object->GetHandle(), nullptr, carried->GetHandle(), nullptr);
    Instance(object)->Init();
    EXPECT_EQ(TakeLog(), std::vector<std::string>{}); // no tree built
    Instance(object)->PostInit();
    for (int frame = 0; frame < 3 && !Killed(object); ++frame) {
        Frame(object, 1.0f / 30.0f);
        FlushAll();
    }
    EXPECT_TRUE(Killed(object));
    EXPECT_NE(Enemy(object)->GetCurrentState(BaseEnemy::kLayerMain), BaseEnemy::STATE_ACTIVE);
    EXPECT_TRUE(Killed(carried));
    EXPECT_FALSE(Killed(released));
    EXPECT_EQ(GLAPIGameObj::GetParent(released->GetHandle(), nullptr), kNoGameObjHandle);
}

TEST_F(BaseEnemyTest, DestructionCountsADeathOnlyForADeadEnemy)
{
    const struct {
        uint32_t health;
        uint8_t event;
        bool counted;
    } cases[] = {{0, BaseEnemy::EVENT_NONE, true}, {10, BaseEnemy::EVENT_DEATH, true}, {10, 3, false}};
    AddEnemyPackage();
    for (const auto& c : cases) {
        GOGameObj* object = Place({{BaseEnemy::kArgSquads, kOneSquad}}, {kSquad});
        FixtureEnemy& enemy = *Enemy(object);
        SquadManager::mSquadArray[kSquad].mMembers.PushBack({object->GetHandle(), &enemy.mEnemyBank});
        SquadManager::mEnemyDeathListeners[kSquad] = mpSpawner->GetHandle();
        TakeLogicLog();
        enemy.mHealth.muiCurrent = c.health;
        enemy.muiCurrentEvent = c.event;
        Instance(object)->Terminate();
        EXPECT_FALSE(InSquad(kSquad, object->GetHandle()));
        EXPECT_EQ(Received("spawner", SquadManager::kMsgMemberLost), c.counted ? 1u : 0u);
    }
}

TEST_F(BaseEnemyTest, DeactivationWhileInitialisingWaitsForTheFlush)
{
    AddEnemyPackage();
    FixtureEnemy::sbDeactivateWhileBuilding = true;
    GOGameObj* early = Place({{BaseEnemy::kArgSquads, kOneSquad}}, {kSquad});
    // Registered as an avoidance agent from outside its initialisation.
    VelocityObstacleAvoidance::RegisterAgent(early->GetHandle(), kAgentRadius, true);
    Instance(early)->Init();
    FixtureEnemy::sbDeactivateWhileBuilding = false;
    EXPECT_TRUE(AgentRegistered(early->GetHandle()));
    bool posted = false;
    for (GLPostedMessage* message : Posted())
        posted |= message->muiId == BaseEnemy::kMsgPostDeactivate;
    EXPECT_TRUE(posted);
    FlushAll();
    EXPECT_FALSE(AgentRegistered(early->GetHandle()));

    // Dealt with at an earlier checkpoint: PostInit deactivates it, at once.
    suiDealtWith = 1;
    GOGameObj* dealtWith = Place({{BaseEnemy::kArgSquads, kOneSquad}}, {kSquad});
    dealtWith->nameCrc = kDealtWithName;
    Instance(dealtWith)->Init();
    SquadManager::mSquadArray[kSquad].mMembers.PushBack({dealtWith->GetHandle(), nullptr});
    SquadManager::mEnemyDeathListeners[kSquad] = mpSpawner->GetHandle();
    TakeLogicLog();
    VelocityObstacleAvoidance::RegisterAgent(dealtWith->GetHandle(), kAgentRadius, true);
    Instance(dealtWith)->PostInit();
    EXPECT_FALSE(AgentRegistered(dealtWith->GetHandle()));
    EXPECT_FALSE(GLAPIGameObj::IsActive(dealtWith->GetHandle(), nullptr));
    EXPECT_FALSE(InSquad(kSquad, dealtWith->GetHandle()));
    EXPECT_EQ(Received("spawner", SquadManager::kMsgMemberLost), 0u);
    for (GLPostedMessage* message : Posted())
        EXPECT_NE(message->muiId, BaseEnemy::kMsgPostDeactivate);
}

TEST_F(BaseEnemyTest, ArchetypesThatIgnoreTerrainAreNotMovedByContextualMoves)
{
    const struct {
        uint32_t archetype;
        bool affected;
    } cases[] = {{8, false}, {13, false}, {25, false}, {9, true}, {26, true}, {32, true}, {33, true}, {40, true}};
    for (const auto& c : cases) {
        muiArchetype = c.archetype;
        AddEnemyPackage();
        GOGameObj* object = Place();
        Instance(object)->Init();
        EXPECT_EQ(Enemy(object)->IsAffectedByContextualCombatMove(), c.affected) << c.archetype;
    }
}

TEST_F(BaseEnemyTest, StunValuesFollowTheDifficultyCurves)
{
    // Duration curve {2, 4, 8}; both ratio curves {0.2, 0.4, 0.6}: the draw
    // has nothing to spread.
    auto difficulty = [] {
        romwriter::ArgsRecordWriter w(EnemyParamsHelper::kTypeDifficulty);
        w.U32(kNone);
        const uint32_t fields = w.Pos();
        w.U16(0).U16(0).U16(0).U16(0).U16(0).U16(0).U32(kNone);
        const uint32_t ratios = w.Pos();
        w.F32(0.2f).F32(0.4f).F32(0.6f);
        const uint32_t durations = w.Pos();
        w.F32(2.0f).F32(4.0f).F32(8.0f);
        w.PatchU16(fields, static_cast<uint16_t>(ratios - fields));
        w.PatchU16(fields + 4, static_cast<uint16_t>(ratios - fields - 4));
        w.PatchU16(fields + 8, static_cast<uint16_t>(durations - fields - 8));
        return w.Build();
    }();
    const struct {
        float d;
        float duration;
        float ratio;
    } cases[] = {{0.0f, 2.0f, 0.2f}, {0.25f, 3.0f, 0.3f}, {0.5f, 4.0f, 0.4f}, {1.0f, 8.0f, 0.6f}};
    mRootExtras = {difficulty};
    AddEnemyPackage();
    for (const auto& c : cases) {
        DDT::smfDDTValue = c.d;
        GOGameObj* object = Place();
        Instance(object)->Init();
        Instance(object)->PostInit();
        EXPECT_FLOAT_EQ(Enemy(object)->mfStunDuration, c.duration) << c.d;
        EXPECT_FLOAT_EQ(Enemy(object)->mfStunHealthRatio, c.ratio) << c.d;
    }

    mRootExtras.clear();
    AddEnemyPackage();
    GOGameObj* plain = Place();
    Instance(plain)->Init();
    Instance(plain)->PostInit();
    EXPECT_FLOAT_EQ(Enemy(plain)->mfStunDuration, 5.0f);
    EXPECT_FLOAT_EQ(Enemy(plain)->mfStunHealthRatio, 0.5f);
    EXPECT_EQ(Enemy(plain)->muiHitsAllowedWhileStunned, 0u);
}

TEST_F(BaseEnemyTest, InterludesAreTriedHighestThresholdFirstAndAFifthStepIsDropped)
{
    romwriter::ArgsRecordWriter w(kPlainType);
    w.U16(4).U16(5);
    for (uint32_t threshold : {30u, 70u, 50u, 20u, 90u})
        w.U32(36).U32(kPlainType).U32(1).U32(0).U32(threshold).U32(0).U32(0).U32(0).U32(0);
    AddResource(0x1A7E, {w.Build()});
    AddEnemyPackage();
    GOGameObj* object = Place({{BaseEnemy::kArgInterludes, 0x1A7E}});
    Instance(object)->Init();
    const auto& interludes = Enemy(object)->mInterludes;
    ASSERT_EQ(interludes.GetCount(), 4u);
    const uint32_t thresholds[] = {70, 50, 30, 20};
    const uint32_t steps[] = {1, 2, 0, 3};
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(interludes[i].muiHealthThreshold, thresholds[i]);
        EXPECT_EQ(interludes[i].muiStep, steps[i]);
    }
}

} // namespace

} // namespace BaseEnemyTest_cpp
