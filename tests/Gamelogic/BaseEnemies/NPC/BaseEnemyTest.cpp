/*
 * Follows an enemy through its life: Init, PostInit, the flush that delivers posted messages,
 * activation, resets, deactivation and Terminate. A test fills the slot blocks or root extras
 * first, calls AddEnemyPackage to build the resources from them, places an object and drives its
 * logic instance by hand. Results are read from the enemy's fields, from the logs of the rig, or
 * from the queue of posted messages. Because part of the work is posted and part happens at once,
 * several tests check the same fact before and after FlushAll. The body tests swap the global
 * physics table for one that notes its calls.
 */
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BaseEnemyRig.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSBody.h"
#include "Engine/Physic/PSMoveByAnimationParams.h"
#include "Engine/Physic/PSPhysicParams.h"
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
    // The slot has to be filled before AddEnemyPackage, which puts the block into the package. One
    // animation of the spawn kind is enough for the lookup checked after PostInit.
    mSlotBlocks[EnemyParamsHelper::SLOT_ANIMATIONS] = {AnimListBlock({{kSpawnAnim, EnemySpawn::kAnimKindSpawn}})};
    AddEnemyPackage();
    GOGameObj* object = Place();
    FixtureEnemy& enemy = *Enemy(object);
    // Destruction reports to this handle, which gives the kMsgSpawnedCopyGone line near the end of
    // the expected log.
    enemy.mhSpawner = mpSpawner->GetHandle();
    // Drops the messages of the set-up, since the log is compared as a whole at the end and a
    // leftover line would fail it.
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
    // Init requests the active state as the next one. It becomes the current state at
    // HandleStateTransition, which is why the later check reads GetCurrentState instead.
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
    // Delivers the ghost removal posted by the deactivation before Terminate runs. Without this
    // flush it would arrive after the messages Terminate sends at once, and the order below would
    // differ.
    FlushAll();
    Instance(object)->Terminate();
    FlushAll();

    // The whole list is compared in order, so an extra, missing or moved message fails the test.
    // The unregistering and the ghost removal appear twice on purpose: Terminate repeats them even
    // though the deactivation has already sent both.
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
    // Assigned over an existing helper, not copy-constructed, so it is the assignment that has to
    // carry the tree handle.
    copy = enemy.mAnimHelper;
    EXPECT_EQ(copy.GetTree(), kOwnTree);
}

TEST_F(BaseEnemyTest, AnEnemyWithoutItsRootBlockNeverBecomesActiveAndRemovesItself)
{
    constexpr uint32_t kReleasedGroup = 40;
    AddEnemyPackage();
    // Taken out after the package is added and before the object is placed, so Init runs with the
    // other blocks present but no root block.
    RemoveResource(kRootName);
    GOGameObj* object = Place();
    // What the enemy carries: a child of the released group lives on, any
    // other child goes with the enemy.
    GOGameObj* released = Built("released");
    GOGameObj* carried = Built("carried");
    // The group id is the one difference between the two children, and it alone decides which of
    // them survives the enemy.
    released->groupId = kReleasedGroup;
    GLAPIGameObj::AddChild(object->GetHandle(), nullptr, released->GetHandle(), nullptr);
    GLAPIGameObj::AddChild(object->GetHandle(), nullptr, carried->GetHandle(), nullptr);
    Instance(object)->Init();
    EXPECT_EQ(TakeLog(), std::vector<std::string>{}); // no tree built
    Instance(object)->PostInit();
    // The enemy gets up to three frames to remove itself, and the loop stops once it is killed so
    // that no frame runs on a killed object. The flush after each frame delivers whatever that
    // frame posted.
    for (int frame = 0; frame < 3 && !Killed(object); ++frame) {
        Frame(object, 1.0f / 30.0f);
        FlushAll();
    }
    EXPECT_TRUE(Killed(object));
    EXPECT_NE(Enemy(object)->GetCurrentState(BaseEnemy::kLayerMain), BaseEnemy::STATE_ACTIVE);
    EXPECT_TRUE(Killed(carried));
    EXPECT_FALSE(Killed(released));
    // Surviving is not enough: the released child must also be detached, or it would still name
    // the killed enemy as its parent.
    EXPECT_EQ(GLAPIGameObj::GetParent(released->GetHandle(), nullptr), kNoGameObjHandle);
}

