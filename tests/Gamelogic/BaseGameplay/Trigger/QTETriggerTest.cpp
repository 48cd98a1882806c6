/*
 * Runs QTETrigger objects in a faked engine, in frames of 0.25, and checks when the event starts,
 * how it ends and which messages go out. The fixture replaces the global zone and input tables,
 * whose callbacks answer from mbHeroInside and mbPressed, so a test steers the trigger by setting
 * these members between frames. Control passes from waiting through a posted start message to the
 * running event, then to the success or failure list. Because the start is posted, it needs a
 * Flush to arrive, which Run does after each frame. Globals and static tingle state outlive a
 * test, so TearDown restores or clears them.
 */
#include <gtest/gtest.h>

#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPIZone.h"
#include "Gamelogic/BaseGameplay/FX/ArkelSenseTingle.h"
#include "Gamelogic/BaseGameplay/Trigger/QTETrigger.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/Common/HUD/HUDButtonPrompts.h"
#include "TriggerFixture.h"

namespace QTETriggerTest_cpp {

namespace {

constexpr uint32_t kSuccess = 0xC1;
constexpr uint32_t kFailure = 0xC2;
constexpr float kFrame = 0.25f;

// A QTE zone that holds the hero when the test says so, the hero (which
// may refuse the tingle), the prompts and the prompt object as recorders,
// and the input read through a test table.
class QTETriggerTest : public TriggerFixture {
protected:
    void SetUp() override
    {
        TriggerFixture::SetUp();
        // The table callbacks below capture nothing and reach the running test through this
        // pointer, so it has to be set before anything can call them.
        sTest = this;
        mpPreviousZone = gpAPIZone;
        mZone.IsObjInZone = [](GameObjHandle, GetObjParams*, GameObjHandle object, GetObjParams*) {
            return sTest->mbHeroInside && object == sTest->mpHero->GetHandle();
        };
        gpAPIZone = &mZone;
        mpPreviousInput = gpAPIInput;
        // Answers true for the one input and flag pair the trigger should ask about. A query with
        // any other index or flags reads as not pressed, so a wrong query shows up as a missing
        // success.
        mInput.IsInputDown = [](uint32_t index, uint32_t flags) {
            return sTest->mbPressed && index == QTETrigger::kInput && flags == QTETrigger::kInputFlags;
        };
        gpAPIInput = &mInput;
        mpHero = Recorder("hero", 0x7C01);
        // The hold data is copied, so it can be examined after the message is over. The tingle
        // query is answered through its data pointer: a muiRefuse of 1 makes the hero refuse.
        Logic(mpHero)->mOnMessage = [this](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == QTETrigger::kMsgHoldHero)
                mHolds.push_back(*static_cast<const QTETrigger::HoldHero_MsgData*>(data));
            if (id == ArkelSenseTingle::kMsgHeroRefusesTingle)
                *static_cast<uint32_t*>(data) = muiRefuse;
            return 1;
        };
        PlayerData::smPlayerInfo.mhHero = mpHero->GetHandle();
        HUDButtonPrompts::smhMyHandle = Recorder("prompts", 0x7C02)->GetHandle();
        Recorder("promptobj", QTETrigger::kPromptObjectName);
        // This status together with mbHeroInside lets the event start. Tests that need it to wait
        // change one of the two.
        GameManager::smuiSpawnStatus = GameManager::SPAWNSTATUS_RESPAWNED;
        // Starting the handle counter at 0 makes the first tingle of each test number 1, whichever
        // test ran before.
        ArkelSenseTingle::ClearRequests();
        ArkelSenseTingle::smuiLastHandle = 0;
    }

    void TearDown() override
    {
        // The saved families belong to the base fixture's engine: they go back
        // before it tears down, so nothing is left pointing into its freed memory.
        gpAPIInput = mpPreviousInput;
        gpAPIZone = mpPreviousZone;
        TriggerFixture::TearDown();
        ArkelSenseTingle::ClearRequests();
        ArkelSenseTingle::smuiLastHandle = 0;
        HUDButtonPrompts::smhMyHandle = kNoGameObjHandle;
        sTest = nullptr;
    }

