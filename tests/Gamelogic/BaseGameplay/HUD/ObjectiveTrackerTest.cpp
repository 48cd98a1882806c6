// The objective tracker: a set main objective stays when an update names
// another; tasks are capped, unique and need a string; a respawn brings
// back what the last checkpoint saved and shows the reminder, whether the
// tracker was running or not; any sign of the player acting hides the
// reminder in the same frame and the countdown waits until the HUD is gone;
// the update action comes back as a delayed message; out pointers.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../Common/HUD/GameplayHUDWorld.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Gamelogic/BaseGameplay/HUD/HUDNotification.h"
#include "Gamelogic/BaseGameplay/HUD/ObjectiveTracker.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Util/Managers.h"
#include "Gamelogic/Common/Util/PlayerData.h"

namespace ObjectiveTrackerTest_cpp {

namespace {

using OT = ObjectiveTracker;

class ObjectiveTrackerTest : public GameplayHUDWorld {
protected:
    static constexpr uint32_t kReminderName = 0x0B01;
    // The two intervals differ so that a test can tell which one the tracker chose.
    static constexpr float kModeInterval = 2.0f;
    static constexpr float kInterval = 5.0f;
    // Half a second is exact in binary and divides the 5-second interval into ten steps, so the
    // timer checks can count frames.
    static constexpr float kDt = 0.5f;
    static constexpr uint32_t kMain = 0x100;
    static constexpr uint32_t kOtherMain = 0x101;
    static constexpr uint32_t kSubA = 0x200;
    static constexpr uint32_t kSubB = 0x201;
    static constexpr uint32_t kSubC = 0x202;

    struct Input {
        uint32_t input;
        uint32_t mask;
    };

    // The GetInput lambda below captures nothing and reaches the running fixture through this
    // static pointer, which SetUp fills and TearDown clears.
    static ObjectiveTrackerTest*& Self()
    {
        static ObjectiveTrackerTest* self = nullptr;
        return self;
    }

    void SetUp() override
    {
        GameplayHUDWorld::SetUp();
        Self() = this;
        // Player data and the manager slot are static; both start empty, so what the tests find
        // there comes from this fixture.
        PlayerData::smPlayerInfo = PlayerDataInfo();
        Managers::smManagers[Managers::MANAGER_OBJECTIVETRACKER] = kNoGameObjHandle;
        // Kept for TearDown: the replacement table is a member and must not stay installed once
        // the fixture is gone.
        mpPreviousInput = gpAPIInput;
        mInput.FillNotInit();
        mInput.GetInput = [](uint32_t input, uint32_t mask) -> float {
            // Input and mask must both match. A tracker asking for input 10 with a mask other than
            // 2 would read 0 and miss the press.
            const Input& pressed = Self()->mPressed;
            return pressed.input == input && pressed.mask == mask ? 1.0f : 0.0f;
        };
        gpAPIInput = &mInput;

        GOGameObj* hud = Named("reminder", kReminderName);
        Logic(hud)->mOnMessage = [this](TestLogic& logic, uint32_t id, void* data) -> uint32_t {
            switch (id) {
            // The answer is whatever the test has set. Show and hide messages are only logged and
            // do not change it, so a test must switch mbHUDVisible itself.
            case OT::kMsgIsVisible:
                *static_cast<bool*>(data) = mbHUDVisible;
                return 1;
            case OT::kMsgHUDRelease:
                mHUDLog.push_back("release");
                return 1;
            case OT::kMsgHUDShowOrHide:
                // Only the fourth word of the message is logged; the test of the player acting
                // expects 0 there when the reminder is hidden.
                mHUDLog.push_back("show " + std::to_string(static_cast<const uint32_t*>(data)[3]));
                return 1;
            case OT::kMsgHUDHold:
                mHUDLog.push_back("hold");
                return 1;
            default:
                return logic.BaseLogic::HandleMessage(id, data);
            }
        };
        GOGameObj* banner = Named("banner", OT::kBannerName);
        Logic(banner)->mOnMessage = [this](TestLogic& logic, uint32_t id, void* data) -> uint32_t {
            if (id != HUDNotification::kMsgShowObjective)
                return logic.BaseLogic::HandleMessage(id, data);
            // Stores the text handle the banner is given, which lets a test check both which
            // objectives were announced and in what order.
            mNotified.push_back(static_cast<const HUDNotification::ShowObjective_MsgData*>(data)->text);
            return 1;
        };
        GOGameObj* hero = Built("hero");
        Logic(hero)->mOnMessage = [this](TestLogic& logic, uint32_t id, void* data) -> uint32_t {
            if (id != OT::kMsgHeroInteracting)
                return logic.BaseLogic::HandleMessage(id, data);
            *static_cast<bool*>(data) = mbHeroInteracting;
            return 1;
        };
        // The tracker reaches the hero through the player data, so the handle has to be there for
        // the interacting query to be answered.
        PlayerData::smPlayerInfo.mhHero = hero->GetHandle();
        GOGameObj* camera = Built("camera");
        Logic(camera)->mOnMessage = [this](TestLogic& logic, uint32_t id, void* data) -> uint32_t {
            if (id != CameraMsg::kGetCameraInput)
                return logic.BaseLogic::HandleMessage(id, data);
            static_cast<float*>(data)[0] = mfCameraInput;
            return 1;
        };
        // The camera input takes two questions: this object names the active camera, and that
        // camera then gives the value.
        GOGameObj* cameras = Built("cameras");
        Logic(cameras)->mOnMessage = [camera](TestLogic& logic, uint32_t id, void* data) -> uint32_t {
            if (id != CameraMsg::kGetActiveCamHandle)
                return logic.BaseLogic::HandleMessage(id, data);
            *static_cast<GameObjHandle*>(data) = camera->GetHandle();
            return 1;
        };
        CameraManager::smhMyHandle = cameras->GetHandle();
        // Made last, when the reminder, banner, hero and cameras it talks to already exist.
        mTracker = Element("ObjectiveTracker", Record());
    }

