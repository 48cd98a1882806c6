// The select-device module under an owner that only records what it is
// told, so that the reported-selection path (message 24, the list check,
// the overwrite and room questions) can be driven step by step.
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager_SelectDeviceModule.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../../Util/UtilityObjFixture.h"
#include "Engine/GameLogic/GLAPISaveGame.h"
#include "Engine/GameLogic/GLLogicMgrBC.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"
#include "../../HUD/PopupRecorder.h"

namespace SaveGameManager_SelectDeviceModuleTest_cpp {

namespace {

using SGM = SaveGameManager;
using Module = SaveGameManager_Module;
using SDM = SaveGameManager_SelectDeviceModule;

constexpr float kStep = 1.0f / 60.0f;
constexpr uint32_t kRequiredBytes = 64505;
constexpr uint32_t kYes = 0;
constexpr uint32_t kNo = 1;
constexpr uint32_t kNeither = 2;
constexpr uint8_t kGivenUp = 1;
constexpr uint8_t kFailed = 3;
constexpr GameObjHandle kSelf = GOGameObjMgrBC::kHandleCurrentLogic;

// Runs device selection in its slot and records the outcomes.
class RecordingOwner : public SaveGameManager_Module {
public:
    // State 0 carries a single function, EnterSelect, so starting this owner in state 0 is what
    // begins a selection. The base class gets a reference to the manager's own select-device
    // module, which must therefore outlive this owner.
    RecordingOwner(SaveGameManager& manager, SaveGameManager_SelectDeviceModule& selectDevice)
        : SaveGameManager_Module(1, manager, selectDevice)
    {
        SetStateFn(0, nullptr, static_cast<TransitionFn>(&RecordingOwner::EnterSelect), nullptr, nullptr, nullptr,
                   nullptr, BaseObjectStateEntry::kNoParent);
    }

    // Appends instead of overwriting, so a test sees the whole history. The first entry comes from
    // the selection that SetUp runs; a test's own outcome is the second.
    void OnSelectDeviceDone(DeviceStates_e state) override { mDone.push_back(state); }

    std::vector<uint8_t> mDone;

protected:
    void OnServiceNotice(uint32_t, uint8_t, uint8_t) override {}
    void OnAnswer(bool, uint32_t) override {}
    uint32_t DoneState() const override { return 1; }
    uint32_t WaitState() const override { return 1; }
    uint32_t AutoSaveNotice() const override { return kMsgDone; }

private:
    void EnterSelect(uint32_t) { SelectDevice(kRequiredBytes); }
};

// What the fake save-game table answers (refreshAnswer, count, room) and what it was asked
// (refreshes, roomAskedFor). With the default refresh answer the list result does not come by
// itself: the test must deliver it with Listed.
struct FakeList {
    uint32_t refreshAnswer = Module::kRequestQueued;
    uint32_t count = 0;
    bool room = true;
    uint32_t refreshes = 0;
    uint32_t roomAskedFor = 0;
};

class SelectDeviceModuleTest : public UtilityObjFixture {
protected:
    // The table's lambdas capture nothing, so they reach their data through this static. It
    // outlives a test, which is why SetUp assigns a new FakeList.
    static FakeList& L()
    {
        static FakeList list;
        return list;
    }

    // The table-driven tests call TearDown and SetUp by hand on the same fixture object. Members
    // such as mPopups are then not new, and whatever a round must not inherit has to be reset
    // here.
    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        L() = FakeList{};
        mPopups.clear();
        ResetFlags();
        mPopupRecorder.Install([this](uint32_t kind, GameObjHandle answerTo) { ShowError(kind, answerTo); });
        mpPrevious = gpAPISaveGame;
        mApi.FillNotInit();
        mApi.SetLogicSaveGameMgr = [](GameObjHandle, GetObjParams*) {};
        mApi.GetCurrentState = []() -> uint8_t { return SGSaveGameMgrBC::STATE_NONE; };
        mApi.RefreshGameList = []() {
            ++L().refreshes;
            return L().refreshAnswer;
        };
        mApi.GetGameCount = []() { return L().count; };
        mApi.HasEnoughRoomFor = [](uint32_t bytes) {
            L().roomAskedFor = bytes;
            return L().room;
        };
        // The fake goes in before the manager is created, so the manager's calls reach it from the
        // start.
        gpAPISaveGame = &mApi;
        mManager = Game("SaveGameManager");
        mOwner = std::make_unique<RecordingOwner>(*Manager(), Manager()->GetSelectDeviceModule());
        InManager([this] { mOwner->RegisterOwner(Manager(), nullptr, kSelf); });
        // The module change takes effect in the frame that follows. That frame enters state 0,
        // which calls SelectDevice, so SetUp ends with mDone holding {0} and the device flag set.
        Manager()->SetNextModule(mOwner.get(), 0);
        Frame(mManager, kStep);
    }

