// Choosing a move from a list: shuffled order with the seeded generator,
// used marks and their reset, one choice a frame, chain rules, the written
// move data and the streak tier.
#include <algorithm>

#include "CombatRig.h"
#include "Gamelogic/BaseVantor/Helper/DodgeAttackData.h"

namespace CombatHelperChoiceTest_cpp {

namespace {

using H = CombatHelper;
using Move = ParamDescBlocks::CombatMoveArgs;

// The attack type of a plain opener. A list for a type is stored under kListNameBase plus that
// type, so this one sits at kListNameBase + 22.
constexpr uint32_t kOpenerType = 22;

// Puts one target near the hero and offers a chooser that spends a fresh frame on each choice.
// Tests vary the move list, the target's record or the helper's state and look at the node that
// comes out.
class CombatHelperChoiceTest : public CombatRig {
protected:
    // Moves of the opener list with nodes first, first + 1, ... (not
    // repeatable), all asking an attack press.
    std::vector<CombatMoveDesc> Moves(uint32_t count, uint32_t first = 220)
    {
        std::vector<CombatMoveDesc> moves(count);
        for (uint32_t i = 0; i < count; ++i)
            moves[i].muiNode = first + i;
        return moves;
    }

    // Chooses with an attack press on a fresh frame; the node, or 547.
    uint32_t Choose(CombatData& data)
    {
        // A new frame is needed for every choice, since a second search in the same frame fails.
        // The input check must follow it and precede the search, so that the press is known when
        // moves are tested.
        Frame({kAttack}, {}, {{kAttack, 1.0f}});
        Helper().CheckCombatInput();
        CombatHelperData record = RecordFor(*mTarget);
        // A failed search leaves data unchanged, so the old node in it must not be returned;
        // kNodeCount stands for no move.
        return Helper().CheckCombatMove(data, record, false) ? data.muiCombatNode : H::kNodeCount;
    }

    void SetUp() override
    {
        CombatRig::SetUp();
        // The distance of one unit matters to the tests that set a minimum distance on a move.
        mTarget = &AddTarget(BXVector3(0.0f, 0.0f, 1.0f));
    }

    Target* mTarget = nullptr;
};

// The shuffle is Fisher-Yates from the last position down with the shared
// generator: same seed, same order; the golden order of seed 0 below.
TEST_F(CombatHelperChoiceTest, SeededShuffleGivesAGoldenOrderAndUsesEachMoveOnce)
{
    HelperWithList(kOpenerType, Moves(5));
    std::vector<uint32_t> order;
    CombatData data;
    for (int i = 0; i < 5; ++i)
        order.push_back(Choose(data));
    // Five calls use up all five moves, so the list shows the complete order without any reset of
    // the marks.
    EXPECT_EQ(order, (std::vector<uint32_t>{220, 221, 223, 224, 222}));

    // Repeat from the same seed with a fresh chooser: same sequence.
    MathUtil::smRandGen.SetSeed(0);
    // Dropping the helper also drops its used marks. The move list stays, because it lives in the
    // rig's blocks and not in the helper.
    mHelper.reset();
    std::vector<uint32_t> again;
    CombatData other;
    for (int i = 0; i < 5; ++i)
        again.push_back(Choose(other));
    EXPECT_EQ(again, order);
    std::vector<uint32_t> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<uint32_t>{220, 221, 222, 223, 224}));
}

TEST_F(CombatHelperChoiceTest, SingleUsableMoveIsNotShuffled)
{
    HelperWithList(kOpenerType, Moves(1));
    CombatData data;
    // An unchanged generator state proves that no random number was drawn, so lists with one
    // usable move do not shift later shuffles.
    const uint32_t state = MathUtil::smRandGen.GetState();
    EXPECT_EQ(Choose(data), 220u);
    EXPECT_EQ(MathUtil::smRandGen.GetState(), state);
    EXPECT_TRUE(Helper().IsNodeUsed(220));
}

