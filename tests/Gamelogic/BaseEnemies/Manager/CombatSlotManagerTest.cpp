/*
 * Checks how CombatSlotManager hands out places in rings around the hero and moves enemies between
 * them. Enemies enter through RegisterEnemy with their EnemyKnowledgeBank, which then points at
 * the slot it holds, while the slot points back at the bank. Slot assignments change at once on
 * registering, leaving, target switches and line-of-sight answers, but positions, formation angle
 * and reachability are worked out over a cycle of frames, so those tests must run enough of them.
 * One fixture feeds line-of-sight answers by hand; the other lets a nav mesh with a hole decide
 * what is blocked.
 */
#include "Gamelogic/BaseEnemies/Manager/CombatSlotManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>

#include "../../Common/Pathfinding/PathfindingFixture.h"
#include "CombatSlotArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Engine/Physic/PSRaycastMgrBC.h"
#include "Gamelogic/BaseEnemies/AI/EnemyKnowledgeBank.h"
#include "Gamelogic/BaseGameplay/Combat/InteractiveWRCombatObjectManager.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "ManagerRig.h"

namespace CombatSlotManagerTest_cpp {

namespace {

using Manager = CombatSlotManager;

// Frames of one full cycle: hero, four rings, owners, formation,
// secondary slots, reachability.
constexpr int kCycleFrames = 9;

// Drives the manager without walkable ground, so a slot becomes blocked here through LineOfSight.
class CombatSlotManagerTest : public ManagerRig {
protected:
    void SetUp() override
    {
        ManagerRig::SetUp();
        TestLogicClasses::Add("CombatSlotManager", &GLInstanciateCombatSlotManager);
        mpHero = Built("hero");
        PlayerData::smPlayerInfo.mhHero = mpHero->GetHandle();
        PlayerData::smHeroPos = BXMatrix4();
        TakeLogicLog();
    }

    // Creates the manager with one row per entry and runs Init by hand. mpManager is null until
    // then, so Slot, LineOfSight and Wanted need this call first.
    void Place(const std::vector<CombatSlotRing>& rings)
    {
        mpObject = PlaceLogic("CombatSlotManager", CombatSlotFields(rings));
        mpManager = LogicOf<Manager>(mpObject);
        Instance(mpObject)->Init();
    }

    // An enemy's bank, its enemy a test object.
    EnemyKnowledgeBank& Enemy(uint32_t wantedRing, const BXVector3& position = BXVector3())
    {
        // A deque keeps references to its elements valid when more are added at the end. The tests
        // hold on to these banks and the manager keeps pointers to them, so a vector would not do.
        mBanks.emplace_back();
        EnemyKnowledgeBank& bank = mBanks.back();
        bank.mhOwner = Built(("enemy" + std::to_string(mBanks.size())).c_str())->GetHandle();
        bank.muiWantedRing = wantedRing;
        bank.mvPosition = position;
        return bank;
    }

    EnemyKnowledgeBank& Registered(uint32_t wantedRing, const BXVector3& position = BXVector3())
    {
        EnemyKnowledgeBank& bank = Enemy(wantedRing, position);
        Manager::RegisterEnemy(bank, wantedRing);
        return bank;
    }

    // Returns the manager's own slot rather than a copy, so tests can compare its address with a
    // bank's mpCombatSlot. Neither index is range checked.
    const CombatSlot& Slot(uint32_t ring, uint32_t index) const { return mpManager->GetRow(ring).mpSlots[index]; }

    // A line-of-sight answer about a slot.
    void LineOfSight(uint32_t ring, uint32_t index, bool hit)
    {
        PSRayIntersectionOut answer;
        // The ray's user word carries both numbers: ring 2, slot 1 becomes 201. Slot indices must
        // therefore stay below 100.
        answer.userWord0 = ring * 100 + index;
        answer.result = hit ? PSRayIntersectionOut::kResultEnvironment : PSRayIntersectionOut::kResultNone;
        AsLogic(mpObject, [&] { mpManager->HandleMessage(PSRaycastMgrBC::kMsgDelayedRayAnswer, &answer); });
    }

    // Owners of the enemies still waiting for a slot in the ring they want, in list order. An
    // enemy can be on this list while it holds a slot in another ring.
    std::vector<GameObjHandle> Wanted() const
    {
        std::vector<GameObjHandle> wanted;
        for (const Manager::RegisterInfo& entry : mpManager->GetWanted())
            wanted.push_back(entry.mpBank->mhOwner);
        return wanted;
    }