TEST_F(BaseEnemyTest, DestructionCountsADeathOnlyForADeadEnemy)
{
    const struct {
        uint32_t health;
        uint8_t event;
        // Either sign of death is enough: no health left, or the death event with health 10. The
        // last case has health and another event, so the enemy leaves without counting as a death.
        bool counted;
    } cases[] = {{0, BaseEnemy::EVENT_NONE, true}, {10, BaseEnemy::EVENT_DEATH, true}, {10, 3, false}};
    AddEnemyPackage();
    for (const auto& c : cases) {
        GOGameObj* object = Place({{BaseEnemy::kArgSquads, kOneSquad}}, {kSquad});
        FixtureEnemy& enemy = *Enemy(object);
        // The object is placed but not initialised, so the test enters it in the squad by hand,
        // together with the bank the entry points to.
        SquadManager::mSquadArray[kSquad].mMembers.PushBack({object->GetHandle(), &enemy.mEnemyBank});
        // As the squad's death listener the spawner receives kMsgMemberLost, which makes the
        // counted death visible.
        SquadManager::mEnemyDeathListeners[kSquad] = mpSpawner->GetHandle();
        // Emptied for each case, or the message of a counted case would be found again in the next
        // one.
        TakeLogicLog();
        enemy.mHealth.muiCurrent = c.health;
        enemy.muiCurrentEvent = c.event;
        Instance(object)->Terminate();
        // The enemy leaves the squad in each case; the death decides just whether the listener is
        // told.
        EXPECT_FALSE(InSquad(kSquad, object->GetHandle()));
        EXPECT_EQ(Received("spawner", SquadManager::kMsgMemberLost), c.counted ? 1u : 0u);
    }
}

TEST_F(BaseEnemyTest, DeactivationWhileInitialisingWaitsForTheFlush)
{
    AddEnemyPackage();
    // Makes the fixture deactivate itself from within Init. The flag is static, so it is cleared
    // right after that Init; otherwise the second enemy below would deactivate early as well.
    FixtureEnemy::sbDeactivateWhileBuilding = true;
    GOGameObj* early = Place({{BaseEnemy::kArgSquads, kOneSquad}}, {kSquad});
    // Registered as an avoidance agent from outside its initialisation.
    VelocityObstacleAvoidance::RegisterAgent(early->GetHandle(), kAgentRadius, true);
    Instance(early)->Init();
    FixtureEnemy::sbDeactivateWhileBuilding = false;
    // The agent registration serves as a marker for when the deactivation does its work: still
    // present after Init, gone once the posted message has been delivered.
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
    // Membership and a listener are set up so that the test can tell leaving the squad from being
    // counted as lost.
    SquadManager::mSquadArray[kSquad].mMembers.PushBack({dealtWith->GetHandle(), nullptr});
    SquadManager::mEnemyDeathListeners[kSquad] = mpSpawner->GetHandle();
    TakeLogicLog();
    VelocityObstacleAvoidance::RegisterAgent(dealtWith->GetHandle(), kAgentRadius, true);
    // There is no flush between this call and the checks, so what they see was done inside
    // PostInit itself.
    Instance(dealtWith)->PostInit();
    EXPECT_FALSE(AgentRegistered(dealtWith->GetHandle()));
    EXPECT_FALSE(GLAPIGameObj::IsActive(dealtWith->GetHandle(), nullptr));
    EXPECT_FALSE(InSquad(kSquad, dealtWith->GetHandle()));
    // An enemy dealt with earlier leaves its squad silently: its death was not now, so the
    // listener must not count it.
    EXPECT_EQ(Received("spawner", SquadManager::kMsgMemberLost), 0u);
    for (GLPostedMessage* message : Posted())
        EXPECT_NE(message->muiId, BaseEnemy::kMsgPostDeactivate);
}