    // The order matters: the manager first leaves its state in a frame, then both modules are
    // detached, and the owner is destroyed after that. The fake table stays in place until the
    // manager has terminated.
    void TearDown() override
    {
        Manager()->SetNextState(BaseObject::kNoState, 0);
        Frame(mManager, kStep);
        InManager([this] {
            // The select-device module points at mOwner as its owner, so it has to let go before
            // mOwner.reset() destroys the object.
            Manager()->GetSelectDeviceModule().Release();
            mOwner->UnregisterOwner(kSelf);
        });
        mOwner.reset();
        Instance(mManager)->Terminate();
        gpAPISaveGame = mpPrevious;
        mPopupRecorder.Remove();
        UtilityObjFixture::TearDown();
        ResetFlags();
        GameStateManager::smBusyFlag.Reset();
    }

    // Runs fn with the manager as the current logic instance, which a frame would otherwise
    // arrange. The kSelf handle used inside these calls stands for that current logic. Push and
    // pop must stay paired.
    template <class Fn>
    void InManager(Fn fn)
    {
        GLLogicMgrBC::PushLogicInstance(Instance(mManager));
        fn();
        GLLogicMgrBC::PopLogicInstance();
    }

    // These are statics of the manager class and survive the manager object, so they are cleared
    // both before and after a test.
    static void ResetFlags()
    {
        SGM::smbDeviceSelected = false;
        SGM::smbMustConfirmOverwrite = false;
        SGM::smbForceDisplaySelectDeviceMenu = false;
        SGM::smhSaveManager = kNoGameObjHandle;
    }

    // A pop-up without a handle to answer to could not send its answer back, so a missing handle
    // fails the test.
    void ShowError(uint32_t kind, GameObjHandle answerTo)
    {
        mPopups.push_back(kind);
        EXPECT_NE(answerTo, kNoGameObjHandle);
    }

    SGM* Manager() { return As<SGM>(mManager); }
    SDM& Select() { return Manager()->GetSelectDeviceModule(); }

    // The message is delivered first and the frame then lets the module act on it. The callers
    // pass pointers to locals, which live until both are finished.
    void SendAndRun(uint32_t id, void* data)
    {
        Send(mManager, id, data);
        Frame(mManager, kStep);
    }
    // The platform reports the selection: on to the list check.
    void Reported(uint8_t result) { SendAndRun(Module::kMsgDeviceSelectionDone, &result); }
    // The result is the first byte of the record: 0 for a list that was read, 2 in the table for a
    // failed one.
    void Listed(uint8_t result)
    {
        uint8_t info[2] = {result, 0};
        SendAndRun(Module::kMsgServiceListed, info);
    }
    // The answer carries the kind of its pop-up, which lets the module tell an answer to its own
    // question from one meant for another.
    void Answer(uint32_t answer, uint32_t kind)
    {
        Module::PopupAnswer record{answer, kind};
        SendAndRun(Module::kMsgPopupAnswer, &record);
    }

    APISaveGame mApi{};
    APISaveGame* mpPrevious = nullptr;
    GOGameObj* mManager = nullptr;
    std::unique_ptr<RecordingOwner> mOwner;
    std::vector<uint32_t> mPopups;
    PopupRecorder mPopupRecorder;
};

} // namespace