    GOGameObj* QTE(float limit, uint32_t hold = 1)
    {
        TriggerArgs args(28);
        args.F32(QTETrigger::kArgTimeLimit, limit)
            .U32(QTETrigger::kArgHoldHero, hold)
            .List(QTETrigger::kArgSuccessList, {{kTarget, kSuccess}})
            .List(QTETrigger::kArgFailureList, {{kTarget, kFailure}});
        GOGameObj* qte = MakeTrigger("QTETrigger", args);
        // Delivers what was posted while the trigger was created. The post itself stays in mLog,
        // which is why a full log begins with kMsgAfterPostInit.
        Flush();
        return qte;
    }

    // Frames with the posts of each delivered at its end.
    void Run(GOGameObj* qte, int frames)
    {
        // A message posted in one frame reaches the trigger before the next one. For a trigger
        // that may start, the first frame posts kMsgStartQTE and the second runs the event.
        for (int i = 0; i < frames; ++i) {
            Frame(qte, kFrame);
            Flush();
        }
    }

    static inline QTETriggerTest* sTest = nullptr;
    GOGameObj* mpHero = nullptr;
    bool mbHeroInside = true;
    bool mbPressed = false;
    uint32_t muiRefuse = 0;
    std::vector<QTETrigger::HoldHero_MsgData> mHolds;
    APIZone mZone{};
    APIZone* mpPreviousZone = nullptr;
    APIInput mInput{};
    APIInput* mpPreviousInput = nullptr;
};

TEST_F(QTETriggerTest, SuccessMessageLog)
{
    GOGameObj* qte = QTE(2.0f);
    EXPECT_EQ(CurrentState(qte), QTETrigger::kNoState);
    // One frame to post the start and one to run the event. The limit of 2.0 is eight frames of
    // 0.25, so the press below comes well before the time is up.
    Run(qte, 2);
    EXPECT_EQ(CurrentState(qte), QTETrigger::STATE_QTE);
    EXPECT_EQ(ArkelSenseTingle::smuiCurrentType, Enums::ARKELSENSETINGLE_STEADY);
    EXPECT_EQ(As<QTETrigger>(qte)->GetTingle(), 1u);
    mbPressed = true;
    Run(qte, 2);
    EXPECT_EQ(CurrentState(qte), QTETrigger::kNoState);
    EXPECT_EQ(Fired(), std::vector<uint32_t>{kSuccess});
    // The whole log is compared, so order counts: the success list fires before the hero is
    // released and before both prompts go away.
    const std::vector<std::string> expected = {
        "Post trigger " + Hex(TriggerHelper::kMsgAfterPostInit),
        "Post trigger " + Hex(QTETrigger::kMsgStartQTE),
        "Send hero " + Hex(QTETrigger::kMsgHoldHero),
        "Send hero " + Hex(ArkelSenseTingle::kMsgHeroRefusesTingle),
        "Send prompts " + Hex(HUDButtonPrompts::kMsgSetPrompt),
        "Send promptobj " + Hex(QTETrigger::kMsgPromptObjectShow),
        "Send target " + Hex(TriggerUtil::kMsgDoAction),
        "Send hero " + Hex(QTETrigger::kMsgHoldHero),
        "Send prompts " + Hex(QTETrigger::kMsgPromptRemove),
        "Send promptobj " + Hex(QTETrigger::kMsgPromptObjectHide),
    };
    EXPECT_EQ(mLog, expected);
    ASSERT_EQ(mHolds.size(), 2u);
    EXPECT_EQ(mHolds[0].mbHold, 1);
    EXPECT_EQ(mHolds[0].muiInputFlags, QTETrigger::kHoldInputFlags);
    EXPECT_EQ(mHolds[1].mbHold, 0);
    EXPECT_EQ(mHolds[1].muiInputFlags, 0u);
    EXPECT_EQ(ArkelSenseTingle::smuiCurrentType, Enums::ARKELSENSETINGLE_NONE);
    EXPECT_EQ(As<QTETrigger>(qte)->GetTingle(), QTETrigger::kNoTingle);
    // Once per load.
    mbPressed = false;
    // The hero is still in the zone and the spawn status still allows a start. Four frames are
    // twice what the first start needed, so a trigger that could run again would be in STATE_QTE
    // by now.
    Run(qte, 4);
    EXPECT_EQ(CurrentState(qte), QTETrigger::kNoState);
}

// Limit 0: a press on the first update still succeeds; no press fails at
// once. A refused tingle runs the event without one; no hold without +24.
TEST_F(QTETriggerTest, LimitZeroAndRefusedTingle)
{
    struct Case {
        bool pressed;
        uint32_t fired;
    };
    // Each pass builds a new trigger, since one that has run does not start again. The recorded
    // holds are cleared so that the check at the end covers this pass alone.
    for (const Case& c : {Case{true, kSuccess}, Case{false, kFailure}}) {
        mHolds.clear();
        muiRefuse = 1;
        GOGameObj* qte = QTE(0.0f, 0);
        Run(qte, 1);
        // The event starts and has its first update in the next frame.
        mbPressed = c.pressed;
        Frame(qte, kFrame);
        EXPECT_EQ(As<QTETrigger>(qte)->GetTingle(), QTETrigger::kNoTingle);
        EXPECT_EQ(Fired(), std::vector<uint32_t>{c.fired});
        // The list fires during the first update, and the state is checked after one more frame.
        Frame(qte, kFrame);
        EXPECT_EQ(CurrentState(qte), QTETrigger::kNoState);
        EXPECT_TRUE(mHolds.empty());
        mbPressed = false;
    }
}

TEST_F(QTETriggerTest, TimesOutAfterTheLimit)
{
    GOGameObj* qte = QTE(1.0f);
    // This frame only posts the start and uses up no time. The next three add up to 0.75, below
    // the limit; the fourth reaches 1.0, and reaching the limit is enough to fail. Multiples of
    // 0.25 are exact in a float, so the boundary does not depend on rounding.
    Run(qte, 1);
    Run(qte, 3);
    EXPECT_TRUE(Fired().empty());
    Run(qte, 1);
    EXPECT_EQ(Fired(), std::vector<uint32_t>{kFailure});
}

TEST_F(QTETriggerTest, NoStartBeforeTheHeroHasSpawned)
{
    GameManager::smuiSpawnStatus = GameManager::SPAWNSTATUS_INPLAY;
    GOGameObj* qte = QTE(1.0f);
    Run(qte, 4);
    EXPECT_EQ(CurrentState(qte), QTETrigger::STATE_WAIT);
    // With the status now right, the hero is taken out of the zone, so each of the two conditions
    // is seen to hold the trigger back on its own.
    GameManager::smuiSpawnStatus = GameManager::SPAWNSTATUS_RESPAWNED;
    mbHeroInside = false;
    Run(qte, 2);
    EXPECT_EQ(CurrentState(qte), QTETrigger::STATE_WAIT);
    mbHeroInside = true;
    // As in any start, one frame posts the message and the next is in the event.
    Run(qte, 2);
    EXPECT_EQ(CurrentState(qte), QTETrigger::STATE_QTE);
}

TEST_F(QTETriggerTest, DeactivatedInWaitNeverStarts)
{
    GOGameObj* qte = QTE(1.0f);
    // Creating the trigger runs no frame, so the status can still be changed before the first one,
    // which then finds the trigger waiting.
    GameManager::smuiSpawnStatus = GameManager::SPAWNSTATUS_INPLAY;
    Run(qte, 1);
    EXPECT_EQ(Act(qte, BaseLogic::kActionDeactivate), 1u);
    GameManager::smuiSpawnStatus = GameManager::SPAWNSTATUS_RESPAWNED;
    Run(qte, 4);
    EXPECT_NE(CurrentState(qte), QTETrigger::STATE_QTE);
    // The state alone would not reveal a start message that was posted and then ignored, so the
    // log is searched as well.
    EXPECT_EQ(Count("Post trigger " + Hex(QTETrigger::kMsgStartQTE)), 0u);
}

} // namespace

} // namespace QTETriggerTest_cpp
