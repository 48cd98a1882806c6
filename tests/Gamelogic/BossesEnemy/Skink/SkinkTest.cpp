// The Skink: its main tree, the answers to its attack modules and the
// hero's synchronisation filter, the move to the closest ring when it
// fights alone, the drone call with its token pacing and fallback points,
// and the area blasts on the hero and on the enemies around.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "CreatureBossRig.h"
#include "Gamelogic/BaseEnemies/Manager/TokenManager.h"
#include "Gamelogic/BaseGameplay/Manager/CombatTableManager.h"
#include "Gamelogic/BossesEnemy/Skink/CreatureBossUtil.h"
#include "Gamelogic/BossesEnemy/Skink/Skink.h"

namespace SkinkTest_cpp {

namespace {

using namespace creaturebossrig;

// The parameter block carries these two names and SetUp registers the point objects under them,
// which is how the Skink gets from its data to the handles.
constexpr uint32_t kFirstPointName = 0x5C0FB001;
constexpr uint32_t kSecondPointName = 0x5C0FB002;
constexpr float kHalfSpacing = 1.5f;
// The enemy blast uses 4.0, 30 and type 7 where the hero's block in the tests uses 2.5, 10 and
// type 3, so a mix-up of the two blocks fails the checks.
constexpr float kEnemyBlastRadius = 4.0f;
constexpr int32_t kEnemyBlastDamage = 30;
constexpr uint32_t kEnemyBlastType = 7;

// Adds the two fallback points and an emptied combat table to the rig. Ready makes a set-up Skink,
// UpdateMain runs one frame of its main state, and Blast plays its blast event.
class SkinkTest : public CreatureBossRig {
protected:
    void SetUp() override
    {
        CreatureBossRig::SetUp();
        // The table is static and would carry entries from one test into the next, so it is
        // emptied both here and in TearDown.
        CombatTableManager::smEnemiesArray.Clear();
        mpFirst = Built("first point");
        mpSecond = Built("second point");
        // The points are registered before any test makes its Skink, so its set-up can already
        // resolve the names.
        gpGameObjMgrPtr->SetObjectHandle(GAMEOBJ_BASE, kFirstPointName, mpFirst->GetHandle());
        gpGameObjMgrPtr->SetObjectHandle(GAMEOBJ_BASE, kSecondPointName, mpSecond->GetHandle());
    }

    void TearDown() override
    {
        CombatTableManager::smEnemiesArray.Clear();
        CreatureBossRig::TearDown();
    }

    // The Skink's parameter block: both fallback points, the half spacing
    // and the enemy blast embedded at the end unless the offset is given.
    static Bytes SkinkBlock(int32_t blastOffset = -1,
                            const Bytes& blast = HitDamageBlock(kEnemyBlastType, kEnemyBlastRadius, kEnemyBlastDamage))
    {
        // Three zero words come first, then the two names, the half spacing, and a pair of
        // halfwords that begins with the offset of the enemy blast.
        romwriter::ArgsRecordWriter w(Skink::kParamsType);
        w.U32(0).U32(0).U32(0).U32(kFirstPointName).U32(kSecondPointName).F32(kHalfSpacing);
        w.U16(0).U16(0);
        // A negative offset asks for a proper record. Otherwise the number is written as it is and
        // the blast is not appended, so the offset refers to bytes that hold no such record.
        if (blastOffset < 0)
            Embed(w, Skink::kParamsEnemyBlast, blast);
        else
            w.PatchU16(Skink::kParamsEnemyBlast, static_cast<uint16_t>(blastOffset));
        return w.Build();
    }

    // Each call places another Skink. The default gives it the full block, while an empty list
    // leaves it without one.
    GOGameObj* Ready(const std::vector<Bytes>& own = {SkinkBlock()}) { return ReadyBoss("Skink", own); }

    static Skink& S(GOGameObj* object) { return Boss<Skink>(object); }

    static void UpdateMain(GOGameObj* object)
    {
        Run<Skink>(object, [](Skink& skink) { skink.UpdateMain(kFrame); });
    }

