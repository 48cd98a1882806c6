// Web-rush moves for a group of candidates, and the relative positions and
// target queries the chooser answers.
#include <cmath>

#include "CombatRig.h"

namespace CombatHelperWebRushTest_cpp {

namespace {

using H = CombatHelper;

// Names the web-rush list's block. It is used twice, to add the block and to tell the chooser
// which one to load, and the two have to agree.
constexpr uint32_t kWebRushList = 0x1271159Au;

class CombatHelperWebRushTest : public CombatRig {
protected:
    // Web-rush list: a two-target move (node 470), then a single one (471).
    void LoadWebRush(bool twoTargetFirst = true)
    {
        std::vector<CombatMoveDesc> moves(2);
        moves[0].muiType = 28;
        moves[0].muiNode = 470;
        // With false, node 470 becomes a single-target move too, so a test can rule out a missing
        // partner as the reason for a refusal.
        moves[0].miTargetCount = twoTargetFirst ? 2 : 1;
        moves[0].mfMaxDistance = 20.0f;
        moves[1].muiType = 28;
        moves[1].muiNode = 471;
        moves[1].mfMaxDistance = 30.0f;
        AddBlock(kWebRushList, CombatMoveListBuilder::Build(moves));
        // Comes after AddBlock because the list is read by this call: the radius test looks at
        // mfWebRushRadius straight afterwards.
        Helper().SetWebRushCombatDataBlockCRC(kWebRushList);
    }

    // Clears the results but not the candidates. CheckWebRushMove takes out the ones it serves, so
    // a second Run goes on with those left over.
    void Run(uint32_t type = 28)
    {
        mMoves.Clear();
        mRecords.Clear();
        Helper().CheckWebRushMove(type, mMoves, mRecords, 0, mCandidates, 0, false);
    }

    // Adds to mTargets and mCandidates in step, so before a Run the same index means the same
    // enemy in both.
    void AddCandidate(const BXVector3& pos)
    {
        Target& target = AddTarget(pos);
        CombatTargettingData candidate;
        candidate.mhEnemy = target.Handle();
        mCandidates.PushBack(candidate);
    }

