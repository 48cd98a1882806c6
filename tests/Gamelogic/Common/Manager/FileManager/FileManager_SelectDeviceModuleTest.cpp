// The file manager's device selection under an owner that only records what
// it is told and asks for room, so that the list check after a reported
// selection can be driven step by step.
#include "Gamelogic/Common/Manager/FileManager/FileManager_SelectDeviceModule.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../../Util/UtilityObjFixture.h"
#include "Engine/GameLogic/GLAPISaveGame.h"
#include "Engine/GameLogic/GLLogicMgrBC.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/Manager/FileManager/FileManager.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"
#include "../../HUD/PopupRecorder.h"

namespace FileManager_SelectDeviceModuleTest_cpp {

namespace {

using SGM = SaveGameManager;
using SGModule = SaveGameManager_Module;
using SDM = SaveGameManager_SelectDeviceModule;

constexpr float kStep = 1.0f / 60.0f;
constexpr uint32_t kRequiredBytes = 4096;
constexpr uint32_t kYes = 0;
constexpr uint32_t kNo = 1;
constexpr uint8_t kGivenUp = 1;
constexpr uint8_t kFailed = 3;
// Names whichever logic instance is current at the moment of the call, so the two calls that pass
// it run inside InManager, which makes the manager current first.
constexpr GameObjHandle kSelf = GOGameObjMgrBC::kHandleCurrentLogic;

// Runs the file manager's device selection in its slot, asking for room,
// and records the outcomes.
class RecordingFileOwner : public FileManager_Module {
public:
    RecordingFileOwner(FileManager& manager, FileManager_SelectDeviceModule& selectDevice)
        : FileManager_Module(1, manager, selectDevice)
    {
        // State 0 gets an enter function and no other, so switching the manager to this module in
        // state 0 is all it takes to start a selection.
        SetStateFn(0, nullptr, static_cast<TransitionFn>(&RecordingFileOwner::EnterSelect), nullptr, nullptr, nullptr,
                   nullptr, BaseObjectStateEntry::kNoParent);
    }

    void OnSelectDeviceDone(DeviceStates_e state) override { mDone.push_back(state); }

    // Outcomes in the order they were reported. The frame run by SetUp already brings one 0, so
    // the tests expect that 0 ahead of whatever they cause themselves.
    std::vector<uint8_t> mDone;

protected:
    void OnServiceNotice(uint32_t, uint8_t, uint8_t) override {}
    void OnImageDone(uint8_t, uint8_t) override {}
    void OnAnswer(bool, uint32_t) override {}
    uint32_t DoneState() const override { return 1; }
    uint32_t WaitState() const override { return 1; }

private:
    void EnterSelect(uint32_t)
    {
        SelectDevice();
        mSelectDevice.SetRequiredBytes(kRequiredBytes);
    }
};

struct FakeList {
    uint32_t refreshAnswer = SGModule::kRequestQueued;
    uint32_t count = 0;
    bool room = true;
    uint32_t roomAskedFor = 0;
};

class FileSelectDeviceModuleTest : public UtilityObjFixture {
protected:
    // The callbacks in the API table capture nothing, so they reach their settings through this
    // static. It outlives the fixture, which is why SetUp assigns a fresh FakeList.
    static FakeList& L()
    {
        static FakeList list;
        return list;
    }

    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        L() = FakeList{};
        mPopups.clear();
        mAnswerTo.clear();
        ResetFlags();
        mPopupRecorder.Install([this](uint32_t kind, GameObjHandle answerTo) { ShowError(kind, answerTo); });
        mpPrevious = gpAPISaveGame;
        // Goes first because it covers the whole table; the slots assigned below then replace
        // their entries.
        mApi.FillNotInit();
        mApi.SetLogicSaveGameMgr = [](GameObjHandle, GetObjParams*) {};
        mApi.GetCurrentState = []() -> uint8_t { return SGSaveGameMgrBC::STATE_NONE; };
        mApi.RefreshGameList = []() { return L().refreshAnswer; };
        mApi.GetGameCount = []() { return L().count; };
        mApi.HasEnoughRoomFor = [](uint32_t bytes) {
            L().roomAskedFor = bytes;
            return L().room;
        };
        mApi.ReleaseGameData = [](void*) {};
        // Installed before the manager is created, so that the manager meets the fake from its
        // first call on.
        gpAPISaveGame = &mApi;
        mManager = Game("FileManager");
        mOwner = std::make_unique<RecordingFileOwner>(*Manager(), Manager()->GetSelectDeviceModule());
        InManager([this] { mOwner->RegisterOwner(Manager(), nullptr, kSelf); });
        Manager()->SetNextModule(mOwner.get(), 0);
        // The module switch takes effect in this frame: state 0 is entered, the selection runs,
        // and the owner has its first outcome before a test body begins.
        Frame(mManager, kStep);
    }

    void TearDown() override
    {
        // The order matters here. The manager leaves its state first, then the selection module is
        // released and the owner unregistered with the manager current, and after that the owner
        // is destroyed. Destroying it sooner would leave the manager with a pointer to a dead
        // module.
        Manager()->SetNextState(BaseObject::kNoState, 0);
        Frame(mManager, kStep);
        InManager([this] {
            Manager()->GetSelectDeviceModule().Release();
            mOwner->UnregisterOwner(kSelf);
        });
        mOwner.reset();
        Instance(mManager)->Terminate();
        // Put back after Terminate, so that the fake still answers while the manager shuts down.
        gpAPISaveGame = mpPrevious;
        mPopupRecorder.Remove();
        UtilityObjFixture::TearDown();
        ResetFlags();
        GameStateManager::smBusyFlag.Reset();
    }

