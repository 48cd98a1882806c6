/*
 * Drives a save manager through loads, saves, cancellations and new games against a scripted save
 * service, and checks the service calls, pop-ups, notices, flags and slot data that result. The
 * fixture points the global service table at functions that record each request and return a
 * preset answer. A test then plays the other side by hand: it sends the request, the service's
 * notices, the pop-up answers and the indicator timer, with frames run in between. The manager's
 * static state outlives an object, so it is reset before and after a test. Loops over cases call
 * TearDown and SetUp themselves to start each case afresh.
 */
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "../../Util/UtilityObjFixture.h"
#include "Engine/GameLogic/GLAPISaveGame.h"
#include "GameNameStrings.h"
#include "Gamelogic/Common/Checkpoint/CheckpointUtil.h"
#include "Gamelogic/Common/HUD/HUDManager.h"
#include "Gamelogic/Common/HUD/HUDSaving.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Common/Manager/Persistance/PersistanceManager.h"
#include "../../HUD/PopupRecorder.h"
#include "Gamelogic/Common/Util/TimeStamp.h"
#include "SaveDataStatics.h"

namespace SaveGameManagerTest_cpp {

namespace {

using SGM = SaveGameManager;
using Module = SaveGameManager_Module;
using Load = SaveGameManagerLoadModule;
using Save = SaveGameManagerSaveModule;
using GSM = GameStateManager;

// Eight settling frames of this length make about 0.13 seconds, well under the second the
// indicator stays up, so settling alone does not bring that second to its end.
constexpr float kStep = 1.0f / 60.0f;
// More frames than any chain of state changes needs.
constexpr int kSettleFrames = 8;
// Yes is zero, so an answer must be compared with these values and not tested as a truth value.
constexpr uint32_t kYes = 0;
constexpr uint32_t kNo = 1;

// A scripted save service: the answers of its requests and the data a load
// brings; the calls are recorded by name.
struct FakeService {
    // A queued request is only accepted; its outcome comes later as a notice, which the test has
    // to send. Any other answer here ends or shortcuts the request at once.
    uint32_t refreshAnswer = Module::kRequestQueued;
    uint32_t loadAnswer = Module::kRequestQueued;
    uint32_t deleteAnswer = Module::kRequestQueued;
    uint32_t saveAnswer = Module::kRequestQueued;
    // One listed game makes a save behave as an overwrite. Tests that set it to 0 reach the path
    // where the free room decides.
    uint32_t gameCount = 1;
    bool room = true;
    // This is what the service reports when asked for its active device. The state carried in a
    // notice is a separate value, given to Notice().
    uint8_t deviceState = 0;
    std::vector<uint8_t> loaded;
    // Holds the bytes of the last SaveGame call, filled even when that call is answered with a
    // refusal. It is empty only if the manager never asked for a write.
    std::vector<uint8_t> written;
    std::u16string displayName;
    std::vector<std::string> calls;
    // The one buffer lent to the manager. A second allocation reuses this vector and may move it,
    // so an earlier pointer must not be used after that.
    std::vector<uint8_t> buffer;
    // Allocations minus matching releases: 0 after an operation means the buffer was given back, 1
    // that it is still held, and a negative value that it was released twice.
    int buffersHeld = 0;
};

// Owns the scripted service and the recorders, and offers short steps that each send one message
// and let the manager settle. The service table points into this object, so the global pointer has
// to be restored before the object goes.
class SaveGameManagerTest : public UtilityObjFixture {
protected:
    // The service functions capture nothing and so have no fixture of their own; they find the
    // running one through this pointer. It is set early in SetUp and cleared last in TearDown, and
    // a service call outside that span would go through null.
    static SaveGameManagerTest*& Current()
    {
        static SaveGameManagerTest* current = nullptr;
        return current;
    }

    // Also called by hand between cases on the same object, so members must be assigned or cleared
    // here and not left to their initialisers.
    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        Current() = this;
        ResetStatics();
        mService = FakeService{};
        mPopups.clear();
        mAnswered.clear();
        mIndicator.clear();
        mGameName = std::make_unique<GameNameStrings>();
        mPopupRecorder.Install([this](uint32_t kind, GameObjHandle answerTo) { ShowError(kind, answerTo); });
        mpPrevious = gpAPISaveGame;
        // The whole table is filled first and the scripted entries are set after it; the other way
        // round the fill could replace them.
        mApi.FillNotInit();
        mApi.SetLogicSaveGameMgr = [](GameObjHandle, GetObjParams*) {};
        mApi.GetCurrentState = []() -> uint8_t { return SGSaveGameMgrBC::STATE_NONE; };
        mApi.RefreshGameList = []() { return Call("refresh", S().refreshAnswer); };
        mApi.LoadGame = [](const char* name) { return Call(std::string("load ") + name, S().loadAnswer); };
        mApi.DeleteGame = [](const char* name) { return Call(std::string("delete ") + name, S().deleteAnswer); };
        mApi.GetGameCount = []() { return S().gameCount; };
        mApi.HasEnoughRoomFor = [](uint32_t) { return S().room; };
        mApi.GetActiveDeviceState = []() { return S().deviceState; };
        // Returns a size different from the one passed in, so a mix-up of image size and service
        // size can show in the check of the written length.
        mApi.GetSaveGameSize = [](uint32_t size) { return size + 5; };
        // The pointer stays owned by the fixture. With nothing scripted it gives null and size 0,
        // which is how the "read but no data" case is made.
        mApi.GetLoadedGameData = [](uint32_t* size) -> void* {
            *size = static_cast<uint32_t>(S().loaded.size());
            return S().loaded.empty() ? nullptr : S().loaded.data();
        };
        mApi.AllocSaveGameData = [](uint32_t size) -> void* {
            S().buffer.assign(size, 0);
            ++S().buffersHeld;
            return S().buffer.data();
        };
        // Only the pointer that was handed out counts as a release. Giving back a different one
        // leaves the count at 1, and the test fails.
        mApi.ReleaseGameData = [](void* data) {
            if (data == S().buffer.data())
                --S().buffersHeld;
        };
        mApi.SaveGame = [](const char* name, const char16_t* displayName, uint32_t, const void* data, uint32_t size,
                           SaveGameFlags_e) {
            S().displayName = displayName != nullptr ? displayName : u"";
            // The bytes are copied during the call, because the manager may release its buffer
            // before the test looks at them.
            const auto* bytes = static_cast<const uint8_t*>(data);
            S().written.assign(bytes, bytes + size);
            return Call(std::string("save ") + name, S().saveAnswer);
        };
        gpAPISaveGame = &mApi;
        // The saving icon's entry: a recorder of what it is switched to.
        GOGameObj* icon = Built("SavingIcon");
        Logic(icon)->mOnMessage = [](TestLogic& logic, uint32_t id, void* data) -> uint32_t {
            // Other messages keep their normal handling; only the switch is recorded, as true for
            // a non-zero value.
            if (id != HUDSaving::kMsgSetActive)
                return logic.BaseLogic::HandleMessage(id, data);
            Current()->mIndicator.push_back(*static_cast<const uint32_t*>(data) != 0);
            return 1;
        };
        // The manager's switching goes to whatever object this HUD entry names, so putting the
        // icon's handle here routes it to the recorder above.
        HUDManager::smHudData[HUDSaving::kHUDEntry].object = icon->GetHandle();
    }