    void Frames(int count, float dt)
    {
        for (int i = 0; i < count; ++i)
            Frame(mpObject, dt);
    }

    GOGameObj* mpHero = nullptr;
    GOGameObj* mpObject = nullptr;
    Manager* mpManager = nullptr;
    std::deque<EnemyKnowledgeBank> mBanks;
};

TEST_F(CombatSlotManagerTest, SlotsFanOutFromTheFormationAngleAroundTheHero)
{
    Place({{1, 2.0f}, {2, 3.0f}, {5, 4.0f}});
    PlayerData::smHeroPos.SetTranslation(BXVector3(10.0f, 1.0f, -2.0f));
    // The first frame handles the hero and the next three lay out rings 0 to 2, so the slots
    // checked below have their positions by then. A zero time step keeps the formation from
    // turning.
    Frames(1 + 3, 0.0f);
    const float step = skfTwoPi / 5.0f;
    // Slots alternate to either side of the formation angle: with five slots the step is 72
    // degrees, giving 0, -72, 72, -144 and 144. Two slots make the step half a turn, so slot 1
    // sits opposite slot 0.
    const struct {
        uint32_t ring, index;
        float angle;
    } cases[] = {
        {0, 0, 0.0f},  {1, 0, 0.0f}, {1, 1, -skfPi},    {2, 0, 0.0f},
        {2, 1, -step}, {2, 2, step}, {2, 3, -2 * step}, {2, 4, 2 * step},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "ring " << c.ring << " slot " << c.index);
        const float r = mpManager->GetRingRadius(c.ring);
        const BXVector3& p = Slot(c.ring, c.index).mvPosition;
        EXPECT_NEAR(p.x, 10.0f + r * std::cos(c.angle), 1e-4f);
        EXPECT_FLOAT_EQ(p.y, 1.0f);
        EXPECT_NEAR(p.z, -2.0f + r * std::sin(c.angle), 1e-4f);
    }
    // The level data holds two radii per ring, here 2.5 and 3.5, and the manager must give back
    // their middle, 3.
    EXPECT_FLOAT_EQ(mpManager->GetRingRadius(1), 3.0f);
    Manager::CombatCircleRadius radius{2, 0.0f};
    Manager::GetCirclesRadius(radius);
    EXPECT_FLOAT_EQ(radius.mfRadius, 4.0f);
    // Ring 3 is not in the level data, so the caller's value must be left as it was.
    radius = {3, -1.0f};
    Manager::GetCirclesRadius(radius);
    EXPECT_FLOAT_EQ(radius.mfRadius, -1.0f);
}

TEST_F(CombatSlotManagerTest, AFullRingSendsEnemiesToSecondarySlotsThatAreNeverShared)
{
    // Ring 3 has a single slot for three enemies. Ring 0 has two free ones, but enemies wanting
    // ring 3 must go to secondary slots and leave those empty.
    Place({{2, 2.0f}, {0, 3.0f}, {0, 4.0f}, {1, 5.0f}});
    EnemyKnowledgeBank& first = Registered(3);
    EnemyKnowledgeBank& second = Registered(3, BXVector3(1.0f, 0.0f, 2.0f));
    EnemyKnowledgeBank& third = Registered(3);
    EXPECT_EQ(first.mpCombatSlot, &Slot(3, 0));
    ASSERT_NE(second.mpCombatSlot, nullptr);
    ASSERT_NE(third.mpCombatSlot, nullptr);
    EXPECT_TRUE(second.mpCombatSlot->IsSecondary());
    EXPECT_TRUE(third.mpCombatSlot->IsSecondary());
    EXPECT_NE(second.mpCombatSlot, third.mpCombatSlot);
    // A secondary slot taken on registering lies where the enemy already stands.
    EXPECT_EQ(second.mpCombatSlot->mvPosition, BXVector3(1.0f, 0.0f, 2.0f));
    EXPECT_NE(third.muiStateFlags & EnemyKnowledgeBank::kFlagHasSlot, 0u);
    EXPECT_EQ(Slot(0, 0).mpOwner, nullptr);
    EXPECT_EQ(Slot(0, 1).mpOwner, nullptr);

    // Leaving frees the secondary slot for the next one.
    const CombatSlot* freed = second.mpCombatSlot;
    Manager::UnregisterEnemy(second);
    EXPECT_EQ(second.mpCombatSlot, nullptr);
    EXPECT_EQ(second.muiStateFlags & EnemyKnowledgeBank::kFlagHasSlot, 0u);
    // The new enemy also finds ring 3 full and gets the slot just released, while the third
    // enemy's secondary slot is untouched.
    EXPECT_EQ(Registered(3).mpCombatSlot, freed);
    EXPECT_EQ(third.mpCombatSlot->mpOwner, &third);
}

TEST_F(CombatSlotManagerTest, AnEnemyPushedOutOfABlockedSlotSearchesFromItsWantedRing)
{
    Place({{1, 2.0f}, {2, 3.0f}, {1, 4.0f}, {1, 5.0f}});
    EnemyKnowledgeBank& inner = Registered(0);
    EnemyKnowledgeBank& middle = Registered(2);
    ASSERT_EQ(inner.mpCombatSlot, &Slot(0, 0));
    ASSERT_EQ(middle.mpCombatSlot, &Slot(2, 0));

    // Wanting ring 0: outwards.
    LineOfSight(0, 0, true);
    EXPECT_TRUE(Slot(0, 0).IsBlocked());
    EXPECT_EQ(inner.mpCombatSlot, &Slot(1, 0));
    EXPECT_EQ(Slot(0, 0).mpOwner, nullptr);
    // Wanting ring 2: inwards, never ring 3.
    LineOfSight(2, 0, true);
    // Slot 0 of ring 1 already belongs to the inner enemy, so the middle one gets slot 1.
    EXPECT_EQ(middle.mpCombatSlot, &Slot(1, 1));
    EXPECT_EQ(Slot(3, 0).mpOwner, nullptr);
    // Both now stand outside their wanted ring, so both wait to go back.
    EXPECT_EQ(Wanted(), (std::vector<GameObjHandle>{inner.mhOwner, middle.mhOwner}));

    // A clear line frees the blocked slot for the enemy that wants it.
    LineOfSight(2, 0, false);
    EXPECT_FALSE(Slot(2, 0).IsBlocked());
    EXPECT_EQ(middle.mpCombatSlot, &Slot(2, 0));
    EXPECT_EQ(Slot(1, 1).mpOwner, nullptr);
    EXPECT_EQ(Wanted(), std::vector<GameObjHandle>{inner.mhOwner});
}

TEST_F(CombatSlotManagerTest, AFreedSlotGoesToTheNearestEnemyWaitingForItsRing)
{
    Place({{1, 2.0f}, {3, 3.0f}});
    EnemyKnowledgeBank& holder = Registered(0);
    EnemyKnowledgeBank& far = Registered(0, BXVector3(9.0f, 0.0f, 0.0f));
    EnemyKnowledgeBank& near = Registered(0, BXVector3(1.0f, 0.0f, 0.0f));
    EnemyKnowledgeBank& other = Registered(1, BXVector3(0.5f, 0.0f, 0.0f));
    // The holder fills ring 0, so far and near are parked in slots 0 and 1 of ring 1 and wait. The
    // last enemy wants ring 1 and is content with slot 2 there.
    EXPECT_EQ(Wanted(), (std::vector<GameObjHandle>{far.mhOwner, near.mhOwner}));
    // Remembered before the move, because near's own pointer changes and the slot it leaves must
    // be seen to lose its owner.
    const CombatSlot* left = near.mpCombatSlot;

    Manager::UnregisterEnemy(holder);
    // The enemy far registered earlier, so distance decides here and not the order of waiting. The
    // enemy other is no candidate, since it already has the ring it wants.
    EXPECT_EQ(near.mpCombatSlot, &Slot(0, 0));
    EXPECT_EQ(Slot(0, 0).mpOwner, &near);
    EXPECT_EQ(left->mpOwner, nullptr);
    EXPECT_EQ(far.mpCombatSlot, &Slot(1, 0));
    EXPECT_EQ(other.mpCombatSlot, &Slot(1, 2));
    EXPECT_EQ(Wanted(), std::vector<GameObjHandle>{far.mhOwner});

    // Leaving without a slot still clears the wish.
    far.mpCombatSlot = nullptr;
    Manager::UnregisterEnemy(far);
    EXPECT_TRUE(Wanted().empty());
}

TEST_F(CombatSlotManagerTest, TheFormationTurnsTheShortWayAtHalfATurnPerSecond)
{
    constexpr float kDt = 0.05f;
    Place({{1, 2.0f}});
    const float start = 170.0f * skfPi / 180.0f;
    EnemyKnowledgeBank& enemy = Registered(0, BXVector3(5.0f * std::cos(start), 0.0f, 5.0f * std::sin(start)));
    ASSERT_EQ(enemy.mpCombatSlot, &Slot(0, 0));
    // The first turn comes at the seventh frame.
    Frames(7, kDt);
    // The turn uses the time of all seven frames so far: 0.35 s at 180 degrees a second is 63
    // degrees.
    EXPECT_NEAR(mpManager->GetRow(0).mfFormationAngle, skfPi * 7 * kDt, 1e-5f);
    // Later turns come at frames 16 and 25 and may cover 81 degrees each. That gives 144 degrees,
    // then the last 26, stopping at 170 without overshooting.
    Frames(2 * kCycleFrames, kDt);
    EXPECT_NEAR(mpManager->GetRow(0).mfFormationAngle, start, 1e-5f);

    // Across the half turn: a twentieth of a turn, not nineteen.
    const float across = -start;
    enemy.mvPosition = BXVector3(5.0f * std::cos(across), 0.0f, 5.0f * std::sin(across));
    Frames(kCycleFrames, kDt);
    // From 170 to -170 is 20 degrees across the half turn, well within one cycle's 81. The long
    // way of 340 degrees would not be finished yet. The angle must also come back wrapped, as -170
    // and not 190.
    EXPECT_NEAR(mpManager->GetRow(0).mfFormationAngle, across, 1e-5f);
}

TEST_F(CombatSlotManagerTest, TargetSwitchesMoveAnEnemyToASecondarySlotAndBack)
{
    Place({{2, 2.0f}});
    GOGameObj* rival = Built("rival");
    const BUVector3 rivalPos(10.0f, 0.0f, 0.0f);
    GLAPIGameObj::SetPos(rival->GetHandle(), nullptr, nullptr, nullptr, &rivalPos);
    EnemyKnowledgeBank& enemy = Registered(0);
    ASSERT_EQ(enemy.mpCombatSlot, &Slot(0, 0));

    // The info names the enemy, its new target and its bank. A target other than the hero takes
    // the enemy out of the ring, and the secondary slot records whom it is for.
    Manager::TargetSwitchInfo toRival{enemy.mhOwner, rival->GetHandle(), &enemy};
    Manager::NotifyTargetSwitch(toRival);
    ASSERT_NE(enemy.mpCombatSlot, nullptr);
    EXPECT_TRUE(enemy.mpCombatSlot->IsSecondary());
    EXPECT_EQ(Slot(0, 0).mpOwner, nullptr);
    EXPECT_EQ(mpManager->GetSecondarySlot(0).mhTarget, rival->GetHandle());
    // No walkable ground anywhere: the target's position.
    EXPECT_EQ(enemy.mpCombatSlot->mvPosition, BXVector3(rivalPos));

    Manager::TargetSwitchInfo toHero{enemy.mhOwner, mpHero->GetHandle(), &enemy};
    Manager::NotifyTargetSwitch(toHero);
    EXPECT_EQ(enemy.mpCombatSlot, &Slot(0, 0));
    // Returning to the hero must also release the secondary slot, or it would stay taken with
    // nobody in it.
    EXPECT_TRUE(mpManager->GetSecondarySlot(0).IsFree());
}

TEST_F(CombatSlotManagerTest, InitRegistersWithTheTableAndTheWebRushManager)
{
    GOGameObj* table = Built("slottable");
    GOGameObj* props = Built("props");
    // Both handles must be set before Place, because Init sends its registrations to them.
    CombatTableManager::smhCombatTableManager = table->GetHandle();
    InteractiveWRCombatObjectManager::smhInteractiveWRCombatObjectManager = props->GetHandle();
    Place({{1, 2.0f}});
    // Delivers the queued messages, so that the counts below can see them.
    FlushAll();
    EXPECT_EQ(Received("slottable", CombatTableManager::kMsgAddListener), 1u);
    EXPECT_EQ(Received("props", InteractiveWRCombatObjectManager::kMsgSetListener), 1u);
    EXPECT_EQ(Manager::smhCombatSlotManager, mpObject->GetHandle());
    // The handle is static and would outlast this test's objects, so it is cleared for the tests
    // that follow.
    InteractiveWRCombatObjectManager::smhInteractiveWRCombatObjectManager = kNoGameObjHandle;
}

// The manager over a real nav mesh: a 20 m grid around the origin with one
// missing cell just south of the hero's start.
class CombatSlotWallTest : public PathfindingFixture {
protected:
    static constexpr EnvironmentHandle kEnvironment = 0x00030001;
    static constexpr uint32_t kRecordType = 0xE4E;