TEST_F(CombatHelperChoiceTest, AllMovesUsedClearsTheMarksAndRebuildsWithoutTheChain)
{
    // Two chain moves following each other, then nothing matches the chain
    // of the second: the rebuild ignores the chain (openers only).
    std::vector<CombatMoveDesc> moves = Moves(2);
    // Node 220 may open and asks for 221 next; 221 may not open and asks for 220. The first two
    // choices are therefore fixed whatever the shuffle does.
    moves[0].muiChainMove = 1;
    moves[0].muiChainOpener = 1;
    moves[0].muiChainNode = 221;
    moves[1].muiChainMove = 1;
    moves[1].muiChainNode = 220;
    HelperWithList(kOpenerType, moves);
    CombatData data;
    EXPECT_EQ(Choose(data), 220u);
    EXPECT_EQ(Choose(data), 221u);
    // 220 is used and 221's chain asks for it: nothing available, marks
    // cleared, rebuilt without a previous move: the opener again.
    EXPECT_EQ(Choose(data), 220u);
    // 221 was marked by the second choice, so a missing mark here shows that the marks were really
    // cleared.
    EXPECT_FALSE(Helper().IsNodeUsed(221));
}

TEST_F(CombatHelperChoiceTest, ChainMoveNeedsTheChainOrAnOpener)
{
    // Node 220 stays a plain move, 221 can only follow a chain, and 222 opens the chain that leads
    // to 221.
    std::vector<CombatMoveDesc> moves = Moves(3);
    moves[1].muiChainMove = 1; // a chain move, no opener
    moves[2].muiChainMove = 1;
    moves[2].muiChainOpener = 1;
    moves[2].muiChainNode = 221;
    HelperWithList(kOpenerType, moves);
    CombatData data;
    std::vector<uint32_t> order;
    for (int i = 0; i < 3; ++i)
        order.push_back(Choose(data));
    // 221 never opens; after the opener 222 only 221 may follow.
    const auto opener = std::find(order.begin(), order.end(), 222u);
    ASSERT_NE(opener, order.end());
    // The opener may come last of the three choices, and then there is no follower to check.
    if (opener + 1 != order.end()) {
        EXPECT_EQ(*(opener + 1), 221u);
    }
    EXPECT_NE(order.front(), 221u);
}

TEST_F(CombatHelperChoiceTest, SecondSearchInTheSameFrameFailsAndLeavesTheDataAlone)
{
    HelperWithList(kOpenerType, Moves(2));
    CombatData data;
    ASSERT_NE(Choose(data), H::kNodeCount);
    const CombatData before = data;
    // No new frame is started here, so this search falls in the frame that Choose already used.
    CombatHelperData record = RecordFor(*mTarget);
    EXPECT_FALSE(Helper().CheckCombatMove(data, record, false));
    EXPECT_EQ(data.mpMove, before.mpMove);
    EXPECT_EQ(data.muiCombatNode, before.muiCombatNode);
}

TEST_F(CombatHelperChoiceTest, RepeatableNodeIsNeverMarkedUsed)
{
    // Node 100 is a repeatable one, unlike the 220 range used by the other tests. The single move
    // can therefore be chosen twice without the marks being cleared.
    HelperWithList(kOpenerType, Moves(1, 100));
    CombatData data;
    EXPECT_EQ(Choose(data), 100u);
    EXPECT_FALSE(Helper().IsNodeUsed(100));
    EXPECT_EQ(Choose(data), 100u);
}

