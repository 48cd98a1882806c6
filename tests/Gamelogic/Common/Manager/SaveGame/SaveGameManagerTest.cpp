#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "../../Util/UtilityObjFixture.h"
#include "Engine/GameLogic/GLAPISaveGame.h"
#include "Gamelogic/Common/Checkpoint/CheckpointUtil.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Common/Util/SaveGameHUDStandIn.h"
#include "../../HUD/PopupRecorder.h"
#include "Gamelogic/Common/Util/TimeStamp.h"
#include "SaveDataStatics.h"

namespace {

using SGM = SaveGameManager;
using GSM = GameStateManager;

// A scripted save service: the answers of its requests and the data a load
// brings; the calls are recorded by name.
struct FakeService {
    uint32_t refreshAnswer = SGM::kRequestQueued;
    uint32_t loadAnswer = SGM::kRequestQueued;
    uint32_t deleteAnswer = SGM::kRequestQueued;
    uint32_t saveAnswer = SGM::kRequestQueued;
    uint32_t gameCount = 1;
    bool room = true;
    uint8_t deviceState = 0;
    std::vector<uint8_t> loaded;
    std::vector<uint8_t> written;
    std::u16string displayName;
    std::vector<std::string> calls;
    std::vector<uint8_t> buffer;
};

class SaveGameManagerTest : public UtilityObjFixture, public SaveGameHUDStandIn::Hooks {
protected:
    static SaveGameManagerTest*& Current()
    {
        static SaveGameManagerTest* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        Current() = this;
        ResetStatics();
        mService = FakeService{};
        mPopups.clear();
        mAnswered.clear();
        mIndicator.clear();
        SaveGameHUDStandIn::SetHooks(this);
        mPopupRecorder.Install([this](uint32_t kind, GameObjHandle answerTo) { ShowError(kind, answerTo); });
        mpPrevious = gpAPISaveGame;
        mApi.FillNotInit();
        mApi.SetLogicSaveGameMgr = [](GameObjHandle, GetObjParams*) {};
        mApi.RefreshGameList = []() { return Call("refresh", S().refreshAnswer); };
        mApi.LoadGame = [](const char* name) { return Call(std::string("load ") + name, S().loadAnswer); };
        mApi.DeleteGame = [](const char* name) { return Call(std::string("delete ") + name, S().deleteAnswer); };
        mApi.GetGameCount = []() { return S().gameCount; };
        mApi.HasEnoughRoomFor = [](uint32_t) { return S().room; };
        mApi.GetActiveDeviceState = []() { return S().deviceState; };
        mApi.GetSaveGameSize = [](uint32_t size) { return size + 5; };
        mApi.GetLoadedGameData = [](uint32_t* size) -> void* {
            *size = static_cast<uint32_t>(S().loaded.size());
            return S().loaded.empty() ? nullptr : S().loaded.data();
        };
        mApi.AllocSaveGameData = [](uint32_t size) -> void* {
            S().buffer.assign(size, 0);
            return S().buffer.data();
        };
        mApi.ReleaseGameData = [](void*) {};
        mApi.SaveGame = [](const char* name, const char16_t* displayName, uint32_t, const void* data, uint32_t size,
                           SaveGameFlags_e) {
            S().displayName = displayName != nullptr ? displayName : u"";
            const auto* bytes = static_cast<const uint8_t*>(data);
            S().written.assign(bytes, bytes + size);
            return Call(std::string("save ") + name, S().saveAnswer);
        };
        gpAPISaveGame = &mApi;
    }

    void TearDown() override
    {
        gpAPISaveGame = mpPrevious;
        mPopupRecorder.Remove();
        SaveGameHUDStandIn::SetHooks(nullptr);
        UtilityObjFixture::TearDown();
        ResetStatics();
        Current() = nullptr;
    }

    static FakeService& S() { return Current()->mService; }
    static uint32_t Call(const std::string& name, uint32_t answer)
    {
        S().calls.push_back(name);
        return answer;
    }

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

    void ShowError(uint32_t kind, GameObjHandle answerTo)
    {
        mPopups.push_back(kind);
        mAnswered.push_back(answerTo != kNoGameObjHandle);
    }
    void SetSavingIndicator(bool on) override { mIndicator.push_back(on); }

    void Build()
    {
        mManager = Game("SaveGameManager");
        mRequester = Built("Requester");
    }
    SGM* Manager() { return As<SGM>(mManager); }