    void SetUp() override
    {
        PathfindingFixture::SetUp();
        TestLogicClasses::Add("CombatSlotManager", &GLInstanciateCombatSlotManager);
        mSavedHero = PlayerData::smHeroPos;
        // The grid starts at -10 with cells of one metre, so column 10 and row 8 leave a hole from
        // x 0 to 1 and z -2 to -1.
        AddMesh(kEnvironment, romwriter::NavGridFaces(
                                  20, 20, 1.0f, 0.0f, [](uint32_t col, uint32_t row) { return col == 10 && row == 8; },
                                  -10.0f, -10.0f));
        smpMap = mMaps.at(kEnvironment).get();
        // Works on a copy of the nav mesh functions and replaces just the point search, leaving
        // the shared table unchanged.
        mPointSearch = *gpAPINavMesh;
        // The lambda captures nothing, so it reaches the map through the static smpMap.
        mPointSearch.FindNavMeshNearestTriIdxFromPoint = [](const BUVector3& p, float radius, EnvironmentHandle& env,
                                                            uint32_t& mesh) {
            NMNavOctreeInfo info;
            env = kEnvironment;
            smpMap->FindNearestTriIdxFromPoint(0, p, radius, info);
            mesh = info.muiNavMesh;
            return info.muiTriangle;
        };
        mpSavedNavMesh = gpAPINavMesh;
        gpAPINavMesh = &mPointSearch;

        MoveHero(0.3f, 0.3f);
    }