TEST_F(CombatHelperChoiceTest, ChosenMoveFillsTheDataWithLinkedTablesAndFactor)
{
    std::vector<CombatMoveDesc> moves = Moves(1);
    moves[0].muiMainTable = 0xAAAA0001u;
    moves[0].muiSecondaryTable = 0xAAAA0002u; // missing block
    moves[0].mfFactor = 1.5f;
    AddBlock(0xAAAA0001u, CombatMoveListBuilder::BuildWordList({7}));
    HelperWithList(kOpenerType, moves);
    CombatData data;
    // A stale value is planted to show that choosing a move resets this field to 0.
    data.muiSpare = 9;
    ASSERT_EQ(Choose(data), 220u);
    EXPECT_EQ(data.mpMainDamageTable, Block(0xAAAA0001u));
    // A table name with no block behind it gives a null pointer rather than a failed choice. The
    // area table, for which the move sets no name, is null too.
    EXPECT_EQ(data.mpSecondaryDamageTable, nullptr);
    EXPECT_EQ(data.mpAreaTable, nullptr);
    // The type comes out as 1 although the move was taken from the list of type 22, so it is not
    // the list's type.
    EXPECT_EQ(data.muiAttackType, 1u);
    EXPECT_EQ(data.muiSpare, 0u);
    EXPECT_FLOAT_EQ(data.mfPlaybackSpeed, 1.5f);
    EXPECT_FLOAT_EQ(data.mfDamageMultiplier, 1.0f);
    // The move is not copied: the pointer leads to the first record inside the list's block, which
    // must therefore outlive the data.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(data.mpMove),
              mBlocks.at(kListNameBase + kOpenerType).data() + CombatMoveListBuilder::kRecordsAt);
    EXPECT_EQ(Helper().GetCurrentNode(), 220u);
}

// Combat parameters with a threshold per upgrade level and three tiers;
// the highest factor of at least 1.0 wins, the later one on a tie.
TEST_F(CombatHelperChoiceTest, StreakAtTheThresholdPicksTheBestTier)
{
    CombatMoveListBuilder params;
    // The header is 64 bytes; the tiers are linked from offset 12, the box edge length sits at 36
    // and the thresholds are linked from offset 60.
    params.Grow(64);
    params.Header(0, 0x1234);
    params.SetFloat(36, 7.0f);
    const size_t thresholds = params.Sub(16);
    const int32_t values[4] = {10, 20, 30, 40};
    std::memcpy(params.mBytes.data() + thresholds, values, sizeof(values));
    params.Link(60, thresholds);
    // Tier records (stride 20): factors 0.5, 2.0, 2.0.
    const size_t tiers = params.mBytes.size();
    params.Grow(tiers + 60);
    // The first factor is below 1.0 and can never win. The other two tie on purpose, to test which
    // one is kept.
    const float factors[3] = {0.5f, 2.0f, 2.0f};
    for (int i = 0; i < 3; ++i) {
        // Each record starts with its own size of 20 bytes and holds its factor at byte 12.
        params.SetWord(tiers + i * 20, 20);
        params.SetFloat(tiers + i * 20 + 12, factors[i]);
    }
    params.Link(12, tiers, 3);
    // The total size goes in last, when the thresholds and tiers have been added.
    params.SetWord(0, static_cast<uint32_t>(params.mBytes.size()));
    AddBlock(H::kCombatParamsName, params.mBytes);

    // The streak list holds nodes 220 and 221 and the opener list 230 and 231, so the chosen node
    // alone tells which list was used.
    AddBlock(kListNameBase + 23, CombatMoveListBuilder::Build(Moves(2)));
    HelperWithList(kOpenerType, Moves(2, 230));
    // Bit 10 gives level 2, which selects the third threshold, 30.
    UpgradeManager::smuiCombatUpgradesUnlocked = 1u << 10; // level 2
    EXPECT_EQ(H::GetCombatUpgradeLevel(), 2u);
    EXPECT_FLOAT_EQ(Helper().GetStreakThreshold(), 30.0f);
    EXPECT_FLOAT_EQ(Helper().GetBoxEdgeLength(), 7.0f);

    Helper().mfCombatStreak = 29.0f;
    CombatData data;
    const uint32_t opener = Choose(data); // below the threshold: an opener (22)
    EXPECT_TRUE(opener == 230 || opener == 231) << opener;
    EXPECT_FLOAT_EQ(data.mfDamageMultiplier, 1.0f);
    EXPECT_EQ(Helper().GetStreakTier(), nullptr);

    // Reaching the threshold exactly is enough: 29 still gave an opener, 30 gives the streak
    // opener.
    Helper().mfCombatStreak = 30.0f;
    // The first choice left an attack type behind, which would make this one a streak continuation
    // instead of an opener. Clearing it keeps the flow at type 23.
    Helper().SetCurrentAttackType(H::kNoAttackType);
    const uint32_t node = Choose(data);
    EXPECT_TRUE(node == 220 || node == 221) << node; // streak opener (23)
    EXPECT_FLOAT_EQ(data.mfDamageMultiplier, 2.0f);
    // Tiers 1 and 2 both have factor 2.0. The later one wins, and its record starts at 2 x 20 = 40
    // bytes after the first.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(Helper().GetStreakTier()),
              mBlocks.at(H::kCombatParamsName).data() + tiers + 40);
}