TEST_F(BaseEnemyTest, ArchetypesThatIgnoreTerrainAreNotMovedByContextualMoves)
{
    const struct {
        uint32_t archetype;
        // 8, 13 and 25 are the exempt archetypes. 9 and 26, which directly follow two of them, are
        // affected, so a range test in place of single values would fail here.
        bool affected;
    } cases[] = {{8, false}, {13, false}, {25, false}, {9, true}, {26, true}, {32, true}, {33, true}, {40, true}};
    for (const auto& c : cases) {
        // The archetype is set before the package is added again, so each round places its enemy
        // from a package built for that archetype.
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
        // Set before the enemy is placed and initialised, because the stun values are worked out
        // during that start-up and then kept in the enemy's fields.
        DDT::smfDDTValue = c.d;
        GOGameObj* object = Place();
        Instance(object)->Init();
        Instance(object)->PostInit();
        EXPECT_FLOAT_EQ(Enemy(object)->mfStunDuration, c.duration) << c.d;
        EXPECT_FLOAT_EQ(Enemy(object)->mfStunHealthRatio, c.ratio) << c.d;
    }

    // Adding the package again without the difficulty block gives an enemy that falls back on
    // fixed values: 5 seconds, half the health and no hits allowed while stunned.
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
    // The list link: the entries start 4 bytes on from the link, which is right behind it, and
    // there are five of them. Each entry is nine words, 36 bytes, with its own size first and the
    // threshold as the fifth word.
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
    // A step keeps its place in the block through the sort: 30, 70, 50 and 20 are steps 0 to 3, so
    // sorted by threshold they read 1, 2, 0, 3. The fifth entry has the highest threshold, 90, and
    // is still the one dropped, so the limit of four applies to the block's order, before sorting.
    const uint32_t steps[] = {1, 2, 0, 3};
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(interludes[i].muiHealthThreshold, thresholds[i]);
        EXPECT_EQ(interludes[i].muiStep, steps[i]);
    }
}

// The physics calls a reset makes, noted in order; the body's parameters
// read at Init carry a restitution of their own.
struct PhysicsNotes {
    // The physics block has no restitution, so finding 0.25 in the parameters written by a reset
    // proves that it started from those read at Init.
    static constexpr float kfBodyRestitution = 0.25f;
    static constexpr uint32_t kObjectNoResponse = 0x30;
    static constexpr uint32_t kDisabled = 0x3;

    // The list is static because the replacement functions capture nothing and need a place they
    // can all reach. It outlives a test, so each user clears it after Init and before the calls it
    // wants to see.
    static std::vector<std::string>& Calls()
    {
        static std::vector<std::string> calls;
        return calls;
    }
    static void Note(const std::string& line) { Calls().push_back(line); }
    static std::string Hex(uint32_t value) { return EnemyRig::Hex(value); }

