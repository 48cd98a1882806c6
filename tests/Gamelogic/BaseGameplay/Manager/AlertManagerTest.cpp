/*
 * Checks the manager that counts alerts and turns warning positions into signals for the hero.
 * Raise and lower messages move a counter whose first raise and last lower fire actions; an
 * offered position is stored until a frame finds the hero close enough, and is then sent to him as
 * strengths and a screen direction. The fixture records posts, actions and projections, so a test
 * sends messages, runs a frame and reads back what went out. The manager starts suppressed, so
 * tests of the danger signal have to lift that first.
 */
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CombatManagersFixture.h"
#include "Gamelogic/BaseGameplay/EmotionSystem/PlayerManager.h"
#include "Gamelogic/BaseGameplay/Manager/AlertManager.h"

namespace AlertManagerTest_cpp {

namespace {

constexpr uint32_t kStartAction = 0x5A5A0001;
constexpr uint32_t kEndAction = 0x5A5A0002;
// 7.5 is exact in binary, so the value can be compared with plain equality after its trip through
// the parameter list.
constexpr float kValue = 7.5f;

class AlertManagerTest : public CombatManagersFixture {
protected:
    void SetUp() override
    {
        CombatManagersFixture::SetUp();
        // Saved before the recorder takes the handle's place; the other way round the recorder
        // itself would be restored.
        mhSavedStress = PlayerManager::smhMyHandle;
        mhStress = Recorder("stress");
        PlayerManager::smhMyHandle = mhStress;
        // A message carries only an untyped pointer, so the recorder needs the size per id to copy
        // the payload. HeroFloats and the direction checks read those copies.
        mPayloadSizes[AlertManager::kMsgHeroDanger] = sizeof(float);
        mPayloadSizes[AlertManager::kMsgHeroWarning] = sizeof(float);
        mPayloadSizes[AlertManager::kMsgHeroDangerDir] = sizeof(BXVector3);
        // The table is made first because the alert manager addresses its listener post to it.
        mpTable = Manager("CombatTableManager");
        // The list fields are plain 32-bit words, so the float goes in as its bit pattern.
        mpAlert = Manager("AlertManager", ListFields({kStartAction, kEndAction}, {std::bit_cast<uint32_t>(kValue)}));
        Instance(mpAlert)->PostInit();
    }

    void TearDown() override
    {
        PlayerManager::smhMyHandle = mhSavedStress;
        CombatManagersFixture::TearDown();
    }

    void ResetStatics() override
    {
        // Static members outlive a test, so the manager's handle and the stored distance are
        // cleared along with those of the base fixture.
        CombatManagersFixture::ResetStatics();
        AlertManager::smhAlertManager = kNoGameObjHandle;
        AlertManager::smfSqrDistMovedInLastWRAway = 0.0f;
    }

    AlertManager& Alert() { return *As<AlertManager>(mpAlert); }

    void Offer(const BXVector3& pos)
    {
        BXVector3 copy = pos;
        Send(mpAlert, AlertManager::kMsgOfferWarning, &copy);
    }

    std::vector<float> HeroFloats(uint32_t id) const
    {
        std::vector<float> values;
        // The values come back in the order they were sent, which the tests rely on to see a clear
        // before a set. The payload is raw bytes, hence the memcpy instead of a cast.
        for (const Message& m : Of(mhHero, id)) {
            float value = 0.0f;
            std::memcpy(&value, m.payload.data(), sizeof(value));
            values.push_back(value);
        }
        return values;
    }

    size_t LoggedAlertEnds() const
    {
        size_t count = 0;
        // Each match adds 1, as the bool converts to a number. The payload is compared as a whole,
        // so only a single byte with the alert-ended type counts.
        for (const Message& m : mPosts)
            count += m.target == mhStress && m.id == PlayerManager::kMsgLogEventType &&
                     m.payload == std::vector<uint8_t>{PlayerManager::EVENTTYPE_ALERTENDED};
        return count;
    }

