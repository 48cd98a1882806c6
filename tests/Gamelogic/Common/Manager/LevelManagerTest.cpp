/*
 * Drives the static level manager frame by frame against a fake package system and checks the
 * states, return values and notices it produces. The fixture swaps the engine's logic, package and
 * city tables for its own copies, so messages land in mNotices and package and city calls in one
 * text log. A test makes a request, advances frames, then compares the record's state with the
 * notices and calls seen so far. The level table is static and outlives a test, so it is reset
 * both before and after each one. The frame counts in the tests are part of what is checked: they
 * fix in which frame a transition may happen.
 */
#include "Gamelogic/Common/Manager/LevelManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "../Util/UtilityObjFixture.h"
#include "Engine/GameLogic/GLAPICity.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "FakePackageTable.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"

namespace LevelManagerTest_cpp {

namespace {

using LM = LevelManager;
using Level = LM::Level;

// One message caught on its way out. The posted flag separates PostMessage (true) from SendMessage
// (false), so comparing whole notices also checks by which route the manager spoke.
struct Notice {
    GameObjHandle target;
    uint32_t id;
    uint32_t package;
    bool posted;

    // Member-wise equality lets EXPECT_EQ compare whole vectors, so order and count of the notices
    // are checked along with their fields.
    bool operator==(const Notice&) const = default;
};

class LevelManagerTest : public UtilityObjFixture {
protected:
    // The lambdas put into the API tables capture nothing, so they reach the running fixture
    // through this pointer. It is returned by reference so that SetUp and TearDown can assign it.
    static LevelManagerTest*& Current()
    {
        static LevelManagerTest* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        // Must be set before the tables are swapped, because every replaced entry dereferences it.
        Current() = this;
        LM::ResetAll();
        mpPreviousLogic = gpAPILogic;
        mpPreviousPackage = gpAPIPackage;
        mpPreviousCity = gpAPICity;
        // Starts from a copy of the current table, so the entries not replaced below keep working
        // as the base fixture set them up.
        mLogic = *gpAPILogic;
        mLogic.SendMessage = [](GameObjHandle target, GetObjParams*, uint32_t id, void* data) -> uint32_t {
            // Reads the payload as a Level without a check, so a message sent under this fixture
            // must carry a level record.
            Current()->mNotices.push_back({target, id, static_cast<Level*>(data)->muiPackageId, false});
            return 1;
        };
        mLogic.PostMessage = [](GameObjHandle target, GetObjParams*, uint32_t id, const void* data, uint32_t length,
                                EngineStates_e) {
            uint32_t package = 0;
            // The package id is taken only from a payload of exactly four bytes; with any other
            // length the notice records package 0.
            if (length == sizeof(package))
                std::memcpy(&package, data, sizeof(package));
            Current()->mNotices.push_back({target, id, package, true});
        };
        gpAPILogic = &mLogic;
        mPackageTable = mPackages.Table();
        // The global holds just an address, so the table has to live in a member for as long as
        // the test runs.
        gpAPIPackage = &mPackageTable;
        mCity = APICity{};
        mCity.FillNotInit();
        // A package has a city exactly when mCityState has an entry for it, whatever the state
        // stored there.
        mCity.HasCity = [](EnvironmentHandle id) { return Current()->mCityState.count(id) != 0; };
        mCity.GetState = [](EnvironmentHandle id) -> uint32_t {
            auto it = Current()->mCityState.find(id);
            return it != Current()->mCityState.end() ? it->second : LM::kCityStateNone;
        };
        // Only logs the call. The city's state does not move by itself, so a test has to change
        // mCityState to let a preparation go on.
        mCity.Prepare = [](EnvironmentHandle id) { Current()->mPackages.Log("Prepare " + std::to_string(id)); };
        gpAPICity = &mCity;
        mhNotify = Built("notify")->GetHandle();
    }