    template <class Fn>
    void InManager(Fn fn)
    {
        GLLogicMgrBC::PushLogicInstance(Instance(mManager));
        fn();
        GLLogicMgrBC::PopLogicInstance();
    }

    static void ResetFlags()
    {
        // These are statics that would carry over from one test to the next, so they are reset
        // both before the manager is built and after it is gone.
        SGM::smbDeviceSelected = false;
        SGM::smbMustConfirmOverwrite = false;
        SGM::smbForceDisplaySelectDeviceMenu = false;
        FileManager::smhFileManager = kNoGameObjHandle;
    }

    void ShowError(uint32_t kind, GameObjHandle answerTo)
    {
        mPopups.push_back(kind);
        mAnswerTo.push_back(answerTo);
    }

    FileManager* Manager() { return As<FileManager>(mManager); }
    SDM& Select() { return Manager()->GetSelectDeviceModule(); }

    // Sends the message and runs one frame before returning. The callers pass addresses of their
    // own locals and parameters, which stay valid because both steps end before the caller does.
    void SendAndRun(uint32_t id, void* data)
    {
        Send(mManager, id, data);
        Frame(mManager, kStep);
    }
    void Reported(uint8_t result) { SendAndRun(SGModule::kMsgDeviceSelectionDone, &result); }
    void Listed(uint8_t result)
    {
        // The result sits in the first byte of a two-byte record, unlike the device report, which
        // is a single byte.
        uint8_t info[2] = {result, 0};
        SendAndRun(SGModule::kMsgServiceListed, info);
    }
    void Answer(uint32_t answer, uint32_t kind)
    {
        SGModule::PopupAnswer record{answer, kind};
        SendAndRun(SGModule::kMsgPopupAnswer, &record);
    }

    APISaveGame mApi{};
    APISaveGame* mpPrevious = nullptr;
    GOGameObj* mManager = nullptr;
    std::unique_ptr<RecordingFileOwner> mOwner;
    std::vector<uint32_t> mPopups;
    PopupRecorder mPopupRecorder;
    std::vector<GameObjHandle> mAnswerTo;
};

} // namespace

TEST_F(FileSelectDeviceModuleTest, TheStorageIsSelectedAtOnce)
{
    EXPECT_EQ(Select().GetOwnerModule(), mOwner.get());
    EXPECT_EQ(mOwner->mDone, std::vector<uint8_t>{0});
    EXPECT_TRUE(SGM::smbDeviceSelected);
}

// Only room is checked, whether a save exists or not, and nothing asks
// before an overwrite.
TEST_F(FileSelectDeviceModuleTest, AReadListIsCheckedForRoomOnly)
{
    struct Case {
        const char* name;
        uint8_t listResult;
        uint32_t count;
        bool room;
        std::vector<uint32_t> popups;
        std::vector<uint8_t> done;
        bool selected;
    };
    // With no room the popup appears and the outcome list stays at {0}, since the question is
    // still open. A failed list asks nothing and reports 3 at once, even though the fake has room.
    const Case cases[] = {
        {"no save, room", 0, 0, true, {}, {0, 0}, true},      {"a save, room", 0, 1, true, {}, {0, 0}, true},
        {"a save, no room", 0, 1, false, {17}, {0}, false},   {"no save, no room", 0, 0, false, {17}, {0}, false},
        {"list failed", 2, 1, true, {}, {0, kFailed}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        L().count = c.count;
        L().room = c.room;
        Reported(0);
        EXPECT_EQ(Select().GetCurrentState(0), SDM::STATE_CHECKEXISTING);
        // Raised by hand to show that it has no effect here: if it led to a question, the popup
        // list would hold an entry the table does not expect.
        SGM::smbMustConfirmOverwrite = true;
        Listed(c.listResult);
        EXPECT_EQ(mPopups, c.popups);
        EXPECT_EQ(mOwner->mDone, c.done);
        EXPECT_EQ(SGM::smbDeviceSelected, c.selected);
        if (c.listResult == 0) {
            EXPECT_EQ(L().roomAskedFor, kRequiredBytes);
        }
        // The room question is answered to the file manager.
        for (const GameObjHandle to : mAnswerTo)
            EXPECT_EQ(to, FileManager::smhFileManager);
        // Rebuilds the fixture so that the popups and outcomes start afresh for the next case.
        // Ending the loop body with SetUp leaves a live fixture for the TearDown that the test
        // framework runs last.
        TearDown();
        SetUp();
    }
}

TEST_F(FileSelectDeviceModuleTest, AnswersToTheRoomQuestionAndACancel)
{
    for (const uint32_t answer : {kYes, kNo}) {
        SCOPED_TRACE(answer);
        L().room = false;
        Reported(0);
        Listed(0);
        ASSERT_EQ(mPopups, std::vector<uint32_t>{SGModule::kPopupNoSpace});
        Answer(answer, SGModule::kPopupNoSpace);
        // Yes: selection again, and the storage is there; no: given up.
        EXPECT_EQ(mOwner->mDone, (std::vector<uint8_t>{0, answer == kYes ? uint8_t{0} : kGivenUp}));
        TearDown();
        SetUp();
    }
    Reported(0);
    // Set by hand after the report, so that finding it false below can only be the work of the
    // cancel.
    SGM::smbDeviceSelected = true;
    SendAndRun(SGModule::kMsgCancel, nullptr);
    EXPECT_EQ(mOwner->mDone, (std::vector<uint8_t>{0, kGivenUp}));
    EXPECT_FALSE(SGM::smbDeviceSelected);
}

} // namespace FileManager_SelectDeviceModuleTest_cpp