    // mMoves and mRecords run in parallel: entry i of one is the move chosen for the target in
    // entry i of the other. mCandidates is both input and output.
    StaticArray<CombatData, H::kMaxWebRush> mMoves;
    StaticArray<CombatHelperData, H::kMaxWebRush> mRecords;
    StaticArray<CombatTargettingData, H::kMaxWebRush> mCandidates;
};

TEST_F(CombatHelperWebRushTest, RadiusIsTheLargestMaximumDistanceAndStays)
{
    LoadWebRush();
    EXPECT_FLOAT_EQ(Helper().mfWebRushRadius, 30.0f);
    // Takes the place of the list under the same name, so the move with maximum distance 30 is
    // gone, yet the radius found earlier stays.
    AddBlock(kWebRushList, CombatMoveListBuilder::Build(std::vector<CombatMoveDesc>(1)));
    Helper().SetWebRushCombatDataBlockCRC(kWebRushList);
    EXPECT_FLOAT_EQ(Helper().mfWebRushRadius, 30.0f);
}

TEST_F(CombatHelperWebRushTest, OneCandidateNeverGetsATwoTargetMove)
{
    LoadWebRush();
    AddCandidate(BXVector3(0.0f, 0.0f, 5.0f));
    Run();
    ASSERT_EQ(mMoves.GetCount(), 1u);
    // Node 470 stands first in the list but needs two targets, so the search has to pass over it
    // and reach 471.
    EXPECT_EQ(mMoves[0].muiCombatNode, 471u);
    EXPECT_EQ(mRecords[0].mhPartner, kNoGameObjHandle);
    EXPECT_TRUE(mCandidates.IsEmpty());
    // The target is asked for its data once in the whole run, although the list holds two moves.
    EXPECT_EQ(mTargets[0]->Count(H::kMsgFillWebRushData), 1u);
}

TEST_F(CombatHelperWebRushTest, TwoCloseEnemiesShareATwoTargetMoveAndTheThirdGetsASingle)
{
    LoadWebRush();
    AddCandidate(BXVector3(0.0f, 0.0f, 5.0f));
    // Placed between the two close enemies on purpose: the pair is not adjacent in the candidate
    // array, so grouping has to go by distance and not by order.
    AddCandidate(BXVector3(10.0f, 0.0f, 5.0f));
    AddCandidate(BXVector3(1.0f, 0.0f, 5.0f));
    Run();
    ASSERT_EQ(mMoves.GetCount(), 2u);
    EXPECT_EQ(mMoves[0].muiCombatNode, 470u);
    EXPECT_EQ(mMoves[1].muiCombatNode, 471u);
    const GameObjHandle a = mTargets[0]->Handle(), b = mTargets[1]->Handle(), c = mTargets[2]->Handle();
    // The pair: one of the close two with the other as partner, landing at
    // their group's centre raised by 0.1.
    EXPECT_TRUE((mRecords[0].mhTarget == a && mRecords[0].mhPartner == c) ||
                (mRecords[0].mhTarget == c && mRecords[0].mhPartner == a));
    // The centre of x = 0 and x = 1 is 0.5. Both stand at height 0, which leaves just the raise of
    // 0.1 in y.
    EXPECT_NEAR(mRecords[0].mLandingPosition.x, 0.5f, 1e-5f);
    EXPECT_NEAR(mRecords[0].mLandingPosition.y, 0.1f, 1e-5f);
    EXPECT_NEAR(mRecords[0].mLandingPosition.z, 5.0f, 1e-5f);
    EXPECT_EQ(mRecords[1].mhTarget, b);
    EXPECT_EQ(mRecords[1].mhPartner, kNoGameObjHandle);
    // Infinity marks a record without a landing position, so a reader has to test for it before
    // using the vector.
    EXPECT_TRUE(std::isinf(mRecords[1].mLandingPosition.x));
    EXPECT_TRUE(mCandidates.IsEmpty());
}

TEST_F(CombatHelperWebRushTest, EachCandidateGetsAtMostOneMove)
{
    // Two two-target moves: the second finds the pair already served.
    std::vector<CombatMoveDesc> moves(3);
    for (uint32_t i = 0; i < 3; ++i) {
        moves[i].muiType = 28;
        moves[i].muiNode = 470 + i;
        // Nodes 470 and 471 take two targets and 472 takes one. Both enemies are used up by 470,
        // so neither the second pair move nor the single one adds a result.
        moves[i].miTargetCount = i < 2 ? 2 : 1;
    }
    AddBlock(kWebRushList, CombatMoveListBuilder::Build(moves));
    Helper().SetWebRushCombatDataBlockCRC(kWebRushList);
    AddCandidate(BXVector3(0.0f, 0.0f, 5.0f));
    AddCandidate(BXVector3(1.0f, 0.0f, 5.0f));
    Run();
    ASSERT_EQ(mMoves.GetCount(), 1u);
    EXPECT_EQ(mMoves[0].muiCombatNode, 470u);
}

TEST_F(CombatHelperWebRushTest, SixtyFourCandidatesFormNoGroups)
{
    LoadWebRush();
    // The whole row is 0.63 long, closer than the pair at distance 1 that shares a move above.
    // Distance is therefore not what prevents groups here; the number of candidates is.
    for (int i = 0; i < 64; ++i)
        AddCandidate(BXVector3(0.01f * static_cast<float>(i), 0.0f, 5.0f));
    Run();
    ASSERT_EQ(mMoves.GetCount(), 64u);
    for (const CombatData& move : mMoves)
        EXPECT_EQ(move.muiCombatNode, 471u);
}

TEST_F(CombatHelperWebRushTest, FilteredCandidatesKeepTheirPlace)
{
    LoadWebRush(false);
    AddCandidate(BXVector3(0.0f, 0.0f, 5.0f));
    AddCandidate(BXVector3(0.0f, 0.0f, 8.0f));
    // The first one is ignored by collisions; the second fills a state the
    // type-29 rush does not take (its moves are of type 28).
    mTargets[0]->mFill = [](CombatHelperData& record) { record.muiTargetStateFlags = 0x80; };
    // The list has no move of type 29, so nothing is chosen, and both candidates have to stay in
    // place for the next run to find them.
    Run(29);
    EXPECT_TRUE(mMoves.IsEmpty());
    Run(28);
    ASSERT_EQ(mMoves.GetCount(), 1u);
    // The first target's fill puts 0x80 into its record, and it is passed over. The second is
    // served, which leaves the first as the sole remaining candidate.
    EXPECT_EQ(mRecords[0].mhTarget, mTargets[1]->Handle());
    ASSERT_EQ(mCandidates.GetCount(), 1u);
    EXPECT_EQ(mCandidates[0].mhEnemy, mTargets[0]->Handle());
}

// Builds a matrix with right, up, forward and position as its rows. For forward (0, 0, 1) the
// cross product gives right as (1, 0, 0). Forward has to be level and of unit length, or the rows
// are no longer orthonormal.
BXMatrix4 At(const BXVector3& pos, const BXVector3& forward)
{
    BXMatrix4 m;
    const BXVector3 up(0.0f, 1.0f, 0.0f);
    m.SetRow(0, up ^ forward);
    m.SetRow(1, up);
    m.SetRow(2, forward);
    m.SetRow(3, pos);
    return m;
}

TEST_F(CombatHelperWebRushTest, RelativePositionTable)
{
    // The hero stands at the origin looking along +z, so each position in the table is also the
    // offset as the hero sees it.
    const BXMatrix4 hero = At(BXVector3(0.0f, 0.0f, 0.0f), BXVector3(0.0f, 0.0f, 1.0f));
    // The names fit an enemy in front of the hero. In the "behind" row the enemy is at z = -3,
    // where a forward of +z points at the hero, hence kHeroInFront.
    const BXVector3 facingHero(0.0f, 0.0f, -1.0f), awayFromHero(0.0f, 0.0f, 1.0f);
    struct Case {
        const char* name;
        BXVector3 pos;
        BXVector3 forward;
        // Affects the hero bits alone. At 2.5 below, 0x8 leaves out the height bit, and 0x800 does
        // the same at 0.5 below; the facing bit stays in both.
        uint32_t flags;
        bool frontBackOnly;
        // Where the enemy stands as the hero sees it, a single value. At (3, 0, 1) the sideways
        // part outweighs the forward part, so it is a side; with frontBackOnly the sign of z
        // decides and gives front.
        uint32_t enemyPosition;
        // Where the hero is as the enemy sees it, a set of bits. Height can join the facing bit,
        // as in 32 | kHeroInFront, but at 0.4 above it replaces it.
        uint32_t heroBits;
    };
    const Case cases[] = {
        {"in front, facing the hero", {0, 0, 3}, facingHero, 0, false, H::kEnemyFront, H::kHeroInFront},
        {"in front, turned away", {0, 0, 3}, awayFromHero, 0, false, H::kEnemyFront, H::kHeroBehind},
        {"behind", {0, 0, -3}, awayFromHero, 0, false, H::kEnemyBehind, H::kHeroInFront},
        {"side", {3, 0, 1}, facingHero, 0, false, H::kEnemySidePositive, H::kHeroInFront},
        {"side seen front-back only", {3, 0, 1}, facingHero, 0, true, H::kEnemyFront, H::kHeroInFront},
        {"other side", {-3, 0, 1}, facingHero, 0, false, H::kEnemySideNegative, H::kHeroInFront},
        {"0.4 above: 16 alone", {0, 0.4f, 3}, awayFromHero, 0, false, H::kEnemyFront, H::kEnemyAbove},
        {"far below and close", {0, -2.5f, 3}, facingHero, 0, false, H::kEnemyFront, 8 | H::kHeroInFront},
        {"far below, beyond the box", {0, -2.5f, 5}, facingHero, 0, false, H::kEnemyFront, 32 | H::kHeroInFront},
        {"below while aerial", {0, -2.5f, 3}, facingHero, 0x8, false, H::kEnemyFront, H::kHeroInFront},
        {"0.5 below", {0, -0.5f, 3}, facingHero, 0, false, H::kEnemyFront, 32 | H::kHeroInFront},
        {"0.5 below, heights ignored", {0, -0.5f, 3}, facingHero, 0x800, false, H::kEnemyFront, H::kHeroInFront},
    };
    for (const Case& c : cases) {
        const BXMatrix4 enemy = At(c.pos, c.forward);
        EXPECT_EQ(Helper().RetrieveEnemyPosition(hero, enemy, c.frontBackOnly), c.enemyPosition) << c.name;
        EXPECT_EQ(Helper().RetrieveHeroPosition(hero, enemy, c.flags), c.heroBits) << c.name;
    }
}

TEST_F(CombatHelperWebRushTest, BlockAndSyncExclusionQueries)
{
    AddBlock(1, CombatMoveListBuilder::BuildWordList({3, 17}));
    // A 0 in an exclusion list stands for every attack type, which is why type 4 is excluded
    // further down although it is not listed.
    AddBlock(2, CombatMoveListBuilder::BuildWordList({0}));
    CombatHelperData record;
    // A record with no lists set blocks nothing and excludes nothing.
    EXPECT_FALSE(Helper().WillEnemyBlockAttackType(record, 3));
    EXPECT_FALSE(Helper().IsAttackTypeSyncExclude(record, 3));
    record.mpBlockingList = Block(1);
    EXPECT_TRUE(Helper().WillEnemyBlockAttackType(record, 17));
    EXPECT_FALSE(Helper().WillEnemyBlockAttackType(record, 4));
    record.mSyncExclusions = {CombatSyncExclusions::kList, Block(1)};
    EXPECT_TRUE(Helper().IsAttackTypeSyncExclude(record, 3));
    EXPECT_FALSE(Helper().IsAttackTypeSyncExclude(record, 4));
    record.mSyncExclusions = {CombatSyncExclusions::kList, Block(2)};
    EXPECT_TRUE(Helper().IsAttackTypeSyncExclude(record, 4));
    // kAll needs no list, so the null pointer beside it does not matter and any type counts as
    // excluded.
    record.mSyncExclusions = {CombatSyncExclusions::kAll, nullptr};
    EXPECT_TRUE(Helper().IsAttackTypeSyncExclude(record, 9));
}

} // namespace

} // namespace CombatHelperWebRushTest_cpp