    void TearDown() override
    {
        // The manager is shut down while the replaced nav mesh functions and the map are still in
        // place. A test that never called Place has no object to end.
        if (mpObject != nullptr)
            Instance(mpObject)->Terminate();
        // The global pointer refers to a member of this fixture and must be put back before the
        // fixture goes away.
        gpAPINavMesh = mpSavedNavMesh;
        PlayerData::smHeroPos = mSavedHero;
        PathfindingFixture::TearDown();
    }

    void Place(const std::vector<CombatSlotRing>& rings)
    {
        // Three header words take up 12 bytes, which puts the fields at +0x0c where the manager's
        // data begins. The first word is filled in last with the size in bytes: two rings make 3 +
        // 21 words, so 96.
        std::vector<uint32_t> words{0, kRecordType, 1};
        const std::vector<uint32_t> fields = CombatSlotFields(rings);
        words.insert(words.end(), fields.begin(), fields.end());
        words[0] = static_cast<uint32_t>(words.size() * 4);
        // Kept in a member so that the words outlive this call.
        mArgs = std::move(words);
        mpObject = Object("CombatSlotManager");
        gpParamBlockMgrPtr->Create(reinterpret_cast<const BaseArgs*>(mArgs.data()), Instance(mpObject)->mpParamBlock);
        Instance(mpObject)->Constructor();
        Instance(mpObject)->Init();
        mpManager = As<Manager>(mpObject);
    }