    void TearDown() override
    {
        // The manager goes while the scripted service is still there.
        if (mManager != nullptr)
            Instance(mManager)->Terminate();
        // Cleared so that a second TearDown does not terminate the same manager again. This
        // happens after a loop's last case, where SetUp runs without a Build and the test
        // framework then tears down once more.
        mManager = nullptr;
        gpAPISaveGame = mpPrevious;
        mPopupRecorder.Remove();
        HUDManager::ResetStatics();
        UtilityObjFixture::TearDown();
        mGameName.reset();
        ResetStatics();
        // Cleared last, since the service functions and the icon's recorder go through this
        // pointer and may still be called while the objects above are taken down.
        Current() = nullptr;
    }

    static FakeService& S() { return Current()->mService; }
    // The name is recorded whatever the answer, so a refused request appears in the call list as
    // well.
    static uint32_t Call(const std::string& name, uint32_t answer)
    {
        S().calls.push_back(name);
        return answer;
    }

    // These statics belong to no object and would carry over from one test to the next. Running
    // this both before and after a test also protects tests of other fixtures in the same program.
    static void ResetStatics()
    {
        GSM::smBusyFlag.Reset();
        ResetSaveDataStatics();
        SGM::smuiCurrentSaveSlot = 0;
        SGM::smbAutoSave = false;
        SGM::smbSaveDisabledByCheat = false;
        SGM::smbDeviceSelected = false;
        SGM::smbMustConfirmOverwrite = false;
        SGM::smbForceDisplaySelectDeviceMenu = false;
        SGM::smbImageMatchesFile = false;
        SGM::smhSaveManager = kNoGameObjHandle;
        TimeStamp::smPlayTime = {};
    }

    // Writes two parallel lists: entry i of mAnswered tells whether pop-up i came with an object
    // to answer to. A pop-up without one is a plain message, and tests send no answer for it.
    void ShowError(uint32_t kind, GameObjHandle answerTo)
    {
        mPopups.push_back(kind);
        mAnswered.push_back(answerTo != kNoGameObjHandle);
    }

    // Kept apart from SetUp so that a test can change statics before the manager exists. It must
    // run before Request, which reads the requester's handle.
    void Build()
    {
        mManager = Game("SaveGameManager");
        mRequester = Built("Requester");
    }
    SGM* Manager() { return As<SGM>(mManager); }

    // Frames go by until every state change asked for has been made.
    void Settle()
    {
        // A fixed number of frames is run whether or not a change is pending; a chain needing more
        // than eight would be seen half done by the checks.
        for (int i = 0; i < kSettleFrames; ++i)
            Frame(mManager, kStep);
    }
    // Behaviour 0 keeps the device already chosen, 1 forgets it, and 2 also asks for the selection
    // menu. On return the manager normally waits for the service, with its first request recorded.
    void Request(uint32_t id, uint32_t deviceBehaviour = 0)
    {
        SGM::SaveGameMgrMsgParameters params{mRequester->GetHandle(), 0, deviceBehaviour};
        Send(mManager, id, &params);
        Settle();
    }
    // A notice is two bytes, the result first and the device state second. For example, result 2
    // with state 2 after a save reports a failed write and leads to pop-up 18.
    void Notice(uint32_t id, uint8_t result, uint8_t deviceState = 0)
    {
        uint8_t info[2] = {result, deviceState};
        Send(mManager, id, info);
        Settle();
    }
    // The answer names the pop-up it belongs to, because the manager ignores an answer whose kind
    // is not the one it is waiting for.
    void Answer(uint32_t answer, uint32_t kind)
    {
        Module::PopupAnswer record{answer, kind};
        Send(mManager, Module::kMsgPopupAnswer, &record);
        Settle();
    }
    // Fires the indicator's timer directly, so no test has to run a full second of frames; the
    // settling afterwards lets the operation finish and a waiting one start.
    void Timer()
    {
        FireTimer(mManager, Module::kIndicatorTimerId);
        Settle();
    }
    bool Idle() { return Manager()->GetOperation() == SGM::OPERATION_NONE; }
    // Tells whether the file could have been touched since the calls were last cleared; a deletion
    // counts as much as a write. Only the start of a name is compared, so "load KVR300_Save.wsv"
    // does not count despite the "Save" in it.
    bool Wrote() const
    {
        for (const std::string& call : mService.calls)
            if (call.rfind("save", 0) == 0 || call.rfind("delete", 0) == 0)
                return true;
        return false;
    }

    // A valid image whose slot 1 holds a game.
    static std::vector<uint8_t> Image(uint32_t version = SaveGameData::kVersion)
    {
        // Only slot 1 is marked, so finding a game there after a load shows that the slots came
        // from this image and not from the reset statics.
        SaveGameData data;
        data.muiVersion = version;
        data.mSlots[1].muiState = SaveGameSlot::kStateGame;
        std::vector<uint8_t> bytes(SaveGameData::kSize);
        data.WriteImage(bytes.data());
        return bytes;
    }