    // Replaces the table with count entries that set nothing but their state, so a test controls
    // how many enemies seem to be fighting.
    static void SetInCombat(uint32_t count)
    {
        CombatTableManager::smEnemiesArray.Clear();
        for (uint32_t i = 0; i < count; ++i) {
            CombatTableManager::CombatTableInfo entry;
            entry.muiState = CombatTableManager::kStateInCombat;
            CombatTableManager::smEnemiesArray.PushBack(entry);
        }
    }

    // Sets the position with a fixed upright, +z-facing orientation.
    static void PlaceAt(GameObjHandle object, const BUVector3& where)
    {
        const BUVector3 up(0.0f, 1.0f, 0.0f), at(0.0f, 0.0f, 1.0f);
        GLAPIGameObj::SetPos(object, nullptr, &up, &at, &where);
    }
    static BUVector3 PosOf(GOGameObj* object)
    {
        BUVector3 pos;
        GLAPIGameObj::GetPos(object->GetHandle(), nullptr, nullptr, nullptr, nullptr, &pos);
        return pos;
    }

    void Blast(GOGameObj* object, const GLParamBlock* heroBlock)
    {
        // The event lives on this stack frame and is handled before the function returns. The
        // flush then delivers anything the handler posted, so mAreas can be read straight after
        // the call. The block may be null.
        AnimEvent_MsgData event = Event(Skink::kAnimEventBlast, heroBlock);
        Run<Skink>(object, [&event](Skink& skink) { skink.HandleAnimEvent(&event); });
        FlushAll();
    }