    void TearDown() override
    {
        CameraManager::smhMyHandle = kNoGameObjHandle;
        PlayerData::smPlayerInfo = PlayerDataInfo();
        // Restored before the base teardown, so nothing run there reads input through this
        // fixture.
        gpAPIInput = mpPreviousInput;
        GameplayHUDWorld::TearDown();
        Managers::smManagers[Managers::MANAGER_OBJECTIVETRACKER] = kNoGameObjHandle;
        Self() = nullptr;
    }

    // Intervals, two empty action lists and the reminder HUD's name.
    static romwriter::Bytes Record()
    {
        romwriter::ArgsRecordWriter w(0);
        // The order of the writes is the layout the tracker reads; swapping the two floats would
        // swap the intervals the tests expect.
        w.F32(kModeInterval).F32(kInterval).U16(0).U16(0).U16(0).U16(0).U32(kReminderName);
        return w.Build();
    }

    OT& Tracker() { return *As<OT>(mTracker); }
    void Step() { Run(mTracker, kDt); }
    // The action alone does not make the tracker active; the step does. Starting also resets the
    // objectives, so a test that needs some sets them after this call.
    void Start()
    {
        Act(mTracker, OT::kActionStart, {});
        Step();
    }
    // Sets a sub-objective under kMain with fixed values 1 and 2; the closing false keeps the
    // banner quiet.
    void Objectives(uint32_t sub) { Tracker().ObjectiveUpdate(sub, 1, 2, kMain, false); }
    // Empties the log as it returns it, so each check sees only what was sent since the one
    // before.
    std::vector<std::string> TakeHUDLog()
    {
        std::vector<std::string> log = mHUDLog;
        mHUDLog.clear();
        return log;
    }