    void TearDown() override
    {
        // Key 0 means that no flag is held. Releasing here also covers a test that stopped early
        // at a failed ASSERT, whose flag would otherwise stay raised for the next test.
        if (mPauseKey != 0)
            GameStateManager::RemovePauseFlag(mPauseKey);
        if (mBusyKey != 0)
            GameStateManager::RemoveBusyFlag(mBusyKey);
        // The reset runs while the fake tables are still installed, so any engine call it makes
        // ends in this fixture.
        LM::ResetAll();
        gpAPILogic = mpPreviousLogic;
        gpAPIPackage = mpPreviousPackage;
        gpAPICity = mpPreviousCity;
        // Cleared after the old tables are back, since the lambdas would dereference a null
        // fixture if they were still reachable.
        Current() = nullptr;
        UtilityObjFixture::TearDown();
    }

    // One frame: the package system, then the manager's update.
    void Frame()
    {
        // The package system moves first, so the manager sees a load or unload that ended in this
        // frame within the same frame.
        mPackages.Frame();
        LM::UpdateLevels();
    }

    LM::LevelActivationData Request(uint32_t flags = 0) const
    {
        return LM::LevelActivationData{mhNotify, flags, LOADING_PRIORITY_NORMAL};
    }

    // Dereferences the lookup directly: the record must already exist, because the false argument
    // asks FindLevel not to create one.
    uint8_t Current(uint32_t id) { return LM::FindLevel(id, false)->muiCurrentState; }
    uint8_t Wanted(uint32_t id) { return LM::FindLevel(id, false)->muiWantedState; }

    // The notices of this id so far, then forgets every notice.
    std::vector<Notice> Take(uint32_t id)
    {
        std::vector<Notice> found;
        for (const Notice& notice : mNotices)
            if (notice.id == id)
                found.push_back(notice);
        mNotices.clear();
        return found;
    }

    // Compares whole log lines, so "Load 4" does not count a "Load 40".
    size_t Calls(const std::string& call) const
    {
        size_t count = 0;
        for (const std::string& c : mPackages.calls)
            count += c == call;
        return count;
    }

    void AddListener(GameObjHandle listener)
    {
        // A manager without an object is enough here, because the listener list is static and
        // shared by all instances.
        LM manager(nullptr);
        manager.HandleMessage(LM::kMsgAddListener, &listener);
    }