    GameObjHandle mhSavedStress = kNoGameObjHandle;
    GameObjHandle mhStress = kNoGameObjHandle;
    GOGameObj* mpTable = nullptr;
    GOGameObj* mpAlert = nullptr;
};

TEST_F(AlertManagerTest, JoinsTheCombatTableAndTheManagerRegistry)
{
    EXPECT_EQ(AlertManager::smhAlertManager, mpAlert->GetHandle());
    EXPECT_EQ(Managers::smManagers[Managers::MANAGER_ALERT], mpAlert->GetHandle());
    // Setting up leaves exactly one post, so index 0 below is the listener entry.
    ASSERT_EQ(mPosts.size(), 1u);
    EXPECT_EQ(mPosts[0].target, mpTable->GetHandle());
    EXPECT_EQ(mPosts[0].id, CombatTableManager::kMsgAddListener);
    CombatTableManager::Listener_MsgData listener{};
    std::memcpy(&listener, mPosts[0].payload.data(), sizeof(listener));
    EXPECT_EQ(listener.mhListener, mpAlert->GetHandle());
    EXPECT_EQ(listener.muiSlot, CombatTableManager::LISTENER_ALERT);
    EXPECT_TRUE(Alert().IsSuppressed());
    float value = 0.0f;
    Send(mpAlert, AlertManager::kMsgGetValue, &value);
    EXPECT_EQ(value, kValue);

    Instance(mpAlert)->Terminate();
    // The alert manager was made last, so pop_back takes just it off the fixture's list now that
    // it has been terminated.
    mManagers.pop_back();
    EXPECT_EQ(AlertManager::smhAlertManager, kNoGameObjHandle);
    EXPECT_EQ(Managers::smManagers[Managers::MANAGER_ALERT], kNoGameObjHandle);
}

// Raises (+) and lowers (-) in order, with the actions fired, the alert-end
// events logged and the answer to the alert question afterwards.
struct AlertScript {
    const char* steps;
    std::vector<uint32_t> actions;
    size_t loggedEnds;
    bool raised;
};

TEST_F(AlertManagerTest, StartAndEndActionsFireOnTheFirstRaiseAndTheLastLower)
{
    // "++-" leaves one alert standing, so no end action fires. In "-+-" the first lower meets a
    // count of zero and must not push it below: the raise then still counts as the first and the
    // last lower ends it.
    const AlertScript scripts[] = {
        {"++--", {kStartAction, kEndAction}, 1, false},
        {"++-", {kStartAction}, 0, true},
        {"-", {}, 0, false},
        {"-+-", {kStartAction, kEndAction}, 1, false},
        {"+--+", {kStartAction, kEndAction, kStartAction}, 1, true},
    };
    for (const AlertScript& script : scripts) {
        mActions.clear();
        mPosts.clear();
        for (const char* step = script.steps; *step != '\0'; ++step)
            Send(mpAlert, *step == '+' ? AlertManager::kMsgRaiseAlert : AlertManager::kMsgLowerAlert, nullptr);
        EXPECT_EQ(mActions, script.actions) << script.steps;
        EXPECT_EQ(LoggedAlertEnds(), script.loggedEnds) << script.steps;
        // Preset to the opposite of the expected answer, so a question that is not answered fails
        // the check.
        bool raised = !script.raised;
        Send(mpAlert, AlertManager::kMsgIsAlertRaised, &raised);
        EXPECT_EQ(raised, script.raised) << script.steps;
        // All scripts share one manager, so the count is brought back to zero here. End actions
        // fired on the way are cleared at the top of the next pass.
        while (Alert().GetAlertCount() > 0)
            Send(mpAlert, AlertManager::kMsgLowerAlert, nullptr);
    }
}

TEST_F(AlertManagerTest, NearWarningBecomesTheHerosDangerSignalAndIsForgotten)
{
    SetHeroPos(BXVector3(1.0f, 2.0f, 3.0f));
    PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_DEFAULT] = 0x77;
    Send(mpAlert, AlertManager::kMsgUnsuppress, nullptr);
    // Relative to the screen centre (0.5, 0.5), with y turned upwards, this point is (0.3, 0.4).
    // Its length is 0.5, so the direction is (0.6, 0.8, 0).
    mScreen = BUVector3(0.8f, 0.1f, 1.0f);
    Offer(BXVector3(1.0f, 2.0f, 8.0f));
    Frame(mpAlert, 0.1f);

