/*
 * Drives the pause menu's flow commands with messages and compares what they send on. A command is
 * activated by the menu, which becomes its requester; RestartLevel and ReturnToFrontScreen then
 * open a yes/no window and act on the answer once it closes, while ResumeGame reports back at
 * once. No hands control back to the menu with kMsgActivate, and yes leads to kMsgDone, for the
 * front screen possibly after an auto-save. The managers, the save image and the settings are
 * statics, so the fixture saves and restores them around each test.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "../Manager/PeripheryFixture.h"
#include "Engine/GameLogic/GLAPISaveGame.h"
#include "Gamelogic/BaseGameplay/Control/RestartLevel.h"
#include "Gamelogic/BaseGameplay/Control/ResumeGame.h"
#include "Gamelogic/BaseGameplay/Control/ReturnToFrontScreen.h"
#include "Gamelogic/Common/Camera/BaseCameraController.h"
#include "Gamelogic/Common/HUD/BaseWindowComponentObj.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/LevelStreamingManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManagerSaveModule.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager_Module.h"

namespace FlowCommandsTest_cpp {

namespace {

using SGM = SaveGameManager;
using Cmd = YesNoFlowCommand;

constexpr uint32_t kWindow = 0x77;
// Above one on purpose: a reset to 0 can then be told from a single release, which would leave 2.
constexpr int32_t kAlternateInputUsers = 3;

// The menu that activates the commands, the restart object, the save
// manager and the level-streaming manager are recorders; the yes/no window
// answers as the test scripts it.
class FlowCommandsTest : public PeripheryFixture {
protected:
    void SetUp() override
    {
        PeripheryFixture::SetUp();
        // The whole save image is copied, as a command that asks for a save writes to the current
        // slot's state.
        mpSavedImage = std::make_unique<SaveGameData>(SGM::smSaveGameData);
        mSavedStreaming = LevelStreamingManager::smhLevelStreamingManager;
        mSavedSaveManager = SGM::smhSaveManager;
        mSavedAutoSave = SGM::smbAutoSave;
        mSavedCheat = SGM::smbSaveDisabledByCheat;
        mSavedFlowType = GameManager::smkFlowType;
        mSavedAlternateInput = BaseCameraController::smiEnabledAlternateInputRefCount;
        // The name doubles as the window handle, which lets WindowShown compare the recorded
        // handles with kWindow directly.
        mHUD.FindHUDWndFromCRC = [](uint32_t name) -> HUDWndHandle { return name; };
        mhMenu = Target("menu", BXVector3(), false);
        // Registered under the name RestartLevel looks for, so the restart message lands in a
        // recorder.
        mhRestart = Named("restart", GAMEOBJ_BASE, RestartLevel::kRestartObject);
        LevelStreamingManager::smhLevelStreamingManager = Target("streaming", BXVector3(), false);
        SGM::smhSaveManager = Target("save manager", BXVector3(), false);
        // With auto-save off, a yes to leaving goes straight through; tests that want the save
        // switch it on themselves.
        SGM::smbAutoSave = false;
        SGM::smbSaveDisabledByCheat = false;
        GameManager::smkFlowType = 0;
        BaseCameraController::smiEnabledAlternateInputRefCount = kAlternateInputUsers;
        // Gives the recorder the size of the save request's body, which is read back later through
        // Payload.
        mPayloadSizes[SGM::kMsgSave] = sizeof(SGM::SaveGameMgrMsgParameters);
    }

    void TearDown() override
    {
        PeripheryFixture::TearDown();
        // Restored after the base tear-down, so nothing done there can alter the values put back.
        SGM::smSaveGameData = *mpSavedImage;
        LevelStreamingManager::smhLevelStreamingManager = mSavedStreaming;
        SGM::smhSaveManager = mSavedSaveManager;
        SGM::smbAutoSave = mSavedAutoSave;
        SGM::smbSaveDisabledByCheat = mSavedCheat;
        GameManager::smkFlowType = mSavedFlowType;
        BaseCameraController::smiEnabledAlternateInputRefCount = mSavedAlternateInput;
    }

    GOGameObj* Command(const char* className) { return Manager(className, {kWindow}); }

    // The menu activates the command, the player answers and the window closes.
    void Answer(GOGameObj* command, bool yes, uint32_t closed = Cmd::kMsgWindowClosed)
    {
        // Has to come first and from the menu: the sender is stored as the requester, and the
        // answer and the close belong to the window this opens.
        SendFrom(mhMenu, command, Cmd::kMsgActivate);
        BaseWindowComponentResult result{0, BaseWindowComponentResult::KIND_YESNO,
                                         yes ? YesNoWindowComponent::kYes : YesNoWindowComponent::kNo};
        Send(command, Cmd::kMsgWindowAnswer, &result);
        Send(command, closed, nullptr);
    }

    // The visibility changes of the command's own window: true shown.
    std::vector<bool> WindowShown() const
    {
        std::vector<bool> shown;
        // Changes to other windows or to other flags are left out, so the list reads as a plain
        // history of hiding and showing.
        for (const WindowFlags& change : mWindowFlags)
            if (change.window == kWindow && change.flags == HUD::kFlagVisible)
                shown.push_back(change.added);
        return shown;
    }

    // Every message sent or posted to the recorders.
    std::vector<std::vector<uint32_t>> Traffic() const
    {
        // The order is menu, restart object, level streaming, save manager; the expected lists in
        // the tests rely on it.
        return {IdsTo(mhMenu), IdsTo(mhRestart), IdsTo(LevelStreamingManager::smhLevelStreamingManager),
                IdsTo(SGM::smhSaveManager)};
    }

    std::unique_ptr<SaveGameData> mpSavedImage;
    GameObjHandle mSavedStreaming = kNoGameObjHandle;
    GameObjHandle mSavedSaveManager = kNoGameObjHandle;
    bool mSavedAutoSave = false;
    bool mSavedCheat = false;
    uint32_t mSavedFlowType = 0;
    int32_t mSavedAlternateInput = 0;
    GameObjHandle mhMenu = kNoGameObjHandle;
    GameObjHandle mhRestart = kNoGameObjHandle;
};

// Of the flow types 0, 1 and 2, just the one equal to kAlternativeFlowType may switch both the
// question and the title; the other two keep the normal texts.
TEST_F(FlowCommandsTest, TheRestartQuestionHasTheAlternativeTextsInFlowTypeOne)
{
    for (const uint32_t flowType : {0u, 1u, 2u}) {
        GameManager::smkFlowType = flowType;
        GOGameObj* command = Command("RestartLevel");
        EXPECT_FALSE(command->IsActive());
        SendFrom(mhMenu, command, Cmd::kMsgActivate);
        const YesNoWindowComponent& window = As<RestartLevel>(command)->GetWindowComponent();
        const bool alternative = flowType == RestartLevel::kAlternativeFlowType;
        EXPECT_EQ(window.mhQuestion, alternative ? RestartLevel::kAlternativeText : RestartLevel::kText) << flowType;
        EXPECT_EQ(window.mahCaptions[0], alternative ? RestartLevel::kAlternativeTitle : RestartLevel::kTitle);
        EXPECT_EQ(As<RestartLevel>(command)->GetRequester(), mhMenu);
    }
    // The three commands of the loop were left open, so they hold places 0 to 2 of the window
    // queue and the last place used is index 2.
    EXPECT_NE(HUDWindowManager::smWindows[2].mhDialog, kNoGameObjHandle);
}

TEST_F(FlowCommandsTest, RestartingAsksFirstAndNoGivesControlBackWithoutAnythingElse)
{
    GOGameObj* command = Command("RestartLevel");
    Answer(command, false);
    EXPECT_EQ(Traffic(), (std::vector<std::vector<uint32_t>>{{Cmd::kMsgActivate}, {}, {}, {}}));
    // The window is hidden once before it is shown, then shown for the question and hidden again
    // after the answer.
    EXPECT_EQ(WindowShown(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(BaseCameraController::smiEnabledAlternateInputRefCount, kAlternateInputUsers);

    // Without this the second round would also list the first round's kMsgActivate. Using the same
    // command again also proves that a no leaves it ready for another activation.
    mSends.clear();
    Answer(command, true);
    EXPECT_EQ(Traffic(), (std::vector<std::vector<uint32_t>>{{Cmd::kMsgDone}, {Cmd::kMsgActivate}, {}, {}}));
    // A yes drops the count from 3 to 0 in one go, whatever the number of users, whereas the no
    // above left it at 3.
    EXPECT_EQ(BaseCameraController::smiEnabledAlternateInputRefCount, 0);
}

// A save is requested only on yes, with auto-save on and no cheat blocking it. In that case the
// menu hears nothing and no section change goes out until a report arrives; in the other yes cases
// both happen at once.
TEST_F(FlowCommandsTest, LeavingForTheFrontScreenWaitsForTheAutoSave)
{
    struct Case {
        bool yes;
        bool autoSave;
        bool cheat;
        std::vector<uint32_t> menuAtOnce;
        bool saves;
    };
    const Case cases[] = {
        {false, true, false, {Cmd::kMsgActivate}, false},
        {true, false, false, {Cmd::kMsgDone}, false},
        {true, true, true, {Cmd::kMsgDone}, false},
        {true, true, false, {}, true},
    };
    // Either of these two messages may report the end of the save, so the whole table is run with
    // both.
    for (const uint32_t report : {SaveGameManager_Module::kMsgDone, SaveGameManagerSaveModule::kMsgSaveDoneAutoSave}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.yes << c.autoSave << c.cheat << " " << report);
            // The recorders are shared by all the cases, so the sends and posts of the previous
            // one must go before the counts below mean anything.
            mSends.clear();
            mAllPosts.clear();
            SGM::smbAutoSave = c.autoSave;
            SGM::smbSaveDisabledByCheat = c.cheat;
            GOGameObj* command = Command("ReturnToFrontScreen");
            Answer(command, c.yes);
            EXPECT_EQ(IdsTo(mhMenu), c.menuAtOnce);
            const std::vector<Message> saves = Sent(SGM::smhSaveManager, SGM::kMsgSave);
            ASSERT_EQ(saves.size(), c.saves ? 1u : 0u);
            // Leaving at once needs a yes without a save. A no stays in the menu, and a yes with a
            // save has not left yet at this point.
            const bool left = c.yes && !c.saves;
            EXPECT_EQ(Sent(LevelStreamingManager::smhLevelStreamingManager, GameManager::kMsgGoToSection).size(),
                      left ? 1u : 0u);
            // The remaining checks follow a pending save, which these cases do not have.
            if (!c.saves)
                continue;
            const auto request = Payload<SGM::SaveGameMgrMsgParameters>(saves[0]);
            // The command names itself as requester, as it is the one waiting for the report.
            EXPECT_EQ(request.mhRequester, command->GetHandle());
            EXPECT_EQ(request.muiDeviceBehaviour, 0u);
            // The slot is already marked as holding a game when the request goes out, before any
            // report comes back.
            EXPECT_EQ(SGM::smSaveGameData.mSlots[SGM::smuiCurrentSaveSlot].muiState, SaveGameSlot::kStateGame);
            Send(command, report, nullptr);
            EXPECT_EQ(IdsTo(mhMenu), std::vector<uint32_t>{Cmd::kMsgDone});
            EXPECT_EQ(Sent(LevelStreamingManager::smhLevelStreamingManager, GameManager::kMsgGoToSection).size(), 1u);
            // Only the save it asked for moves it.
            Send(command, report, nullptr);
            // The first report used up the wait, so the repeated one must not send a second
            // kMsgDone.
            EXPECT_EQ(IdsTo(mhMenu).size(), 1u);
        }
    }
}

// Leaving with a save hands the save service to the save manager only when
// no job of the service is on its way to another object (the file
// manager's).
TEST_F(FlowCommandsTest, ReturnToFrontScreenLeavesABusySaveServiceToItsJob)
{
    // Static storage lets the lambdas below use both variables without capturing them. It also
    // outlives a loop pass, hence the clearing in the loop.
    static std::vector<GameObjHandle> handedTo;
    static uint8_t serviceState = SGSaveGameMgrBC::STATE_NONE;
    APISaveGame api{};
    api.FillNotInit();
    api.GetCurrentState = []() { return serviceState; };
    api.SetLogicSaveGameMgr = [](GameObjHandle handle, GetObjParams*) { handedTo.push_back(handle); };
    APISaveGame* previous = gpAPISaveGame;
    gpAPISaveGame = &api;
    SGM::smbAutoSave = true;
    for (const bool busy : {false, true}) {
        SCOPED_TRACE(busy);
        mSends.clear();
        handedTo.clear();
        // A load in progress stands for the busy service; STATE_NONE is the idle case.
        serviceState = busy ? SGSaveGameMgrBC::STATE_LOAD : SGSaveGameMgrBC::STATE_NONE;
        Answer(Command("ReturnToFrontScreen"), true);
        EXPECT_EQ(Sent(SGM::smhSaveManager, SGM::kMsgSave).size(), 1u);
        // The save request goes to the manager in both cases; what differs is that a busy service
        // is not pointed at the save manager, so the running job keeps its receiver.
        EXPECT_EQ(handedTo, busy ? std::vector<GameObjHandle>{} : std::vector<GameObjHandle>{SGM::smhSaveManager});
    }
    // The table is a local of this test, so the global pointer must stop pointing at it before the
    // function returns.
    gpAPISaveGame = previous;
}

TEST_F(FlowCommandsTest, TheWindowSystemsCloseCountsOnceAndASecondActivateWaits)
{
    GOGameObj* command = Command("RestartLevel");
    SendFrom(mhMenu, command, Cmd::kMsgActivate);
    SendFrom(mhMenu, command, Cmd::kMsgActivate);
    // The second activation found the question still open and took no further place in the queue;
    // the first window sits at index 0.
    EXPECT_EQ(HUDWindowManager::smWindows[1].mhDialog, kNoGameObjHandle);
    // Freeing the component without an answer closes the question as a no. The close message that
    // follows finds nothing open, so the menu still gets a single kMsgActivate.
    Send(command, BaseWindowComponentObj::kMsgComponentFreed, nullptr);
    Send(command, Cmd::kMsgWindowClosed, nullptr);
    EXPECT_EQ(IdsTo(mhMenu), std::vector<uint32_t>{Cmd::kMsgActivate});
    EXPECT_FALSE(As<RestartLevel>(command)->IsOpen());

    // With the window queue full the question counts as answered no.
    for (WindowComponentParams& place : HUDWindowManager::smWindows)
        place.mhDialog = mhRestart;
    // With no free place there is no window to wait for, so the menu gets control back within the
    // activation itself and the command must not count as open.
    mSends.clear();
    SendFrom(mhMenu, command, Cmd::kMsgActivate);
    EXPECT_EQ(IdsTo(mhMenu), std::vector<uint32_t>{Cmd::kMsgActivate});
    EXPECT_FALSE(As<RestartLevel>(command)->IsOpen());
}

// Resuming asks no question, so kMsgDone goes out on activation without any answer or close
// message.
TEST_F(FlowCommandsTest, ResumeTellsItsMenuThatItIsDone)
{
    GOGameObj* command = Command("ResumeGame");
    EXPECT_FALSE(command->IsActive());
    SendFrom(mhMenu, command, ResumeGame::kMsgActivate);
    EXPECT_EQ(As<ResumeGame>(command)->GetRequester(), mhMenu);
    EXPECT_EQ(IdsTo(mhMenu), std::vector<uint32_t>{ResumeGame::kMsgDone});
}

} // namespace

} // namespace FlowCommandsTest_cpp