    APIInput mInput;
    APIInput* mpPreviousInput = nullptr;
    Input mPressed{0, 0};
    bool mbHUDVisible = false;
    bool mbHeroInteracting = false;
    float mfCameraInput = 0.0f;
    std::vector<std::string> mHUDLog;
    std::vector<StringHandle> mNotified;
    GOGameObj* mTracker = nullptr;
};

TEST_F(ObjectiveTrackerTest, RegistersAndWaitsWithEverythingEmpty)
{
    EXPECT_EQ(Managers::smManagers[Managers::MANAGER_OBJECTIVETRACKER], mTracker->GetHandle());
    // The tracker registers itself when created but stays without a state until it is started or a
    // respawn wakes it.
    EXPECT_EQ(CurrentState(mTracker), OT::kNoState);
    EXPECT_EQ(Tracker().GetMain().stringHash, OT::kNoHash);
    EXPECT_EQ(Tracker().GetSub().p2, OT::kNoHash);
    EXPECT_FLOAT_EQ(Tracker().GetReminderInterval(), kInterval);
}

TEST_F(ObjectiveTrackerTest, AnUpdateKeepsTheMainObjectiveSetAndReplacesTheSub)
{
    Tracker().ObjectiveUpdate(kSubA, 3, 4, kMain, true);
    EXPECT_EQ(Tracker().GetMain().stringHash, kMain);
    // An update fills in only the hash of the main objective; the two values go to the sub.
    EXPECT_EQ(Tracker().GetMain().p1, OT::kNoHash);
    // The other main hash is ignored because one is already set, yet the sub that came with it is
    // still taken.
    Tracker().ObjectiveUpdate(kSubB, 5, 6, kOtherMain, true);
    EXPECT_EQ(Tracker().GetMain().stringHash, kMain);
    EXPECT_EQ(Tracker().GetSub().stringHash, kSubB);
    EXPECT_EQ(Tracker().GetSub().p1, 5u);
    EXPECT_EQ(Tracker().GetSub().p2, 6u);
    // The banner receives string handles, which in this world are the hash plus kStringOffset.
    EXPECT_EQ(mNotified, (std::vector<StringHandle>{kSubA + kStringOffset, kSubB + kStringOffset}));

    // A sub without a string, or no main hash, changes nothing.
    Tracker().ObjectiveUpdate(kMissingString, 0, 0, kMain, true);
    Tracker().ObjectiveUpdate(kSubC, 0, 0, OT::kNoHash, true);
    EXPECT_EQ(Tracker().GetSub().stringHash, kSubB);
    // Still two entries: a rejected update is not announced either, although both asked for it.
    EXPECT_EQ(mNotified.size(), 2u);
}

TEST_F(ObjectiveTrackerTest, TheUpdateActionComesBackAsADelayedMessage)
{
    // The action only queues the update, so the sub is still empty right after it.
    Act(mTracker, OT::kActionUpdate, {kSubA, kMain, 7, 8, 0});
    EXPECT_EQ(Tracker().GetSub().stringHash, OT::kNoHash);
    // The message itself carries the action's record.
    uint32_t record[8] = {32, OT::kActionUpdate, 1, kSubB, kMain, 7, 8, 0};
    // The action's five arguments follow three leading words, and the message is sent directly
    // instead of waiting for the delay. The last argument is 0, so the banner gets nothing.
    EXPECT_EQ(Tell(mTracker, OT::kMsgObjectiveUpdate, record), 1u);
    EXPECT_EQ(Tracker().GetSub().stringHash, kSubB);
    EXPECT_EQ(Tracker().GetSub().p1, 7u);
    EXPECT_TRUE(mNotified.empty());
}

TEST_F(ObjectiveTrackerTest, TasksAreCappedUniqueAndNeedAString)
{
    // Offers six different hashes, 0x300 to 0x305, and then 0x300 once more with other values. The
    // count stops at kMaxTasks, and slot 0 keeps its p1 of 0 instead of taking the 9.
    for (uint32_t i = 0; i < 6; ++i)
        Act(mTracker, OT::kActionNewTask, {0x300 + i, i, i});
    Act(mTracker, OT::kActionNewTask, {0x300, 9, 9});
    EXPECT_EQ(Tracker().GetTasks().count, OT::kMaxTasks);
    EXPECT_EQ(Tracker().GetTasks().tasks[4].stringHash, 0x304u);
    EXPECT_EQ(Tracker().GetTasks().tasks[0].p1, 0u);

    // Bits follow the slots: 0x302 was the third task added, so it sets bit 2 and the mask is 4.
    // The hash 0x399 is not in the list and sets nothing.
    Act(mTracker, OT::kActionTaskDone, {0x302});
    Act(mTracker, OT::kActionTaskDone, {0x399});
    EXPECT_EQ(Tracker().GetDoneMask(), 1u << 2);

    // Clearing the list must clear the done mask as well, or old bits would mark whatever task
    // next took the same slot.
    Act(mTracker, OT::kActionClearTasks, {});
    Act(mTracker, OT::kActionNewTask, {kMissingString, 0, 0});
    EXPECT_EQ(Tracker().GetTasks().count, 0u);
    EXPECT_EQ(Tracker().GetDoneMask(), 0u);
}

TEST_F(ObjectiveTrackerTest, RespawnRestoresTheCheckpointAndShowsTheReminder)
{
    for (const bool running : {true, false}) {
        SCOPED_TRACE(running);
        Start();
        Objectives(kSubA);
        Act(mTracker, OT::kActionNewTask, {0x300, 1, 1});
        Act(mTracker, OT::kActionTaskDone, {0x300});
        // The checkpoint saves sub A, one task and its done bit. What follows is later progress
        // that the respawn has to throw away.
        EXPECT_EQ(Tell(mTracker, OT::kMsgCheckpointReached), 2u);
        Objectives(kSubB);
        // Two changes follow the checkpoint, so going back a single update would give sub B and
        // fail.
        Objectives(kSubC);
        Act(mTracker, OT::kActionNewTask, {0x301, 1, 1});
        // In the second round the tracker is stopped first, so the respawn has to make it active
        // again as well as restore the records.
        if (!running) {
            Act(mTracker, OT::kActionStop, {});
            Step();
            ASSERT_EQ(CurrentState(mTracker), OT::kNoState);
        }
        EXPECT_EQ(Tell(mTracker, OT::kMsgLevelRespawn), 2u);
        Step();
        EXPECT_EQ(CurrentState(mTracker), uint32_t{OT::STATE_ACTIVE});
        EXPECT_EQ(Tracker().GetMain().stringHash, kMain);
        EXPECT_EQ(Tracker().GetSub().stringHash, kSubA);
        EXPECT_EQ(Tracker().GetTasks().count, 1u);
        // The one restored task sits in slot 0 and was done at the checkpoint, so the mask is 1.
        EXPECT_EQ(Tracker().GetDoneMask(), 1u);
        EXPECT_TRUE(Tracker().IsReminderShown());
        // Leaves the tracker stopped, so the next round begins with a real start and its reset.
        Act(mTracker, OT::kActionStop, {});
        Step();
    }
}

TEST_F(ObjectiveTrackerTest, StartingResetsTheObjectives)
{
    Objectives(kSubA);
    Start();
    EXPECT_EQ(Tracker().GetMain().stringHash, OT::kNoHash);
    EXPECT_EQ(Tracker().GetSub().stringHash, OT::kNoHash);
}

TEST_F(ObjectiveTrackerTest, TheIntervalDependsOnTheModeWord)
{
    struct Case {
        uint32_t mode;
        float start;
        float respawn;
    };
    // Modes 0 and 1 keep one interval throughout. Mode 2 begins with kModeInterval, 2 seconds, and
    // changes to kInterval, 5 seconds, on a respawn.
    const Case cases[] = {{0, kInterval, kInterval}, {1, kModeInterval, kModeInterval}, {2, kModeInterval, kInterval}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        PlayerData::smPlayerInfo.muiModeWord = c.mode;
        // The mode word was changed behind the tracker's back; the clear message makes it choose
        // the interval again.
        Tell(mTracker, OT::kMsgClear);
        EXPECT_FLOAT_EQ(Tracker().GetReminderInterval(), c.start);
        Start();
        Tell(mTracker, OT::kMsgLevelRespawn);
        EXPECT_FLOAT_EQ(Tracker().GetReminderInterval(), c.respawn);
    }
}

TEST_F(ObjectiveTrackerTest, AnySignOfThePlayerActingHidesTheReminderInTheSameFrame)
{
    struct Case {
        const char* what;
        Input input;
        bool heroBusy;
        bool heroInteracting;
        float camera;
    };
    // Each row has exactly one sign of activity, so a check the tracker left out would fail under
    // its own name. The input rows give the mask too, because GetInput compares both.
    const Case cases[] = {
        {"input 51", {51, 130}, false, false, 0.0f}, {"input 10", {10, 2}, false, false, 0.0f},
        {"input 52", {52, 130}, false, false, 0.0f}, {"input 70", {70, 192}, false, false, 0.0f},
        {"input 60", {60, 128}, false, false, 0.0f}, {"input 54", {54, 128}, false, false, 0.0f},
        {"busy", {0, 0}, true, false, 0.0f},         {"interacting", {0, 0}, false, true, 0.0f},
        {"camera", {0, 0}, false, false, 0.5f},
    };
    Start();
    Objectives(kSubA);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case ends with the reminder hidden, so it has to be brought up again here.
        Act(mTracker, OT::kActionShowReminder, {});
        ASSERT_TRUE(Tracker().IsReminderShown());
        mbHUDVisible = true;
        Step();
        // While the HUD is visible and the player does nothing, a frame sends only the hold.
        EXPECT_EQ(TakeHUDLog(), std::vector<std::string>{"hold"});

        mPressed = c.input;
        PlayerData::smPlayerInfo.mbHeroBusy = c.heroBusy ? 1 : 0;
        mbHeroInteracting = c.heroInteracting;
        mfCameraInput = c.camera;
        Step();
        // One step must both notice the activity and react: release first, then the hide, with no
        // further hold.
        EXPECT_EQ(TakeHUDLog(), (std::vector<std::string>{"release", "show 0"}));
        EXPECT_FALSE(Tracker().IsReminderShown());
        // All signs are cleared again, or the next case would hide its reminder before its own
        // sign was set.
        mPressed = {0, 0};
        PlayerData::smPlayerInfo.mbHeroBusy = 0;
        mbHeroInteracting = false;
        mfCameraInput = 0.0f;
    }
}

TEST_F(ObjectiveTrackerTest, TheCountdownRunsOnlyWhileTheHUDIsHidden)
{
    Start();
    Objectives(kSubA);
    Step();
    // The first countdown ended at once: shown, the timer restarted.
    EXPECT_TRUE(Tracker().IsReminderShown());
    // The full interval less the frame that has just run: 5 - 0.5 = 4.5.
    EXPECT_FLOAT_EQ(Tracker().GetReminderTimer(), kInterval - kDt);
    mbHUDVisible = true;
    // Twenty steps are 10 seconds, twice the interval, and the timer still stands at its full 5.
    for (int i = 0; i < 20; ++i)
        Step();
    EXPECT_FLOAT_EQ(Tracker().GetReminderTimer(), kInterval);

    // The press hides the reminder, but the HUD still reports itself visible, so the timer stays
    // full in this frame and in the next.
    mPressed = {10, 2};
    Step();
    mPressed = {0, 0};
    EXPECT_FLOAT_EQ(Tracker().GetReminderTimer(), kInterval);
    Step();
    EXPECT_FLOAT_EQ(Tracker().GetReminderTimer(), kInterval);
    mbHUDVisible = false;
    Step();
    EXPECT_FLOAT_EQ(Tracker().GetReminderTimer(), kInterval - kDt);
    TakeHUDLog();
    // The timer stands at 4.5, nine steps' worth. The reminder is still hidden after the tenth
    // step and appears with the eleventh.
    for (int i = 0; i < 10; ++i)
        Step();
    EXPECT_FALSE(Tracker().IsReminderShown());
    Step();
    EXPECT_TRUE(Tracker().IsReminderShown());
}

TEST_F(ObjectiveTrackerTest, OutPointersAnswerTheRecords)
{
    Objectives(kSubA);
    // All four start as null, so a query left unanswered is caught as a null pointer.
    const OT::ObjectiveRecord* main = nullptr;
    const OT::ObjectiveRecord* sub = nullptr;
    const OT::TaskList* tasks = nullptr;
    const uint32_t* done = nullptr;
    Tell(mTracker, OT::kMsgGetMain, &main);
    Tell(mTracker, OT::kMsgGetSub, &sub);
    Tell(mTracker, OT::kMsgGetTasks, &tasks);
    Tell(mTracker, OT::kMsgGetDoneMask, &done);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->stringHash, kMain);
    EXPECT_EQ(sub->stringHash, kSubA);
    // The address is that of the tracker's own list, not a copy, so a caller sees later changes
    // through the same pointer.
    EXPECT_EQ(tasks, &Tracker().GetTasks());
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(*done, 0u);

    // Clearing works only when the hash names the current main objective: kOtherMain changes
    // nothing, while kMain empties the main and the sub together. Both results are read through
    // the pointers fetched earlier.
    Act(mTracker, OT::kActionClearMain, {kOtherMain});
    EXPECT_EQ(main->stringHash, kMain);
    Act(mTracker, OT::kActionClearMain, {kMain});
    EXPECT_EQ(main->stringHash, OT::kNoHash);
    EXPECT_EQ(sub->stringHash, OT::kNoHash);
}

} // namespace

} // namespace ObjectiveTrackerTest_cpp