    FakePackageTable mPackages;
    APIPackage mPackageTable{};
    APILogic mLogic{};
    APICity mCity{};
    // City state by package id; a missing key means the package has no city.
    std::map<uint32_t, uint32_t> mCityState;
    std::vector<Notice> mNotices;
    GameObjHandle mhNotify = kNoGameObjHandle;
    unsigned int mPauseKey = 0;
    unsigned int mBusyKey = 0;
    APILogic* mpPreviousLogic = nullptr;
    APIPackage* mpPreviousPackage = nullptr;
    APICity* mpPreviousCity = nullptr;
};

// With loadFrames 3 the record stays LOADING for two frames and becomes LOADED in the third, which
// also sends the notice.
TEST_F(LevelManagerTest, LoadPrepareActivateFrameByFrame)
{
    mPackages.packages[20].loadFrames = 3;
    const LM::LevelActivationData request = Request();
    EXPECT_EQ(LM::LoadLevel(20, &request), 1u);
    EXPECT_EQ(Current(20), LM::LEVELSTATE_LOADING);
    Frame();
    Frame();
    EXPECT_EQ(Current(20), LM::LEVELSTATE_LOADING);
    EXPECT_TRUE(mNotices.empty());
    Frame();
    EXPECT_EQ(Current(20), LM::LEVELSTATE_LOADED);
    EXPECT_EQ(Take(LM::kMsgLevelLoaded), (std::vector<Notice>{{mhNotify, LM::kMsgLevelLoaded, 20, false}}));

    // Nothing holds the preparation back, so it completes inside the call: the result is 0 and the
    // notice is already there, posted instead of sent.
    EXPECT_EQ(LM::PrepareLevel(20, &request), 0u);
    EXPECT_EQ(Take(LM::kMsgLevelPrepared), (std::vector<Notice>{{mhNotify, LM::kMsgLevelPrepared, 20, true}}));

    EXPECT_EQ(LM::ActivateLevel(20, &request), 1u);
    // The repeated request returns 0 and must not lead to a second Activate call, which the counts
    // below check.
    EXPECT_EQ(LM::ActivateLevel(20, &request), 0u);
    Frame();
    EXPECT_EQ(Calls("Activate 20 on"), 1u);
    // Activation takes two frames: the first issues the package call and leaves the record LOADED,
    // the second finds the package active, changes the state and sends the notice.
    EXPECT_EQ(Current(20), LM::LEVELSTATE_LOADED);
    EXPECT_EQ(mPackages.packages[20].renderMask, LM::kRenderCamMaskAll);
    EXPECT_TRUE(mNotices.empty());
    Frame();
    EXPECT_EQ(Current(20), LM::LEVELSTATE_ACTIVE);
    EXPECT_EQ(Take(LM::kMsgLevelActivated), (std::vector<Notice>{{mhNotify, LM::kMsgLevelActivated, 20, false}}));
    Frame();
    EXPECT_EQ(Calls("Activate 20 on"), 1u);
    EXPECT_TRUE(mNotices.empty());

    // Active already: at once, no notice.
    LM::FindLevel(20, false)->muiWantedState = LM::LEVELSTATE_LOADED;
    EXPECT_EQ(LM::ActivateLevel(20, &request), 0u);
    EXPECT_EQ(Current(20), LM::LEVELSTATE_ACTIVE);
    EXPECT_TRUE(mNotices.empty());
}

// Each row starts a record in a state, makes one request, runs frames and
// checks where it ends and which notices it sent.
TEST_F(LevelManagerTest, TransitionTable)
{
    enum Request_e { LOAD, PREPARE, ACTIVATE, DEACTIVATE, KILL };
    // The expected result is 1 where the request leaves work for later frames and 0 where it is
    // settled at once. The frames add up: "activate inactive" needs 2, and "activate unloaded"
    // needs 3 because one more goes into the load.
    struct Case {
        const char* name;
        bool loaded;
        bool active;
        Request_e request;
        uint32_t result;
        int frames;
        uint8_t current;
        std::vector<uint32_t> notices;
    };
    const std::vector<Case> cases = {
        {"load unloaded", false, false, LOAD, 1, 1, LM::LEVELSTATE_LOADED, {LM::kMsgLevelLoaded}},
        {"load loaded", true, false, LOAD, 0, 1, LM::LEVELSTATE_LOADED, {LM::kMsgLevelLoaded}},
        {"prepare unloaded",
         false,
         false,
         PREPARE,
         1,
         2,
         LM::LEVELSTATE_PREPARED,
         {LM::kMsgLevelLoaded, LM::kMsgLevelPrepared}},
        {"activate unloaded",
         false,
         false,
         ACTIVATE,
         1,
         3,
         LM::LEVELSTATE_ACTIVE,
         {LM::kMsgLevelLoaded, LM::kMsgLevelActivated}},
        {"activate inactive", true, false, ACTIVATE, 1, 2, LM::LEVELSTATE_ACTIVE, {LM::kMsgLevelActivated}},
        {"activate active", true, true, ACTIVATE, 0, 2, LM::LEVELSTATE_ACTIVE, {}},
        {"deactivate active", true, true, DEACTIVATE, 1, 1, LM::LEVELSTATE_DEACTIVATED, {}},
        {"deactivate inactive", true, false, DEACTIVATE, 0, 1, LM::LEVELSTATE_LOADED, {}},
        {"kill loaded", true, false, KILL, 0, 1, LM::LEVELSTATE_NONE, {LM::kMsgKillLevel}},
    };
    uint32_t id = 100;
    for (const Case& c : cases) {
        // Each row gets a package of its own, 101 for the first up to 109 for the ninth, so no
        // record carries state into the next row.
        ++id;
        const LM::LevelActivationData request = Request();
        if (c.loaded) {
            LM::LoadLevel(id, &request);
            Frame();
            if (c.active) {
                // Puts the row into the active state by hand. The fake's activation count and both
                // state fields have to agree, or the next update would see a package that differs
                // from its record.
                mPackages.packages[id].activations = 1;
                LM::FindLevel(id, false)->muiCurrentState = LM::LEVELSTATE_ACTIVE;
                LM::FindLevel(id, false)->muiWantedState = LM::LEVELSTATE_ACTIVE;
            }
            // Drops the notices of the preparation steps, so the row's list holds only what its
            // own request caused.
            mNotices.clear();
        }
        uint32_t result = 0;
        switch (c.request) {
        case LOAD:
            result = LM::LoadLevel(id, &request);
            break;
        case PREPARE:
            result = LM::PrepareLevel(id, &request);
            break;
        case ACTIVATE:
            result = LM::ActivateLevel(id, &request);
            break;
        case DEACTIVATE:
            result = LM::DeactivateLevel(id);
            break;
        case KILL:
            // No result is taken from a kill, so the kill row expects the initial 0.
            LM::KillLevel(id, &request);
            break;
        }
        EXPECT_EQ(result, c.result) << c.name;
        for (int frame = 0; frame < c.frames; ++frame)
            Frame();
        EXPECT_EQ(Current(id), c.current) << c.name;
        std::vector<uint32_t> notices;
        for (const Notice& notice : mNotices)
            if (notice.target == mhNotify)
                notices.push_back(notice.id);
        EXPECT_EQ(notices, c.notices) << c.name;
        mNotices.clear();
    }
}

// Both packages are activated under the same menu pause, but only 30 ends with the paused bit;
// 4000 becomes active with a pausedMask of 0. The request flag is checked alongside: 30 keeps its
// render mask of 3, while 4000 gets the full one.
TEST_F(LevelManagerTest, ActivationWhilePausedKeepsThePackagePaused)
{
    // The key stays in the member, so TearDown lifts the pause.
    mPauseKey = GameStateManager::AddPauseFlag(GameStateManager::PAUSEFLAG_MENU);
    const LM::LevelActivationData keepMask = Request(LM::kRequestKeepRenderMask);
    const LM::LevelActivationData plain = Request();
    mPackages.packages[30].renderMask = 3;
    LM::ActivateLevel(30, &keepMask);
    LM::ActivateLevel(4000, &plain);
    for (int frame = 0; frame < 3; ++frame)
        Frame();
    EXPECT_EQ(Current(30), LM::LEVELSTATE_ACTIVE);
    EXPECT_EQ(mPackages.packages[30].pausedMask & LM::kPausedBit, LM::kPausedBit);
    EXPECT_EQ(mPackages.packages[30].renderMask, 3u);
    EXPECT_EQ(Current(4000), LM::LEVELSTATE_ACTIVE);
    EXPECT_EQ(mPackages.packages[4000].pausedMask, 0u);
    EXPECT_EQ(mPackages.packages[4000].renderMask, LM::kRenderCamMaskAll);
}

TEST_F(LevelManagerTest, PermanentReferenceIsTakenOnce)
{
    const LM::LevelActivationData request = Request();
    LM::AddReferenceToPermanentInGameLevel(40);
    // A reference asked for a package that is not loaded does nothing; in particular it starts no
    // load.
    EXPECT_EQ(Calls("Load 40"), 0u);
    LM::LoadLevel(40, &request);
    LM::AddReferenceToPermanentInGameLevel(40);
    LM::AddReferenceToPermanentInGameLevel(40);
    // One load comes from LoadLevel and one from the first permanent reference; the repeated call
    // adds none. Removing mirrors this: two calls give one unload, and the reference of LoadLevel
    // remains.
    EXPECT_EQ(Calls("Load 40"), 2u);
    EXPECT_EQ(mPackages.packages[40].refs, 2u);
    LM::RemoveReferenceToPermanentInGameLevel(40);
    LM::RemoveReferenceToPermanentInGameLevel(40);
    EXPECT_EQ(Calls("Unload 40"), 1u);
    EXPECT_EQ(mPackages.packages[40].refs, 1u);
}

TEST_F(LevelManagerTest, ExternalUnloadSettlesAtNoneWithNotice)
{
    const LM::LevelActivationData request = Request();
    LM::ActivateLevel(50, &request);
    for (int frame = 0; frame < 3; ++frame)
        Frame();
    ASSERT_EQ(Current(50), LM::LEVELSTATE_ACTIVE);
    mNotices.clear();
    mPackages.ExternalUnload(50);
    // Updates the manager alone, without a package frame, to see the step in between: the wanted
    // state has dropped to NONE, but no notice is out yet.
    LM::UpdateLevels();
    EXPECT_EQ(Wanted(50), LM::LEVELSTATE_NONE);
    EXPECT_TRUE(mNotices.empty());
    Frame();
    EXPECT_EQ(Current(50), LM::LEVELSTATE_NONE);
    EXPECT_EQ(Take(LM::kMsgKillLevel), (std::vector<Notice>{{mhNotify, LM::kMsgKillLevel, 50, false}}));
}

TEST_F(LevelManagerTest, FailedLoadGivesItsReferenceBackAndEndsUnloaded)
{
    mPackages.packages[55].failLoad = true;
    const LM::LevelActivationData request = Request();
    LM::LoadLevel(55, &request);
    // The first frame discovers the failed load and gives the reference back; the second sees the
    // package gone, settles at NONE and sends the kill notice.
    Frame();
    EXPECT_EQ(Calls("Unload 55"), 1u);
    Frame();
    EXPECT_EQ(Current(55), LM::LEVELSTATE_NONE);
    EXPECT_EQ(Take(LM::kMsgKillLevel).size(), 1u);
    EXPECT_TRUE(mPackages.packages[55].listed == false);
}

TEST_F(LevelManagerTest, KillWithWaitFlagWaitsForTheDependencyTree)
{
    // 60 depends on 61, which depends on 62; 62 is slow to unload.
    mPackages.packages[60].dependencies = {61};
    mPackages.packages[61].dependencies = {62};
    // Package 60 itself leaves the list after one frame, so the four frames of 62 are what keeps
    // the record in UNLOADING until the fourth frame.
    mPackages.packages[62].unloadFrames = 4;
    const LM::LevelActivationData request = Request();
    LM::LoadLevel(60, &request);
    Frame();
    ASSERT_EQ(Current(60), LM::LEVELSTATE_LOADED);
    mNotices.clear();

    const LM::LevelActivationData kill = Request(LM::kRequestWaitDependencies);
    LM::KillLevel(60, &kill);
    EXPECT_EQ(Calls("Unload 60"), 1u);
    Frame();
    EXPECT_TRUE(mPackages.Find(60)->listed == false);
    EXPECT_EQ(Current(60), LM::LEVELSTATE_UNLOADING);
    Frame();
    Frame();
    EXPECT_EQ(Current(60), LM::LEVELSTATE_UNLOADING);
    EXPECT_TRUE(mNotices.empty());
    Frame();
    EXPECT_EQ(Current(60), LM::LEVELSTATE_NONE);
    EXPECT_EQ(Take(LM::kMsgKillLevel).size(), 1u);

    // Without the flag the notice comes as soon as the package is gone.
    mPackages.packages[62].unloadFrames = 4;
    LM::LoadLevel(60, &request);
    Frame();
    LM::KillLevel(60, &request);
    Frame();
    EXPECT_EQ(Current(60), LM::LEVELSTATE_NONE);
}

// A -> B -> A: the load asked while A still unloads happens once the
// unload is over, and the record ends loaded.
TEST_F(LevelManagerTest, LoadAskedWhileUnloadingHappensAfterTheUnload)
{
    mPackages.packages[70].unloadFrames = 2;
    const LM::LevelActivationData request = Request();
    LM::LoadLevel(70, &request);
    Frame();
    LM::KillLevel(70, &request);
    mNotices.clear();
    // Returns 0 although the package will be loaded again: no load starts while the unload runs.
    // The prepare that follows returns 1 and sets the state the record finally reaches.
    EXPECT_EQ(LM::LoadLevel(70, &request), 0u);
    EXPECT_EQ(LM::PrepareLevel(70, &request), 1u);
    Frame();
    EXPECT_EQ(Current(70), LM::LEVELSTATE_UNLOADING);
    Frame();
    // The second frame ends the unload, sends the kill notice and starts the new load at once, so
    // the record never rests at NONE. Two more frames bring LOADED and then PREPARED.
    EXPECT_EQ(Current(70), LM::LEVELSTATE_LOADING);
    EXPECT_EQ(Take(LM::kMsgKillLevel).size(), 1u);
    EXPECT_EQ(Calls("Load 70"), 2u);
    Frame();
    Frame();
    EXPECT_EQ(Current(70), LM::LEVELSTATE_PREPARED);
    EXPECT_EQ(mPackages.packages[70].refs, 1u);

    // A kill after the wish drops it: the unload stands.
    LM::KillLevel(70, &request);
    LM::ActivateLevel(70, &request);
    LM::KillLevel(70, &request);
    for (int frame = 0; frame < 4; ++frame)
        Frame();
    EXPECT_EQ(Current(70), LM::LEVELSTATE_NONE);
    // The count still includes the two loads from the first half, so 2 means that the withdrawn
    // wish started no third one.
    EXPECT_EQ(Calls("Load 70"), 2u);
}

TEST_F(LevelManagerTest, PrepareWhileLoadingCompletesOnceLoaded)
{
    mPackages.packages[75].loadFrames = 2;
    const LM::LevelActivationData request = Request();
    LM::LoadLevel(75, &request);
    // The prepare joins the load already running: two frames finish the load, the third prepares,
    // and only one Load call is made.
    EXPECT_EQ(LM::PrepareLevel(75, &request), 1u);
    for (int frame = 0; frame < 3; ++frame)
        Frame();
    EXPECT_EQ(Current(75), LM::LEVELSTATE_PREPARED);
    EXPECT_EQ(Calls("Load 75"), 1u);
}

TEST_F(LevelManagerTest, ListenersHearEveryNoticeInOrder)
{
    std::vector<GameObjHandle> listeners;
    // Six objects ask for a place. The list at the end shows that five fit, so "f" is left out,
    // and adding "a" again does not change the count either.
    for (const char* name : {"a", "b", "c", "d", "e", "f"}) {
        listeners.push_back(Built(name)->GetHandle());
        AddListener(listeners.back());
    }
    AddListener(listeners[0]);
    ASSERT_EQ(LM::smhObjToNotify.GetCount(), LM::kMaxListeners);
    LM manager(nullptr);
    // Removing "b" must leave the others in their order, as the final comparison expects a, c, d,
    // e after the request's own target.
    manager.HandleMessage(LM::kMsgRemoveListener, &listeners[1]);
    EXPECT_EQ(manager.HandleMessage(LM::kMsgIgnored, nullptr), 1u);

    const LM::LevelActivationData request = Request();
    LM::LoadLevel(80, &request);
    Frame();
    std::vector<GameObjHandle> told;
    for (const Notice& notice : Take(LM::kMsgLevelLoaded))
        told.push_back(notice.target);
    EXPECT_EQ(told, (std::vector<GameObjHandle>{mhNotify, listeners[0], listeners[2], listeners[3], listeners[4]}));
}

TEST_F(LevelManagerTest, CitiesHoldBackPreparation)
{
    mPackages.packages[90].dependencies = {91, 92};
    mCityState = {{91, LM::kCityStateToPrepare}, {92, LM::kCityStateStreaming}};
    const LM::LevelActivationData request = Request();
    LM::PrepareLevel(90, &request);
    Frame();
    // The first frame loads and the second asks both cities to prepare. City 91 is not ready, so
    // the record waits in PREPARING.
    Frame();
    EXPECT_EQ(Current(90), LM::LEVELSTATE_PREPARING);
    EXPECT_EQ(Calls("Prepare 91"), 1u);
    EXPECT_EQ(Calls("Prepare 92"), 1u);
    EXPECT_FALSE(LM::IsPackagePrepared(90));

    // A streaming city counts only while level streaming keeps the game busy.
    mCityState[91] = LM::kCityStateReady;
    // City 92 stays in the streaming state to the end. With the flag up it blocks package 90; once
    // the flag is gone the same state no longer does.
    mBusyKey = GameStateManager::AddBusyFlag(GameStateManager::BUSYFLAG_LEVELSTREAMING);
    Frame();
    EXPECT_EQ(Current(90), LM::LEVELSTATE_PREPARING);
    GameStateManager::RemoveBusyFlag(mBusyKey);
    // Set to 0 so that TearDown does not remove the flag a second time.
    mBusyKey = 0;
    mNotices.clear();
    Frame();
    EXPECT_EQ(Current(90), LM::LEVELSTATE_PREPARED);
    EXPECT_EQ(Take(LM::kMsgLevelPrepared).size(), 1u);
}

TEST_F(LevelManagerTest, FullTableAndLockedRecordsRefuse)
{
    const LM::LevelActivationData request = Request();
    // The true argument creates the records, so ids 1 to kMaxLevelsInUse take every usable slot
    // and the next id gets null.
    for (uint32_t id = 1; id <= LM::kMaxLevelsInUse; ++id)
        ASSERT_NE(LM::FindLevel(id, true), nullptr) << id;
    EXPECT_EQ(LM::FindLevel(5000, true), nullptr);
    EXPECT_EQ(LM::LoadLevel(5000, &request), 0u);
    EXPECT_EQ(LM::PrepareLevel(5000, &request), 0u);
    EXPECT_EQ(LM::ActivateLevel(5000, &request), 0u);
    // The slot behind the last usable one must still hold kNoPackage, and the marker must be
    // intact: refused requests may not write past the table.
    EXPECT_EQ(LM::smAllLevels.maLevels[LM::kMaxLevelsInUse].muiPackageId, LM::kNoPackage);
    EXPECT_EQ(LM::smAllLevels.muiMarker, LM::kTableMarker);

    LM::FindLevel(3, false)->muiCurrentState = LM::LEVELSTATE_LOCKED;
    EXPECT_EQ(LM::LoadLevel(3, &request), 0u);
    EXPECT_EQ(LM::PrepareLevel(3, &request), 0u);
    EXPECT_EQ(Calls("Load 3"), 0u);
}

// Packages 95 and 96 depend on each other. Both recursive checks have to stop at a package already
// visited; otherwise this test would not come back.
TEST_F(LevelManagerTest, CyclicDependenciesDoNotHang)
{
    mPackages.packages[95].dependencies = {96};
    mPackages.packages[96].dependencies = {95};
    mCityState = {{96, LM::kCityStateReady}};
    EXPECT_TRUE(LM::IsPackagePrepared(95));
    EXPECT_TRUE(LM::CheckNotLoadedRecursive(95));
}

TEST_F(LevelManagerTest, ObjectRunsTheUpdateEachFrame)
{
    GOGameObj* object = Game("LevelManager");
    const LM::LevelActivationData request = Request();
    LM::LoadLevel(97, &request);
    mPackages.Frame();
    // LM::UpdateLevels is not called here, so the record can only advance through the object's own
    // update. The base name is spelled out because the fixture's Frame() hides it.
    UtilityObjFixture::Frame(object, 1.0f / 60.0f);
    EXPECT_EQ(Current(97), LM::LEVELSTATE_LOADED);
}

} // namespace

} // namespace LevelManagerTest_cpp