    // A copy of the physics functions with the reset's calls noted.
    static APIPhysic Install(const APIPhysic& real)
    {
        // Functions that are not replaced keep working as in the real table. Nothing is switched
        // over here: the caller has to point gpAPIPhysic at the returned copy and keep that copy
        // alive meanwhile.
        APIPhysic api = real;
        api.GetPhysicParams = [](GameObjHandle, GetObjParams*, PSPhysicParams& params) {
            // Starts from the defaults, so a value the reset leaves alone shows up as the default:
            // gravity -10.00 and friction 0.75 in the expected lines.
            params = PSPhysicParams();
            params.restitution = kfBodyRestitution;
        };
        api.AddFlags = [](GameObjHandle, GetObjParams*, unsigned int f) { Note("body + " + Hex(f)); };
        api.RemoveFlags = [](GameObjHandle, GetObjParams*, unsigned int f) { Note("body - " + Hex(f)); };
        api.ColPrimFlagsRemoveFromAllPrimitives = [](GameObjHandle, GetObjParams*, unsigned int f) {
            Note("all prims - " + Hex(f));
        };
        // The two getters answer with fixed masks. A reset that removes exactly what it read must
        // then pass 0x30 and 0x3 on to the matching remove functions.
        api.ColPrimNoCRFlagsObjGet = [](GameObjHandle, GetObjParams*, unsigned int) -> unsigned int {
            return kObjectNoResponse;
        };
        api.ColPrimDisableCollisionFlagsGet = [](GameObjHandle, GetObjParams*, unsigned int) -> unsigned int {
            return kDisabled;
        };
        api.ColPrimNoCRFlagsObjRemove = [](GameObjHandle, GetObjParams*, unsigned int p, unsigned int f) {
            Note("prim " + std::to_string(p) + " obj no-response - " + Hex(f));
        };
        api.ColPrimDisableCollisionFlagsRemove = [](GameObjHandle, GetObjParams*, unsigned int p, unsigned int f) {
            Note("prim " + std::to_string(p) + " disabled - " + Hex(f));
        };
        api.ColPrimCollisionFlagsEnvAdd = [](GameObjHandle, GetObjParams*, unsigned int p, unsigned int f) {
            Note("prim " + std::to_string(p) + " env + " + Hex(f));
        };
        api.ColPrimNoCRFlagsEnvAdd = [](GameObjHandle, GetObjParams*, unsigned int p, unsigned int f) {
            Note("prim " + std::to_string(p) + " env no-response + " + Hex(f));
        };
        api.ColPrimCollisionFlagsObjAdd = [](GameObjHandle, GetObjParams*, unsigned int p, unsigned int f) {
            Note("prim " + std::to_string(p) + " obj + " + Hex(f));
        };
        api.ColPrimFlagsAdd = [](GameObjHandle, GetObjParams*, unsigned int p, unsigned int f) {
            Note("prim " + std::to_string(p) + " + " + Hex(f));
        };
        api.SetKeyColPrimID = [](GameObjHandle, GetObjParams*, unsigned int p) { Note("key " + std::to_string(p)); };
        api.SetMass = [](GameObjHandle, GetObjParams*, float mass) { Note("mass " + std::to_string(int(mass))); };
        api.SetPhysicParams = [](GameObjHandle, GetObjParams*, const PSPhysicParams& params) {
            char text[96];
            // Two decimals are enough to tell the test values apart and hide the float error of
            // numbers such as 0.6.
            std::snprintf(text, sizeof text, "params gravity %.2f friction %.2f restitution %.2f", params.gravity.y,
                          params.friction, params.restitution);
            Note(text);
        };
        api.SetLinearVelocity = [](GameObjHandle, GetObjParams*, const BUVector3& v) {
            // Still means exactly zero on all three axes; any remainder reads as moving.
            Note(v.x == 0.0f && v.y == 0.0f && v.z == 0.0f ? "still" : "moving");
        };
        // The reset is not expected to change the context. The call is noted all the same, so that
        // one would appear as an extra line in the full comparison.
        api.SetContext = [](GameObjHandle, GetObjParams*, unsigned int c) { Note("context " + std::to_string(c)); };
        api.SetBodyActivationState = [](GameObjHandle, GetObjParams*, PSBody::ActivationState state) {
            Note("activation " + std::to_string(state));
        };
        api.ModuleGetParams = [](unsigned int, void* out) {
            auto* params = static_cast<PSMoveByAnimationParams*>(out);
            *params = PSMoveByAnimationParams();
            // None of the angular scales and just one linear scale is 1, so the full scale
            // expected after a reset must have been written by it.
            params->linearScales = BUVector3(2.0f, 1.0f, 2.0f);
            params->angularScales = BUVector3(0.5f, 0.5f, 0.5f);
        };
        api.ModuleSetParams = [](unsigned int, const void* in) {
            const auto& params = *static_cast<const PSMoveByAnimationParams*>(in);
            char text[96];
            std::snprintf(text, sizeof text, "move scales %.1f %.1f %.1f / %.1f %.1f %.1f", params.linearScales.x,
                          params.linearScales.y, params.linearScales.z, params.angularScales.x, params.angularScales.y,
                          params.angularScales.z);
            Note(text);
        };
        return api;
    }
};

// A reset starts the enemy again: full health, no event, and the enemy
// bank's flags from the flag block, each from its own word.
TEST_F(BaseEnemyTest, AResetRestoresHealthAndTakesTheBankFlagsFromTheFlagBlock)
{
    constexpr uint32_t kBlockFlags = EnemyKnowledgeBank::kFlagParamBlockB | EnemyKnowledgeBank::kFlagParamBlockC |
                                     EnemyKnowledgeBank::kFlagNotForTokens;
    // One word past 0x30, the last word the cases use, so that this word still lies inside the
    // block.
    constexpr uint32_t kFlagBlockEnd = 0x34;
    constexpr uint32_t kMaximumHealth = 50;
    const struct {
        uint32_t word;
        uint32_t flag;
    } cases[] = {{0, 0},
                 {0x18, EnemyKnowledgeBank::kFlagParamBlockB},
                 {0x1C, EnemyKnowledgeBank::kFlagParamBlockC},
                 {0x30, EnemyKnowledgeBank::kFlagNotForTokens}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "word " << std::hex << c.word);
        std::map<uint32_t, uint32_t> words;
        if (c.word != 0)
            words[c.word] = 1;
        mSlotBlocks[EnemyParamsHelper::SLOT_FLAGS] = {Block(kPlainType, WordsUpTo(kFlagBlockEnd, words))};
        AddEnemyPackage();
        GOGameObj* object = Place();
        Instance(object)->Init();
        BaseEnemy& enemy = *Enemy(object);
        enemy.mHealth.muiMaximum = kMaximumHealth;
        enemy.mHealth.muiCurrent = 0;
        enemy.muiCurrentEvent = BaseEnemy::EVENT_DEATH;
        // All three flags are set beforehand, so the reset has to clear those the block does not
        // ask for as well as set the one it does.
        enemy.mEnemyBank.muiStateFlags = kBlockFlags;

        AsEnemy(object, [](FixtureEnemy& e) { e.Reset(); });

        EXPECT_EQ(enemy.mHealth.muiCurrent, kMaximumHealth);
        EXPECT_EQ(enemy.muiCurrentEvent, BaseEnemy::EVENT_NONE);
        EXPECT_EQ(enemy.mEnemyBank.muiStateFlags & kBlockFlags, c.flag);
    }
}