    void Request(uint32_t id)
    {
        SGM::SaveGameMgrMsgParameters params{mRequester->GetHandle(), 0, 0};
        Send(mManager, id, &params);
    }
    void Notice(uint32_t id, uint8_t result, uint8_t deviceState = 0)
    {
        uint8_t info[2] = {result, deviceState};
        Send(mManager, id, info);
    }
    void Answer(uint32_t answer, uint32_t kind)
    {
        SGM::PopupAnswer record{answer, kind};
        Send(mManager, SGM::kMsgPopupAnswer, &record);
    }
    void Timer() { FireTimer(mManager, SGM::kIndicatorTimerId); }

    // A valid image whose slot 1 holds a game.
    static std::vector<uint8_t> Image(uint32_t version = SaveGameData::kVersion)
    {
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
        Notice(SGM::kMsgServiceListed, 0);
    }

public:
    FakeService mService;
    APISaveGame mApi{};
    APISaveGame* mpPrevious = nullptr;
    GOGameObj* mManager = nullptr;
    GOGameObj* mRequester = nullptr;
    std::vector<uint32_t> mPopups;
    PopupRecorder mPopupRecorder;
    std::vector<bool> mAnswered;
    std::vector<bool> mIndicator;
};

} // namespace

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
    const Case cases[] = {
        // The error handling of a missing file turns auto-save off too.
        {"no file", 7, false, true, {}, false, true, SGM::kMsgDone},
        {"no file, auto-save off", 7, false, false, {}, false, true, SGM::kMsgDone},
        {"good image", 0, true, true, {}, true, true, SGM::kMsgLoadDoneAutoSave},
        {"good with warning", 8, true, true, {12}, true, true, SGM::kMsgLoadDoneAutoSave},
        {"failure", 2, false, true, {2}, false, false, SGM::kMsgDone},
        {"device error", 5, false, true, {2}, false, false, SGM::kMsgDone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SGM::smSaveGameData.mSlots[0].muiState = SaveGameSlot::kStateGame;
        SGM::smbAutoSave = c.autoSave;
        mService.deviceState = 1;
        if (c.image)
            mService.loaded = Image();
        Build();
        LoadUntilLoaded();
        EXPECT_EQ(GSM::GetBusyFlagCount(GSM::BUSYFLAG_SAVEGAME), 1u);
        Notice(SGM::kMsgServiceLoaded, c.result, 1);
        EXPECT_EQ(mPopups, c.popups);
        // The indicator stays up for its second.
        EXPECT_EQ(Received("Requester", c.notice), 0u);
        EXPECT_EQ(Manager()->GetStep(), SGM::STEP_WAIT);
        Timer();
        EXPECT_EQ(Received("Requester", c.notice), 1u);
        EXPECT_EQ(Manager()->GetOperation(), SGM::OPERATION_NONE);
        EXPECT_EQ(GSM::GetBusyFlagCount(GSM::BUSYFLAG_SAVEGAME), 0u);
        EXPECT_EQ(SGM::smSaveGameData.mSlots[1].HoldsGame(), c.slot1Holds);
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

TEST_F(SaveGameManagerTest, WrongVersionIsDeletedOnlyOnYesAndNoKeepsTheFileSafe)
{
    Build();
    mService.loaded = Image(17);
    SGM::smbAutoSave = true;
    LoadUntilLoaded();
    Notice(SGM::kMsgServiceLoaded, 0);
    EXPECT_EQ(mPopups, std::vector<uint32_t>{SGM::kPopupWrongImage});
    EXPECT_EQ(mAnswered, std::vector<bool>{true});
    Answer(1, SGM::kPopupWrongImage);
    EXPECT_EQ(Received("Requester", SGM::kMsgDone), 1u);
    EXPECT_FALSE(SGM::smbAutoSave);
    for (const std::string& call : mService.calls)
        EXPECT_EQ(call.rfind("delete", 0), std::string::npos);

    // A later save must not write the default image over the kept file.
    SGM::smbAutoSave = true;
    mService.calls.clear();
    mPopups.clear();
    Request(SGM::kMsgSave);
    Notice(SGM::kMsgServiceListed, 0);
    EXPECT_EQ(mPopups, std::vector<uint32_t>{SGM::kPopupFailure});
    EXPECT_TRUE(mService.written.empty());
    Timer();
    EXPECT_FALSE(SGM::smbAutoSave);
    EXPECT_EQ(Received("Requester", SGM::kMsgDone), 2u);
}

TEST_F(SaveGameManagerTest, WrongVersionAnsweredYesDeletesTheSaveByNameAndEmptiesTheSlots)
{
    Build();
    SGM::smSaveGameData.mSlots[2].muiState = SaveGameSlot::kStateGame;
    mService.loaded = Image(17);
    LoadUntilLoaded();
    Notice(SGM::kMsgServiceLoaded, 0);
    Answer(0, SGM::kPopupWrongImage);
    EXPECT_EQ(mService.calls.back(), "delete KVR300_Save.wsv");
    Notice(SGM::kMsgServiceDeleted, 0);
    EXPECT_EQ(mService.calls.back(), "refresh");
    Notice(SGM::kMsgServiceListed, 0);
    Notice(SGM::kMsgServiceLoaded, 7);
    Timer();
    EXPECT_EQ(Received("Requester", SGM::kMsgDone), 1u);
    for (const SaveGameSlot& slot : SGM::smSaveGameData.mSlots)
        EXPECT_FALSE(slot.HoldsGame());
    EXPECT_TRUE(SGM::smbImageMatchesFile);
}

TEST_F(SaveGameManagerTest, ASaveAskedDuringALoadRunsAfterIt)
{
    Build();
    mService.loaded = Image();
    SGM::smbAutoSave = true;
    LoadUntilLoaded();
    Notice(SGM::kMsgServiceLoaded, 0);
    ASSERT_EQ(Manager()->GetStep(), SGM::STEP_WAIT);
    Request(SGM::kMsgSave);
    EXPECT_EQ(Manager()->GetOperation(), SGM::OPERATION_LOAD);
    Timer();
    EXPECT_EQ(Received("Requester", SGM::kMsgLoadDoneAutoSave), 1u);
    EXPECT_EQ(Manager()->GetOperation(), SGM::OPERATION_SAVE);
    Notice(SGM::kMsgServiceListed, 0);
    EXPECT_EQ(mService.calls.back(), "save KVR300_Save.wsv");
    ASSERT_EQ(mService.written.size(), SaveGameData::kSize);
    EXPECT_EQ(mService.displayName, u"KVR300");
    EXPECT_TRUE(SaveGameData::IsValidImage(mService.written.data(), mService.written.size()));
    Notice(SGM::kMsgServiceSaved, 0);
    // Done at once, but the indicator keeps its second.
    EXPECT_EQ(Received("Requester", SGM::kMsgSaveDoneAutoSave), 0u);
    Timer();
    EXPECT_EQ(Received("Requester", SGM::kMsgSaveDoneAutoSave), 1u);
}

TEST_F(SaveGameManagerTest, AWriteFailureShowsTheDeviceStatePopupAndTurnsAutoSaveOff)
{
    Build();
    SGM::smbImageMatchesFile = true;
    SGM::smbAutoSave = true;
    mService.saveAnswer = 2;
    mService.deviceState = 2;
    Request(SGM::kMsgSave);
    Notice(SGM::kMsgServiceListed, 0);
    EXPECT_EQ(mPopups, std::vector<uint32_t>{18});
    EXPECT_EQ(Received("Requester", SGM::kMsgDone), 0u);
    Answer(0, 18);
    EXPECT_FALSE(SGM::smbAutoSave);
    EXPECT_EQ(Received("Requester", SGM::kMsgDone), 1u);
    EXPECT_EQ(Manager()->GetOperation(), SGM::OPERATION_NONE);
}

TEST_F(SaveGameManagerTest, PlayTimeIsBroughtIntoRangeWhenRestored)
{
    Build();
    SaveGameSlot& slot = SGM::smSaveGameData.mSlots[0];
    slot.muiPlayHours = 3;
    slot.muiPlayMinutes = 75;
    slot.mfPlaySeconds = std::numeric_limits<float>::infinity();
    Send(mManager, SGM::kMsgRestorePlayTime, nullptr);
    EXPECT_EQ(TimeStamp::smPlayTime.muiHours, 4u);
    EXPECT_EQ(TimeStamp::smPlayTime.muiMinutes, 15u);
    EXPECT_EQ(TimeStamp::smPlayTime.mfSeconds, 0.0f);
    SGM::smuiCurrentSaveSlot = 3;
    Send(mManager, SGM::kMsgRestorePlayTime, nullptr);
    EXPECT_EQ(TimeStamp::smPlayTime.muiHours, 4u);
}

TEST_F(SaveGameManagerTest, NewGameResetsProgressAndClearsSaveData)
{
    Build();
    AllGameSaveData& slot = *SGM::GetCurSlotData();
    // Options and suit survive only the new game that keeps the options; the
    // progress always restarts from the cleared slot.
    for (const bool keepOptions : {true, false}) {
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
        EXPECT_EQ(PlayerData::smPlayerInfo.muiSuitValue, keepOptions ? 9u : 0u);
    }
}

TEST_F(SaveGameManagerTest, OverwriteQuestionAnsweredNoAsksAgainAndYesSaves)
{
    Build();
    SGM::smbImageMatchesFile = true;
    SGM::smbMustConfirmOverwrite = true;
    Request(SGM::kMsgSave);
    Notice(SGM::kMsgServiceListed, 0);
    EXPECT_EQ(mPopups, std::vector<uint32_t>{SGM::kPopupConfirmOverwrite});
    Answer(1, SGM::kPopupConfirmOverwrite);
    EXPECT_TRUE(SGM::smbMustConfirmOverwrite);
    EXPECT_EQ(mService.calls.back(), "refresh");
    Notice(SGM::kMsgServiceListed, 0);
    EXPECT_EQ(mPopups.size(), 2u);
    EXPECT_EQ(mPopups.back(), SGM::kPopupConfirmOverwrite);
    Answer(0, SGM::kPopupConfirmOverwrite);
    EXPECT_FALSE(SGM::smbMustConfirmOverwrite);
    EXPECT_EQ(mService.calls.back(), "save KVR300_Save.wsv");
    Notice(SGM::kMsgServiceSaved, 0);
    Timer();
    EXPECT_EQ(Received("Requester", SGM::kMsgDone), 1u);
}

TEST_F(SaveGameManagerTest, NoRoomForANewSaveAsksAndNoEndsTheSave)
{
    Build();
    SGM::smbImageMatchesFile = true;
    SGM::smbAutoSave = true;
    mService.gameCount = 0;
    mService.room = false;
    Request(SGM::kMsgSave);
    Notice(SGM::kMsgServiceListed, 0);
    EXPECT_EQ(mPopups, std::vector<uint32_t>{SGM::kPopupNoSpace});
    EXPECT_FALSE(SGM::smbDeviceSelected);
    Answer(1, SGM::kPopupNoSpace);
    EXPECT_FALSE(SGM::smbAutoSave);
    EXPECT_TRUE(mService.written.empty());
    EXPECT_EQ(Received("Requester", SGM::kMsgDone), 1u);
}

TEST_F(SaveGameManagerTest, ACancelledOperationTellsItsRequesterOnce)
{
    Build();
    SGM::smbAutoSave = true;
    Request(SGM::kMsgLoad);
    Send(mManager, SGM::kMsgCancel, nullptr);
    EXPECT_EQ(Received("Requester", SGM::kMsgDone), 1u);
    EXPECT_FALSE(SGM::smbAutoSave);
    Timer();
    EXPECT_EQ(Received("Requester", SGM::kMsgDone), 1u);
    EXPECT_EQ(Manager()->GetOperation(), SGM::OPERATION_NONE);
    EXPECT_EQ(GSM::GetBusyFlagCount(GSM::BUSYFLAG_SAVEGAME), 0u);
}

TEST_F(SaveGameManagerTest, BadFilesAreRefusedAndALaterCheckpointNeverWritesOverThem)
{
    const std::vector<uint8_t> good = Image();
    std::vector<uint8_t> foreign = good;
    // Both header words in the other byte order.
    const uint8_t swapped[8] = {0, 0, 0, 18, 0, 0, 0xFB, 0xF4};
    std::memcpy(foreign.data(), swapped, sizeof(swapped));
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
    const Case cases[] = {
        {"future version", Image(SaveGameData::kVersion + 1), 0, SGM::kPopupWrongImage},
        {"older version", Image(SaveGameData::kVersion - 1), 0, SGM::kPopupWrongImage},
        {"another byte order", foreign, 0, SGM::kPopupWrongImage},
        {"cut by a byte", cut, 0, SGM::kPopupWrongImage},
        {"header only", headerOnly, 0, SGM::kPopupWrongImage},
        {"a byte longer", longer, 0, SGM::kPopupWrongImage},
        {"unreadable for the service", {}, SGM::kResultCorrupt, SGM::kPopupCorrupt},
        {"read but no data", {}, 0, SGM::kPopupCorrupt},
        {"read failure", {}, SGM::kResultFailed, SGM::kPopupAccessFailure},
    };
    // A checkpoint of the level being played: {id 1 at 20, section 60 at 32}.
    const uint32_t checkpointArgs[] = {40, 0xC4EC, 1, 0, 0, 1, 0, 0, 60, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build();
        mService.loaded = c.bytes;
        LoadUntilLoaded();
        Notice(SGM::kMsgServiceLoaded, c.result);
        ASSERT_EQ(mPopups, std::vector<uint32_t>{c.popup});
        if (mAnswered.back())
            Answer(1, c.popup);
        Timer();
        EXPECT_EQ(Manager()->GetOperation(), SGM::OPERATION_NONE);
        EXPECT_FALSE(SGM::smbImageMatchesFile);
        EXPECT_FALSE(SGM::smSaveGameData.mSlots[1].HoldsGame());

        // The start screen turns automatic saving on and play reaches a
        // checkpoint: the save it asks for must leave the file alone.
        SGM::smbAutoSave = true;
        GOGameObj* checkpoint = Object("Checkpoint");
        gpParamBlockMgrPtr->Create(reinterpret_cast<const BaseArgs*>(checkpointArgs),
                                   Instance(checkpoint)->mpParamBlock);
        Instance(checkpoint)->Constructor();
        Instance(checkpoint)->Init();
        Instance(checkpoint)->PostInit();
        Send(checkpoint, CheckpointUtil::kMsgReach, nullptr);
        EXPECT_EQ(CheckpointUtil::GetCurrentCheckpointIndex(), 1u);
        EXPECT_EQ(Manager()->GetOperation(), SGM::OPERATION_SAVE);
        Notice(SGM::kMsgServiceListed, 0);
        Timer();
        EXPECT_EQ(Manager()->GetOperation(), SGM::OPERATION_NONE);
        EXPECT_TRUE(mService.written.empty());
        for (const std::string& call : mService.calls) {
            EXPECT_EQ(call.rfind("save", 0), std::string::npos) << call;
            EXPECT_EQ(call.rfind("delete", 0), std::string::npos) << call;
        }
        TearDown();
        SetUp();
    }
}

TEST_F(SaveGameManagerTest, AFailedDeviceSelectionAsksToTryAgain)
{
    for (const bool again : {true, false}) {
        SCOPED_TRACE(again ? "yes" : "no");
        Build();
        SGM::smbAutoSave = true;
        Request(SGM::kMsgLoad);
        ASSERT_EQ(mService.calls, std::vector<std::string>{"refresh"});
        uint8_t failed = 1;
        Send(mManager, SGM::kMsgDeviceSelectionDone, &failed);
        EXPECT_EQ(mPopups, std::vector<uint32_t>{SGM::kPopupDeviceSelection});
        EXPECT_EQ(mAnswered, std::vector<bool>{true});
        EXPECT_FALSE(SGM::smbDeviceSelected);
        Answer(again ? 0 : 1, SGM::kPopupDeviceSelection);
        if (again) {
            // Selection runs again and the load goes on.
            EXPECT_TRUE(SGM::smbDeviceSelected);
            EXPECT_EQ(mService.calls, (std::vector<std::string>{"refresh", "refresh"}));
            uint8_t selected = 0;
            Send(mManager, SGM::kMsgDeviceSelectionDone, &selected);
            Notice(SGM::kMsgServiceListed, 0);
            EXPECT_EQ(mService.calls.back(), "load KVR300_Save.wsv");
            Notice(SGM::kMsgServiceLoaded, SGM::kResultNotFound);
        }
        Timer();
        EXPECT_EQ(Manager()->GetOperation(), SGM::OPERATION_NONE);
        EXPECT_EQ(Received("Requester", SGM::kMsgDone), 1u);
        EXPECT_FALSE(SGM::smbAutoSave);
        TearDown();
        SetUp();
    }
}