TEST_F(CombatHelperChoiceTest, FollowUpNode484OfType31BecomesType13)
{
    std::vector<CombatMoveDesc> moves = Moves(1, 484);
    moves[0].muiType = 31;
    HelperWithList(31, moves);
    Frame({kAttack}, {}, {{kAttack, 1.0f}});
    Helper().CheckCombatInput();
    CombatHelperData record = RecordFor(*mTarget);
    // This hero state is set on the record before the search, together with a list of type 31 that
    // holds only node 484.
    record.muiHeroStateFlags = 0x40000;
    CombatData data;
    ASSERT_TRUE(Helper().CheckCombatMove(data, record, true));
    // Only the helper's current type changes to 13; the data keeps the type written in the move,
    // 31.
    EXPECT_EQ(Helper().GetCurrentAttackType(), 13u);
    EXPECT_EQ(data.muiAttackType, 31u);
}

TEST_F(CombatHelperChoiceTest, TargetRefusingAttacksFromBehindTurnsTheHeroToTheFront)
{
    std::vector<CombatMoveDesc> moves = Moves(1);
    moves[0].muiHeroPositionBit = 1; // hero in front (bit value 2)
    HelperWithList(kOpenerType, moves);
    // Zero means that the target refuses attacks from behind.
    mTarget->mucFromBehind = 0;
    Frame({kAttack}, {}, {{kAttack, 1.0f}});
    Helper().CheckCombatInput();
    CombatHelperData record = RecordFor(*mTarget);
    record.muiHeroPositionBits = H::kHeroBehind;
    CombatData data;
    EXPECT_TRUE(Helper().CheckCombatMove(data, record, false));
    // The search rewrites the caller's record, so the position that the hero is turned to is the
    // one the move's position test sees.
    EXPECT_EQ(record.muiHeroPositionBits, H::kHeroInFront);
    EXPECT_EQ(mTarget->Count(H::kMsgAttackFromBehind), 1u);
}