    static void MoveHero(float x, float z) { PlayerData::smHeroPos.SetTranslation(BXVector3(x, 0.0f, z)); }

    // Enemies of this fixture all ask for ring 0, so whoever finds it full ends up on the waiting
    // list.
    EnemyKnowledgeBank& Registered(float x, float z)
    {
        mBanks.emplace_back();
        EnemyKnowledgeBank& bank = mBanks.back();
        bank.mhOwner = Built(("enemy" + std::to_string(mBanks.size())).c_str())->GetHandle();
        bank.mvPosition = BXVector3(x, 0.0f, z);
        Manager::RegisterEnemy(bank, 0);
        return bank;
    }

    // Nine frames run each step of the cycle once. Their 0.9 s let the formation turn by up to 162
    // degrees.
    void Cycle()
    {
        for (int i = 0; i < kCycleFrames; ++i)
            Frame(mpObject, 0.1f);
    }

    const CombatSlot& Slot(uint32_t ring, uint32_t index) const { return mpManager->GetRow(ring).mpSlots[index]; }

    std::vector<GameObjHandle> Wanted() const
    {
        std::vector<GameObjHandle> wanted;
        for (const Manager::RegisterInfo& entry : mpManager->GetWanted())
            wanted.push_back(entry.mpBank->mhOwner);
        return wanted;
    }

