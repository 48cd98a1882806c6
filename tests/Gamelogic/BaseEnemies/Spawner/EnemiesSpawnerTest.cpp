// The enemy spawner: its request queue, where the enemies of one request
// stand, which of them aim at the designated target, which points count as
// unseen, and the squad count of the continuous mode.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../AI/GameLogic/CopyPackage.h"
#include "../Manager/ManagerRig.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLLogicMgrBC.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/BaseEnemies/Spawner/EnemiesSpawner.h"
#include "Gamelogic/BaseGameplay/Trigger/ClippableSphereStandIn.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace EnemiesSpawnerTest_cpp {

namespace {

// Spawners are built from raw parameter words, given points and templates by hand, and then driven
// by messages, by frames or by direct calls to their methods. A spawn request fills a queue of
// positions and destinations; each frame posts at most one spawn message, and handling it uses up
// one queue entry. The continuous mode instead decides on spawns by time and by the size of its
// squad. The random generator, the sphere hooks and the squad listeners are static state shared
// between tests, so they are set and put back around each use.
class EnemiesSpawnerTest : public ManagerRig {
protected:
    static constexpr uint32_t kTargetName = 0x7A46E7;
    static constexpr uint32_t kSquad = 5;

    void SetUp() override
    {
        ManagerRig::SetUp();
        // Point choice, z jitter and mark order draw on this generator, so a fixed seed is what
        // makes the golden trace repeatable.
        MathUtil::smRandGen.SetSeed(1);
    }

    void TearDown() override
    {
        // The hooks object is a local of one test, so the static pointer to it must not reach the
        // next test.
        ClippableSphereStandIn::SetHooks(nullptr);
        MathUtil::smRandGen.SetSeed(0);
        ManagerRig::TearDown();
    }

    // Parameters travel as 32-bit words, so a float is passed by its bits and not by its value:
    // 1.0f becomes 0x3F800000, where a plain conversion would give 1.
    static uint32_t F(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return bits;
    }

    // A spawner from its words (mode, prefer unseen, percentage and the
    // continuous settings), initialised.
    GOGameObj* Spawner(uint32_t mode, uint32_t preferUnseen, float percentage, uint32_t maxSquad = 0,
                       uint32_t total = 0, float interval = 0.0f, uint32_t squad = kSquad)
    {
        // The position of a word decides its meaning, so the zeros must stay to keep the later
        // settings in their places.
        GOGameObj* object = PlaceLogic("EnemiesSpawner", {0, mode, preferUnseen, 0, kTargetName, F(percentage), 0,
                                                          maxSquad, total, F(interval), squad});
        Instance(object)->Init();
        return object;
    }

    // A spawn point object at the position, with a sphere of the given id.
    void AddPoint(EnemiesSpawner& spawner, const BXVector3& position, uint32_t sphere)
    {
        GOGameObj* point = Built("point");
        const BUVector3 at = position;
        GLAPIGameObj::SetPos(point->GetHandle(), nullptr, nullptr, nullptr, &at);
        // The entry is added empty and then filled through the returned pointer. Weight 1 makes
        // points equal unless a test changes it.
        EnemiesSpawner::SpawnPoint& added = *spawner.maSpawnPoints.PushBack(EnemiesSpawner::SpawnPoint());
        added.mhPoint = point->GetHandle();
        added.muiSphere = sphere;
        added.mfWeight = 1.0f;
    }