// The block notice goes to the target when it is going to block the
// chosen attack, unless one of the exemptions applies.
TEST_F(CombatHelperChoiceTest, BlockNoticeTable)
{
    struct Case {
        const char* name;
        uint32_t node;
        uint32_t positionBit;
        uint32_t upgrades;
        bool blocked;
        uint32_t notices;
    };
    const Case cases[] = {
        {"blocked", 220, 0, 0, true, 1},
        {"not blocked", 220, 0, 0, false, 0},
        {"node 213", 213, 0, 0, true, 0},
        {"position bit 2", 220, 2, 0, true, 0},
        {"upgrade 12 on a streak opener", 220, 0, 1u << 12, true, 0},
    };
    for (const Case& c : cases) {
        // A new helper per case keeps used marks and the blocked flag from reaching the next row.
        mHelper.reset();
        std::vector<CombatMoveDesc> moves = Moves(1, c.node);
        // The move itself is a streak opener although it is found in the opener list, which is
        // what the upgrade 12 row depends on.
        moves[0].muiType = 23;
        moves[0].muiHeroPositionBit = c.positionBit;
        HelperWithList(kOpenerType, moves);
        UpgradeManager::smuiCombatUpgradesUnlocked = c.upgrades;
        // The blocking list names type 22, the type of the list searched, and not the move's own
        // 23.
        AddBlock(0xB10C0001u, CombatMoveListBuilder::BuildWordList({kOpenerType}));
        Target& target = AddTarget(BXVector3(0.0f, 0.0f, 1.0f));
        Frame({kAttack}, {}, {{kAttack, 1.0f}});
        Helper().CheckCombatInput();
        CombatHelperData record = RecordFor(target);
        // The value 4 is 1 << 2, so the row that asks for position bit 2 still passes the position
        // test. The rows with 0 pass as well, so 0 sets no demand.
        record.muiHeroPositionBits = 4; // bit 2
        // The target accepts attacks from behind here, so the hero is not turned and his position
        // bits stay as set.
        target.mucFromBehind = 1;
        record.mpBlockingList = c.blocked ? Block(0xB10C0001u) : nullptr;
        CombatData data;
        ASSERT_TRUE(Helper().CheckCombatMove(data, record, false)) << c.name;
        // The exemptions hold back only the notice; the attack still counts as blocked in the
        // helper.
        EXPECT_EQ(Helper().mbAttackBlocked, c.blocked ? 1 : 0) << c.name;
        EXPECT_EQ(target.Count(H::kMsgWillBlock), c.notices) << c.name;
    }
}

TEST_F(CombatHelperChoiceTest, SignatureMoveOfTheRightKindIsChosenAndReported)
{
    std::vector<CombatMoveDesc> moves = Moves(3);
    // Kind 2 is asked for. Node 220 has the wrong kind and 222 needs a target state that is
    // missing, which leaves 221.
    moves[0].muiSignature = 1;
    moves[1].muiSignature = 2;
    moves[2].muiSignature = 2;
    moves[2].mEnemyStates = {0x4}; // refused: the target lacks the state
    HelperWithList(18, moves);
    Frame({kAttack}, {}, {{kAttack, 1.0f}});
    Helper().CheckCombatInput();
    CombatHelperData record = RecordFor(*mTarget);
    CombatData data;
    ASSERT_TRUE(Helper().CheckSignatureMove(data, record, 18, 2));
    EXPECT_EQ(data.muiCombatNode, 221u);
    ASSERT_EQ(mPosted.size(), 1u);
    EXPECT_EQ(mPosted[0].mhTarget, CurrencyManager::smhMyHandle);
    EXPECT_EQ(mPosted[0].muiId, H::kMsgSignatureMoveUsed);
    // The payload is the 32-bit number 1 with its low byte first.
    EXPECT_EQ(mPosted[0].mBytes, (std::vector<uint8_t>{1, 0, 0, 0}));
}

TEST_F(CombatHelperChoiceTest, JumpTakesTheFirstPassingMoveInListOrderAndTellsTheTarget)
{
    std::vector<CombatMoveDesc> moves = Moves(3);
    moves[0].mfMinDistance = 5.0f; // too close for it
    HelperWithList(13, moves);
    Frame({kAttack}, {}, {{kAttack, 1.0f}});
    Helper().CheckCombatInput();
    for (int i = 0; i < 2; ++i) {
        // Only the frame number advances. The press from above is kept, and the next search counts
        // as belonging to a new frame.
        ++muiFrame;
        CombatHelperData record = RecordFor(*mTarget);
        CombatData data;
        ASSERT_TRUE(Helper().CheckCombatJump(data, record, true));
        // Marks are cleared before each jump search: 221 again.
        EXPECT_EQ(data.muiCombatNode, 221u);
    }
    // One message for each of the two successful searches.
    EXPECT_EQ(mTarget->Count(H::kMsgJumpChosen), 2u);
}