    // The warning lies 5 units from the hero, and the strength is (6 - distance) / 3, here 1/3.
    EXPECT_EQ(HeroFloats(AlertManager::kMsgHeroWarning), std::vector<float>{0.33333334f});
    // Each frame first clears the danger to 0 and then sets the new strength, hence two values.
    EXPECT_EQ(HeroFloats(AlertManager::kMsgHeroDanger), (std::vector<float>{0.0f, 0.33333334f}));
    ASSERT_EQ(mProjected.size(), 1u);
    EXPECT_EQ(mProjected[0].first, 0x77u);
    // The warning's own world position is projected, not its offset from the hero, which would
    // give 5.
    EXPECT_FLOAT_EQ(mProjected[0].second.z, 8.0f);
    const std::vector<Message> dirs = Of(mhHero, AlertManager::kMsgHeroDangerDir);
    ASSERT_EQ(dirs.size(), 1u);
    BXVector3 dir;
    std::memcpy(&dir, dirs[0].payload.data(), sizeof(dir));
    EXPECT_FLOAT_EQ(dir.x, 0.6f);
    EXPECT_FLOAT_EQ(dir.y, 0.8f);
    EXPECT_FLOAT_EQ(dir.z, 0.0f);
    EXPECT_FALSE(Alert().HasWarning());