// No message has been sent here; everything checked comes from the frame in SetUp. The untouched
// refresh counter shows that a first selection does not read the list.
TEST_F(SelectDeviceModuleTest, TheStorageIsSelectedAtOnce)
{
    EXPECT_EQ(Select().GetOwnerModule(), mOwner.get());
    EXPECT_EQ(mOwner->GetCurrentModule(0), &Select());
    EXPECT_EQ(mOwner->mDone, std::vector<uint8_t>{0});
    EXPECT_TRUE(SGM::smbDeviceSelected);
    EXPECT_EQ(L().refreshes, 0u);
}

// With a queued refresh the list result decides: a failed list ends with kFailed, an existing save
// may raise the overwrite question, and an empty list leads to the room check. While a question is
// open, mDone stays at {0}.
TEST_F(SelectDeviceModuleTest, AReportedSelectionChecksTheListForOverwriteAndRoom)
{
    struct Case {
        const char* name;
        uint32_t refreshAnswer;
        uint8_t listResult;
        uint32_t count;
        bool mustConfirm;
        bool room;
        std::vector<uint32_t> popups;
        std::vector<uint8_t> done;
        bool selected;
    };
    // The refresh answers are 1 for queued, 2 for refused and 0 for a list that can be used at
    // once. The first row wants confirmation but has no save, so nothing is asked. The second has
    // a save and no room, and still succeeds, because an existing save makes the room answer
    // irrelevant.
    const Case cases[] = {
        {"no save, room", 1, 0, 0, true, true, {}, {0, 0}, true},
        {"a save, no question", 1, 0, 1, false, false, {}, {0, 0}, true},
        {"a save, asked", 1, 0, 2, true, true, {11}, {0}, true},
        {"no save, no room", 1, 0, 0, false, false, {17}, {0}, false},
        {"list failed", 1, 2, 0, false, true, {}, {0, kFailed}, false},
        {"list refused", 2, 0, 0, false, true, {}, {0, kFailed}, false},
        {"list read at once", 0, 0, 0, false, true, {}, {0, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        L().refreshAnswer = c.refreshAnswer;
        L().count = c.count;
        L().room = c.room;
        Reported(0);
        EXPECT_EQ(Select().GetCurrentState(0), SDM::STATE_CHECKEXISTING);
        EXPECT_EQ(L().refreshes, 1u);
        // In the queued rows the flag is read when the list result arrives, so setting it between
        // the report and Listed is early enough.
        SGM::smbMustConfirmOverwrite = c.mustConfirm;
        if (c.refreshAnswer == Module::kRequestQueued)
            Listed(c.listResult);
        EXPECT_EQ(mPopups, c.popups);
        EXPECT_EQ(mOwner->mDone, c.done);
        EXPECT_EQ(SGM::smbDeviceSelected, c.selected);
        // The byte count is checked just for rows that read an empty list, since those are the
        // ones where the room question must have been put to the table.
        if (c.count == 0 && c.listResult == 0 && c.refreshAnswer != 2) {
            EXPECT_EQ(L().roomAskedFor, kRequiredBytes);
        }
        // Gives the next row a new manager and owner. SetUp also follows the last row, because the
        // test framework calls TearDown once more when the test ends.
        TearDown();
        SetUp();
    }
}

// Yes and no swap roles between the two questions: refusing the overwrite starts selection again,
// and so does accepting the room question. In those rows the second 0 in mDone comes from the new
// selection, not from the answer itself.
TEST_F(SelectDeviceModuleTest, AnswersToTheOverwriteAndRoomQuestions)
{
    struct Case {
        const char* name;
        uint32_t count;
        uint32_t kind;
        uint32_t answer;
        std::vector<uint8_t> doneAfterAnswer;
        bool reselected;
    };
    const Case cases[] = {
        {"overwrite yes", 1, 11, kYes, {0, 0}, false},
        {"overwrite no", 1, 11, kNo, {0, 0}, true},
        {"overwrite neither", 1, 11, kNeither, {0, kGivenUp}, false},
        {"room yes", 0, 17, kYes, {0, 0}, true},
        {"room no", 0, 17, kNo, {0, kGivenUp}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        L().count = c.count;
        // Without room, a row with count 0 gets pop-up 17, while a row with a save gets pop-up 11
        // as the overwrite flag is set below.
        L().room = false;
        Reported(0);
        SGM::smbMustConfirmOverwrite = true;
        Listed(0);
        ASSERT_EQ(mPopups, std::vector<uint32_t>{c.kind});
        // Another pop-up's answer is not this one's.
        Answer(kYes, c.kind == 11 ? 17 : 11);
        EXPECT_EQ(mOwner->mDone, std::vector<uint8_t>{0});
        Module::PopupAnswer record{c.answer, c.kind};
        // Sent without a frame, because the next frame selects the storage again. The flags that
        // the answer itself sets can be seen only between the two.
        Send(mManager, Module::kMsgPopupAnswer, &record);
        if (c.reselected) {
            // Selection starts again, asking before an overwrite...
            EXPECT_TRUE(SGM::smbMustConfirmOverwrite);
            EXPECT_TRUE(SGM::smbForceDisplaySelectDeviceMenu);
            EXPECT_FALSE(SGM::smbDeviceSelected);
        }
        // ...and the storage is there at once.
        Frame(mManager, kStep);
        EXPECT_EQ(mOwner->mDone, c.doneAfterAnswer);
        // A finished or abandoned check stays in STATE_CHECKEXISTING; reporting an outcome does
        // not by itself change the module's state.
        EXPECT_EQ(Select().GetCurrentState(0), c.reselected ? SDM::STATE_SELECTDEVICE : SDM::STATE_CHECKEXISTING);
        TearDown();
        SetUp();
    }
}

// A reported result of 1 clears the flag that SetUp's selection had set and opens the retry
// question. Yes gives mDone {0, 0}, no gives {0, 1}.
TEST_F(SelectDeviceModuleTest, AFailedSelectionAsksToTryAgain)
{
    for (const uint32_t answer : {kYes, kNo}) {
        SCOPED_TRACE(answer);
        Reported(1);
        EXPECT_EQ(mPopups, std::vector<uint32_t>{Module::kPopupDeviceSelection});
        EXPECT_FALSE(SGM::smbDeviceSelected);
        Answer(answer, Module::kPopupDeviceSelection);
        // Yes: selection runs again and succeeds; no: given up.
        EXPECT_EQ(mOwner->mDone, (std::vector<uint8_t>{0, answer == kYes ? uint8_t{0} : kGivenUp}));
        EXPECT_EQ(SGM::smbDeviceSelected, answer == kYes);
        TearDown();
        SetUp();
    }
}

// A cancel can arrive while the list result is awaited or while either question is open. In all
// three cases the owner is told kGivenUp once.
TEST_F(SelectDeviceModuleTest, ACancelGivesTheSelectionUp)
{
    struct Case {
        const char* name;
        uint32_t count;
        uint32_t asked; // the pop-up on screen, or none
    };
    const Case cases[] = {
        {"checking the list", 0, Module::kNoPopup},
        {"asking before an overwrite", 1, Module::kPopupConfirmOverwrite},
        {"asking for room", 0, Module::kPopupNoSpace},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        L().count = c.count;
        L().room = c.asked != Module::kPopupNoSpace;
        Reported(0);
        SGM::smbMustConfirmOverwrite = true;
        if (c.asked != Module::kNoPopup) {
            Listed(0);
            ASSERT_EQ(mPopups, std::vector<uint32_t>{c.asked});
        }
        // Set by hand so that the false checked below must come from the cancel. After the room
        // question, for one, the flag would already be false.
        SGM::smbDeviceSelected = true;
        SendAndRun(Module::kMsgCancel, nullptr);
        EXPECT_EQ(mOwner->mDone, (std::vector<uint8_t>{0, kGivenUp}));
        EXPECT_FALSE(SGM::smbDeviceSelected);
        // The question's late answer is not taken.
        if (c.asked != Module::kNoPopup) {
            // The kind matches the question that was open, so a check of the kind alone would let
            // this answer through. The unchanged mDone shows that the cancel closed the question.
            Answer(kYes, c.asked);
            EXPECT_EQ(mOwner->mDone, (std::vector<uint8_t>{0, kGivenUp}));
        }
        TearDown();
        SetUp();
    }
}

} // namespace SaveGameManager_SelectDeviceModuleTest_cpp
