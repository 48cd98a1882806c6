/*
 * Drives one fixture enemy through events, messages and designer actions and checks the state it
 * ends in. A test first sets up the slot blocks and archetype it needs, because AddEnemyPackage
 * turns them into the parameters; Ready then yields the enemy. Messages go in through Send, direct
 * method calls mostly through AsEnemy. Much of what is checked is the queued module or state,
 * since a throw only queues the change and Frame carries it out. Physics tests swap gpAPIPhysic
 * for a patched copy during the call under test and put the old table back straight after it.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "EnemyFightRig.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSDamper_Update_MsgData.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/ChargeAttack.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/Teleport.h"
#include "Gamelogic/BaseGameplay/BT/UpdateBehaviorMsgData.h"
#include "Gamelogic/BaseGameplay/Objects/WebshotTargetModule.h"
#include "Gamelogic/BaseVantor/Helper/CombatHelperData.h"
#include "Gamelogic/BaseVantor/Helper/CombatRecordView.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Helper/PositionHelper.h"

namespace BaseEnemyEventsTest_cpp {

namespace {

using Event = BaseEnemy::BaseEnemyEvent_e;

class BaseEnemyEventsTest : public EnemyFightRig {
protected:
    // Fires the designer action with its fields at the enemy; the handler's answer.
    static uint32_t Act(GOGameObj* object, uint32_t action, const std::vector<uint32_t>& fields)
    {
        // The context keeps a raw pointer into this buffer, so the record has to stay alive until
        // HandleAction has returned.
        const Bytes record = Block(action, fields);
        ActionContext context(kNoGameObjHandle, 0);
        context.mpAction = reinterpret_cast<const BaseArgs*>(record.data());
        // Calls the handler directly instead of sending a message, so the returned value is the
        // handler's own: 1 or 0 in the tests below.
        return Enemy(object)->HandleAction(&context);
    }
};

// Checks the rule for two competing events: the higher number wins, except that 14 and 16 replace
// each other in both directions. A valid throw also rewrites the pending slot, whether or not it
// wins: with the thrown event if it lost and was to be kept, otherwise with 0.
TEST_F(BaseEnemyEventsTest, EventArbitration)
{
    // Reading one row: with 19 running, throwing 13 with keepPending returns false, leaves 19
    // running and stores 13 as pending. The same throw without keepPending also returns false, but
    // the pending slot ends at 0.
    const struct {
        uint8_t current;
        uint8_t thrown;
        bool keepPending;
        bool caught;
        uint8_t after;
        uint8_t pending;
    } cases[] = {
        {14, 16, false, true, 16, 0},  // web stun replaces combat sync
        {16, 14, false, true, 14, 0},  // and the other way round
        {13, 13, false, false, 13, 0}, // an equal event is dropped
        {13, 19, false, true, 19, 0},  // a higher one replaces
        {19, 13, false, false, 19, 0}, // a lower one is dropped
        {19, 13, true, false, 19, 13}, // or kept when asked
        {0, 1, false, true, 1, 0},
        // Events beyond the table are refused and change nothing.
        {13, Event::EVENT_COUNT, true, false, 13, 7},
        {0, 255, false, false, 0, 7},
    };
    AddEnemyPackage();
    GOGameObj* object = Ready();
    // One enemy serves all the rows, so the current and the pending event are both written again
    // before each throw.
    for (const auto& c : cases) {
        AsEnemy(object, [&c](FixtureEnemy& e) {
            e.muiCurrentEvent = c.current;
            // 7 is neither a current nor a thrown event in the table. A 7 left afterwards
            // therefore means the pending slot was not touched, which is expected for the two
            // out-of-range rows.
            e.muiPendingEvent = 7;
            // True means the event runs now. An event that is merely kept for later still answers
            // false, so a caller cannot tell kept from dropped by the answer.
            EXPECT_EQ(e.ThrowEvent(static_cast<Event>(c.thrown), c.keepPending), c.caught)
                << int(c.current) << " " << int(c.thrown);
            EXPECT_EQ(e.muiCurrentEvent, c.after) << int(c.current) << " " << int(c.thrown);
            EXPECT_EQ(e.muiPendingEvent, c.pending) << int(c.current) << " " << int(c.thrown);
        });
    }
}

// Follows one enemy from a hurt, through a scan that waited behind it, back to its main tree. No
// frame runs in between, so the module checks look at what is queued for layer 0 and not at what
// is running there.
TEST_F(BaseEnemyEventsTest, AnEventHandsTheTreeToItsModuleAndItsEndGivesItBack)
{
    AddEnemyPackage();
    GOGameObj* object = Ready();
    FixtureEnemy& enemy = *Enemy(object);
    // The throw acts at once: when it returns, the tree is off, the handling flag is up and the
    // hurt module is queued.
    AsEnemy(object, [](FixtureEnemy& e) { EXPECT_TRUE(e.ThrowEvent(BaseEnemy::EVENT_HURT, false)); });
    EXPECT_FALSE(enemy.mMainTree.IsActive());
    EXPECT_NE(enemy.mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagHandlingEvent, 0u);
    EXPECT_EQ(enemy.GetNextModule(BaseEnemy::kLayerBehavior), &enemy.mHurt);
    // A hurt needs no vision.
    EXPECT_EQ(enemy.mDetection.meCurrentVisionState, BaseEnemy::kVisionOff);

    // A lower event waits for the end of the hurt; ending another event changes nothing.
    AsEnemy(object, [](FixtureEnemy& e) {
        // The scan loses against the hurt and so answers false, but keepPending stores it.
        EXPECT_FALSE(e.ThrowEvent(BaseEnemy::EVENT_SCAN, true));
        e.CatchEventEnd(BaseEnemy::EVENT_KNOCKBACK);
        EXPECT_EQ(e.muiCurrentEvent, BaseEnemy::EVENT_HURT);
        // Ending the running event starts the pending one inside the same call. The scan is then
        // current, its module queued and the vision switched from off to scan, with no pass
        // through the tree.
        e.CatchEventEnd(BaseEnemy::EVENT_HURT);
    });
    EXPECT_EQ(enemy.muiCurrentEvent, BaseEnemy::EVENT_SCAN);
    EXPECT_EQ(enemy.GetNextModule(BaseEnemy::kLayerBehavior), &enemy.mScan);
    EXPECT_EQ(enemy.mDetection.meCurrentVisionState, BaseEnemy::kVisionScan);

    // Nothing is pending this time, so the end goes the whole way back: no event, tree active,
    // handling flag down.
    AsEnemy(object, [](FixtureEnemy& e) { e.CatchEventEnd(BaseEnemy::EVENT_SCAN); });
    EXPECT_EQ(enemy.muiCurrentEvent, BaseEnemy::EVENT_NONE);
    EXPECT_TRUE(enemy.mMainTree.IsActive());
    EXPECT_EQ(enemy.mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagHandlingEvent, 0u);
}

// Calls CatchEvent directly, so no arbitration against a running event takes part. The flag and
// the tree are separate matters here: events 3 and 23 keep the flag up, yet the tree stays active
// for them as for the others.
TEST_F(BaseEnemyEventsTest, EventsWithoutAModuleClearTheInEventFlagButThreeAndTwentyThree)
{
    const struct {
        uint8_t event;
        bool kept;
    } cases[] = {{2, false}, {11, false}, {17, false}, {27, false}, {3, true}, {23, true}};
    AddEnemyPackage();
    GOGameObj* object = Ready();
    for (const auto& c : cases) {
        AsEnemy(object, [&c](FixtureEnemy& e) {
            // Cleared for each row, otherwise the flag kept by event 3 would still be up when
            // event 23 is checked.
            e.mEnemyBank.muiStateFlags = 0;
            e.CatchEvent(static_cast<Event>(c.event));
            EXPECT_EQ((e.mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagHandlingEvent) != 0, c.kept)
                << int(c.event);
            EXPECT_TRUE(e.mMainTree.IsActive()) << int(c.event);
        });
    }
}

// Shows that the tree-off event both empties layer 0 and keeps it empty. The checks use
// GetCurrentModule, so each step needs a Frame to carry out the queued transition before looking.
TEST_F(BaseEnemyEventsTest, TreeOffLeavesLayerZeroEmptyUntilTheTreeRunsAgain)
{
    AddEnemyPackage();
    GOGameObj* object = Ready();
    FixtureEnemy& enemy = *Enemy(object);
    // Puts a module into the layer first; with an empty layer the later null check would hold
    // without the event doing anything.
    enemy.SetNextModule(&enemy.mPatrol, BaseEnemy::kLayerBehavior);
    Frame(object, 0.0f);
    AsEnemy(object, [](FixtureEnemy& e) { e.CatchEvent(BaseEnemy::EVENT_TREE_OFF); });
    Frame(object, 0.0f);
    EXPECT_EQ(enemy.GetCurrentModule(BaseEnemy::kLayerBehavior), nullptr);
    EXPECT_FALSE(enemy.mMainTree.IsActive());
    // The tree proposes nothing while it is off.
    AsEnemy(object, [](FixtureEnemy& e) { e.PostThinkUpdate(1.0f); });
    // Would carry out a proposal made during the PostThinkUpdate above, so a null module
    // afterwards means that nothing was proposed.
    Frame(object, 0.0f);
    EXPECT_EQ(enemy.GetCurrentModule(BaseEnemy::kLayerBehavior), nullptr);
}

// A behaviour update names the tree it comes from, and the enemy compares that with its own
// mMainTree. A foreign tree gets 0 and changes nothing; the own tree gets 1 and may name either a
// module or a state.
TEST_F(BaseEnemyEventsTest, OnlyTheOwnTreeChoosesTheBehaviour)
{
    AddEnemyPackage();
    GOGameObj* object = Ready();
    FixtureEnemy& enemy = *Enemy(object);
    // A tree that was never attached to the enemy. The message it sends names a valid module of
    // the enemy, so the sender is the one reason to refuse it.
    BehaviorTreeModule other;
    UpdateBehaviorMsgData foreign{&other, UpdateBehaviorMsgData::kNoState, 0, &enemy.mCombat, nullptr};
    EXPECT_EQ(Send(object, BehaviorTreeModule::kMsgUpdateBehavior, &foreign), 0u);
    EXPECT_EQ(enemy.GetNextModule(BaseEnemy::kLayerBehavior), nullptr);

    // Choosing the combat module reaches beyond layer 0: the detection module is queued on its own
    // layer and the vision is set to combat.
    UpdateBehaviorMsgData own{&enemy.mMainTree, UpdateBehaviorMsgData::kNoState, 0, &enemy.mCombat, nullptr};
    EXPECT_EQ(Send(object, BehaviorTreeModule::kMsgUpdateBehavior, &own), 1u);
    EXPECT_EQ(enemy.GetNextModule(BaseEnemy::kLayerBehavior), &enemy.mCombat);
    EXPECT_EQ(enemy.GetNextModule(BaseEnemy::kLayerDetection), &enemy.mDetection);
    EXPECT_EQ(enemy.mDetection.meCurrentVisionState, BaseEnemy::kVisionCombat);

    // A proposal with a state and no module queues the state on layer 0 and takes back the
    // detection module queued by the previous proposal.
    UpdateBehaviorMsgData state{&enemy.mMainTree, BaseEnemy::STATE_ACTIVE, 0, nullptr, nullptr};
    EXPECT_EQ(Send(object, BehaviorTreeModule::kMsgUpdateBehavior, &state), 1u);
    EXPECT_EQ(enemy.GetNextState(BaseEnemy::kLayerBehavior), BaseEnemy::STATE_ACTIVE);
    EXPECT_EQ(enemy.GetNextModule(BaseEnemy::kLayerDetection), nullptr);
}

// Expiry takes two updates: one brings the countdown below zero, the next finds it negative, acts
// on it and parks the countdown at FLT_MAX. A target other than the hero is needed for the token
// flag to go up.
TEST_F(BaseEnemyEventsTest, CombatCountdownExpiresOnTheSecondUpdateThenIdlesUntilRestarted)
{
    AddEnemyPackage();
    GOGameObj* object = Ready();
    FixtureEnemy& enemy = *Enemy(object);
    // A third object as target, neither the hero nor empty; the loop at the end covers those two.
    GOGameObj* other = Built("other");
    enemy.mAIBank.mhTarget = other->GetHandle();
    // 0.1 is enough to take a new enemy's countdown below zero. The flag is still down here,
    // because the crossing itself raises nothing.
    AsEnemy(object, [](FixtureEnemy& e) { e.PostThinkUpdate(0.1f); });
    EXPECT_LT(enemy.mfCombatCountdown, 0.0f);
    EXPECT_EQ(enemy.mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagHasToken, 0u);
    AsEnemy(object, [](FixtureEnemy& e) { e.PostThinkUpdate(0.1f); });
    EXPECT_EQ(enemy.mfCombatCountdown, FLT_MAX);
    EXPECT_NE(enemy.mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagHasToken, 0u);
    // The exact comparison is sound for a parked countdown: neighbouring floats near FLT_MAX lie
    // about 2e31 apart, so even subtracting 10 would round back to FLT_MAX.
    AsEnemy(object, [](FixtureEnemy& e) { e.PostThinkUpdate(10.0f); });
    EXPECT_EQ(enemy.mfCombatCountdown, FLT_MAX);

    // The message takes the countdown out of its parked value. The test pins ranges and not exact
    // values: 0 to 1 for the countdown, 0.75 to 2 for the factor.
    Send(object, BaseEnemy::kMsgStartCombatCountdown, nullptr);
    EXPECT_GE(enemy.mfCombatCountdown, 0.0f);
    EXPECT_LE(enemy.mfCombatCountdown, 1.0f);
    EXPECT_GE(enemy.mfCombatRandomFactor, 0.75f);
    EXPECT_LE(enemy.mfCombatRandomFactor, 2.0f);

    // Against the hero, or with no target at all, the expiry raises nothing.
    for (GameObjHandle target : {Hero(), kNoGameObjHandle}) {
        // The flag was raised earlier in this test and has to go first, or the check below would
        // find the old one.
        enemy.mEnemyBank.muiStateFlags = 0;
        enemy.mAIBank.mhTarget = target;
        // Starts from an already expired countdown, so a single update reaches the expiry. The
        // return to FLT_MAX shows that it was handled although no flag went up.
        enemy.mfCombatCountdown = -1.0f;
        AsEnemy(object, [](FixtureEnemy& e) { e.PostThinkUpdate(0.1f); });
        EXPECT_EQ(enemy.mfCombatCountdown, FLT_MAX);
        EXPECT_EQ(enemy.mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagHasToken, 0u);
    }
}

// The same expiry on the path a new enemy takes by itself, with no target or countdown written by
// the test. Three updates cover the crossing, the expiry and one more to show that the parked
// value holds.
TEST_F(BaseEnemyEventsTest, ANewEnemyWithoutATargetHoldsNoToken)
{
    AddEnemyPackage();
    GOGameObj* object = Ready();
    FixtureEnemy& enemy = *Enemy(object);
    ASSERT_EQ(enemy.mAIBank.mhTarget, kNoGameObjHandle);
    for (int frame = 0; frame < 3; ++frame)
        AsEnemy(object, [](FixtureEnemy& e) { e.PostThinkUpdate(0.1f); });
    EXPECT_EQ(enemy.mfCombatCountdown, FLT_MAX);
    EXPECT_EQ(enemy.mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagHasToken, 0u);
}

// The enemy fills the reader's structure from three sources: its archetype, its knowledge bank and
// its flag block. The list word in that block packs a relative offset in the low half and a count
// in the high half: 0x1C minus 0x10 gives 0x0C, with a count of 1, so the single entry 6 is found
// at 0x1C.
TEST_F(BaseEnemyEventsTest, CombatDataIsFilledForTheHerosReader)
{
    // The flag block's exclusion array at +0x10 lists attack type 6.
    mSlotBlocks[EnemyParamsHelper::SLOT_FLAGS] = {Block(kPlainType, {0, (0x1C - 0x10) | (1u << 16), 0, 0, 6})};
    muiArchetype = 12;
    AddEnemyPackage();
    GOGameObj* object = Ready();
    FixtureEnemy& enemy = *Enemy(object);
    // Held as a square and passed on as a square: the reader's mfDistance is expected to be 9, not
    // 3.
    enemy.mEnemyBank.mfDistanceToHeroSq = 9.0f;
    enemy.mEnemyBank.muiStateFlags |= EnemyKnowledgeBank::kFlagOnGround;

    CombatHelperData data;
    EXPECT_EQ(Send(object, 0x04A13840, &data), 1u);
    EXPECT_EQ(data.mhTarget, object->GetHandle());
    EXPECT_EQ(data.muiArchetype, 12u);
    EXPECT_EQ(data.mbEnvironmentCheck, 0); // archetype 12 ignores terrain
    EXPECT_EQ(data.mbOwnWebGrab, 0);
    EXPECT_FLOAT_EQ(data.mfDistance, 9.0f);
    EXPECT_EQ(data.muiTargetStateFlags, 0x1u);
    // Must hold before the next statement, which follows mpList and the offset as a list inside a
    // block.
    ASSERT_EQ(data.mSyncExclusions.meKind, CombatSyncExclusions::kList);
    const CombatRecordView::WordArray excluded =
        CombatRecordView::OfBlock(data.mSyncExclusions.mpList).Array(data.mSyncExclusions.muiListOffset);
    EXPECT_TRUE(excluded.Contains(6));
    EXPECT_FALSE(excluded.Contains(7));
    EXPECT_EQ(data.mpBlockingList, nullptr);
}

// The answer is a set of bits gathered from separate parts of the enemy: its event, its bank
// flags, the vulnerability effect and the attack running on the combat module's attack layer.
TEST_F(BaseEnemyEventsTest, CharacterStateFlags)
{
    AddEnemyPackage();
    GOGameObj* object = Ready();
    FixtureEnemy& enemy = *Enemy(object);
    ChargeAttack charge(Enums::ENEMYCOMBATMODULE_CHARGE_ATTACK);
    // A teleport about to vanish cannot be reached.
    Teleport teleport(Enums::ENEMYCOMBATMODULE_TELEPORT);
    // The state is only queued, as no frame runs the teleport. The 0x200 expected in the last row
    // therefore comes from the next state.
    teleport.SetNextState(Teleport::kStateTeleportIn, 0);
    // Standing gives 0x1 and being off the ground 0x2; the other conditions are added on top.
    // Event 16 adds 0x4, the charge 0x8, the stun 0x10, a held effect 0x80 and the teleport 0x200.
    // A stunned enemy on the ground thus answers 0x10 + 0x1 = 0x11.
    const struct {
        uint8_t event;
        bool onGround;
        bool stunned;
        bool holds;
        AttackModule* attack;
        uint32_t flags;
    } cases[] = {
        {0, true, false, false, nullptr, 0x1},     {0, false, false, false, nullptr, 0x2},
        {16, true, false, false, nullptr, 0x5},    {0, true, true, false, nullptr, 0x11},
        {0, true, false, true, nullptr, 0x81},     {0, true, false, false, &charge, 0x9},
        {0, true, false, false, &teleport, 0x201},
    };
    for (const auto& c : cases) {
        enemy.muiCurrentEvent = c.event;
        enemy.mEnemyBank.muiStateFlags =
            (c.onGround ? EnemyKnowledgeBank::kFlagOnGround : 0u) | (c.stunned ? EnemyKnowledgeBank::kFlagStunned : 0u);
        enemy.mGroundVulnerable.mhVulnerableFX = c.holds ? 0x10001 : kNoGameObjHandle;
        // Written straight into the layer to make the attack current without a transition. Rows
        // without an attack write null, so nothing carries over from the row before.
        enemy.mCombat.GetStateInfo(EnemyCombatModule::kLayerAttack)->mpCurrentModule = c.attack;
        uint32_t answer = 0;
        Send(object, 0xDA12E5AE, &answer);
        EXPECT_EQ(answer, c.flags);
    }
    // The charge and the teleport are locals of this test, while the enemy outlives its body.
    // Without this the attack layer would keep a dangling pointer.
    enemy.mCombat.GetStateInfo(EnemyCombatModule::kLayerAttack)->mpCurrentModule = nullptr;
}

// One row per question answered into the payload.
TEST_F(BaseEnemyEventsTest, MessageAnswers)
{
    AddEnemyPackage();
    GOGameObj* object = Ready();
    FixtureEnemy& enemy = *Enemy(object);
    // Numbering the bones from 40 makes an answer name its slot: 42 is slot 2, 50 is slot 10. A
    // question that reads the wrong slot shows up in the value.
    for (uint32_t i = 0; i < BaseEnemy::kBoneCount; ++i)
        enemy.mauiBones[i] = static_cast<uint8_t>(40 + i);
    // This field and the ones after it get values that differ from each other, so that an answer
    // points to its source, such as 77 for the health and 5 for the key primitive.
    enemy.mHealth.muiCurrent = 77;
    enemy.muiSoundType = 3;
    enemy.muiKeyPrimitive = 5;
    enemy.muiCurrentEvent = BaseEnemy::EVENT_HURT;
    enemy.mhCocoon = 0x70001;
    enemy.mEnemyBank.muiStateFlags = EnemyKnowledgeBank::kFlagAttackingHero | EnemyKnowledgeBank::kFlagRanged;
    // Byte answers leave the rest of the word as it was.
    constexpr bool B = true;
    constexpr bool W = false;
    const struct {
        uint32_t id;
        uint32_t answer;
        bool byte;
    } rows[] = {
        {0x0C0CFA89, 1, B},  {0xF9B32297, 1, B},  {0x0D853DAB, 50, B}, {0x1AB4E154, 40, W},      {0x524C9DA5, 77, W},
        {0x55CFE85E, 42, B}, {0x63C605CB, 42, B}, {0x56B1A800, 0, B},  {0x63584B2F, 1, W},       {0x786EF041, 3, W},
        {0x7DF0F766, 5, W},  {0x8DE9EF27, 49, W}, {0x97B9A702, 1, B},  {0xAA96D1FA, 47, W},      {0xB4507AB3, 0, W},
        {0xD58BC910, 0, W},  {0xB5E75B2A, 1, B},  {0xB998B8DF, 51, B}, {0xC8D8D33E, 0x70001, W}, {0xCDDF2F5E, 13, B},
        {0xD971A8A9, 48, W}, {0xFE0E9674, 46, W}, {0x4D8425C4, 0, B},  {0xF7F9F26B, 2, B},
    };
    for (const auto& row : rows) {
        // The filler serves two purposes. Questions answered with 0 have to write that 0 to pass,
        // and a byte answer must leave 0xAAAAAA in the upper 24 bits.
        uint32_t answer = 0xAAAAAAAA;
        EXPECT_EQ(Send(object, row.id, &answer), 1u) << EnemyRig::Hex(row.id);
        EXPECT_EQ(row.byte ? (answer & 0xFF) : answer, row.answer) << EnemyRig::Hex(row.id);
        if (row.byte) {
            EXPECT_EQ(answer >> 8, 0xAAAAAAu) << EnemyRig::Hex(row.id);
        }
    }

    // For this question and the next the payload is a pointer to fill in. What comes back is the
    // address of the enemy's own member, not a copy, so it is valid no longer than the enemy.
    void* bank = nullptr;
    Send(object, 0x2BF34848, &bank);
    EXPECT_EQ(bank, &enemy.mAIBank);
    void* path = nullptr;
    Send(object, 0x4D66BAEE, &path);
    EXPECT_EQ(path, &enemy.mPathfinding);

    // Without interlude steps the animation question is not answered.
    void* anims = &bank;
    // The pointer already holds a known address, so the check after this one can tell an untouched
    // payload from one set to null.
    EXPECT_EQ(Send(object, 0x9DFCAE65, &anims), 0u);
    EXPECT_EQ(anims, &bank);
    // An unknown id reaches the base handler.
    EXPECT_EQ(Send(object, 0x12345678, nullptr), 0u);
}

// Sends messages whose effect stays in the enemy. The steps share one enemy and build on each
// other: the scripted move uses the destination sent before it, and each event is ended before the
// next is thrown.
TEST_F(BaseEnemyEventsTest, MessagesThatChangeTheEnemy)
{
    AddEnemyPackage();
    GOGameObj* object = Ready();
    FixtureEnemy& enemy = *Enemy(object);

    uint8_t harmed = 1;
    Send(object, 0xA7090937, &harmed);
    EXPECT_EQ(enemy.mbHarmedByOthers, 1);
    Send(object, 0xC37FAE62, nullptr);
    EXPECT_EQ(enemy.mbNoModelVariation, 1);
    const float destination[3] = {1.0f, 2.0f, 3.0f};
    Send(object, 0x54064C58, const_cast<float*>(destination));
    EXPECT_FLOAT_EQ(enemy.mvEventDestination.z, 3.0f);
    Send(object, 0x268DF908, nullptr);
    // The mask covers three bits, and comparing with the mask itself requires all three; a test
    // against zero would pass with one.
    EXPECT_EQ(enemy.mEnemyBank.muiStateFlags & 0xC200u, 0xC200u);

    // The event byte carries no destination. The move picks up the one stored by the earlier
    // message, hence the expected y of 2, so the destination has to be sent first.
    uint8_t event = BaseEnemy::EVENT_SCRIPTED_MOVE;
    Send(object, BaseEnemy::kMsgThrowEvent, &event);
    EXPECT_EQ(enemy.muiCurrentEvent, BaseEnemy::EVENT_SCRIPTED_MOVE);
    EXPECT_FLOAT_EQ(enemy.mScriptedMove.mvDestination.y, 2.0f);
    // The counterpart of the throw: it names the event that has ended, and the enemy returns to no
    // event.
    Send(object, 0x4AC7F675, &event);
    EXPECT_EQ(enemy.muiCurrentEvent, BaseEnemy::EVENT_NONE);

    // A squad alarm raises the reaction with its flag cleared.
    ASSERT_TRUE(enemy.mReaction.mbNotFromScream);
    Send(object, BaseEnemy::kMsgSquadAlarm, nullptr);
    EXPECT_FALSE(enemy.mReaction.mbNotFromScream);
    EXPECT_EQ(enemy.muiCurrentEvent, BaseEnemy::EVENT_REACTION);
    Send(object, 0xC3C22CBA, nullptr);
    EXPECT_EQ(enemy.muiCurrentEvent, BaseEnemy::EVENT_NONE);

    // A forced animation is taken only while nothing above a scan runs.
    uint32_t forced[2] = {0xA417, 1};
    Send(object, 0xB94191CB, forced);
    EXPECT_EQ(enemy.muiCurrentEvent, BaseEnemy::EVENT_FORCE_ANIM);
    EXPECT_EQ(enemy.mForceAnim.mhAnim, 0xA417u);
    Send(object, 0x6E0463DE, nullptr);
    EXPECT_EQ(enemy.muiCurrentEvent, BaseEnemy::EVENT_NONE);
    // Written directly to put a stronger event in place without its module. The refused request
    // must leave the first animation, 0xA417, in the module.
    enemy.muiCurrentEvent = BaseEnemy::EVENT_HURT;
    forced[0] = 0xB000;
    Send(object, 0xB94191CB, forced);
    EXPECT_EQ(enemy.mForceAnim.mhAnim, 0xA417u);
}

// Runs designer actions against one enemy and checks both the answer and the effect. The answer
// alone says little: an unknown action gives 0, but so does the combat-zone action after doing its
// work.
TEST_F(BaseEnemyEventsTest, DesignerActions)
{
    AddEnemyPackage();
    GOGameObj* object = Ready();
    FixtureEnemy& enemy = *Enemy(object);
    AsEnemy(object, [object](FixtureEnemy& e) {
        EXPECT_EQ(Act(object, 0xA0EFEAFF, {}), 1u);
        EXPECT_EQ(e.mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagAwareAlert,
                  EnemyKnowledgeBank::kFlagAwareAlert);
        EXPECT_EQ(Act(object, 0xA5B0D5C7, {}), 1u);
        EXPECT_EQ(e.mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagsAware, EnemyKnowledgeBank::kFlagsAware);
        // Any non-zero mask would do; the action has to bring it to 0.
        e.mDetection.muiSeenMask = 0xFF;
        EXPECT_EQ(Act(object, 0x2518671E, {}), 1u);
        EXPECT_EQ(e.mDetection.muiSeenMask, 0u);
        // The combat-zone action answers 0 even when it acts.
        EXPECT_EQ(Act(object, 0x39A10323, {kNone}), 0u);
        EXPECT_EQ(Act(object, 0x12345678, {}), 0u);

        // Forgetting the hero: the flags go, and with the second field the alert too.
        e.mEnemyBank.muiStateFlags |= EnemyKnowledgeBank::kFlagsAware;
        // The aware mask is not emptied completely: its postpone bit survives, so the check
        // expects that bit and not 0.
        EXPECT_EQ(Act(object, 0x477F34F5, {1}), 1u);
        EXPECT_EQ(e.mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagsAware, EnemyKnowledgeBank::kFlagAwarePostpone);
    });

    // While the parameters are invalid every action is swallowed.
    enemy.mEnemyBank.muiStateFlags = 0;
    // The state is queued and no frame enters it, yet the actions below are already swallowed.
    enemy.SetNextState(BaseEnemy::STATE_INVALID_PARAMS, BaseEnemy::kLayerBehavior);
    // The same action raised the alert flag at the start of this test. Now it answers 1 without
    // acting, and the unknown id also gets 1 where it got 0 before.
    EXPECT_EQ(Act(object, 0xA0EFEAFF, {}), 1u);
    EXPECT_EQ(Act(object, 0x12345678, {}), 1u);
    EXPECT_EQ(enemy.mEnemyBank.muiStateFlags, 0u);
}

// Apart from its last argument, 9, the hit is built like an ordinary one of kind 0 and category 0.
// It is answered with 1 rather than the 2 of an accepted hit, and the hero gets the web-shot
// message in place of the hit message.
TEST_F(BaseEnemyEventsTest, AWebShotNeverReachesTheHitHandler)
{
    AddEnemyPackage();
    GOGameObj* object = Ready();
    HitData shot = Hit(Hero(), 0, 0, 5, 0, 9);
    EXPECT_EQ(Send(object, HitData::kMsgHit, &shot), 1u);
    EXPECT_EQ(Received("hero", BaseEnemy::kMsgHeroWebShotHit), 1u);
    EXPECT_EQ(Received("hero", BaseEnemy::kMsgHeroHitEnemy), 0u);
    EXPECT_EQ(shot.damage, 5);
}

// One message carries spawner, target and destination. The spawner, the aware flags and the
// destination are checked straight after the send, the scripted move after the queued messages
// have been delivered.
TEST_F(BaseEnemyEventsTest, ACopyActivatedWithADestinationWalksThereAware)
{
    AddEnemyPackage();
    GOGameObj* object = Ready({{BaseEnemy::kArgSquads, kOneSquad}}, {3});
    FixtureEnemy& enemy = *Enemy(object);
    BaseEnemy::ActivateEnemyCopyInfo info{mpSpawner->GetHandle(), Hero(), 1, 1, {4.0f, 5.0f, 6.0f}};
    Send(object, 0x2F6114F8, &info);
    EXPECT_EQ(enemy.mhSpawner, mpSpawner->GetHandle());
    EXPECT_EQ(enemy.mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagsAware, EnemyKnowledgeBank::kFlagsAware);
    EXPECT_FLOAT_EQ(enemy.mvEventDestination.x, 4.0f);
    FlushAll();
    EXPECT_EQ(enemy.muiCurrentEvent, BaseEnemy::EVENT_SCRIPTED_MOVE);
}

// What the physics is asked while an enemy is told it fell out of the world.
struct FallRecord {
    PSPhysicParams params{};
    bool paramsSet = false;
    // Starts away from zero, so a zero velocity at the end can only come from a call to
    // SetLinearVelocity.
    BUVector3 velocity{1.0f, 1.0f, 1.0f};
};
// The physics hooks are lambdas without captures, so they reach the record through this static. It
// outlives the test, which is why the test assigns a new record before it starts.
FallRecord& Fall()
{
    static FallRecord record;
    return record;
}

// An enemy fallen out of the world dies held still: no gravity, no speed,
// 3 m above where it last stood and facing as it did.
TEST_F(BaseEnemyEventsTest, AFallOutOfTheWorldKillsTheEnemyHeldStillAboveItsLastPlace)
{
    constexpr uint32_t kMsgFallDeath = 103;
    AddEnemyPackage();
    GOGameObj* object = Ready();
    FixtureEnemy& enemy = *Enemy(object);
    // The expected height follows from this one: -20 + 3 = -17, with x and z unchanged.
    enemy.mAIBank.mvPosition = BXVector3(4.0f, -20.0f, 2.0f);
    enemy.mAIBank.mvAxisY = BXVector3(0.0f, 1.0f, 0.0f);
    // Facing along +x instead of the usual +z makes a kept orientation visible: the object's
    // forward vector must have x = 1 at the end.
    enemy.mAIBank.mvAxisZ = BXVector3(1.0f, 0.0f, 0.0f);
    Fall() = FallRecord{};
    Fall().params.gravity = BUVector3(0.0f, -9.8f, 0.0f);
    APIPhysic* saved = gpAPIPhysic;
    // A copy of the table with three entries replaced, so that other physics calls made during the
    // death still reach what was installed before.
    APIPhysic physic = *gpAPIPhysic;
    physic.GetPhysicParams = [](GameObjHandle, GetObjParams*, PSPhysicParams& out) { out = Fall().params; };
    physic.SetPhysicParams = [](GameObjHandle, GetObjParams*, const PSPhysicParams& in) {
        Fall().params = in;
        Fall().paramsSet = true;
    };
    physic.SetLinearVelocity = [](GameObjHandle, GetObjParams*, const BUVector3& v) { Fall().velocity = v; };
    gpAPIPhysic = &physic;
    Send(object, kMsgFallDeath, nullptr);
    // Restored before the checks, because the patched table is a local and the global pointer must
    // not outlive it.
    gpAPIPhysic = saved;

    EXPECT_EQ(enemy.muiCurrentEvent, Event::EVENT_DEATH);
    EXPECT_TRUE(Fall().paramsSet);
    EXPECT_EQ(Fall().params.gravity.y, 0.0f);
    // A sum of squares is zero only if each component is zero, so one comparison covers the whole
    // vector.
    EXPECT_EQ(Fall().velocity.x * Fall().velocity.x + Fall().velocity.y * Fall().velocity.y +
                  Fall().velocity.z * Fall().velocity.z,
              0.0f);
    BUVector3 at(0.0f, 0.0f, 0.0f);
    BUVector3 position(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(object->GetHandle(), nullptr, nullptr, nullptr, &at, &position);
    EXPECT_FLOAT_EQ(position.x, 4.0f);
    EXPECT_FLOAT_EQ(position.y, -17.0f);
    EXPECT_FLOAT_EQ(position.z, 2.0f);
    EXPECT_FLOAT_EQ(at.x, 1.0f);
}

// The collision damper damps the enemy's contacts by its physics block's
// factor, except contacts with objects of group 53; without another object
// nothing is answered.
TEST_F(BaseEnemyEventsTest, TheDamperAnswerFollowsTheOtherObjectsGroup)
{
    constexpr uint32_t kUndampedGroup = 53;
    constexpr float kfFactor = 0.25f;
    // The factor is the third word of the block's content, after the slot number and an unused 0.
    mSlotBlocks[EnemyParamsHelper::SLOT_PHYSICS] = {
        Block(kPlainType, {EnemyParamsHelper::SLOT_PHYSICS, 0, F(kfFactor)})};
    AddEnemyPackage();
    GOGameObj* object = Ready();
    GOGameObj* other = Built("other");
    const GameObjHandle self = Enemy(object)->mhSelf;
    // The enemy may be either owner of the contact; the first two rows swap the sides. For group
    // 53 the result is written as 0 and the factor left alone. With no other object both keep
    // their starting values, 7 and -1.
    const struct {
        GameObjHandle a;
        GameObjHandle b;
        uint32_t otherGroup;
        uint8_t result;
        float factor;
    } cases[] = {
        {self, other->GetHandle(), 0, 1, kfFactor},
        {other->GetHandle(), self, 0, 1, kfFactor},
        {self, other->GetHandle(), kUndampedGroup, 0, -1.0f},
        {self, kNoGameObjHandle, 0, 7, -1.0f},
    };
    for (const auto& c : cases) {
        // Set on the object itself, because the message carries handles and no group.
        other->groupId = c.otherGroup;
        PSDamper_Update_MsgData msg;
        msg.ownerA = c.a;
        msg.ownerB = c.b;
        msg.result = 7;
        msg.factor = -1.0f;
        Send(object, PSDamper_Update_MsgData::kMsgId, &msg);
        EXPECT_EQ(msg.result, c.result) << c.otherGroup;
        EXPECT_EQ(msg.factor, c.factor) << c.otherGroup;
    }
}

// Web shots aim at the enemy's position bone (bone slot 2).
TEST_F(BaseEnemyEventsTest, WebShotsAimAtThePositionBone)
{
    constexpr uint32_t kPositionSlot = 2;
    constexpr uint8_t kBone = 5;
    AddEnemyPackage();
    GOGameObj* object = Ready();
    FixtureEnemy& enemy = *Enemy(object);
    // The bone number differs from the slot number, so an aim that used the slot 2 as a bone would
    // fail.
    enemy.mauiBones[kPositionSlot] = kBone;
    PositionHelper aim;
    Send(object, WebshotTargetModule::kMsgGetAimPoint, &aim);
    EXPECT_EQ(aim.GetObjHandle(), enemy.mhSelf);
    EXPECT_EQ(aim.GetBone(), kBone);
}

// A dead enemy's key primitive stops colliding with other objects.
TEST_F(BaseEnemyEventsTest, DeactivatingObjectCollisionsClearsTheKeyPrimitivesObjectFlags)
{
    constexpr uint32_t kKeyPrimitive = 3;
    constexpr uint32_t kObjectCollisionFlags = 0x182;
    // Static so that the hook below can use it without a capture, and cleared next because it
    // would keep entries from an earlier run of the test.
    static std::vector<std::pair<uint32_t, uint32_t>> removed;
    removed.clear();
    AddEnemyPackage();
    GOGameObj* object = Ready();
    APIPhysic* saved = gpAPIPhysic;
    APIPhysic physic = *gpAPIPhysic;
    physic.ColPrimCollisionFlagsObjRemove = [](GameObjHandle, GetObjParams*, unsigned int prim, unsigned int flags) {
        removed.emplace_back(prim, flags);
    };
    gpAPIPhysic = &physic;
    AsEnemy(object, [](FixtureEnemy& e) {
        // Without a key primitive the call must not reach the physics. The list compared at the
        // end has one entry, from the second call.
        e.muiKeyPrimitive = BaseEnemy::kNoPrimitive;
        e.DeactivateObjCol();
        e.muiKeyPrimitive = kKeyPrimitive;
        e.DeactivateObjCol();
    });
    gpAPIPhysic = saved;
    EXPECT_EQ(removed, (std::vector<std::pair<uint32_t, uint32_t>>{{kKeyPrimitive, kObjectCollisionFlags}}));
}

} // namespace

} // namespace BaseEnemyEventsTest_cpp