    static inline const NMNavMeshMap* smpMap = nullptr;
    APINavMesh mPointSearch{};
    APINavMesh* mpSavedNavMesh = nullptr;
    BXMatrix4 mSavedHero;
    std::vector<uint32_t> mArgs;
    GOGameObj* mpObject = nullptr;
    Manager* mpManager = nullptr;
    std::deque<EnemyKnowledgeBank> mBanks;
};

TEST_F(CombatSlotWallTest, AWallBlocksASlotUntilTheHeroMovesAndTheNearestWaitingEnemyTakesIt)
{
    // Ring 1 has three slots: two go to the enemies that find ring 0 full, and the third is there
    // for the one the wall pushes out.
    Place({{4, 3.0f}, {3, 5.0f}});
    // Ring 0 faces east: slots east, south, north, west of the hero.
    EnemyKnowledgeBank& east = Registered(3.3f, 0.3f);
    EnemyKnowledgeBank& south = Registered(0.3f, -2.7f);
    Registered(0.3f, 3.3f);
    Registered(-2.7f, 0.3f);
    EnemyKnowledgeBank& waiting = Registered(5.3f, 0.3f);
    EnemyKnowledgeBank& nearSouth = Registered(3.3f, -3.5f);
    ASSERT_EQ(south.mpCombatSlot, &Slot(0, 1));
    EXPECT_EQ(Wanted(), (std::vector<GameObjHandle>{waiting.mhOwner, nearSouth.mhOwner}));

    Cycle();
    EXPECT_NE(mpManager->GetHeroTriangle(), NavMeshHandle::kNoNavMesh);
    EXPECT_TRUE(mpManager->GetHeroReachable());
    // The south slot lies at (0.3, -2.7), and the straight line to it from the hero at (0.3, 0.3)
    // crosses the hole.
    EXPECT_TRUE(Slot(0, 1).IsBlocked());
    EXPECT_EQ(Slot(0, 1).mpOwner, nullptr);
    ASSERT_NE(south.mpCombatSlot, nullptr);
    EXPECT_EQ(south.mpCombatSlot->muiRow, 1u);
    EXPECT_EQ(east.mpCombatSlot, &Slot(0, 0));
    EXPECT_FALSE(Slot(0, 0).IsBlocked());
    EXPECT_EQ(Wanted(), (std::vector<GameObjHandle>{waiting.mhOwner, nearSouth.mhOwner, south.mhOwner}));

    // Three metres east the hero sees past the hole.
    MoveHero(3.3f, 0.3f);
    Cycle();
    EXPECT_FALSE(Slot(0, 1).IsBlocked());
    EXPECT_EQ(Slot(0, 1).mpOwner, &nearSouth);
    EXPECT_EQ(nearSouth.mpCombatSlot, &Slot(0, 1));
    EXPECT_EQ(Wanted(), (std::vector<GameObjHandle>{waiting.mhOwner, south.mhOwner}));

    // Off the mesh the hero cannot be reached.
    MoveHero(30.0f, 30.0f);
    Cycle();
    EXPECT_FALSE(mpManager->GetHeroReachable());
}

// An occupant with nowhere to go stays in its blocked slot; when the slot
// comes free of the wall it keeps it rather than having it handed on.
TEST_F(CombatSlotWallTest, AnOccupantStuckInABlockedSlotKeepsItWhenItUnblocks)
{
    // With one slot per ring, both are taken after registering, so the occupant of ring 0 has no
    // free ring slot to move to.
    Place({{1, 3.0f}, {1, 5.0f}});
    EnemyKnowledgeBank& stuck = Registered(0.4f, -2.7f);
    EnemyKnowledgeBank& waiting = Registered(5.3f, 0.3f);
    ASSERT_EQ(stuck.mpCombatSlot, &Slot(0, 0));
    ASSERT_EQ(waiting.mpCombatSlot, &Slot(1, 0));

    // The ring turns south, behind the hole.
    Cycle();
    Cycle();
    EXPECT_TRUE(Slot(0, 0).IsBlocked());
    EXPECT_EQ(Slot(0, 0).mpOwner, &stuck);

    MoveHero(3.3f, 0.3f);
    Cycle();
    EXPECT_FALSE(Slot(0, 0).IsBlocked());
    // The other enemy is on the waiting list for this ring, so unblocking must look at the present
    // owner before it offers the slot to the list.
    EXPECT_EQ(Slot(0, 0).mpOwner, &stuck);
    EXPECT_EQ(stuck.mpCombatSlot, &Slot(0, 0));
    EXPECT_EQ(waiting.mpCombatSlot, &Slot(1, 0));
    EXPECT_EQ(Wanted(), std::vector<GameObjHandle>{waiting.mhOwner});
}

} // namespace

} // namespace CombatSlotManagerTest_cpp
