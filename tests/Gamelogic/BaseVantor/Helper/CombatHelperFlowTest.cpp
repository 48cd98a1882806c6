// The combat flow: which attack type a situation calls for, step by step.
#include "CombatRig.h"

namespace CombatHelperFlowTest_cpp {

namespace {

using H = CombatHelper;

// One row of the flow table. The setup function changes a fresh target, record and helper just
// before the query, and expected is the attack type that must come back.
struct FlowCase {
    const char* name;
    std::function<void(CombatRig::Target&, CombatHelperData&, CombatHelper&)> setup;
    bool targetIsEnemy;
    uint32_t expected;
};

// Adds nothing to the rig; it gives the suite its own name and lets the tests use the rig's Target
// type directly.
class CombatHelperFlowTest : public CombatRig {};

// Each row starts from a situation that gives the plain opener, 22, and changes only what it
// needs. Rows with several conditions set also show which one is decided first.
TEST_F(CombatHelperFlowTest, FlowTable)
{
    const auto none = [](Target&, CombatHelperData&, CombatHelper&) {};
    const FlowCase cases[] = {
        {"target not an enemy", none, false, 20},
        {"target state 0x80", [](Target&, CombatHelperData& r, CombatHelper&) { r.muiTargetStateFlags = 0x80; }, true,
         19},
        {"no target", [](Target&, CombatHelperData& r, CombatHelper&) { r.mhTarget = kNoGameObjHandle; }, false, 19},
        {"restricted target", [](Target&, CombatHelperData& r, CombatHelper&) { r.mbRestricted = 1; }, true, 19},
        {"stand-alone only", [](Target&, CombatHelperData&, CombatHelper& h) { h.mbStandAloneOnly = 1; }, true, 19},
        {"forced blocked", [](Target& t, CombatHelperData&, CombatHelper& h) { h.ForceBlockedAttack(t.Handle()); },
         true, 2},
        {"special answer with hero bit 0",
         [](Target& t, CombatHelperData& r, CombatHelper&) {
             // Hero bit 0 would lead to a finisher and mbNoFinisher is set as well, yet the
             // special answer decides and gives 12. Without the hero bit, the next row falls back
             // to the opener.
             t.mFlow.mbSpecial = 1;
             r.muiHeroStateFlags = 0x1;
             t.mFlow.mbNoFinisher = 1;
         },
         true, 12},
        {"special answer without hero bit 0",
         [](Target& t, CombatHelperData&, CombatHelper&) { t.mFlow.mbSpecial = 1; }, true, 22},
        {"environment found", [](Target&, CombatHelperData& r, CombatHelper&) { r.mucEnvironment = 1; }, true, 30},
        {"finisher on the last enemy",
         [](Target&, CombatHelperData& r, CombatHelper& h) {
             // The same hero bit gives 16 in the next row, so being the last enemy is what changes
             // the finisher to 14.
             r.muiHeroStateFlags = 0x1;
             h.mbLastEnemy = 1;
         },
         true, 14},
        {"finisher", [](Target&, CombatHelperData& r, CombatHelper&) { r.muiHeroStateFlags = 0x1; }, true, 16},
        {"finisher refused by the answer",
         [](Target& t, CombatHelperData& r, CombatHelper&) {
             r.muiHeroStateFlags = 0x1;
             // A count of 2 in the target's answer is enough to turn the finisher into an opener.
             t.mFlow.muiCount = 2;
         },
         true, 22},
        {"finisher on a heavy archetype from the front",
         [](Target&, CombatHelperData& r, CombatHelper&) {
             r.muiHeroStateFlags = 0x1;
             // This archetype refuses a finisher from the front. The next row uses another one,
             // 18, with the hero behind it, and there the finisher is allowed.
             r.muiArchetype = 10;
         },
         true, 22},
        {"finisher on a heavy archetype from behind",
         [](Target&, CombatHelperData& r, CombatHelper&) {
             r.muiHeroStateFlags = 0x1;
             r.muiArchetype = 18;
             r.muiHeroPositionBits = H::kHeroBehind;
         },
         true, 16},
        {"streak continuation near",
         [](Target&, CombatHelperData&, CombatHelper& h) {
             // A streak of 5 lies below the threshold and 25 above it. A continuation also needs a
             // previous attack type, which is why 22 is set here.
             h.mfCombatStreak = 5.0f;
             h.SetCurrentAttackType(22);
         },
         true, 20},
        {"streak continuation far",
         [](Target&, CombatHelperData& r, CombatHelper& h) {
             h.mfCombatStreak = 5.0f;
             h.SetCurrentAttackType(22);
             r.mfDistance = 4.0f;
         },
         true, 21},
        {"streak over the threshold near",
         [](Target&, CombatHelperData& r, CombatHelper& h) {
             h.mfCombatStreak = 25.0f;
             h.SetCurrentAttackType(22);
             // The pair of rows pins the limit: 3.9 still counts as near and gives 24, while
             // exactly 4.0 counts as far and gives 25.
             r.mfDistance = 3.9f;
         },
         true, 24},
        {"streak over the threshold far",
         [](Target&, CombatHelperData& r, CombatHelper& h) {
             h.mfCombatStreak = 25.0f;
             h.SetCurrentAttackType(22);
             r.mfDistance = 4.0f;
         },
         true, 25},
        {"no continuation after a jump",
         [](Target&, CombatHelperData&, CombatHelper& h) {
             h.mfCombatStreak = 5.0f;
             // After type 13 the streak does not continue, and the same streak of 5 leads to an
             // opener again.
             h.SetCurrentAttackType(13);
         },
         true, 22},
        {"no continuation on a new target",
         [](Target&, CombatHelperData&, CombatHelper& h) {
             h.mfCombatStreak = 30.0f;
             h.SetCurrentAttackType(22);
             // With a new target even a streak over the threshold starts afresh, with the streak
             // opener 23 in place of 24.
             h.mbNewTarget = 1;
         },
         true, 23},
        {"hero state 0x800", [](Target&, CombatHelperData& r, CombatHelper&) { r.muiHeroStateFlags = 0x800; }, true, 1},
        {"hero state 0x8", [](Target&, CombatHelperData& r, CombatHelper&) { r.muiHeroStateFlags = 0x8; }, true, 1},
        {"opener", none, true, 22},
    };
    for (const FlowCase& c : cases) {
        // The rows change the streak, the forced targets and other flags in the helper, so each
        // row needs a new one.
        mHelper.reset();
        Target& target = AddTarget(BXVector3(0.0f, 0.0f, 1.0f));
        CombatHelperData record = RecordFor(target);
        c.setup(target, record, Helper());
        EXPECT_EQ(Helper().GetCombatFlow(record, c.targetIsEnemy), c.expected) << c.name;
    }
}

TEST_F(CombatHelperFlowTest, FinisherNodesAndBlockedFinisherFallThrough)
{
    AddBlock(0xB10C0002u, CombatMoveListBuilder::BuildWordList({16}));
    // Choosing either of these nodes first makes it the current node, and the finisher is then
    // refused.
    for (const uint32_t node : {294u, 295u}) {
        mHelper.reset();
        std::vector<CombatMoveDesc> moves(1);
        moves[0].muiNode = node;
        moves[0].muiType = 22;
        HelperWithList(22, moves);
        Target& target = AddTarget(BXVector3(0.0f, 0.0f, 1.0f));
        Frame({kAttack}, {}, {{kAttack, 1.0f}});
        Helper().CheckCombatInput();
        CombatHelperData record = RecordFor(target);
        CombatData data;
        ASSERT_TRUE(Helper().CheckCombatMove(data, record, false));
        // The hero bit is set only after the choice, because with it set earlier the search itself
        // would go for a finisher and not use list 22.
        record.muiHeroStateFlags = 0x1;
        EXPECT_EQ(Helper().GetCombatFlow(record, true), 22u) << node;
    }
    // The second way to lose the finisher: the target's blocking list names type 16, so the flow
    // goes on to the opener.
    mHelper.reset();
    Target& target = AddTarget(BXVector3(0.0f, 0.0f, 1.0f));
    CombatHelperData record = RecordFor(target);
    record.muiHeroStateFlags = 0x1;
    record.mpBlockingList = Block(0xB10C0002u);
    EXPECT_EQ(Helper().GetCombatFlow(record, true), 22u);
}

TEST_F(CombatHelperFlowTest, FlowAsksTheTargetOnceAndForcedBlockUsesItsOwnMove)
{
    CombatMoveDesc own;
    own.muiNode = 310;
    own.muiType = 2;
    AddBlock(0x0E0E0002u, CombatMoveListBuilder::BuildRecord(own));
    Target& target = AddTarget(BXVector3(0.0f, 0.0f, 1.0f));
    Helper().ForceBlockedAttack(target.Handle());
    // Forcing the same target twice must leave a single entry, so one clear is enough to remove
    // it.
    Helper().ForceBlockedAttack(target.Handle());
    EXPECT_EQ(Helper().GetForcedBlocked().GetCount(), 1u);
    Frame({kAttack}, {}, {{kAttack, 1.0f}});
    Helper().CheckCombatInput();
    CombatHelperData record = RecordFor(target);
    CombatData data;
    EXPECT_FALSE(Helper().CheckCombatMove(data, record, false)); // no move answered
    // The move comes from the target's answer, so once the target has one the same search succeeds
    // within the same frame.
    target.mpOwnMove = reinterpret_cast<const ParamDescBlocks::CombatMoveArgs*>(Block(0x0E0E0002u));
    ASSERT_TRUE(Helper().CheckCombatMove(data, record, false));
    EXPECT_EQ(data.muiCombatNode, 310u);
    // Each of the two searches sends one start message and one request for the move. The general
    // flow query is not sent at all, since the forced block settles the type first.
    EXPECT_EQ(target.Count(H::kMsgFlowStart), 2u);
    EXPECT_EQ(target.Count(H::kMsgForcedBlockMove), 2u);
    EXPECT_EQ(target.Count(H::kMsgFlowQuery), 0u);
    Helper().ClearForceBlockedAttack(target.Handle());
    EXPECT_TRUE(Helper().GetForcedBlocked().IsEmpty());
}

TEST_F(CombatHelperFlowTest, OpenerFallsBackToTheStandAloneList)
{
    std::vector<CombatMoveDesc> opener(1), standAlone(1);
    opener[0].muiNode = 250;
    // The target stands one unit away, so the only opener fails its distance test and the search
    // has to look elsewhere.
    opener[0].mfMinDistance = 10.0f; // never near enough
    standAlone[0].muiNode = 260;
    standAlone[0].muiType = 19;
    // The list of type 19 is stored beside the opener list, and node 260 can only come from there.
    AddBlock(kListNameBase + 19, CombatMoveListBuilder::Build(standAlone));
    HelperWithList(22, opener);
    Target& target = AddTarget(BXVector3(0.0f, 0.0f, 1.0f));
    Frame({kAttack}, {}, {{kAttack, 1.0f}});
    Helper().CheckCombatInput();
    CombatHelperData record = RecordFor(target);
    CombatData data;
    ASSERT_TRUE(Helper().CheckCombatMove(data, record, false));
    EXPECT_EQ(data.muiCombatNode, 260u);
}

} // namespace

} // namespace CombatHelperFlowTest_cpp