    // Next frame: only the cleared danger.
    mLog.clear();
    Frame(mpAlert, 0.1f);
    EXPECT_EQ(HeroFloats(AlertManager::kMsgHeroDanger), std::vector<float>{0.0f});
    EXPECT_TRUE(HeroFloats(AlertManager::kMsgHeroWarning).empty());
}

struct WarningCase {
    const char* name;
    float distance;
    bool suppressed;
    BUVector3 screen;
    std::vector<float> warning;
    std::vector<float> danger;
    std::vector<BXVector3> dirs;
    // True if the warning is still stored after the frame.
    bool kept;
};

TEST_F(AlertManagerTest, WarningSignalByDistanceAndSuppression)
{
    // A warning at the exact screen centre has no direction in the screen plane; the expected
    // vector then points along z.
    const BXVector3 out(0.0f, 0.0f, 1.0f);
    // By (6 - distance) / 3 the strengths are 2 at the hero, 1 at 3 units and 0 at 6, where the
    // signal is still sent. At 7 units nothing but the clearing goes out and the warning stays.
    // Suppression holds back danger and direction but not the warning strength, and the warning is
    // used up all the same.
    const WarningCase cases[] = {
        {"at the hero", 0.0f, false, {0.5f, 0.5f, 1.0f}, {2.0f}, {0.0f, 2.0f}, {out}, false},
        {"at 6 units",
         6.0f,
         false,
         {0.0f, 1.0f, 1.0f},
         {0.0f},
         {0.0f, 0.0f},
         {BXVector3(-0.70710677f, -0.70710677f, 0.0f)},
         false},
        {"at 7 units", 7.0f, false, {0.2f, 0.2f, 1.0f}, {}, {0.0f}, {}, true},
        {"suppressed", 3.0f, true, {0.2f, 0.2f, 1.0f}, {1.0f}, {0.0f}, {}, false},
    };
    for (const WarningCase& c : cases) {
        mLog.clear();
        // Drops a warning left by the previous case, such as the one kept at 7 units.
        Send(mpAlert, AlertManager::kMsgHeroWebRushAway, nullptr);
        // A level respawn lifts the suppression too, so it serves here in place of the unsuppress
        // message.
        Send(mpAlert, c.suppressed ? AlertManager::kMsgSuppress : AlertManager::kMsgLevelRespawn, nullptr);
        mScreen = c.screen;
        Offer(BXVector3(c.distance, 0.0f, 0.0f));
        Frame(mpAlert, 0.1f);
        EXPECT_EQ(HeroFloats(AlertManager::kMsgHeroWarning), c.warning) << c.name;
        EXPECT_EQ(HeroFloats(AlertManager::kMsgHeroDanger), c.danger) << c.name;
        const std::vector<Message> dirs = Of(mhHero, AlertManager::kMsgHeroDangerDir);
        ASSERT_EQ(dirs.size(), c.dirs.size()) << c.name;
        for (size_t i = 0; i < dirs.size(); ++i) {
            BXVector3 dir;
            std::memcpy(&dir, dirs[i].payload.data(), sizeof(dir));
            EXPECT_FLOAT_EQ(dir.x, c.dirs[i].x) << c.name;
            EXPECT_FLOAT_EQ(dir.y, c.dirs[i].y) << c.name;
            EXPECT_FLOAT_EQ(dir.z, c.dirs[i].z) << c.name;
        }
        EXPECT_EQ(Alert().HasWarning(), c.kept) << c.name;
    }
}

TEST_F(AlertManagerTest, FarWarningWaitsForTheHeroAndOnlyANearerOfferReplacesIt)
{
    Send(mpAlert, AlertManager::kMsgUnsuppress, nullptr);
    Offer(BXVector3(7.0f, 0.0f, 0.0f));
    // As far from the hero as the first offer, so it is not nearer and must not replace it; the
    // third is farther still.
    Offer(BXVector3(0.0f, -7.0f, 0.0f));
    Offer(BXVector3(0.0f, 0.0f, 8.0f));
    Frame(mpAlert, 0.1f);
    EXPECT_TRUE(Alert().HasWarning());
    // The hero walks up to the first offer: it is still the stored one.
    SetHeroPos(BXVector3(4.0f, 0.0f, 0.0f));
    Frame(mpAlert, 0.1f);
    EXPECT_EQ(HeroFloats(AlertManager::kMsgHeroWarning), std::vector<float>{3.0f * 0.33333334f});
    // A single projection after two frames: at 7 units the first frame projected nothing.
    ASSERT_EQ(mProjected.size(), 1u);
    EXPECT_EQ(mProjected[0].second.x, 7.0f);

    // Distances count from the hero, now at x = 4: this offer is 6 away, the next only 2, so the
    // second replaces the first.
    Offer(BXVector3(10.0f, 0.0f, 0.0f));
    Offer(BXVector3(6.0f, 0.0f, 0.0f));
    Frame(mpAlert, 0.1f);
    ASSERT_EQ(mProjected.size(), 2u);
    EXPECT_EQ(mProjected[1].second.x, 6.0f);
}

TEST_F(AlertManagerTest, GraphsOfTheGraphTypeHearTheWebRushAway)
{
    GOGameObj* graphObject = new GOGameObj(0, GAMEOBJ_GRAPH);
    mGameObjMgr->Register(graphObject);
    const GameObjHandle graph = graphObject->GetHandle();
    mNames[graph] = "graph";
    const GameObjHandle plain = Recorder("plain");
    // The graph registers twice and a plain object once. The graph must hear the message once, the
    // plain object not at all.
    for (GameObjHandle candidate : {graph, plain, graph}) {
        GameObjHandle copy = candidate;
        Send(mpAlert, AlertManager::kMsgRegisterGraph, &copy);
    }
    Offer(BXVector3(20.0f, 0.0f, 0.0f));
    Send(mpAlert, AlertManager::kMsgHeroWebRushAway, nullptr);
    EXPECT_EQ(Got(AlertManager::kMsgGraphWebRushAway), std::vector<std::string>{"graph"});
    EXPECT_FALSE(Alert().HasWarning());

    GameObjHandle copy = graph;
    Send(mpAlert, AlertManager::kMsgUnregisterGraph, &copy);
    Send(mpAlert, AlertManager::kMsgHeroWebRushAway, nullptr);
    // The log was not cleared, so the one entry is from the first send. A single unregister was
    // enough although the graph had registered twice.
    EXPECT_EQ(Got(AlertManager::kMsgGraphWebRushAway), std::vector<std::string>{"graph"});
}

} // namespace

} // namespace AlertManagerTest_cpp