    static EnemiesSpawner& Of(GOGameObj* object) { return *LogicOf<EnemiesSpawner>(object); }
};

TEST_F(EnemiesSpawnerTest, ARequestBeyondTheQueueIsCutAndSpawnsComeOneAFrame)
{
    GOGameObj* object = Spawner(EnemiesSpawner::MODE_WEIGHTED, 0, 0.0f);
    EnemiesSpawner& spawner = Of(object);
    AddPoint(spawner, BXVector3(0.0f, 0.0f, 0.0f), 1);
    // More than the queue holds; the surplus is dropped and not kept for later.
    uint32_t count = 40;
    Send(object, EnemiesSpawner::kMsgSpawn, &count);
    EXPECT_TRUE(spawner.IsQueueFull());
    EXPECT_EQ(spawner.GetQueuedCount(), EnemiesSpawner::kQueueSize);

    Frame(object, 0.1f);
    size_t spawnPosts = 0;
    // Nothing has been flushed since the frame, so the spawn message is still waiting and can be
    // counted.
    for (GLPostedMessage* posted : Posted())
        spawnPosts += posted->muiId == EnemiesSpawner::kMsgSpawnOne;
    EXPECT_EQ(spawnPosts, 1u);

    // Emptied, the spawner stops at its next update.
    spawner.muiQueueRead = spawner.muiQueueWrite;
    spawner.mbQueueFull = 0;
    spawner.mbQueueEmpty = 1;
    Frame(object, 0.1f);
    EXPECT_EQ(spawner.GetNextState(0), BaseObject::kNoState);
}

TEST_F(EnemiesSpawnerTest, EnemiesOfOneRequestStandSideBySide)
{
    GOGameObj* object = Spawner(EnemiesSpawner::MODE_WEIGHTED, 0, 0.0f);
    EnemiesSpawner& spawner = Of(object);
    AddPoint(spawner, BXVector3(10.0f, 0.0f, 20.0f), 1);
    AsLogic(object, [&] { spawner.AddEnemiesOnBestSpawnPoint(2); });
    ASSERT_EQ(spawner.GetQueuedCount(), 2u);
    // The enemies share a width of 1 centred near the point: number i of n stands at i / n - 0.5,
    // so two of them get -0.5 and 0.
    const float offsets[] = {-0.5f, 0.0f};
    for (uint32_t i = 0; i < 2; ++i) {
        const EnemiesSpawner::WantedSpawnData& entry = spawner.maQueue[i];
        EXPECT_FLOAT_EQ(entry.mvPosition.x, 10.0f + offsets[i]) << i;
        // The z offset is random within half a unit either way, so only its range can be checked
        // here.
        EXPECT_GE(entry.mvPosition.z, 19.5f) << i;
        EXPECT_LT(entry.mvPosition.z, 20.5f) << i;
        // The point has no linked marks to send its enemies to.
        EXPECT_EQ(entry.mbHasDestination, 0) << i;
    }
}

TEST_F(EnemiesSpawnerTest, AShareOfTheEnemiesAimsAtTheDesignatedTarget)
{
    GOGameObj* object = Spawner(EnemiesSpawner::MODE_WEIGHTED, 0, 50.0f);
    EnemiesSpawner& spawner = Of(object);
    GOGameObj* target = Built("target");
    const char* names[] = {"a", "b", "c"};
    std::vector<GOGameObj*> enemies;
    for (const char* name : names) {
        enemies.push_back(Built(name));
        spawner.maSpawned.PushBack({enemies.back()->GetHandle(), kNoGameObjHandle});
    }
    // Set by hand, so the test does not depend on finding an object by the target's name.
    spawner.mhDesignatedTarget = target->GetHandle();
    AsLogic(object, [&] { spawner.RefreshEnemiesTarget(); });
    uint32_t aiming = 0;
    for (const EnemiesSpawner::SpawnedEnemy& spawned : spawner.maSpawned)
        aiming += spawned.mhTarget == target->GetHandle();
    // Half of three is 1.5. One aiming enemy is still below that share and two are not, so the
    // second is added and the third is left out.
    EXPECT_EQ(aiming, 2u);
    EXPECT_EQ(spawner.muiGiven, 2u);
    // An enemy that is not to aim at the target is told so too, with its own message.
    for (const char* name : names)
        EXPECT_EQ(Received(name, EnemiesSpawner::kMsgAssignTarget), 1u) << name;

    // A death of an aiming enemy gives its share back.
    for (const EnemiesSpawner::SpawnedEnemy& spawned : spawner.maSpawned)
        if (spawned.mhTarget != kNoGameObjHandle) {
            EXPECT_TRUE(spawner.RemoveSpawnedEnemyFromList(spawned.mhEnemy));
            // The removal changes the list being walked, so the loop must end here.
            break;
        }
    EXPECT_EQ(spawner.muiGiven, 1u);
}

// A template this level cannot copy (a bare object of no package) spawns
// nothing: the designated target's share and the list stay untouched.
TEST_F(EnemiesSpawnerTest, ATemplateThatCannotBeCopiedSpawnsNothing)
{
    GOGameObj* object = Spawner(EnemiesSpawner::MODE_WEIGHTED, 0, 100.0f);
    EnemiesSpawner& spawner = Of(object);
    AddPoint(spawner, BXVector3(0.0f, 0.0f, 0.0f), 1);
    spawner.maTemplates.PushBack({Built("template")->GetHandle(), 1.0f});
    spawner.mhDesignatedTarget = Built("target")->GetHandle();
    uint32_t count = 2;
    Send(object, EnemiesSpawner::kMsgSpawn, &count);
    // Sent directly, without waiting for frames to post them.
    for (uint32_t i = 0; i < count; ++i)
        Send(object, EnemiesSpawner::kMsgSpawnOne, nullptr);
    // A failed copy still uses up its queue entry, so the spawner does not try the same one for
    // ever.
    EXPECT_EQ(spawner.GetQueuedCount(), 0u);
    EXPECT_TRUE(spawner.maSpawned.IsEmpty());
    // With a share of 100 percent a successful spawn would have raised this, so 0 shows that
    // nothing is given before the copy exists.
    EXPECT_EQ(spawner.muiGiven, 0u);
}

// Stands in for the visibility query: a sphere counts as visible unless its id is mOccluded. The
// default matches none of the points, so they are all in view.
class Spheres : public ClippableSphereStandIn::Hooks {
public:
    bool IsValid(uint32_t) override { return true; }
    bool IsVisible(uint32_t sphere) override { return sphere != mOccluded; }
    uint32_t mOccluded = ClippableSphereStandIn::kNoSphere;
};

TEST_F(EnemiesSpawnerTest, UnseenPointsAreTakenFirst)
{
    Spheres spheres;
    ClippableSphereStandIn::SetHooks(&spheres);
    GOGameObj* object = Spawner(EnemiesSpawner::MODE_FARTHEST, 1, 0.0f);
    EnemiesSpawner& spawner = Of(object);
    AddPoint(spawner, BXVector3(1.0f, 0.0f, 0.0f), 1);
    AddPoint(spawner, BXVector3(2.0f, 0.0f, 0.0f), 2);
    AddPoint(spawner, BXVector3(3.0f, 0.0f, 0.0f), 3);
    StaticArray<uint32_t, EnemiesSpawner::kMaxSpawnPoints> candidates;
    AsLogic(object, [&] { spawner.FindIndexListToUse(candidates); });
    // With no unseen point to prefer, the choice falls back to all of them and does not come out
    // empty.
    EXPECT_EQ(candidates.GetCount(), 3u);

    spheres.mOccluded = 2;
    // The list is reused, so the three earlier candidates must go before the second search.
    candidates.Clear();
    AsLogic(object, [&] { spawner.FindIndexListToUse(candidates); });
    ASSERT_EQ(candidates.GetCount(), 1u);
    // Candidates are indices into maSpawnPoints, while the hook goes by sphere id: sphere 2
    // belongs to index 1.
    EXPECT_EQ(candidates[0], 1u);
}

TEST_F(EnemiesSpawnerTest, ContinuousModeCountsTheSquad)
{
    // At most three in the squad, five spawns in total and one second between them.
    GOGameObj* object = Spawner(EnemiesSpawner::MODE_WEIGHTED, 0, 0.0f, 3, 5, 1.0f);
    EnemiesSpawner& spawner = Of(object);
    AddPoint(spawner, BXVector3(0.0f, 0.0f, 0.0f), 1);
    AsLogic(object, [&] {
        // Entering the state makes the spawner the listener of its squad. Four updates of one
        // second then offer four spawns, and the fourth finds the squad full.
        spawner.EnterRadivaActive(BaseObject::kNoState);
        for (int second = 0; second < 4; ++second)
            spawner.UpdateRadivaActive(1.0f);
    });
    EXPECT_EQ(SquadManager::mEnemyDeathListeners[kSquad], spawner.mhSelf);
    // Three spawned, then the squad is full.
    EXPECT_EQ(spawner.muiSquadCount, 3u);
    // No template was added, so the counts rise when a spawn is decided and not when a copy
    // appears.
    EXPECT_EQ(spawner.muiSpawnsDone, 3u);

    // Only the squad's notice lowers the count of a spawner that hears it.
    GameObjHandle unknown = 0x1234;
    // A spawner that listens to its squad leaves the count to the squad's own notice. The handle
    // is not in its list either.
    Send(object, EnemiesSpawner::kMsgEnemyDied, &unknown);
    EXPECT_EQ(spawner.muiSquadCount, 3u);
    Send(object, EnemiesSpawner::kMsgLeftSquad, nullptr);
    EXPECT_EQ(spawner.muiSquadCount, 2u);
    Send(object, EnemiesSpawner::kMsgEnemyGone, &unknown);
    EXPECT_EQ(spawner.muiSquadCount, 2u);
    // One place is free and four spawns stay within the total of five, so the next interval fills
    // it.
    AsLogic(object, [&] { spawner.UpdateRadivaActive(1.0f); });
    EXPECT_EQ(spawner.muiSquadCount, 3u);
    EXPECT_EQ(spawner.muiSpawnsDone, 4u);
    // The listener table is static and would keep this spawner's handle after the test.
    SquadManager::mEnemyDeathListeners[kSquad] = kNoGameObjHandle;
}

// A spawned member dies: its death, its squad's notice (when the spawner
// hears its squad) and its destruction lower the count of the continuous
// mode once, so the squad is topped up to its maximum and never beyond.
TEST_F(EnemiesSpawnerTest, AMembersDeathLowersTheSquadCountOnce)
{
    // One past the last squad index, so the spawner has no squad to listen to and must count from
    // the deaths themselves.
    constexpr uint32_t kNoSquad = SquadManager::kSquadCount;
    constexpr uint32_t kMax = 3;
    for (const uint32_t squad : {kSquad, kNoSquad}) {
        GOGameObj* object = Spawner(EnemiesSpawner::MODE_WEIGHTED, 0, 0.0f, kMax, 0, 1.0f, squad);
        EnemiesSpawner& spawner = Of(object);
        AddPoint(spawner, BXVector3(0.0f, 0.0f, 0.0f), 1);
        std::vector<GameObjHandle> members;
        for (uint32_t i = 0; i < kMax; ++i) {
            members.push_back(Built("member")->GetHandle());
            // Members are listed by hand so that the death and destruction messages find a handle
            // they know.
            spawner.maSpawned.PushBack({members.back(), kNoGameObjHandle});
        }
        AsLogic(object, [&] { spawner.EnterRadivaActive(BaseObject::kNoState); });
        // Set after the state is entered, so that entering cannot alter it. The squad starts full,
        // with three members.
        spawner.muiSquadCount = kMax;

        GameObjHandle dead = members[0];
        // The three notices of one death come in turn. With a squad it is the squad's notice that
        // lowers the count, without one it is the death, and the destruction afterwards must
        // change nothing.
        Send(object, EnemiesSpawner::kMsgEnemyDied, &dead);
        if (squad != kNoSquad)
            Send(object, EnemiesSpawner::kMsgLeftSquad, nullptr);
        Send(object, EnemiesSpawner::kMsgEnemyGone, &dead);
        EXPECT_EQ(spawner.muiSquadCount, kMax - 1) << squad;
        EXPECT_EQ(spawner.maSpawned.GetCount(), kMax - 1) << squad;

        // One enemy tops the squad up; the next interval adds none.
        AsLogic(object, [&] {
            // The first interval raises the count from 2 to 3 and queues one enemy; the second
            // finds the squad full.
            spawner.UpdateRadivaActive(1.0f);
            spawner.UpdateRadivaActive(1.0f);
        });
        EXPECT_EQ(spawner.muiSquadCount, kMax) << squad;
        EXPECT_EQ(spawner.GetQueuedCount(), 1u) << squad;
        // Each round begins without a listener left over from the one before.
        SquadManager::mEnemyDeathListeners[kSquad] = kNoGameObjHandle;
    }
}

// Three waves of three from two weighted points, with the seeded
// generator: where each enemy of a wave is to stand (side by side, z
// jittered), where the first point sends its enemies (its two marks in a
// shuffled turn), and each wave spawned one a frame before the next comes.
TEST_F(EnemiesSpawnerTest, WaveTrace)
{
    constexpr uint32_t kWaves = 3;
    constexpr uint32_t kPerWave = 3;
    constexpr float kfFrame = 0.1f;
    GOGameObj* object = Spawner(EnemiesSpawner::MODE_WEIGHTED, 0, 0.0f);
    EnemiesSpawner& spawner = Of(object);
    AddPoint(spawner, BXVector3(10.0f, 0.0f, 0.0f), 1);
    AddPoint(spawner, BXVector3(-10.0f, 0.0f, 0.0f), 2);
    spawner.maSpawnPoints[0].mfWeight = 0.25f;
    spawner.maSpawnPoints[1].mfWeight = 0.75f;
    // Marks go to the first point alone, so a destination in the trace also shows which point was
    // chosen.
    for (const float z : {4.0f, 6.0f}) {
        GOGameObj* mark = Built("mark");
        const BUVector3 at(5.0f, 0.0f, z);
        GLAPIGameObj::SetPos(mark->GetHandle(), nullptr, nullptr, nullptr, &at);
        spawner.maSpawnPoints[0].mLinked.PushBack(mark->GetHandle());
    }

    // Two decimals keep tiny float differences out of the comparison; y is left out.
    const auto xz = [](const BXVector3& v) {
        char text[48];
        std::snprintf(text, sizeof text, "(%.2f, %.2f)", v.x, v.z);
        return std::string(text);
    };
    std::vector<std::string> trace;
    for (uint32_t wave = 0; wave < kWaves; ++wave) {
        uint32_t count = kPerWave;
        Send(object, EnemiesSpawner::kMsgSpawn, &count);
        ASSERT_EQ(spawner.GetQueuedCount(), kPerWave);
        for (uint32_t i = 0; i < kPerWave; ++i) {
            // Earlier waves have moved the read index on, so the entries start there and wrap at
            // the end of the queue.
            const EnemiesSpawner::WantedSpawnData& entry =
                spawner.maQueue[(spawner.muiQueueRead + i) % EnemiesSpawner::kQueueSize];
            trace.push_back(std::to_string(wave) + " at " + xz(entry.mvPosition) +
                            (entry.mbHasDestination != 0 ? " to " + xz(entry.mvDestination) : ""));
        }
        for (uint32_t frame = 1; frame <= kPerWave; ++frame) {
            Frame(object, kfFrame);
            // The frame just posts the spawn message. Flushing delivers it, and this takes the
            // entry off the queue: 2, 1, then 0 remain.
            FlushAll();
            EXPECT_EQ(spawner.GetQueuedCount(), kPerWave - frame) << wave;
        }
        // The spawner notices the empty queue one frame later and stops; the next wave's request
        // starts it again.
        Frame(object, kfFrame);
        EXPECT_EQ(spawner.GetNextState(0), BaseObject::kNoState) << wave;
    }
    // One point serves a whole wave. With three enemies the x offsets are -0.5, -0.17 and 0.17,
    // and the third enemy returns to the first mark used. An added, dropped or reordered random
    // draw changes these lines.
    const std::vector<std::string> golden = {
        "0 at (9.50, 0.31) to (5.00, 4.00)",
        "0 at (9.83, -0.02) to (5.00, 6.00)",
        "0 at (10.17, 0.40) to (5.00, 4.00)",
        "1 at (-10.50, -0.33)",
        "1 at (-10.17, 0.21)",
        "1 at (-9.83, -0.20)",
        "2 at (9.50, -0.35) to (5.00, 4.00)",
        "2 at (9.83, 0.49) to (5.00, 6.00)",
        "2 at (10.17, -0.38) to (5.00, 4.00)",
    };
    EXPECT_EQ(trace, golden);
}

// Two waves of three copies of a real template, half of them aimed at the
// designated target as they come; a death of an aiming enemy gives its share
// to the next one spawned.
TEST_F(EnemiesSpawnerTest, WaveTraceOfTargetsAndDeaths)
{
    constexpr uint32_t kTemplateName = 0x7E3F;
    constexpr uint32_t kPerWave = 3;
    constexpr float kfFrame = 0.1f;
    CopyPackage package;
    package.Install();
    const GameObjHandle source = CopyPackage::Template(*mGameObjMgr, *Code("TestLogic"), kTemplateName)->GetHandle();
    std::vector<std::pair<GameObjHandle, GameObjHandle>> spawned;
    // The hook sees every TestLogic built from here on, copies included, so each copy records its
    // own handle and the target it was given. It refers to a local list and must be removed before
    // that list goes.
    TestLogic::sOnConstruct = [&spawned](TestLogic& copy) {
        copy.mOnMessage = [&spawned](TestLogic&, uint32_t id, void* data) -> uint32_t {
            // Other messages reach the same handler and carry other data, so the id is checked
            // before the cast.
            if (id == EnemiesSpawner::kMsgSpawned && data != nullptr)
                spawned.emplace_back(GLLogicMgrBC::GetCurrentLogicOwner()->GetHandle(),
                                     static_cast<const BaseEnemy::ActivateInZoneInfo*>(data)->mCopy.mhTarget);
            return 1;
        };
    };
    GOGameObj* object = Spawner(EnemiesSpawner::MODE_WEIGHTED, 0, 50.0f);
    EnemiesSpawner& spawner = Of(object);
    AddPoint(spawner, BXVector3(0.0f, 0.0f, 0.0f), 1);
    spawner.maTemplates.PushBack({source, 1.0f});
    const GameObjHandle target = Built("target")->GetHandle();
    spawner.mhDesignatedTarget = target;

    std::string trace;
    const auto wave = [&] {
        uint32_t count = kPerWave;
        Send(object, EnemiesSpawner::kMsgSpawn, &count);
        for (uint32_t frame = 0; frame < kPerWave; ++frame) {
            Frame(object, kfFrame);
            FlushAll();
        }
        // The newest three records belong to this wave; T marks an enemy sent at the designated
        // target.
        for (size_t i = spawned.size() - kPerWave; i < spawned.size(); ++i)
            trace += spawned[i].second == target ? 'T' : '-';
        trace += ' ';
    };
    wave();
    wave();
    // Stops the test here if copies are missing, as the entries are indexed below.
    ASSERT_EQ(spawned.size(), 2 * kPerWave);
    for (const auto& [copy, aimed] : spawned)
        EXPECT_NE(copy, source);
    EXPECT_EQ(spawner.maSpawned.GetCount(), 2 * kPerWave);
    // Half of the six enemies alive.
    EXPECT_EQ(spawner.muiGiven, 3u);

    // The first aiming enemy dies and another one leaves without dying.
    GameObjHandle dead = spawned[0].first;
    Send(object, EnemiesSpawner::kMsgEnemyDied, &dead);
    GameObjHandle gone = spawned[1].first;
    Send(object, EnemiesSpawner::kMsgEnemyGone, &gone);
    EXPECT_EQ(spawner.maSpawned.GetCount(), 2 * kPerWave - 2);
    // Just the aiming enemy's removal gives a share back: 3 becomes 2, while the list goes from 6
    // to 4.
    EXPECT_EQ(spawner.muiGiven, 2u);
    wave();
    // The trace fits one rule: a new enemy aims if those aiming are fewer than half the list with
    // it included. In the third wave 2 is below 2.5, 3 is not below 3, and 3 is below 3.5, which
    // gives T-T.
    EXPECT_EQ(trace, "T-T -T- T-T ");
    TestLogic::sOnConstruct = nullptr;
    package.Uninstall();
}

} // namespace

} // namespace EnemiesSpawnerTest_cpp