// A reset puts the body back as a live enemy has it: out of any parent,
// its key primitive alone enabled and colliding with the world and with
// objects, the block's gravity, friction and mass over the parameters Init
// read, standing still, awake, root motion at full scale.
TEST_F(BaseEnemyTest, AResetPutsTheBodyBackAsALiveEnemyHasIt)
{
    constexpr uint32_t kKeyPrimitive = 2;
    // Any group other than BaseEnemy::kObjectGroup would do; it gives the reset something to put
    // back.
    constexpr uint32_t kOtherGroup = 7;
    // Gravity, friction, the damper's value and the mass.
    mSlotBlocks[EnemyParamsHelper::SLOT_PHYSICS] = {
        Block(kPlainType, {std::bit_cast<uint32_t>(9.5f), std::bit_cast<uint32_t>(0.6f), std::bit_cast<uint32_t>(1.0f),
                           std::bit_cast<uint32_t>(80.0f)})};
    AddEnemyPackage();
    APIPhysic* real = gpAPIPhysic;
    APIPhysic noted = PhysicsNotes::Install(*real);
    // Swapped in before Init, because Init already reads the body's parameters through this table.
    gpAPIPhysic = &noted;
    GOGameObj* object = Place();
    Instance(object)->Init();
    GOGameObj* platform = Built("platform");
    // A parent and a foreign group are what the reset must undo.
    GLAPIGameObj::AddChild(platform->GetHandle(), nullptr, object->GetHandle(), nullptr);
    object->groupId = kOtherGroup;
    Enemy(object)->muiKeyPrimitive = kKeyPrimitive;
    // Init may have made noted calls too; the expected list covers the reset alone.
    PhysicsNotes::Calls().clear();

    AsEnemy(object, [](FixtureEnemy& e) { e.ResetPhysic(); });
    // noted is local to the test, so the global pointer must be back on the real table before the
    // test ends. Doing it before the checks covers a failing check as well.
    gpAPIPhysic = real;

    EXPECT_EQ(GLAPIGameObj::GetParent(object->GetHandle(), nullptr), kNoGameObjHandle);
    EXPECT_EQ(GLAPIGameObj::GetGroupId(object->GetHandle(), nullptr), BaseEnemy::kObjectGroup);
    // The order is part of the check. The primitive's old no-response and disabled flags come off
    // before the new collision flags go on, and mass and parameters are written before the body is
    // stopped and woken.
    const std::vector<std::string> golden = {
        "body + 00000100",
        "body - 00000002",
        "all prims - 00000001",
        "prim 2 obj no-response - 00000030",
        "prim 2 disabled - 00000003",
        "prim 2 env + 01104001",
        "prim 2 env no-response + 01100000",
        "prim 2 obj + 00000182",
        "prim 2 + 00000051",
        "key 2",
        "mass 80",
        "params gravity -9.50 friction 0.60 restitution 0.25",
        "still",
        "activation 0",
        "move scales 1.0 1.0 1.0 / 1.0 1.0 1.0",
    };
    EXPECT_EQ(PhysicsNotes::Calls(), golden);
}