    GOGameObj* mpFirst = nullptr;
    GOGameObj* mpSecond = nullptr;
};

TEST_F(SkinkTest, TheTreeFightsLeavesAlertsAndPatrolsInThatOrder)
{
    Skink& skink = S(Ready());
    CreatureBossTree& tree = skink.mTree;
    // Some nodes are members of the tree and others of the Skink itself. Every expected node is
    // named, so a foreign node shows up as a question mark in the dump.
    const std::map<const BTBaseNode*, std::string> names = {
        {&tree.mRoot, "root"},
        {&tree.mFight, "fight"},
        {&tree.mCheckAware, "check 9"},
        {&tree.mInCombat, "in combat"},
        {&skink.mSearchResetNode, "search reset"},
        {&tree.mAttackLoop, "until fail"},
        {&tree.mAttackChoice, "attack?"},
        {&tree.mAttackSequence, "attack sequence"},
        {&tree.mAttackParallel, "parallel"},
        {&tree.mAwareLoop, "aware until fail"},
        {&tree.mCheckStillAware, "check 9 (loop)"},
        {&tree.mAttack, "attack"},
        {&tree.mLeaveCombat, "leave combat"},
        {&tree.mCheckAttacking, "check 7"},
        {&tree.mOutCombat, "out combat"},
        {&tree.mAlerted, "alerted"},
        {&tree.mCheckAlert, "check 14"},
        {&skink.mPatrolRestartNode, "patrol restart"},
        {&skink.mPatrolGraphNode, "patrol graph"},
        {&skink.mAlertNode, "alert"},
        {&skink.mPatrolNode, "patrol"},
    };
    std::vector<std::string> dump;
    Dump(tree.mRoot, names, dump);
    // Read depth first: the fight branch runs from its awareness check to the out-of-combat node,
    // and the alert and patrol nodes follow it. A node added, dropped or moved in this order
    // changes the list.
    EXPECT_EQ(dump, (std::vector<std::string>{
                        "root",           "fight",    "check 9",         "in combat",    "search reset",
                        "until fail",     "attack?",  "attack sequence", "parallel",     "aware until fail",
                        "check 9 (loop)", "attack",   "leave combat",    "check 7",      "out combat",
                        "alerted",        "check 14", "patrol restart",  "patrol graph", "alert",
                        "patrol"}));
    // The flag is a mask and not a bit number: check 9 tests bit 9, which is 512, check 7 tests
    // 128 and check 14 tests 16384.
    EXPECT_EQ(tree.mCheckAware.GetFlag(), 1u << 9);
    EXPECT_EQ(tree.mCheckAttacking.GetFlag(), 1u << 7);
    EXPECT_EQ(tree.mCheckAlert.GetFlag(), 1u << 14);
    // The ids are written out as numbers, so a changed constant in the class fails here instead of
    // changing the expectation along with it.
    EXPECT_EQ(skink.mSearchResetNode.muiMessageId, 0xB660EF3Du);
    EXPECT_EQ(skink.mPatrolRestartNode.muiMessageId, 0x843F2027u);
    EXPECT_EQ(skink.mPatrolGraphNode.muiMessageId, 0xD69F7EC7u);
}

TEST_F(SkinkTest, SetUpFindsItsBlockAndPointsAndForbidsSynchronisation)
{
    GOGameObj* object = Ready();
    Skink& skink = S(object);
    // The remaining checks depend on the block having been found, so the test stops without it.
    ASSERT_NE(skink.GetSkinkParams(), nullptr);
    EXPECT_EQ(skink.GetFallbackPoint(0), mpFirst->GetHandle());
    EXPECT_EQ(skink.GetFallbackPoint(1), mpSecond->GetHandle());
    // Set from the start, before any request has arrived.
    EXPECT_TRUE(skink.GetForceDontSync());
    EXPECT_EQ(skink.GetNextState(Skink::kSlotMain), static_cast<uint32_t>(Skink::STATE_MAIN));
    // The marker is still 0 because no update has yet found the Skink fighting alone.
    EXPECT_EQ(skink.muiRingOneMarker, 0u);
}

TEST_F(SkinkTest, AttackModuleQuestionsGetFixedAnswers)
{
    GOGameObj* object = Ready();
    struct Case {
        uint32_t id;
        uint8_t answer;
    } const cases[] = {{Skink::kMsgCollateralHits, 1}, {Skink::kMsgPromptRefused, 1}, {Skink::kMsgFrontOnly, 0}};
    for (const Case& c : cases) {
        // Starts from a value that is neither 0 nor 1. Without it, a handler that wrote nothing
        // could pass the case whose answer is 0.
        uint8_t answer = 0x5A;
        EXPECT_EQ(Send(object, c.id, &answer), 1u);
        EXPECT_EQ(answer, c.answer) << std::hex << c.id;
    }
}

TEST_F(SkinkTest, OnlyTheInterludeSynchronisationReachesTheMiniBoss)
{
    GOGameObj* object = Ready();
    for (uint32_t type : {0u, 2u, 11u, 13u, 29u}) {
        SyncRequest request;
        request.muiType = type;
        // Refused types are answered with 1 too, so the return value tells nothing. What shows the
        // refusal is that the stored request still has no attack type.
        EXPECT_EQ(Send(object, BaseEnemyCombatSync::kMsgSyncRequest, &request), 1u);
        EXPECT_EQ(S(object).mCombatSync.mRequest.muiAttackType, CombatSyncRequest::kNoAttackType) << type;
    }
    SyncRequest request;
    // Sent last to the same object, so the earlier refusals are shown not to block a request that
    // is accepted.
    request.muiType = CreatureBossUtil::kSyncTypeAccepted;
    Send(object, BaseEnemyCombatSync::kMsgSyncRequest, &request);
    EXPECT_EQ(S(object).mCombatSync.mRequest.muiAttackType, CreatureBossUtil::kSyncTypeAccepted);
}

TEST_F(SkinkTest, FightingAloneMovesItToTheFirstRingForGood)
{
    GOGameObj* object = Ready();
    Skink& skink = S(object);
    const uint32_t dataRing = skink.mEnemyBank.muiWantedRing;
    // If the data already asked for the ring used when alone, the move could not be seen, so the
    // test stops in that case.
    ASSERT_NE(dataRing, Skink::kEnemyRingAlone);
    // The steps run in order on one Skink. Three or two enemies in combat leave the ring from the
    // data. One makes it alone and switches to ring 1. Four end the solitude, yet the ring stays
    // 1. An empty table also counts as alone.
    struct Step {
        uint32_t inCombat;
        bool alone;
        uint32_t ring;
    } const steps[] = {{3, false, dataRing}, {2, false, dataRing}, {1, true, 1}, {4, false, 1}, {0, true, 1}};
    for (const Step& step : steps) {
        SetInCombat(step.inCombat);
        UpdateMain(object);
        EXPECT_EQ(skink.IsAlone(), step.alone) << step.inCombat;
        EXPECT_EQ(skink.mEnemyBank.muiWantedRing, step.ring) << step.inCombat;
    }
    // The marker stays set although the Skink was not alone in one of the later steps.
    EXPECT_EQ(skink.muiRingOneMarker, 1u);
}

TEST_F(SkinkTest, TheDroneCallPacesTokensAndPlacesFallbackPointsTowardTheHero)
{
    GOGameObj* object = Ready();
    // Three enemies in combat keep the Skink from counting as alone, so the change of ring stays
    // out of this test.
    SetInCombat(3);
    // The hero is 10 away along x and 3 higher. The height difference is there to show that the
    // points ignore it.
    PlaceAt(object->GetHandle(), BUVector3(1.0f, 0.0f, 2.0f));
    PlaceAt(Hero(), BUVector3(11.0f, 3.0f, 2.0f));
    Skink& skink = S(object);
    // Asks for the drone call by hand. The next main update takes the request and sets it back to
    // 0.
    skink.muiRequest = 1;
    UpdateMain(object);
    EXPECT_EQ(skink.muiRequest, 0u);
    EXPECT_EQ(skink.muiTokenHoldMarker, 1u);
    // Has to be read before the flush, while the event is still waiting in the queue.
    const auto events = PostedWith(BaseEnemy::kMsgThrowEvent);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->muiLength, 1u);
    EXPECT_EQ(*static_cast<const uint8_t*>(events[0]->mpPayload), BaseEnemy::EVENT_MINIBOSS_TAUNT);
    // The prompt removal is already recorded although nothing has been flushed, so it was sent
    // directly and not posted.
    EXPECT_EQ(mPrompts, (std::vector<Noted>{{HUDManager::kMsgRemoveButtonPrompt, 0}}));
    FlushAll();
    // Token messages are recorded as raw words, so the expected pause is turned into the same
    // bits. The comparison is therefore exact, with no tolerance.
    float pause = 5.33f;
    uint32_t pauseBits;
    std::memcpy(&pauseBits, &pause, sizeof pauseBits);
    // The pause is sent at once; the two releases wait for the flush.
    EXPECT_EQ(mTokens, (std::vector<Noted>{{TokenManager::kMsgSuspend, pauseBits},
                                           {TokenManager::kMsgMeleeTokenBack, 0xFFFFFFFFu},
                                           {TokenManager::kMsgForceMeleeTokenBack, 0}}));

