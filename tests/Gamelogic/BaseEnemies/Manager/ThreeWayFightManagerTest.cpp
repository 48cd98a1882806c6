/*
 * Checks how enemies on different sides are paired as opponents and how fight zones decide who may
 * harm them. Enemies reach the manager through messages carrying a handle and a side, which
 * Request sends, and its answers are read from the message log or from handlers set on the test
 * objects. Zones enter a static array in PostInit, and the manager examines one of them per frame.
 * The zone test is replaced by a stub that looks up a static set, so a test decides who is inside
 * without any geometry.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Engine/GameLogic/GLAPIZone.h"
#include "Gamelogic/BaseEnemies/Manager/ThreeWayFightManager.h"
#include "Gamelogic/BaseEnemies/Objects/ThreeWayFightZone.h"
#include "ManagerRig.h"

namespace ThreeWayFightManagerTest_cpp {

namespace {

using Manager = ThreeWayFightManager;

class ThreeWayFightManagerTest : public ManagerRig {
protected:
    void SetUp() override
    {
        ManagerRig::SetUp();
        // The classes must be known by name before PlaceLogic can create their objects.
        TestLogicClasses::Add("ThreeWayFightManager", &GLInstanciateThreeWayFightManager);
        TestLogicClasses::Add("ThreeWayFightZone", &GLInstanciateThreeWayFightZone);
        // The zone array is static, so entries of an earlier test would otherwise be examined
        // here.
        Manager::smZoneArray.Clear();
        mpManagerObject = PlaceLogic("ThreeWayFightManager");
        mpManager = LogicOf<Manager>(mpManagerObject);
        AsLogic(mpManagerObject, [this] { mpManager->Init(); });
        mpHero = Built("hero");
        PlayerData::smPlayerInfo.mhHero = mpHero->GetHandle();
        mpSavedZones = gpAPIZone;
        // IsObjInZone is the one entry filled in; a manager that calls another zone function needs
        // a stub for it here.
        mZones.IsObjInZone = &InZone;
        gpAPIZone = &mZones;
        // The set is static because the stub is a plain function without access to the fixture, so
        // it has to be emptied for each test.
        ssInside.clear();
        TakeLogicLog();
    }

    void TearDown() override
    {
        // mZones belongs to the fixture, so the global pointer must leave it before the fixture is
        // destroyed.
        gpAPIZone = mpSavedZones;
        Manager::smZoneArray.Clear();
        Manager::smhThreeWayFight = kNoGameObjHandle;
        ManagerRig::TearDown();
    }

    // Zone tests name the zone first and the cached zone for the enemies;
    // an object is inside when listed.
    static bool InZone(GameObjHandle zone, GetObjParams*, GameObjHandle object, GetObjParams*)
    {
        // Tests against the cached zone are left out, so ssExamined lists the zones themselves in
        // the order they were examined.
        if (zone != kCachedZone)
            ssExamined.push_back(zone);
        return ssInside.count(object) != 0;
    }

    // For registering, the side is the list the enemy belongs to; for a target request it is the
    // side the opponent should come from.
    void Request(uint32_t id, GOGameObj* enemy, uint32_t side)
    {
        Manager::Fighter_MsgData data{enemy->GetHandle(), side};
        AsLogic(mpManagerObject, [&] { mpManager->HandleMessage(id, &data); });
    }

    // The opponents named by the ASSIGNTARGET messages an object got.
    std::vector<GameObjHandle>& AssignedTo(GOGameObj* enemy)
    {
        // A map keeps references to its entries valid when others are added, so the handler and
        // the caller can hold this one while more enemies are set up.
        auto& assigned = mAssigned[enemy->GetHandle()];
        Logic(enemy)->mOnMessage = [&assigned](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == Manager::kMsgAssignTarget)
                assigned.push_back(*static_cast<const GameObjHandle*>(data));
            return 1;
        };
        return assigned;
    }

    static void MoveTo(GOGameObj* object, float x)
    {
        const BUVector3 position(x, 0.0f, 0.0f);
        GLAPIGameObj::SetPos(object->GetHandle(), nullptr, nullptr, nullptr, &position);
    }

    std::vector<GameObjHandle> Listed(uint32_t side) const
    {
        std::vector<GameObjHandle> listed;
        for (const Manager::EnemyInfo& entry : mpManager->GetSide(side))
            listed.push_back(entry.mhEnemy);
        return listed;
    }

    static constexpr float kFrame = 1.0f / 30.0f;
    static constexpr GameObjHandle kCachedZone = 0x80000006u;
    static inline std::set<GameObjHandle> ssInside;
    static inline std::vector<GameObjHandle> ssExamined;

    GOGameObj* mpManagerObject = nullptr;
    Manager* mpManager = nullptr;
    GOGameObj* mpHero = nullptr;
    APIZone mZones{};
    APIZone* mpSavedZones = nullptr;
    std::map<GameObjHandle, std::vector<GameObjHandle>> mAssigned;
};

TEST_F(ThreeWayFightManagerTest, APendingRequestIsAnsweredToEveryWaitingEnemy)
{
    GOGameObj* first = Built("first");
    GOGameObj* second = Built("second");
    GOGameObj* rival = Built("rival");
    auto& toFirst = AssignedTo(first);
    auto& toSecond = AssignedTo(second);
    Request(Manager::kMsgRegister, first, 0);
    Request(Manager::kMsgRegister, second, 0);
    // Side 0 asks for an opponent from the empty side 1.
    Request(Manager::kMsgTargetRequest, first, 1);
    // Side 1 is empty, so the request is kept and answered when the rival registers.
    EXPECT_EQ(mpManager->GetPendingRequests(), 1u);
    Request(Manager::kMsgRegister, rival, 1);
    EXPECT_EQ(toFirst, std::vector<GameObjHandle>{rival->GetHandle()});
    // The second enemy never asked, but it is registered on side 0 and gets the rival too.
    EXPECT_EQ(toSecond, std::vector<GameObjHandle>{rival->GetHandle()});
    EXPECT_EQ(mpManager->GetPendingRequests(), 0u);
}

TEST_F(ThreeWayFightManagerTest, TheNearestOpponentIsChosenTheFirstOnTies)
{
    GOGameObj* asker = Built("asker");
    GOGameObj* far = Built("far");
    GOGameObj* nearA = Built("nearA");
    GOGameObj* nearB = Built("nearB");
    MoveTo(asker, 0.0f);
    MoveTo(far, 10.0f);
    MoveTo(nearA, 2.0f);
    MoveTo(nearB, -2.0f);
    auto& assigned = AssignedTo(asker);
    for (GOGameObj* enemy : {far, nearA, nearB})
        Request(Manager::kMsgRegister, enemy, 1);
    Request(Manager::kMsgTargetRequest, asker, 1);
    // nearA and nearB are both 2 m away, and nearA registered first. The far enemy was listed
    // before them, so the order alone does not decide.
    EXPECT_EQ(assigned, std::vector<GameObjHandle>{nearA->GetHandle()});
}

TEST_F(ThreeWayFightManagerTest, ListsKeepOneEntryAndTheirOrder)
{
    GOGameObj* a = Built("a");
    GOGameObj* b = Built("b");
    GOGameObj* c = Built("c");
    GOGameObj* other = Built("other");
    // a is sent twice and keeps its first place in the list.
    for (GOGameObj* enemy : {a, b, a, c})
        Request(Manager::kMsgRegister, enemy, 0);
    Request(Manager::kMsgRegister, a, 1);
    Request(Manager::kMsgRegister, other, 1);
    Request(Manager::kMsgRegister, other, 2);
    EXPECT_EQ(Listed(0), (std::vector<GameObjHandle>{a->GetHandle(), b->GetHandle(), c->GetHandle()}));
    TakeLogicLog();

    Request(Manager::kMsgUnregister, b, 0);
    EXPECT_EQ(Listed(0), (std::vector<GameObjHandle>{a->GetHandle(), c->GetHandle()}));
    // The other enemy was registered on sides 1 and 2 but hears the news once. a is told as well:
    // it stays on side 0 but was also registered on side 1.
    EXPECT_EQ(Received("other", Manager::kMsgOpponentGone), 1u);
    EXPECT_EQ(Received("a", Manager::kMsgOpponentGone), 1u);
    // Not listed: nobody is told.
    Request(Manager::kMsgUnregister, b, 0);
    EXPECT_EQ(Received("other", Manager::kMsgOpponentGone), 1u);
}

TEST_F(ThreeWayFightManagerTest, KilledEnemiesAreDroppedAndNeverNamed)
{
    GOGameObj* dead = Built("dead");
    GOGameObj* alive = Built("alive");
    GOGameObj* asker = Built("asker");
    MoveTo(asker, 0.0f);
    MoveTo(dead, 1.0f);
    MoveTo(alive, 5.0f);
    auto& assigned = AssignedTo(asker);
    Request(Manager::kMsgRegister, dead, 1);
    Request(Manager::kMsgRegister, alive, 1);
    // The killed enemy is the nearer one, at 1 m against 5 m, so it would be chosen if the flag
    // were ignored. The request also removes it from the list.
    dead->flags |= GOGameObj::kFlagKilled;
    Request(Manager::kMsgTargetRequest, asker, 1);
    EXPECT_EQ(assigned, std::vector<GameObjHandle>{alive->GetHandle()});
    EXPECT_EQ(Listed(1), std::vector<GameObjHandle>{alive->GetHandle()});
    // The mark was set by hand and is taken back before the objects are torn down.
    dead->flags &= ~GOGameObj::kFlagKilled;
}

TEST_F(ThreeWayFightManagerTest, ZonesAreExaminedInTurnAndSwitchTheManager)
{
    // No zone: the manager switches itself off.
    Frame(mpManagerObject, kFrame);
    EXPECT_FALSE(GLAPIGameObj::IsActive(mpManagerObject->GetHandle(), nullptr));

    std::vector<GOGameObj*> zones;
    for (int i = 0; i < 3; ++i) {
        zones.push_back(PlaceLogic("ThreeWayFightZone"));
        AsLogic(zones.back(), [&] { Instance(zones.back())->GetLogic()->PostInit(); });
    }
    // A zone that registers in PostInit switches the manager on again.
    EXPECT_TRUE(GLAPIGameObj::IsActive(mpManagerObject->GetHandle(), nullptr));
    ssExamined.clear();
    for (int i = 0; i < 4; ++i)
        Frame(mpManagerObject, kFrame);
    // One zone is examined per frame, starting with the second in the array and wrapping round
    // after the last.
    EXPECT_EQ(ssExamined, (std::vector<GameObjHandle>{zones[1]->GetHandle(), zones[2]->GetHandle(),
                                                      zones[0]->GetHandle(), zones[1]->GetHandle()}));
}

TEST_F(ThreeWayFightManagerTest, EnemiesInAZoneAreToldWhoMayHarmThem)
{
    // With a single zone, each frame examines the same one, so every step below gets an answer at
    // once.
    GOGameObj* zone = PlaceLogic("ThreeWayFightZone");
    AsLogic(zone, [&] { Instance(zone)->GetLogic()->PostInit(); });
    GOGameObj* enemy = Built("enemy");
    std::vector<uint8_t> told;
    Logic(enemy)->mOnMessage = [&told](TestLogic&, uint32_t id, void* data) -> uint32_t {
        if (id == Manager::kMsgHarmedByOthers)
            told.push_back(*static_cast<const uint8_t*>(data));
        return 1;
    };
    Request(Manager::kMsgRegister, enemy, 0);
    const struct {
        bool enemyIn;
        bool heroIn;
        std::vector<uint8_t> expected;
    } steps[] = {
        {false, false, {}},  // outside every zone: nothing
        {true, true, {1}},   // entering while the hero is inside
        {true, false, {0}},  // staying inside, the hero out
        {true, false, {0}},  // told again on every examination
        {false, false, {1}}, // leaving
        {false, false, {}},
    };
    // The manager remembers from frame to frame who was inside, so the steps depend on their
    // order. The last two have the same input: the first of them reports the leaving with 1, the
    // second finds nothing changed and stays silent.
    for (const auto& step : steps) {
        ssInside.clear();
        if (step.enemyIn)
            ssInside.insert(enemy->GetHandle());
        if (step.heroIn)
            ssInside.insert(mpHero->GetHandle());
        // Emptied for each step, so that told holds the messages of this one frame.
        told.clear();
        Frame(mpManagerObject, kFrame);
        EXPECT_EQ(told, step.expected);
    }
}

} // namespace

} // namespace ThreeWayFightManagerTest_cpp