TEST_F(CombatHelperChoiceTest, WebGrabUsesTheTargetsOwnMoveOrNothing)
{
    std::vector<CombatMoveDesc> moves = Moves(2, 433);
    moves[0].muiType = 27;
    HelperWithList(27, moves);
    std::vector<CombatMoveDesc> own = Moves(1, 300);
    AddBlock(0x0E0E0001u, CombatMoveListBuilder::BuildRecord(own[0]));
    Frame({kAttack}, {}, {{kAttack, 1.0f}});
    Helper().CheckCombatInput();
    CombatHelperData record = RecordFor(*mTarget);
    CombatData data;
    // The list has moves, but while the target offers none of its own for the grab, nothing is
    // chosen.
    EXPECT_FALSE(Helper().CheckWebAttack(data, record, false));
    record.mbOwnWebGrab = 1;
    record.mpOwnWebGrabMove = reinterpret_cast<const ParamDescBlocks::CombatMoveArgs*>(Block(0x0E0E0001u));
    // No frame has passed since the failed search, and this one still succeeds.
    ASSERT_TRUE(Helper().CheckWebAttack(data, record, false));
    EXPECT_EQ(data.muiCombatNode, 300u);
}

TEST_F(CombatHelperChoiceTest, RestrictedTargetAllowsOnlyTheRestrictedWebAttacks)
{
    std::vector<CombatMoveDesc> moves = Moves(2, 420);
    // The list now holds 420, which a restricted target refuses, and 439, which it allows.
    moves[1].muiNode = 439;
    HelperWithList(27, moves);
    Frame({kAttack}, {}, {{kAttack, 1.0f}});
    Helper().CheckCombatInput();
    CombatHelperData record = RecordFor(*mTarget);
    record.mbRestricted = 1;
    CombatData data;
    ASSERT_TRUE(Helper().CheckWebAttack(data, record, false));
    EXPECT_EQ(data.muiCombatNode, 439u);
}

TEST_F(CombatHelperChoiceTest, DodgeAttackKindSelectsTheDodgeList)
{
    struct Case {
        uint32_t kind;
        uint32_t heroFlags;
        uint32_t type;
    };
    // Each row gives the attack kind, the hero's state flags and the list type expected. Kind 99
    // shows the type for a kind without its own list, 6. The last row shows that hero flag 0x8
    // gives 4, although kind 0 alone gives 8.
    const Case cases[] = {{0, 0, 8},   {2, 0, 9},   {13, 0, 7}, {14, 0, 5},
                          {15, 0, 10}, {16, 0, 11}, {99, 0, 6}, {0, 0x8, 4}};
    for (const Case& c : cases) {
        mHelper.reset();
        // The node carries the type of its list: kind 13 leads to type 7, so node 247 must be
        // chosen. Only that one list is filled for each row.
        HelperWithList(c.type, Moves(1, 240 + c.type));
        // The attacker's array: {u16 offset 4, u16 count 1}, then the kind.
        const uint32_t kinds[2] = {4u | (1u << 16), c.kind};
        DodgeAttackData dodge;
        dodge.mhAttacker = mTarget->Handle();
        dodge.mpAttackKinds = reinterpret_cast<const uint16_t*>(kinds);
        Frame({kAttack}, {}, {{kAttack, 1.0f}});
        Helper().CheckCombatInput();
        CombatHelperData record = RecordFor(*mTarget);
        record.muiHeroStateFlags = c.heroFlags;
        CombatData data;
        ASSERT_TRUE(Helper().CheckDodgeAttackMove(data, record, dodge, true)) << c.kind;
        EXPECT_EQ(data.muiCombatNode, 240 + c.type) << c.kind;
    }
}

} // namespace

} // namespace CombatHelperChoiceTest_cpp