    // Runs a load to the point where the service reports the load.
    void LoadUntilLoaded()
    {
        Request(SGM::kMsgLoad);
        Notice(Module::kMsgServiceListed, 0);
    }

public:
    FakeService mService;
    APISaveGame mApi{};
    APISaveGame* mpPrevious = nullptr;
    std::unique_ptr<GameNameStrings> mGameName;
    GOGameObj* mManager = nullptr;
    GOGameObj* mRequester = nullptr;
    std::vector<uint32_t> mPopups;
    PopupRecorder mPopupRecorder;
    std::vector<bool> mAnswered;
    // The history of the saving icon: the last entry is its present state.
    std::vector<bool> mIndicator;
};

} // namespace

// One load per case, from the request to the notice. The popups column holds pop-up kinds, and
// matches tells whether the image in memory may later be written over the file.
TEST_F(SaveGameManagerTest, LoadOutcomesSetSlotsPopupsAndTheNotice)
{
    struct Case {
        const char* name;
        uint8_t result;
        bool image;
        bool autoSave;
        std::vector<uint32_t> popups;
        bool slot1Holds;
        bool matches;
        uint32_t notice;
    };
    // The notice follows the auto-save flag as it stands at the end: results 0 and 8 leave it on
    // and send the auto-save notice, the others send the plain one. Result 8 still delivers the
    // image but adds pop-up 12, while 9 fails without a pop-up.
    const Case cases[] = {
        // The error handling of a missing file turns auto-save off too.
        {"no file", 7, false, true, {}, false, true, Module::kMsgDone},
        {"no file, auto-save off", 7, false, false, {}, false, true, Module::kMsgDone},
        {"good image", 0, true, true, {}, true, true, Load::kMsgLoadDoneAutoSave},
        {"good with warning", 8, true, true, {12}, true, true, Load::kMsgLoadDoneAutoSave},
        {"failure", 2, false, true, {2}, false, false, Module::kMsgDone},
        {"device error", 5, false, true, {2}, false, false, Module::kMsgDone},
        {"unknown result", 9, false, true, {}, false, false, Module::kMsgDone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Slot 0 starts out holding a game, so that the "no file" cases can show that old contents
        // of memory are emptied.
        SGM::smSaveGameData.mSlots[0].muiState = SaveGameSlot::kStateGame;
        SGM::smbAutoSave = c.autoSave;
        mService.deviceState = 1;
        if (c.image)
            mService.loaded = Image();
        Build();
        Request(SGM::kMsgLoad);
        // Only the list has been asked for so far; the load itself waits for the listed notice.
        EXPECT_EQ(mService.calls, std::vector<std::string>{"refresh"});
        EXPECT_TRUE(SGM::smbDeviceSelected);
        EXPECT_EQ(Manager()->GetStep(), Load::STATE_CHECKEXISTING);
        EXPECT_EQ(GSM::GetBusyFlagCount(GSM::BUSYFLAG_SAVEGAME), 1u);
        Notice(Module::kMsgServiceListed, 0);
        Notice(Module::kMsgServiceLoaded, c.result, 1);
        EXPECT_EQ(mPopups, c.popups);
        // The indicator stays up for its second.
        EXPECT_EQ(Received("Requester", c.notice), 0u);
        EXPECT_EQ(Manager()->GetStep(), Load::STATE_WAIT);
        EXPECT_EQ(mIndicator.back(), true);
        Timer();
        EXPECT_EQ(Received("Requester", c.notice), 1u);
        EXPECT_TRUE(Idle());
        EXPECT_EQ(GSM::GetBusyFlagCount(GSM::BUSYFLAG_SAVEGAME), 0u);
        EXPECT_EQ(SGM::smSaveGameData.mSlots[1].HoldsGame(), c.slot1Holds);
        // With no file the slots must become empty. That empty image then counts as matching, so a
        // first save is allowed to create the file.
        if (c.result == 7) {
            EXPECT_FALSE(SGM::smSaveGameData.mSlots[0].HoldsGame());
        }
        EXPECT_EQ(SGM::smbImageMatchesFile, c.matches);
        EXPECT_EQ(mIndicator.back(), false);
        EXPECT_EQ(mService.calls[1], "load KVR300_Save.wsv");
        TearDown();
        SetUp();
    }
}

// The load goes by name even when the list does not show the save (it holds
// only the first entries of the archive): only "not found" means no file.
TEST_F(SaveGameManagerTest, AnUnlistedSaveIsStillLoaded)
{
    Build();
    // The list is empty while the data is there, and the load must still be asked for by name.
    mService.gameCount = 0;
    mService.loaded = Image();
    LoadUntilLoaded();
    ASSERT_EQ(mService.calls.back(), "load KVR300_Save.wsv");
    Notice(Module::kMsgServiceLoaded, 0);
    Timer();
    EXPECT_TRUE(SGM::smSaveGameData.mSlots[1].HoldsGame());
    EXPECT_TRUE(SGM::smbImageMatchesFile);
}

TEST_F(SaveGameManagerTest, RefusedRequestsOfTheServiceEndTheLoad)
{
    struct Case {
        const char* name;
        uint32_t refresh;
        uint32_t load;
        std::vector<std::string> calls;
        std::vector<uint32_t> popups;
    };
    // A refresh answered with 0 instead of "queued" means the list is ready: the manager goes
    // straight on to the load within the same Request, with no listed notice. That is why both
    // calls already appear in the second case.
    const Case cases[] = {
        {"list refused", 2, 1, {"refresh"}, {}},
        {"load refused", 0, 2, {"refresh", "load KVR300_Save.wsv"}, {Module::kPopupAccessFailure}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build();
        SGM::smbAutoSave = true;
        mService.refreshAnswer = c.refresh;
        mService.loadAnswer = c.load;
        Request(SGM::kMsgLoad);
        EXPECT_EQ(mService.calls, c.calls);
        EXPECT_EQ(mPopups, c.popups);
        // Only the refused load asks a question, and No gives up. The refused list ends without
        // one.
        if (!mPopups.empty())
            Answer(kNo, mPopups.back());
        Timer();
        EXPECT_TRUE(Idle());
        EXPECT_FALSE(SGM::smbAutoSave);
        EXPECT_FALSE(SGM::smbImageMatchesFile);
        EXPECT_EQ(Received("Requester", Module::kMsgDone), 1u);
        TearDown();
        SetUp();
    }
}

TEST_F(SaveGameManagerTest, WrongVersionIsDeletedOnlyOnYesAndNoKeepsTheFileSafe)
{
    Build();
    mService.loaded = Image(17);
    SGM::smbAutoSave = true;
    LoadUntilLoaded();
    Notice(Module::kMsgServiceLoaded, 0);
    EXPECT_EQ(mPopups, std::vector<uint32_t>{Module::kPopupWrongImage});
    EXPECT_EQ(mAnswered, std::vector<bool>{true});
    // An answer to another pop-up is not taken for it.
    Answer(kYes, Module::kPopupCorrupt);
    // The manager is still waiting in the load step, so the unrelated Yes deleted nothing.
    EXPECT_EQ(Manager()->GetStep(), Load::STATE_LOAD);
    Answer(kNo, Module::kPopupWrongImage);
    EXPECT_EQ(Received("Requester", Module::kMsgDone), 1u);
    EXPECT_FALSE(SGM::smbAutoSave);
    EXPECT_FALSE(Wrote());

    // A later save must not write the default image over the kept file.
    SGM::smbAutoSave = true;
    // Cleared so that the checks below see only what the save does.
    mService.calls.clear();
    mPopups.clear();
    Request(SGM::kMsgSave);
    Notice(Module::kMsgServiceListed, 0);
    EXPECT_EQ(mPopups, std::vector<uint32_t>{Module::kPopupFailure});
    EXPECT_TRUE(mService.written.empty());
    Timer();
    EXPECT_FALSE(SGM::smbAutoSave);
    // The count is for the whole test: one notice for the load and one for the save, which tells
    // its requester even though it refused to write.
    EXPECT_EQ(Received("Requester", Module::kMsgDone), 2u);
}

TEST_F(SaveGameManagerTest, WrongVersionAnsweredYesDeletesTheSaveByNameAndEmptiesTheSlots)
{
    Build();
    // Set in memory only, to show that deleting the file also empties slots that never came from
    // it.
    SGM::smSaveGameData.mSlots[2].muiState = SaveGameSlot::kStateGame;
    mService.loaded = Image(17);
    LoadUntilLoaded();
    Notice(Module::kMsgServiceLoaded, 0);
    Answer(kYes, Module::kPopupWrongImage);
    EXPECT_EQ(mService.calls.back(), "delete KVR300_Save.wsv");
    // After the deletion the manager starts over with a new list and a new load. The service now
    // reports 7, not found, and this result is what empties the slots.
    Notice(Module::kMsgServiceDeleted, 0);
    EXPECT_EQ(mService.calls.back(), "refresh");
    Notice(Module::kMsgServiceListed, 0);
    Notice(Module::kMsgServiceLoaded, 7);
    Timer();
    EXPECT_EQ(Received("Requester", Module::kMsgDone), 1u);
    for (const SaveGameSlot& slot : SGM::smSaveGameData.mSlots)
        EXPECT_FALSE(slot.HoldsGame());
    // No file and an empty image agree, so later saves may write again.
    EXPECT_TRUE(SGM::smbImageMatchesFile);
}

// Answers to the load's questions: retry from device selection, delete
// after a confirmation, or give up keeping the file.
TEST_F(SaveGameManagerTest, LoadQuestionsAndTheirAnswers)
{
    struct Case {
        const char* name;
        uint8_t result;
        std::vector<std::pair<uint32_t, uint32_t>> answers; // {answer, kind}
        std::vector<uint32_t> popups;
        std::string lastCall;
    };
    // Each row plays its answers in turn. In the last one Yes to 16 brings the confirmation 22, No
    // to 22 returns to 16, and No to 16 gives up, hence the pop-ups 16, 22, 16.
    const Case cases[] = {
        {"read failure, retry", 2, {{kYes, 3}}, {3}, "refresh"},
        {"read failure, give up", 2, {{kNo, 3}}, {3}, "load KVR300_Save.wsv"},
        {"no device, retry", 6, {{kYes, 7}}, {7}, "refresh"},
        {"corrupt, keep", 3, {{kNo, 13}}, {13}, "load KVR300_Save.wsv"},
        {"corrupt, delete", 3, {{kYes, 13}}, {13}, "delete KVR300_Save.wsv"},
        {"format, delete confirmed", 4, {{kYes, 16}, {kYes, 22}}, {16, 22}, "delete KVR300_Save.wsv"},
        {"format, confirmation refused", 4, {{kYes, 16}, {kNo, 22}, {kNo, 16}}, {16, 22, 16}, "load KVR300_Save.wsv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build();
        mService.deviceState = 0;
        LoadUntilLoaded();
        mService.calls.clear();
        Notice(Module::kMsgServiceLoaded, c.result);
        for (const auto& [answer, kind] : c.answers)
            Answer(answer, kind);
        EXPECT_EQ(mPopups, c.popups);
        // The calls were cleared after the load was asked for, so an empty list means nothing has
        // followed it and the load is still the last call.
        const std::string last = mService.calls.empty() ? "load KVR300_Save.wsv" : mService.calls.back();
        EXPECT_EQ(last, c.lastCall);
        // Selection, when it runs again, takes the device at once.
        EXPECT_FALSE(SGM::smbForceDisplaySelectDeviceMenu);
        EXPECT_FALSE(SGM::smbImageMatchesFile);
        // Only the cases that give up come to an end. The others have just asked the service for
        // something and are left waiting, to be terminated by TearDown.
        if (c.lastCall == "load KVR300_Save.wsv") {
            Timer();
            EXPECT_TRUE(Idle());
            EXPECT_EQ(Received("Requester", Module::kMsgDone), 1u);
        }
        TearDown();
        SetUp();
    }
}

TEST_F(SaveGameManagerTest, ASaveAskedDuringALoadRunsAfterIt)
{
    Build();
    mService.loaded = Image();
    SGM::smbAutoSave = true;
    LoadUntilLoaded();
    Notice(Module::kMsgServiceLoaded, 0);
    // The load has its result but still holds the indicator, so the save below arrives while an
    // operation is running and has to wait.
    ASSERT_EQ(Manager()->GetStep(), Load::STATE_WAIT);
    Request(SGM::kMsgSave);
    EXPECT_EQ(Manager()->GetOperation(), SGM::OPERATION_LOAD);
    Timer();
    EXPECT_EQ(Received("Requester", Load::kMsgLoadDoneAutoSave), 1u);
    EXPECT_EQ(Manager()->GetOperation(), SGM::OPERATION_SAVE);
    // The load's count was given back and the save took its own, so the total is 1 and not 2.
    EXPECT_EQ(GSM::GetBusyFlagCount(GSM::BUSYFLAG_SAVEGAME), 1u);
    Notice(Module::kMsgServiceListed, 0);
    EXPECT_EQ(mService.calls.back(), "save KVR300_Save.wsv");
    // An assertion that stops the test, so that the image check below is not run on missing or
    // short data.
    ASSERT_EQ(mService.written.size(), SaveGameData::kSize);
    // The display name is the game's name string, formatted.
    EXPECT_EQ(mService.displayName, u"KVR300");
    EXPECT_TRUE(SaveGameData::IsValidImage(mService.written.data(), mService.written.size()));
    Notice(Module::kMsgServiceSaved, 0);
    EXPECT_EQ(mService.buffersHeld, 0);
    // Done at once, but the indicator keeps its second.
    EXPECT_EQ(Received("Requester", Save::kMsgSaveDoneAutoSave), 0u);
    Timer();
    EXPECT_EQ(Received("Requester", Save::kMsgSaveDoneAutoSave), 1u);
    EXPECT_TRUE(Idle());
    EXPECT_EQ(GSM::GetBusyFlagCount(GSM::BUSYFLAG_SAVEGAME), 0u);
}

// A request equal to the running one is not dropped as a duplicate: it waits, runs in full, and
// brings a second notice.
TEST_F(SaveGameManagerTest, ARequestOfTheRunningKindRunsAgainAfterIt)
{
    for (const uint32_t operation : {SGM::kMsgLoad, SGM::kMsgSave}) {
        SCOPED_TRACE(operation);
        Build();
        // A save refuses to write while this is false, so it is set for the save round; the load
        // round sets it again from its result.
        SGM::smbImageMatchesFile = true;
        Request(operation);
        Request(operation);
        Notice(Module::kMsgServiceListed, 0);
        Notice(operation == SGM::kMsgLoad ? Module::kMsgServiceLoaded : Module::kMsgServiceSaved,
               operation == SGM::kMsgLoad ? Module::kResultNotFound : 0);
        Timer();
        // One notice for the first run only. The second run has already begun, as the new
        // "refresh" and the busy count of 1 show.
        EXPECT_EQ(Received("Requester", Module::kMsgDone), 1u);
        EXPECT_EQ(mService.calls.back(), "refresh");
        EXPECT_EQ(GSM::GetBusyFlagCount(GSM::BUSYFLAG_SAVEGAME), 1u);
        Notice(Module::kMsgServiceListed, 0);
        Notice(operation == SGM::kMsgLoad ? Module::kMsgServiceLoaded : Module::kMsgServiceSaved,
               operation == SGM::kMsgLoad ? Module::kResultNotFound : 0);
        Timer();
        EXPECT_EQ(Received("Requester", Module::kMsgDone), 2u);
        EXPECT_TRUE(Idle());
        EXPECT_EQ(GSM::GetBusyFlagCount(GSM::BUSYFLAG_SAVEGAME), 0u);
        // Idle again, the next request starts at once.
        Request(operation);
        // The two modules have their own step types, so both constants are brought to one integer
        // type for the choice.
        const uint32_t checking =
            operation == SGM::kMsgLoad ? uint32_t{Load::STATE_CHECKEXISTING} : uint32_t{Save::STATE_CHECKEXISTING};
        EXPECT_EQ(Manager()->GetStep(), checking);
        TearDown();
        SetUp();
    }
}

TEST_F(SaveGameManagerTest, AReplacedWaitingRequesterIsToldAtOnce)
{
    Build();
    GOGameObj* first = Built("First");
    GOGameObj* second = Built("Second");
    // The load keeps the manager busy. The first save then takes the waiting place and the second
    // takes it over, at which point the first requester has to hear that it is finished.
    Request(SGM::kMsgLoad);
    SGM::SaveGameMgrMsgParameters one{first->GetHandle(), 0, 0};
    SGM::SaveGameMgrMsgParameters two{second->GetHandle(), 0, 0};
    Send(mManager, SGM::kMsgSave, &one);
    Send(mManager, SGM::kMsgSave, &two);
    // Checked without running a frame: the replaced requester is told inside the Send itself.
    EXPECT_EQ(Received("First", Module::kMsgDone), 1u);
    EXPECT_EQ(Received("Second", Module::kMsgDone), 0u);
    Notice(Module::kMsgServiceListed, 0);
    Notice(Module::kMsgServiceLoaded, Module::kResultNotFound);
    Timer();
    EXPECT_EQ(Manager()->GetOperation(), SGM::OPERATION_SAVE);
    Notice(Module::kMsgServiceListed, 0);
    Notice(Module::kMsgServiceSaved, 0);
    Timer();
    EXPECT_EQ(Received("Second", Module::kMsgDone), 1u);
    // Still 1, so the save that finally ran reported to the second requester alone.
    EXPECT_EQ(Received("First", Module::kMsgDone), 1u);
}

TEST_F(SaveGameManagerTest, AWriteFailureShowsTheDeviceStatePopupAndTurnsAutoSaveOff)
{
    struct Case {
        uint8_t deviceState;
        uint32_t popup;
        bool answered;
    };
    // States 2 to 6 each have their own question, while 0, 1 and the unknown 7 fall back to the
    // general pop-up 2, which takes no answer.
    const Case cases[] = {
        {0, 2, false}, {1, 2, false}, {2, 18, true}, {3, 21, true},
        {4, 19, true}, {5, 20, true}, {6, 17, true}, {7, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.deviceState));
        Build();
        SGM::smbImageMatchesFile = true;
        SGM::smbAutoSave = true;
        mService.saveAnswer = 2;
        mService.deviceState = c.deviceState;
        Request(SGM::kMsgSave);
        Notice(Module::kMsgServiceListed, 0);
        EXPECT_EQ(mPopups, std::vector<uint32_t>{c.popup});
        EXPECT_EQ(mAnswered, std::vector<bool>{c.answered});
        // While a question is open the save keeps its buffer; with the general pop-up it has
        // already ended and given the buffer back. After the answer the count must be 0 in both
        // cases.
        EXPECT_EQ(mService.buffersHeld, c.answered ? 1 : 0);
        if (c.answered) {
            EXPECT_EQ(Received("Requester", Module::kMsgDone), 0u);
            Answer(kYes, c.popup);
        }
        EXPECT_FALSE(SGM::smbAutoSave);
        EXPECT_EQ(Received("Requester", Module::kMsgDone), 1u);
        EXPECT_TRUE(Idle());
        EXPECT_EQ(mService.buffersHeld, 0);
        TearDown();
        SetUp();
    }
}

TEST_F(SaveGameManagerTest, TheServiceReportingAFailedWriteEndsTheSave)
{
    Build();
    SGM::smbImageMatchesFile = true;
    SGM::smbAutoSave = true;
    Request(SGM::kMsgSave);
    Notice(Module::kMsgServiceListed, 0);
    ASSERT_EQ(mService.calls.back(), "save KVR300_Save.wsv");
    // The device state comes from the notice here. The service's own state is still 0, which would
    // have led to pop-up 2 and not to the 18 expected below.
    Notice(Module::kMsgServiceSaved, 2, 2);
    EXPECT_EQ(mPopups, std::vector<uint32_t>{18});
    Answer(kNo, 18);
    EXPECT_FALSE(SGM::smbAutoSave);
    EXPECT_TRUE(Idle());
    EXPECT_EQ(Received("Requester", Module::kMsgDone), 1u);
    EXPECT_EQ(mService.buffersHeld, 0);
}

// Answer yes to "format" and confirm: the save file alone is deleted (the
// first listed file may be a picture), then the image is written.
TEST_F(SaveGameManagerTest, ASaveDeletesOnlyTheSaveFileAfterTheConfirmation)
{
    Build();
    SGM::smbImageMatchesFile = true;
    // The write is refused with "needs format" at the moment it is asked for, so the question
    // appears without a saved notice.
    mService.saveAnswer = Module::kResultNeedsFormat;
    Request(SGM::kMsgSave);
    Notice(Module::kMsgServiceListed, 0);
    EXPECT_EQ(mPopups, std::vector<uint32_t>{16});
    Answer(kYes, 16);
    Answer(kNo, 22);
    // Refusing the confirmation leads back to the first question, and nothing has been deleted up
    // to this point.
    EXPECT_EQ(mPopups, (std::vector<uint32_t>{16, 22, 16}));
    Answer(kYes, 16);
    Answer(kYes, 22);
    EXPECT_EQ(mService.calls.back(), "delete KVR300_Save.wsv");
    // Changed before the deletion is reported, because the manager then lists again and repeats
    // the write, which would otherwise meet the same refusal.
    mService.saveAnswer = Module::kRequestQueued;
    Notice(Module::kMsgServiceDeleted, 0);
    Notice(Module::kMsgServiceListed, 0);
    EXPECT_EQ(mService.calls.back(), "save KVR300_Save.wsv");
    Notice(Module::kMsgServiceSaved, 0);
    Timer();
    EXPECT_TRUE(Idle());
    EXPECT_EQ(Received("Requester", Module::kMsgDone), 1u);
}

// No save listed and no room: the general pop-up, auto-save off, the
// requester told; nothing written.
TEST_F(SaveGameManagerTest, NoRoomForANewSaveEndsTheSave)
{
    Build();
    SGM::smbImageMatchesFile = true;
    SGM::smbAutoSave = true;
    // Both conditions are needed for this path: no listed save, so the file would be new, and no
    // room for it.
    mService.gameCount = 0;
    mService.room = false;
    Request(SGM::kMsgSave);
    Notice(Module::kMsgServiceListed, 0);
    EXPECT_EQ(mPopups, std::vector<uint32_t>{Module::kPopupFailure});
    EXPECT_FALSE(SGM::smbAutoSave);
    EXPECT_TRUE(mService.written.empty());
    EXPECT_TRUE(Idle());
    EXPECT_EQ(Received("Requester", Module::kMsgDone), 1u);
}

TEST_F(SaveGameManagerTest, PlayTimeIsBroughtIntoRangeWhenRestored)
{
    Build();
    SaveGameSlot& slot = SGM::smSaveGameData.mSlots[0];
    // 75 minutes carry over as one hour and 15 minutes, so 3 hours become 4, and seconds that are
    // not finite become 0.
    slot.muiPlayHours = 3;
    slot.muiPlayMinutes = 75;
    slot.mfPlaySeconds = std::numeric_limits<float>::infinity();
    Send(mManager, SGM::kMsgRestorePlayTime, nullptr);
    EXPECT_EQ(TimeStamp::smPlayTime.muiHours, 4u);
    EXPECT_EQ(TimeStamp::smPlayTime.muiMinutes, 15u);
    EXPECT_EQ(TimeStamp::smPlayTime.mfSeconds, 0.0f);
    // With the current slot at 3 the restore leaves the play time alone, so the hours from the
    // first restore remain.
    SGM::smuiCurrentSaveSlot = 3;
    Send(mManager, SGM::kMsgRestorePlayTime, nullptr);
    EXPECT_EQ(TimeStamp::smPlayTime.muiHours, 4u);
}

TEST_F(SaveGameManagerTest, NewGameResetsProgressAndClearsSaveData)
{
    Build();
    // Taken once and used in both rounds; the new game clears the slot's contents in place, so the
    // reference still shows the current slot.
    AllGameSaveData& slot = *SGM::GetCurSlotData();
    // Options and suit survive only the new game that keeps the options; the
    // progress always restarts from the cleared slot.
    for (const bool keepOptions : {true, false}) {
        // Filled again in each round, since the round before has reset them.
        GameManager::smuiCheckpointLevel = 400;
        GameManager::smTaskComplete = 6;
        slot.mGameSaveData.muiCheckpointLevel = 400;
        slot.mGameSaveData.mfMusicVolume = 0.25f;
        slot.mPlayerDataSaveData.muiSuitId = 9;
        slot.mCollectibleSaveData.mEntries[0].muiNameHash = 77;
        Send(mManager, keepOptions ? SGM::kMsgNewGameKeepOptions : SGM::kMsgNewGame, nullptr);
        EXPECT_EQ(GameManager::smuiCheckpointLevel, GameSaveData::kDefaultCheckpointLevel);
        EXPECT_EQ(GameManager::smTaskComplete, 0u);
        EXPECT_EQ(slot.mCollectibleSaveData.mEntries[0].muiNameHash, CollectibleSaveData::kFreeEntry);
        EXPECT_EQ(slot.mGameSaveData.mfMusicVolume, keepOptions ? 0.25f : 1.0f);
        EXPECT_EQ(slot.mPlayerDataSaveData.muiSuitId, keepOptions ? 9u : 0u);
        // The running player's suit must follow the slot: 9 when the options are kept, otherwise
        // 0.
        EXPECT_EQ(PlayerData::smPlayerInfo.muiSuitValue, keepOptions ? 9u : 0u);
    }
}

TEST_F(SaveGameManagerTest, RequestParametersForgetTheDevice)
{
    Build();
    struct Case {
        uint32_t behaviour;
        bool force;
    };
    for (const Case& c : {Case{0, false}, Case{1, false}, Case{2, true}}) {
        SCOPED_TRACE(c.behaviour);
        SGM::smbDeviceSelected = true;
        SGM::smbForceDisplaySelectDeviceMenu = false;
        SGM::SaveGameMgrMsgParameters params{mRequester->GetHandle(), 0, c.behaviour};
        Send(mManager, SGM::kMsgLoad, &params);
        // Looked at straight after the Send, before any frame runs, because the selection step
        // chooses a device again and would hide the effect.
        EXPECT_EQ(SGM::smbDeviceSelected, c.behaviour == 0);
        EXPECT_EQ(SGM::smbForceDisplaySelectDeviceMenu, c.force);
        // Selection takes the device again at once.
        Settle();
        EXPECT_TRUE(SGM::smbDeviceSelected);
        EXPECT_FALSE(SGM::smbForceDisplaySelectDeviceMenu);
        // A failed list is the shortest way to end the load, leaving the manager idle for the next
        // case on the same object.
        Notice(Module::kMsgServiceListed, 2);
        Timer();
        EXPECT_TRUE(Idle());
    }
    Send(mManager, SGM::kMsgDeviceUnselected, nullptr);
    EXPECT_FALSE(SGM::smbDeviceSelected);
}

TEST_F(SaveGameManagerTest, ACancelledOperationTellsItsRequesterOnce)
{
    for (const uint32_t operation : {SGM::kMsgLoad, SGM::kMsgSave}) {
        SCOPED_TRACE(operation);
        Build();
        SGM::smbAutoSave = true;
        // Set so that an empty written buffer at the end is due to the cancellation and not to the
        // refusal to write an image that does not match.
        SGM::smbImageMatchesFile = true;
        Request(operation);
        Send(mManager, Module::kMsgCancel, nullptr);
        // The requester is told during the Send of the cancel message; the count must stay 1 after
        // the late notice and timer below.
        EXPECT_EQ(Received("Requester", Module::kMsgDone), 1u);
        EXPECT_FALSE(SGM::smbAutoSave);
        // A late notice of the service changes nothing.
        Notice(Module::kMsgServiceListed, 0);
        Timer();
        EXPECT_EQ(Received("Requester", Module::kMsgDone), 1u);
        EXPECT_TRUE(Idle());
        EXPECT_EQ(GSM::GetBusyFlagCount(GSM::BUSYFLAG_SAVEGAME), 0u);
        EXPECT_TRUE(mService.written.empty());
        TearDown();
        SetUp();
    }
}

TEST_F(SaveGameManagerTest, BadFilesAreRefusedAndALaterCheckpointNeverWritesOverThem)
{
    const std::vector<uint8_t> good = Image();
    std::vector<uint8_t> foreign = good;
    // Both header words in the other byte order.
    const uint8_t swapped[8] = {0, 0, 0, 18, 0, 0, 0xFB, 0xF4};
    std::memcpy(foreign.data(), swapped, sizeof(swapped));
    // One byte short here and one too many further down: the length has to match exactly, even
    // when the header is good.
    std::vector<uint8_t> cut(good.begin(), good.end() - 1);
    std::vector<uint8_t> headerOnly(good.begin(), good.begin() + SaveGameData::kHeaderSize);
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        uint8_t result;
        uint32_t popup;
    };
    // Readable bytes that are no valid image lead to the wrong-image question. Result 0 with no
    // bytes is treated as corrupt instead, since there is nothing to examine.
    const Case cases[] = {
        {"future version", Image(SaveGameData::kVersion + 1), 0, Module::kPopupWrongImage},
        {"older version", Image(SaveGameData::kVersion - 1), 0, Module::kPopupWrongImage},
        {"another byte order", foreign, 0, Module::kPopupWrongImage},
        {"cut by a byte", cut, 0, Module::kPopupWrongImage},
        {"header only", headerOnly, 0, Module::kPopupWrongImage},
        {"a byte longer", longer, 0, Module::kPopupWrongImage},
        {"unreadable for the service", {}, Module::kResultCorrupt, Module::kPopupCorrupt},
        {"read but no data", {}, 0, Module::kPopupCorrupt},
        {"read failure", {}, Module::kResultFailed, Module::kPopupAccessFailure},
        {"needs formatting", {}, Module::kResultNeedsFormat, Module::kPopupNeedsFormat},
    };
    // A checkpoint of the level being played: {id 1 at 20, section 60 at 32}.
    const uint32_t checkpointArgs[] = {40, 0xC4EC, 1, 0, 0, 1, 0, 0, 60, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build();
        mService.loaded = c.bytes;
        LoadUntilLoaded();
        Notice(Module::kMsgServiceLoaded, c.result);
        ASSERT_EQ(mPopups, std::vector<uint32_t>{c.popup});
        // Answers No, so the file is kept; a Yes could lead to a deletion or a retry.
        if (mAnswered.back())
            Answer(kNo, c.popup);
        Timer();
        EXPECT_TRUE(Idle());
        EXPECT_FALSE(SGM::smbImageMatchesFile);
        EXPECT_FALSE(SGM::smSaveGameData.mSlots[1].HoldsGame());

        // The start screen turns automatic saving on and play reaches a
        // checkpoint: the save it asks for must leave the file alone.
        SGM::smbAutoSave = true;
        GOGameObj* checkpoint = Object("Checkpoint");
        // The parameter block is created from the argument words before Constructor, Init and
        // PostInit run, so the checkpoint has its id and section when they need them.
        gpParamBlockMgrPtr->Create(reinterpret_cast<const BaseArgs*>(checkpointArgs),
                                   Instance(checkpoint)->mpParamBlock);
        Instance(checkpoint)->Constructor();
        Instance(checkpoint)->Init();
        Instance(checkpoint)->PostInit();
        Send(checkpoint, CheckpointUtil::kMsgReach, nullptr);
        EXPECT_EQ(CheckpointUtil::GetCurrentCheckpointIndex(), 1u);
        // Reaching the checkpoint requests the save inside the Send, so the operation is visible
        // before a frame has run.
        EXPECT_EQ(Manager()->GetOperation(), SGM::OPERATION_SAVE);
        Settle();
        Notice(Module::kMsgServiceListed, 0);
        Timer();
        EXPECT_TRUE(Idle());
        EXPECT_TRUE(mService.written.empty());
        // Also rules out a deletion, which the empty written buffer alone would not show.
        EXPECT_FALSE(Wrote());
        TearDown();
        SetUp();
    }
}

// A slot whose record counts run past their records is kept as read (its
// owners bring the counts into range when it is restored): the load shows
// no warning, and a save of another slot writes it back byte for byte.
TEST_F(SaveGameManagerTest, ASlotWithACountPastItsRecordSurvivesASaveOfAnotherSlot)
{
    struct Case {
        const char* name;
        void (*damage)(AllGameSaveData&);
    };
    const Case cases[] = {
        {"persistence records", [](AllGameSaveData& d) { d.mPersistanceSaveData.muiRecordCount = 5000; }},
        {"picture files", [](AllGameSaveData& d) { d.mFileManagerSaveData.muiCount = 31; }},
        {"photos", [](AllGameSaveData& d) { d.mPhotoManagerSaveData.muiCount = 255; }},
    };
    // Cuts one slot out of a whole image: slots lie one after another behind the header, so slot 1
    // begins at the header size plus one slot size.
    const auto slotBytes = [](const std::vector<uint8_t>& image, size_t slot) {
        const size_t at = SaveGameData::kHeaderSize + slot * SaveGameSlot::kSize;
        return std::vector<uint8_t>(image.begin() + at, image.begin() + at + SaveGameSlot::kSize);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto data = std::make_unique<SaveGameData>();
        data->mSlots[0].muiState = SaveGameSlot::kStateGame;
        // The two slots carry different values, 0x5A and 0xA5, so writing one in place of the
        // other would show in the byte comparison.
        data->mSlots[0].mData.mGameSaveData.mTaskComplete = 0x5A;
        data->mSlots[1].muiState = SaveGameSlot::kStateGame;
        data->mSlots[1].mData.mGameSaveData.mTaskComplete = 0xA5;
        c.damage(data->mSlots[1].mData);
        std::vector<uint8_t> file(SaveGameData::kSize);
        data->WriteImage(file.data());
        // Slot 0 is the one being played, which makes the damaged slot 1 the other slot.
        SGM::smuiCurrentSaveSlot = 0;
        Build();
        mService.loaded = file;
        LoadUntilLoaded();
        Notice(Module::kMsgServiceLoaded, 0);
        Timer();
        EXPECT_TRUE(mPopups.empty());
        EXPECT_TRUE(SGM::smSaveGameData.mSlots[1].HoldsGame());
        EXPECT_TRUE(SGM::smbImageMatchesFile);

        Request(SGM::kMsgSave);
        Notice(Module::kMsgServiceListed, 0);
        // Sizes are checked first, as slicing a shorter image would read past its end.
        ASSERT_EQ(mService.written.size(), file.size());
        EXPECT_EQ(slotBytes(mService.written, 1), slotBytes(file, 1));
        TearDown();
        SetUp();
    }
}

// A load that fails after a good one: the image is no longer the file's, and
// the save that follows writes nothing over the file.
TEST_F(SaveGameManagerTest, ALoadFailingAfterAGoodOneStopsTheNextSaveFromWriting)
{
    struct Case {
        const char* name;
        uint8_t result;
        std::vector<uint8_t> loaded;
        uint32_t popup;
    };
    // The device error shows the general message, which takes no answer; the other rows ask a
    // question that must be answered before the load can end.
    const Case cases[] = {
        {"read failure", Module::kResultFailed, {}, Module::kPopupAccessFailure},
        {"device error", Module::kResultDeviceError, {}, Module::kPopupFailure},
        {"corrupt", Module::kResultCorrupt, {}, Module::kPopupCorrupt},
        {"wrong version", 0, Image(SaveGameData::kVersion - 1), Module::kPopupWrongImage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build();
        mService.loaded = Image();
        LoadUntilLoaded();
        Notice(Module::kMsgServiceLoaded, 0);
        Timer();
        // The starting point of the case: without this good load, the false flag checked later
        // would prove nothing, being false from the reset.
        ASSERT_TRUE(SGM::smbImageMatchesFile);

        mService.loaded = c.loaded;
        LoadUntilLoaded();
        Notice(Module::kMsgServiceLoaded, c.result);
        ASSERT_EQ(mPopups, std::vector<uint32_t>{c.popup});
        if (mAnswered.back())
            Answer(kNo, c.popup);
        Timer();
        EXPECT_TRUE(Idle());
        EXPECT_FALSE(SGM::smbImageMatchesFile);

        // The failed load has turned auto-save off. It is switched on again so that the mismatch
        // flag, and not auto-save being off, is what holds the write back.
        SGM::smbAutoSave = true;
        Request(SGM::kMsgSave);
        Notice(Module::kMsgServiceListed, 0);
        Timer();
        EXPECT_TRUE(Idle());
        EXPECT_TRUE(mService.written.empty());
        EXPECT_FALSE(Wrote());
        TearDown();
        SetUp();
    }
}

} // namespace SaveGameManagerTest_cpp