    // Centre 0.8 of the way to the hero on the ground plane, the points
    // the half spacing to either side of it.
    const BUVector3 first = PosOf(mpFirst), second = PosOf(mpSecond);
    // From x = 1, 0.8 of the 10 units gives 9 for both points. The line to the hero runs along x,
    // so the spacing goes along z: 2 + 1.5 = 3.5 and 2 - 1.5 = 0.5.
    EXPECT_NEAR(first.x, 9.0f, 1e-4f);
    EXPECT_NEAR(second.x, 9.0f, 1e-4f);
    // Height stays at the Skink's 0 and takes nothing from the hero's 3.
    EXPECT_NEAR(first.y, 0.0f, 1e-4f);
    // The absolute value leaves open which point goes to which side. The next check makes sure
    // they lie on opposite sides.
    EXPECT_NEAR(std::fabs(first.z - 2.0f), kHalfSpacing, 1e-4f);
    EXPECT_NEAR(first.z - 2.0f, -(second.z - 2.0f), 1e-4f);

    // Nothing more until the next request.
    mTokens.clear();
    // The request is 0 by now, so this update must send nothing. The flush that follows would also
    // bring out anything merely posted.
    UpdateMain(object);
    FlushAll();
    EXPECT_TRUE(mTokens.empty());
}

TEST_F(SkinkTest, WithoutItsBlockTheFallbackPointsStayPutAndEnemiesTakeNoBlast)
{
    // The empty list leaves the Skink without blocks of its own.
    GOGameObj* object = Ready({});
    Skink& skink = S(object);
    EXPECT_EQ(skink.GetSkinkParams(), nullptr);
    // The point objects are still registered under their names, but those names would come from
    // the block, so the handles stay unset.
    EXPECT_EQ(skink.GetFallbackPoint(0), kNoGameObjHandle);
    PlaceAt(mpFirst->GetHandle(), BUVector3(5.0f, 5.0f, 5.0f));
    skink.muiRequest = 1;
    SetInCombat(3);
    UpdateMain(object);
    EXPECT_NEAR(PosOf(mpFirst).x, 5.0f, 1e-6f);
    // The request is used up even though no point could be moved, so it does not come back on the
    // next update.
    EXPECT_EQ(skink.muiRequest, 0u);

    const Bytes heroBlast = HitDamageBlock(3, 2.5f, 10);
    // The block refers to the bytes of heroBlast, so both locals have to last until the blast is
    // done.
    GLParamBlock held;
    held.SetParamBlock(reinterpret_cast<const BaseArgs*>(heroBlast.data()));
    Blast(object, &held);
    // The ground ray hits by default, so the hero's blast goes out. The enemy blast needs the
    // missing block, which leaves a single area.
    ASSERT_EQ(mAreas.size(), 1u);
    EXPECT_EQ(mAreas[0].mCast.objectMask, Skink::kHeroBlastMask);
}

TEST_F(SkinkTest, TheHeroTakesTheBlastOnlyNearTheGroundTheEnemiesAlways)
{
    GOGameObj* object = Ready();
    PlaceAt(object->GetHandle(), BUVector3(0.0f, 0.0f, 0.0f));
    // The hero is 3 to the side and 4 up, so a ray or blast centre taken from the wrong character
    // shows in the numbers below.
    PlaceAt(Hero(), BUVector3(3.0f, 4.0f, 0.0f));
    const Bytes heroBlast = HitDamageBlock(3, 2.5f, 10);
    GLParamBlock held;
    held.SetParamBlock(reinterpret_cast<const BaseArgs*>(heroBlast.data()));
    // Both rounds use the same Skink. The areas and rays are emptied each time so that the counts
    // belong to one blast.
    for (bool onGround : {true, false}) {
        mAreas.clear();
        sRays.clear();
        sbRayHits = onGround;
        Blast(object, &held);
        // Two blasts but one ray: ground is looked for under the hero alone. It starts 1 above his
        // y of 4, at 5, and goes down 2, ending 1 below him at 3.
        ASSERT_EQ(sRays.size(), 1u);
        EXPECT_NEAR(sRays[0].start.y, 5.0f, 1e-6f);
        EXPECT_NEAR(sRays[0].rayVector.y, -2.0f, 1e-6f);
        // Without ground the hero's area is missing and the enemies' area remains.
        ASSERT_EQ(mAreas.size(), onGround ? 2u : 1u);
        // The enemy area is sent first, so index 0 is valid in both rounds and index 1 exists only
        // when the ray hit.
        const AoeDataIn& enemies = mAreas[0];
        EXPECT_EQ(enemies.mCast.objectMask, Skink::kEnemyBlastMask);
        EXPECT_EQ(enemies.mCast.radius, kEnemyBlastRadius);
        EXPECT_EQ(enemies.mHit.muiType, kEnemyBlastType);
        EXPECT_EQ(enemies.mHit.miMinDamage, kEnemyBlastDamage);
        EXPECT_EQ(enemies.mHit.miMaxDamage, kEnemyBlastDamage);
        EXPECT_EQ(enemies.mHit.muiHitFlags, Skink::kBlastRequestKind);
        EXPECT_EQ(enemies.mCast.requester, object->GetHandle());
        if (!onGround)
            continue;
        const AoeDataIn& hero = mAreas[1];
        EXPECT_EQ(hero.mCast.objectMask, Skink::kHeroBlastMask);
        EXPECT_EQ(hero.mCast.radius, 2.5f);
        EXPECT_EQ(hero.mHit.muiType, 3u);
        EXPECT_EQ(hero.mHit.miMaxDamage, 10);
        // The centre is the Skink's x of 0 and not the hero's 3.
        EXPECT_NEAR(hero.mCast.centre.x, 0.0f, 1e-6f);
    }
}

TEST_F(SkinkTest, AnEnemyBlastBlockOutsideTheParameterBlockCountsAsMissing)
{
    // The block is 40 bytes up to the offset field; a record at 40 + k.
    struct Case {
        // Offsets count from the field at byte 40, and -1 asks for a properly embedded record. An
        // offset of 400 would point to byte 440, while 2 points to byte 42, inside the offset pair
        // itself.
        int32_t offset;
        Bytes blast;
        bool blasts;
    } const cases[] = {
        {-1, HitDamageBlock(1, 1.0f, 1), true},
        {0, HitDamageBlock(1, 1.0f, 1), false},   // no block
        {400, HitDamageBlock(1, 1.0f, 1), false}, // past the end
        {2, HitDamageBlock(1, 1.0f, 1), false},   // header cut by the end
    };
    for (const Case& c : cases) {
        mAreas.clear();
        // Each case needs a Skink of its own, because the block is given before set-up.
        GOGameObj* object = Ready({SkinkBlock(c.offset, c.blast)});
        // With no ground under the hero and no hero block, any recorded area has to be the enemy
        // blast. The setting still holds for the oversized record after the loop.
        sbRayHits = false;
        Blast(object, nullptr);
        EXPECT_EQ(mAreas.size(), c.blasts ? 1u : 0u) << c.offset;
    }
    // A record whose size word reaches past its parameter block.
    Bytes oversized = HitDamageBlock(1, 1.0f, 1);
    // Overwrites the lowest byte of the record's size word, so the record claims 200 bytes. The
    // offset itself is good here, and the size alone has to rule the record out.
    oversized[0] = 200;
    mAreas.clear();
    GOGameObj* object = Ready({SkinkBlock(-1, oversized)});
    Blast(object, nullptr);
    EXPECT_TRUE(mAreas.empty());
}

TEST_F(SkinkTest, TokenEventsPauseAndReleaseTheHold)
{
    GOGameObj* object = Ready();
    Skink& skink = S(object);
    // Sets the hold by hand instead of going through a drone call, so the release event has
    // something to let go.
    skink.muiTokenHoldMarker = 1;
    AnimEvent_MsgData release = Event(Skink::kAnimEventReleaseTokenHold);
    AnimEvent_MsgData pause = Event(Skink::kAnimEventTokenPause);
    // The release is handled first, yet the record below shows the pause first: the pause is sent
    // at once and the release is posted for the flush.
    Run<Skink>(object, [&](Skink& s) {
        EXPECT_TRUE(s.HandleAnimEvent(&release));
        EXPECT_TRUE(s.HandleAnimEvent(&pause));
    });
    // The marker is already cleared before the posted release has been delivered.
    EXPECT_EQ(skink.muiTokenHoldMarker, 0u);
    FlushAll();
    // The event's pause is 3.1, shorter than the 5.33 of the drone call, and is compared by its
    // bits.
    float value = 3.1f;
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    EXPECT_EQ(mTokens,
              (std::vector<Noted>{{TokenManager::kMsgSuspend, bits}, {TokenManager::kMsgForceMeleeTokenBack, 0}}));
}

// The leap-grab event starts the Skink's leap grab, as it starts the
// Saurian's; the leap-grab state throws it. Other events keep the mini
// boss's handling.
TEST_F(SkinkTest, TheLeapGrabEventStartsTheLeapGrab)
{
    GOGameObj* object = Ready();
    Skink& skink = S(object);
    // Enters the state directly, without running the state machine, and checks the module and the
    // event it picks.
    Run<Skink>(object, [](Skink& s) { s.EnterLeapGrab(BaseObject::kNoState); });
    EXPECT_EQ(skink.GetNextModule(0), &skink.mLeapGrab);
    EXPECT_EQ(skink.muiCurrentEvent, static_cast<uint8_t>(BossLeapGrab::kEventLeapGrab));

    // A second Skink keeps the leap grab chosen above from affecting the check of another event.
    GOGameObj* other = Ready();
    Skink& second = S(other);
    Run<Skink>(other, [](Skink& s) { s.CatchEvent(BaseEnemy::EVENT_MINIBOSS_TAUNT); });
    // Checked first, because without a module the next line would pass without proving anything.
    EXPECT_NE(second.GetNextModule(0), nullptr);
    EXPECT_NE(second.GetNextModule(0), &second.mLeapGrab);
    EXPECT_EQ(second.muiCurrentEvent, static_cast<uint8_t>(BaseEnemy::EVENT_MINIBOSS_TAUNT));
}

} // namespace

} // namespace SkinkTest_cpp