// A physics block that is short, or holds a value no body can have, leaves
// the body's own for that value.
TEST_F(BaseEnemyTest, APhysicsBlockValueNoBodyCanHaveLeavesTheBodysOwn)
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    const auto bits = [](float value) { return std::bit_cast<uint32_t>(value); };
    // The words are gravity, friction, the damper's value and the mass, as in the test above. Each
    // value is judged by itself: a negative friction leaves the friction at 0.75 while gravity and
    // mass are still taken. A bad or absent mass gives no mass line at all, since SetMass is then
    // not called.
    const struct {
        const char* name;
        std::vector<uint32_t> words;
        std::vector<std::string> notes;
    } cases[] = {
        {"gravity alone", {bits(9.5f)}, {"params gravity -9.50 friction 0.75 restitution 0.25"}},
        {"no mass",
         {bits(9.5f), bits(0.6f), bits(1.0f), bits(0.0f)},
         {"params gravity -9.50 friction 0.60 restitution 0.25"}},
        {"negative mass",
         {bits(9.5f), bits(0.6f), bits(1.0f), bits(-5.0f)},
         {"params gravity -9.50 friction 0.60 restitution 0.25"}},
        {"unreadable values",
         {bits(kInfinity), bits(kNaN), bits(1.0f), bits(kNaN)},
         {"params gravity -10.00 friction 0.75 restitution 0.25"}},
        {"negative friction",
         {bits(9.5f), bits(-0.6f), bits(1.0f), bits(80.0f)},
         {"mass 80", "params gravity -9.50 friction 0.75 restitution 0.25"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The package is added again for each case, so that the new enemy reads this case's block
        // and not the previous one.
        mSlotBlocks[EnemyParamsHelper::SLOT_PHYSICS] = {Block(kPlainType, c.words)};
        AddEnemyPackage();
        APIPhysic* real = gpAPIPhysic;
        APIPhysic noted = PhysicsNotes::Install(*real);
        gpAPIPhysic = &noted;
        GOGameObj* object = Place();
        Instance(object)->Init();
        PhysicsNotes::Calls().clear();

        AsEnemy(object, [](FixtureEnemy& e) { e.ResetPhysic(); });
        // Restored within each round, because noted is destroyed when the round ends.
        gpAPIPhysic = real;

        std::vector<std::string> bodyNotes;
        // Keeps the lines that depend on the block; the rest of the sequence is covered by the
        // test above.
        for (const std::string& note : PhysicsNotes::Calls())
            if (note.starts_with("mass") || note.starts_with("params"))
                bodyNotes.push_back(note);
        EXPECT_EQ(bodyNotes, c.notes);
    }
}

// Activation shows the enemy to every camera and wakes what it carries,
// but a vision the current state does not list stays off; deactivation
// puts every child to sleep.
TEST_F(BaseEnemyTest, ActivationWakesTheChildrenButNotAnIdleVision)
{
    constexpr uint32_t kAllCameras = 0xF;
    // Static so that the replacement function can write it without capturing anything.
    static uint32_t suiMask = 0;
    // The rig's own copy of the 3D-object functions, restored at its tear-down.
    gpAPI3dObj->SetRenderCamMask = [](GameObjHandle, GetObjParams*, uint32_t mask) { suiMask = mask; };
    // A vision whose block lists no state.
    const Bytes vision = Block(kPlainType, {0});
    AddEnemyPackage();
    GOGameObj* object = Place();
    Instance(object)->Init();
    Instance(object)->PostInit();
    // Delivers the posted activation first, so that it cannot arrive after the deactivation below
    // and undo it.
    FlushAll();
    GOGameObj* carried = Built("carried");
    GOGameObj* cone = Built("cone");
    GLAPIGameObj::AddChild(object->GetHandle(), nullptr, carried->GetHandle(), nullptr);
    GLAPIGameObj::AddChild(object->GetHandle(), nullptr, cone->GetHandle(), nullptr);
    AsEnemy(object, [&](FixtureEnemy& e) {
        EnemyDetection::VisionEntry entry;
        // The entry points into the bytes of vision, so these have to stay alive while the enemy
        // uses it.
        entry.mpParams = reinterpret_cast<const BaseArgs*>(vision.data());
        entry.mObjects.PushBack(cone->GetHandle());
        e.mDetection.mVisions.PushBack(entry);
        e.Deactivate();
    });
    FlushAll();
    // Both children sleep at this point, so a child found active later was woken by Activate.
    EXPECT_FALSE(GLAPIGameObj::IsActive(carried->GetHandle(), nullptr));
    EXPECT_FALSE(GLAPIGameObj::IsActive(cone->GetHandle(), nullptr));

    // Clears the mask left by the first activation, which would otherwise satisfy the check by
    // itself.
    suiMask = 0;
    AsEnemy(object, [](FixtureEnemy& e) { e.Activate(); });
    FlushAll();
    EXPECT_EQ(suiMask, kAllCameras);
    EXPECT_TRUE(GLAPIGameObj::IsActive(object->GetHandle(), nullptr));
    EXPECT_TRUE(GLAPIGameObj::IsActive(carried->GetHandle(), nullptr));
    // The cone is a child just like carried. What keeps it asleep is its entry in mVisions, whose
    // block lists no state.
    EXPECT_FALSE(GLAPIGameObj::IsActive(cone->GetHandle(), nullptr));
}

} // namespace

} // namespace BaseEnemyTest_cpp
