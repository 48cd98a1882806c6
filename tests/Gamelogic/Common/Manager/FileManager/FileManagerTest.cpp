/*
 * Runs FileManager's count, load, save and delete jobs against a scripted save service and
 * scripted picture hooks. A test sends a request, lets frames pass, and checks the calls the fakes
 * recorded; the service's completion is a separate notice that the test sends itself. Popups are
 * recorded and answered by hand, and the outcome is read from the messages posted to the
 * requester. Much of the state is static, so it is reset around each test, and the table-driven
 * tests also tear down and set up between their cases.
 */
#include "Gamelogic/Common/Manager/FileManager/FileManager.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "../../Util/UtilityObjFixture.h"
#include "../SaveGame/SaveDataStatics.h"
#include "Engine/GameLogic/GLAPISaveGame.h"
#include "Engine/GameLogic/GLPostedMessage.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "support/DynamicTextureHooks.h"
#include "../../HUD/PopupRecorder.h"

namespace FileManagerTest_cpp {

namespace {

using FM = FileManager;
using Module = FileManager_Module;
using LoadM = FileManager_LoadModule;
using SaveM = FileManager_SaveModule;
using SGM = SaveGameManager;
using SGModule = SaveGameManager_Module;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kTexture = 7;
constexpr float kStep = 1.0f / 60.0f;
// Frames enough for every state change asked for to be made.
constexpr int kSettleFrames = 8;

// The scripted services: the save service's list and answers, the graphics
// service's answers; the calls are recorded by name.
struct FakeServices {
    std::vector<std::string> listed;
    // These answers are what the service call itself returns. How the operation ended comes later,
    // through the result byte of a notice. With the default of 1 the job goes on to wait for that
    // notice.
    uint32_t loadAnswer = 1;
    uint32_t deleteAnswer = 1;
    uint32_t saveAnswer = 1;
    uint32_t refreshAnswer = 1;
    uint8_t deviceState = 0;
    // The bytes handed out as the loaded file. The pointer given to the manager points into this
    // vector, so it must not change while a job uses it.
    Bytes loaded;
    Bytes buffer;
    uint8_t textureAnswer = GR_IMAGE_RESULT_QUEUED;
    uint32_t imageSize = 0;
    // Where the picture data began within loaded, which shows whether the header was skipped.
    uint32_t imageOffset = 0;
    std::vector<std::string> calls;
    std::string savedName;
};

// The fixture is also the receiver of the picture hooks, so album operations end up in the same
// call log as those of the save service.
class FileManagerTest : public UtilityObjFixture,
                        public DynamicTextureHooks {
protected:
    static FileManagerTest*& Current()
    {
        static FileManagerTest* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        Current() = this;
        ResetStatics();
        mServices = FakeServices{};
        mPopups.clear();
        mAnswered.clear();
        // Popups go to ShowError instead of the screen, so a job that asks something waits until
        // the test calls Answer.
        mPopupRecorder.Install([this](uint32_t kind, GameObjHandle answerTo) { ShowError(kind, answerTo); });
        DynamicTextureHooks::Install(this);
        mpPrevious = gpAPISaveGame;
        mApi.FillNotInit();
        mApi.SetLogicSaveGameMgr = [](GameObjHandle, GetObjParams*) {};
        mApi.RefreshGameList = []() { return Call("refresh", S().refreshAnswer); };
        mApi.GetGameCount = []() { return static_cast<uint32_t>(S().listed.size()); };
        mApi.GetGameFilename = [](uint32_t i) -> const char* {
            // An index past the list gives null, so the manager has to stay within the count it
            // was given.
            return i < S().listed.size() ? S().listed[i].c_str() : nullptr;
        };
        mApi.LoadGame = [](const char* name) { return Call(std::string("load ") + name, S().loadAnswer); };
        mApi.DeleteGame = [](const char* name) { return Call(std::string("delete ") + name, S().deleteAnswer); };
        mApi.GetActiveDeviceState = []() { return S().deviceState; };
        mApi.GetLoadedGameData = [](uint32_t* size) -> void* {
            *size = static_cast<uint32_t>(S().loaded.size());
            return S().loaded.empty() ? nullptr : S().loaded.data();
        };
        mApi.AllocSaveGameData = [](uint32_t size) -> void* {
            // One buffer serves every request, so a new allocation makes the pointer from the one
            // before invalid.
            S().buffer.assign(size, 0);
            return S().buffer.data();
        };
        mApi.ReleaseGameData = [](void*) {};
        // The data to be written is ignored; a save can be checked by its name and its answer
        // alone.
        mApi.SaveGame = [](const char* name, const char16_t*, uint32_t, const void*, uint32_t, SaveGameFlags_e) {
            return Call(std::string("save ") + name, S().saveAnswer);
        };
        gpAPISaveGame = &mApi;
        mManager = Game("FileManager");
        mRequester = Built("Requester");
    }

    void TearDown() override
    {
        // The saved families belong to the base fixture's engine: they go back
        // before it tears down, so nothing is left pointing into its freed memory.
        gpAPISaveGame = mpPrevious;
        // The current record can hold a texture, so it is dropped while the picture hooks are
        // still installed.
        FM::ClearFileData();
        DynamicTextureHooks::Install(nullptr);
        UtilityObjFixture::TearDown();
        mPopupRecorder.Remove();
        ResetStatics();
        // Cleared last, because S reads the services through this pointer without checking it for
        // null.
        Current() = nullptr;
    }

    // Run from SetUp and from TearDown, so a test neither inherits these values nor leaves its own
    // behind.
    static void ResetStatics()
    {
        ResetSaveDataStatics();
        Module::smFileManagerSaveData = FileManagerSaveData{};
        FM::smhFileManager = kNoGameObjHandle;
        LoadM::mbAskRetry = false;
        LoadM::mbAskRetryAfterNo = false;
        LoadM::mbConfirmDeleteDB = false;
        LoadM::mbDeleteFromDBSavedAnswer = false;
        SGM::smbDeviceSelected = false;
        SGM::smbForceDisplaySelectDeviceMenu = false;
        SGM::smbMustConfirmOverwrite = false;
        GameStateManager::smBusyFlag.Reset();
    }

    static FakeServices& S() { return Current()->mServices; }
    static uint32_t Call(const std::string& name, uint32_t answer)
    {
        S().calls.push_back(name);
        return answer;
    }

    // Besides the kind, this records whether the popup names an object to answer to. A popup
    // without one only informs, and the job does not wait for it.
    void ShowError(uint32_t kind, GameObjHandle answerTo)
    {
        mPopups.push_back(kind);
        mAnswered.push_back(answerTo != kNoGameObjHandle);
    }
    DynamicTextureHandle Create(unsigned short, unsigned short) override { return kTexture; }
    uint8_t LoadImage(GameObjHandle, GRImageData& data, DynamicTextureHandle) override
    {
        mServices.calls.push_back("load image");
        mServices.imageSize = data.muiSize;
        // The subtraction is meaningful only when the data points into the loaded file, as it does
        // for stored pictures.
        mServices.imageOffset = static_cast<uint32_t>(static_cast<const uint8_t*>(data.mpData) - mServices.loaded.data());
        return mServices.textureAnswer;
    }
    uint8_t LoadFromFile(GameObjHandle, GRImageFormat_e, const char* name, DynamicTextureHandle) override
    {
        mServices.calls.push_back(std::string("load file ") + name);
        return mServices.textureAnswer;
    }
    uint8_t SaveToFile(GameObjHandle, DynamicTextureHandle, GRImageFormat_e, const char* name) override
    {
        // The name is kept apart from the call log so that a test can check the order of calls and
        // the proposed name separately.
        mServices.savedName = name;
        mServices.calls.push_back("save file");
        return mServices.textureAnswer;
    }
    uint8_t DeleteFile(GameObjHandle, const char* name) override
    {
        mServices.calls.push_back(std::string("delete file ") + name);
        return mServices.textureAnswer;
    }

    FM* Manager() { return As<FM>(mManager); }

    // A job makes one step a frame: frames go by until it has made them.
    void Settle()
    {
        for (int i = 0; i < kSettleFrames; ++i)
            Frame(mManager, kStep);
    }
    void SendAndSettle(uint32_t id, void* data)
    {
        Send(mManager, id, data);
        Settle();
    }
    // Puts the requester's handle into the parameters, which is how the manager knows where to
    // post the result. The parameters live on the stack until the frames have run.
    void Request(uint32_t id, uint32_t type, uint32_t index, uint32_t count = 0)
    {
        FM::FileMgrMsgParameters params{mRequester->GetHandle(), type, index, count, 0};
        SendAndSettle(id, &params);
    }
    // The meaning of the two bytes depends on the message: the save service's notices carry their
    // result in the first, while kMsgImageDone has the operation first and the result second.
    void Notice(uint32_t id, uint8_t first, uint8_t second = 0)
    {
        uint8_t info[2] = {first, second};
        SendAndSettle(id, info);
    }
    // In these tests 0 accepts what the popup offers, such as trying again or deleting, and 1
    // declines it. The kind says which popup is being answered.
    void Answer(uint32_t answer, uint32_t kind)
    {
        Module::PopupAnswer record{answer, kind};
        SendAndSettle(SGModule::kMsgPopupAnswer, &record);
    }
    // Plays the indicator's time running out. A block in STATE_WAIT goes on to its next file after
    // this, so tests fire it before they read the final notices.
    void Timer()
    {
        FireTimer(mManager, FM::kIndicatorTimerId);
        Settle();
    }
    // The result only says whether the save was taken on. A save that fails later still returns
    // true here and reports the failure in its notice.
    bool SaveFile(FM::FileType_e type, uint32_t index)
    {
        const bool sent = FM::SaveFile(type, index, mRequester->GetHandle());
        Settle();
        return sent;
    }

    // The notices posted to the requester: id and the payload's bytes.
    std::vector<std::pair<uint32_t, Bytes>> Notices() const
    {
        std::vector<std::pair<uint32_t, Bytes>> notices;
        // The list is read without being emptied, so notices add up over a test and stay in the
        // order they were posted. A message without a payload gives empty bytes.
        for (GLPostedMessage* it = mLogicMgr->GetDelayedList().GetHead(); it != nullptr; it = it->mpNext) {
            const auto* bytes = static_cast<const uint8_t*>(it->mpPayload);
            notices.push_back({it->muiId, bytes != nullptr ? Bytes(bytes, bytes + it->muiLength) : Bytes()});
        }
        return notices;
    }

    // A stored picture: the header, then size bytes of data.
    static Bytes PictureFile(uint8_t kind, uint16_t width, uint16_t height, uint32_t size, uint32_t format,
                             size_t dataBytes)
    {
        // The size in the header and the number of bytes that follow are given separately, so a
        // test can build files whose header does not agree with their length.
        FM::FileData record;
        record.muiKind = kind;
        record.muiWidth = width;
        record.muiHeight = height;
        record.muiSize = size;
        record.muiFormat = format;
        Bytes file(FM::kHeaderSize + dataBytes, 0xAB);
        record.WriteHeader(file.data());
        return file;
    }

    // The long name of a picture kept by the save service, such as KVR300_File_Slot_1_Image_0.
    // Album pictures use short names like i_0_1 instead.
    static std::string Name(uint32_t slot, uint32_t index)
    {
        return "KVR300_File_Slot_" + std::to_string(slot) + "_Image_" + std::to_string(index);
    }

public:
    FakeServices mServices;
    APISaveGame mApi{};
    APISaveGame* mpPrevious = nullptr;
    GOGameObj* mManager = nullptr;
    GOGameObj* mRequester = nullptr;
    std::vector<uint32_t> mPopups;
    PopupRecorder mPopupRecorder;
    std::vector<bool> mAnswered;
};

} // namespace

TEST_F(FileManagerTest, CountsOnlyTheCurrentSlotsStoredPictures)
{
    SGM::smuiCurrentSaveSlot = 1;
    // Slot 1 owns pictures 0, 1 and 3. The save file and the pictures of slots 0 and 2 must not be
    // counted.
    mServices.listed = {Name(1, 0), "KVR300_Save.wsv", Name(1, 1), Name(0, 2), Name(1, 3), Name(2, 1)};
    Request(FM::kMsgCount, FM::FILETYPE_IMAGE, 0);
    EXPECT_EQ(mServices.calls, std::vector<std::string>{"refresh"});
    Notice(SGModule::kMsgServiceListed, 0);
    Timer();
    const auto notices = Notices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].first, LoadM::kMsgCounted);
    uint32_t count = 0;
    // Copied out rather than cast, as the payload is a plain byte vector.
    std::memcpy(&count, notices[0].second.data(), sizeof(count));
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(Manager()->GetJob(), FM::JOB_NONE);
}

TEST_F(FileManagerTest, NamesAreMatchedWhole)
{
    // The name of picture 1 is the beginning of the name of picture 10, which comes first in the
    // list. A comparison that stopped early would delete the wrong one.
    mServices.listed = {Name(0, 10), Name(0, 1)};
    Request(FM::kMsgDelete, FM::FILETYPE_IMAGE, 1);
    EXPECT_EQ(mServices.calls.back(), "delete " + Name(0, 1));
    Notice(SGModule::kMsgServiceDeleted, 0);
    Timer();
    ASSERT_EQ(Notices().size(), 1u);
    EXPECT_EQ(Notices()[0], (std::pair<uint32_t, Bytes>{LoadM::kMsgDeleted, Bytes{1}}));

    // AddFilename returns the entry's place counted from 1, and 0 when it adds nothing, here
    // because the name is already in the table.
    EXPECT_EQ(Module::AddFilename("i_0_10"), 1u);
    EXPECT_EQ(Module::AddFilename("i_0_1"), 2u);
    EXPECT_EQ(Module::AddFilename("i_0_1"), 0u);
    EXPECT_STREQ(Module::smFileManagerSaveData.maNames[1], "i_0_1");
    // A picture of the album is found by its own entry.
    Request(FM::kMsgDelete, FM::FILETYPE_DYNAMICTEXTURE, 1);
    // Album pictures are deleted through the picture hooks, not through the save service.
    EXPECT_EQ(mServices.calls.back(), "delete file i_0_1");
    Notice(Module::kMsgImageDone, Module::kImageOperationDelete, Module::kImageSuccess);
    Timer();
    // The entry is emptied where it stands and the others do not move up, so the places of the
    // remaining names stay valid.
    EXPECT_STREQ(Module::smFileManagerSaveData.maNames[0], "i_0_10");
    EXPECT_STREQ(Module::smFileManagerSaveData.maNames[1], "");
    EXPECT_EQ(Module::smFileManagerSaveData.muiCount, 1u);
}

TEST_F(FileManagerTest, StoredPicturesAreCheckedBeforeTheirDataIsUsed)
{
    const uint32_t raw = 16 * 8 * FM::kRawBytesPerPixel;
    Bytes shortFile(30, 0);
    struct Case {
        const char* name;
        Bytes file;
        bool accepted;
    };
    Bytes wrongVersion = PictureFile(0, 16, 8, raw, 0, raw);
    // Changes the first byte of an otherwise correct header, so nothing but the version can be the
    // reason for refusing the file.
    wrongVersion[0] = 2;
    // Each refused case departs from an acceptable file in one respect. For the raw picture of 16
    // by 9, the stored size still fits 16 by 8, so the size must be checked against the dimensions
    // as well as the file.
    const Case cases[] = {
        {"raw picture", PictureFile(0, 16, 8, raw, 0, raw), true},
        {"encoded picture", PictureFile(0, 400, 240, 1000, 2, 1000), true},
        {"kind of another type", PictureFile(1, 16, 8, raw, 0, raw), false},
        {"shorter than a header", shortFile, false},
        {"size past the file", PictureFile(0, 16, 8, raw + 1, 0, raw), false},
        {"bytes after the data", PictureFile(0, 16, 8, raw, 0, raw + 4), false},
        {"no width", PictureFile(0, 0, 8, raw, 0, raw), false},
        {"too wide", PictureFile(0, 2048, 8, 1000, 2, 1000), false},
        {"raw size off the picture", PictureFile(0, 16, 9, raw, 0, raw), false},
        {"another version", wrongVersion, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The block starts at the second picture of the slot.
        mServices.listed = {Name(0, 0), Name(1, 1), Name(0, 3)};
        mServices.loaded = c.file;
        // The block's start counts the slot's own pictures, not their numbers. Slot 0 has pictures
        // 0 and 3, so the second one is number 3; picture 1 in the list belongs to slot 1.
        Request(FM::kMsgLoadBlock, FM::FILETYPE_IMAGE, 1, 1);
        Notice(SGModule::kMsgServiceListed, 0);
        EXPECT_EQ(mServices.calls.back(), "load " + Name(0, 3));
        Notice(SGModule::kMsgServiceLoaded, 0);
        if (c.accepted) {
            EXPECT_TRUE(mPopups.empty());
            EXPECT_EQ(mServices.calls.back(), "load image");
            EXPECT_EQ(mServices.imageOffset, FM::kHeaderSize);
            // The size passed on is that of the data without the header, so together with the
            // offset it covers the rest of the file exactly.
            EXPECT_EQ(mServices.imageSize, c.file.size() - FM::kHeaderSize);
            Notice(Module::kMsgImageDone, 0, Module::kImageSuccess);
            EXPECT_EQ(FM::GetFileData()->muiTexture, kTexture);
        } else {
            EXPECT_EQ(mPopups, std::vector<uint32_t>{Module::kPopupWrongFile});
            EXPECT_NE(mServices.calls.back(), "load image");
            // Walks both ways through the two popups: declining the deletion leads back to the
            // first popup, and accepting it the second time deletes the file.
            Answer(1, Module::kPopupWrongFile);
            EXPECT_EQ(mPopups.back(), Module::kPopupConfirmDelete);
            Answer(1, Module::kPopupConfirmDelete);
            EXPECT_EQ(mPopups.back(), Module::kPopupWrongFile);
            Answer(0, Module::kPopupWrongFile);
            Answer(0, Module::kPopupConfirmDelete);
            EXPECT_EQ(mServices.calls.back(), "delete " + Name(0, 3));
            Notice(SGModule::kMsgServiceDeleted, 0);
        }
        Timer();
        EXPECT_EQ(Manager()->GetJob(), FM::JOB_NONE);
        // Renews the whole fixture for the next case. The framework's own SetUp and TearDown still
        // pair up around the loop.
        TearDown();
        SetUp();
    }
}

TEST_F(FileManagerTest, ATableFullOfNamesRefusesANewPicture)
{
    SGM::smbAutoSave = true;
    for (uint32_t i = 0; i < Module::kMaxFiles; ++i)
        ASSERT_NE(Module::AddFilename(("i_0_" + std::to_string(i)).c_str()), 0u);
    EXPECT_FALSE(Module::CanAddFile());
    FM::SetFileData(FM::DynamicTextureFileData{kTexture, 0});
    // The save is taken on and returns true although the table is full. The refusal arrives as a
    // popup and then as an error in the notice.
    EXPECT_TRUE(SaveFile(FM::FILETYPE_DYNAMICTEXTURE, 30));
    EXPECT_EQ(mPopups, std::vector<uint32_t>{29});
    EXPECT_EQ(mAnswered, std::vector<bool>{true});
    Answer(0, 29);
    Timer();
    ASSERT_EQ(Notices().size(), 1u);
    EXPECT_EQ(Notices()[0].first, SaveM::kMsgSaved);
    // The notice begins with a 32-bit index, and the byte behind it is the error flag: 1 here, 0
    // after a save that worked.
    EXPECT_EQ(Notices()[0].second[4], 1u);
    // The picture that could not be saved is let go, so it is not kept for a later job.
    EXPECT_EQ(FM::GetFileData()->muiKind, FM::KIND_NONE);

    // With automatic saving off nothing is asked.
    SGM::smbAutoSave = false;
    // Unlike the full table, this refusal shows at once in the return value: no job starts and no
    // further popup appears.
    EXPECT_FALSE(SaveFile(FM::FILETYPE_DYNAMICTEXTURE, 0));
    EXPECT_EQ(Manager()->GetJob(), FM::JOB_NONE);
    EXPECT_EQ(mPopups.size(), 1u);
}

TEST_F(FileManagerTest, APictureOfTheAlbumTakesTheNameTheServiceGaveIt)
{
    SGM::smbAutoSave = true;
    Module::AddFilename("i_0_0");
    FM::SetFileData(FM::DynamicTextureFileData{kTexture, 0});
    EXPECT_TRUE(SaveFile(FM::FILETYPE_DYNAMICTEXTURE, 0));
    EXPECT_EQ(mServices.calls, std::vector<std::string>{"save file"});
    // The manager proposes i_0_0 even though the table already has that name; the name that counts
    // is the one the service sends back.
    EXPECT_EQ(mServices.savedName, "i_0_0");
    char name[Module::kNameSize] = "i_0_1";
    // The name has to arrive before the notice that the picture is done, because the new table
    // entry is made from it.
    SendAndSettle(Module::kMsgImageFileName, name);
    Notice(Module::kMsgImageDone, 0, Module::kImageSuccess);
    Timer();
    EXPECT_STREQ(Module::smFileManagerSaveData.maNames[1], "i_0_1");
    ASSERT_EQ(Notices().size(), 1u);
    EXPECT_EQ(Notices()[0].first, SaveM::kMsgSaved);
    uint32_t index = 0;
    std::memcpy(&index, Notices()[0].second.data(), sizeof(index));
    // The reported index is the place of the new name in the table, entry 1 behind the existing
    // i_0_0.
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(Notices()[0].second[4], 0u);
}

TEST_F(FileManagerTest, StoredPicturesCannotBeWrittenUnderTheirLongNames)
{
    SGM::smbAutoSave = true;
    // The service refuses names longer than it keeps.
    mServices.saveAnswer = 2;
    // The third value is the size of a raw picture, 16 * 8 pixels of 4 bytes, or 512.
    FM::SetFileData(FM::ImageFileData{16, 8, 16 * 8 * 4, 0});
    EXPECT_TRUE(SaveFile(FM::FILETYPE_IMAGE, 0));
    EXPECT_EQ(mServices.calls.back(), "save " + Name(0, 0));
    EXPECT_EQ(mPopups, std::vector<uint32_t>{Module::kPopupFailure});
    // This popup expects no answer, so the timer alone is enough to end the job.
    EXPECT_EQ(mAnswered, std::vector<bool>{false});
    Timer();
    ASSERT_EQ(Notices().size(), 1u);
    EXPECT_EQ(Notices()[0].second[4], 1u);
    EXPECT_EQ(Manager()->GetJob(), FM::JOB_NONE);
}

TEST_F(FileManagerTest, ANewGameDeletesOnlyTheCurrentSlotsFiles)
{
    SGM::smbAutoSave = true;
    SGM::smuiCurrentSaveSlot = 1;
    mServices.listed = {Name(0, 0), "KVR300_Save.wsv", Name(1, 0), Name(2, 5), Name(1, 4)};
    SendAndSettle(FM::kMsgDeleteAll, nullptr);
    Notice(SGModule::kMsgServiceListed, 0);
    // Other slots' files and the save itself are passed over, so the first deletion is that of
    // slot 1's first picture.
    EXPECT_EQ(mServices.calls.back(), "delete " + Name(1, 0));
    // The test takes the deleted name out of the list itself. The manager asks for a new listing
    // after every deletion and picks the next match from it.
    mServices.listed = {Name(0, 0), "KVR300_Save.wsv", Name(2, 5), Name(1, 4)};
    Notice(SGModule::kMsgServiceDeleted, 0);
    Notice(SGModule::kMsgServiceListed, 0);
    EXPECT_EQ(mServices.calls.back(), "delete " + Name(1, 4));
    // With no picture of slot 1 left, the next listing ends the job instead of causing another
    // deletion.
    mServices.listed = {Name(0, 0), "KVR300_Save.wsv", Name(2, 5)};
    Notice(SGModule::kMsgServiceDeleted, 0);
    Notice(SGModule::kMsgServiceListed, 0);
    Timer();
    EXPECT_EQ(Manager()->GetJob(), FM::JOB_NONE);
    size_t deletes = 0;
    // Searching backwards from position 0 can match only at the beginning of the string, so this
    // counts the calls that start with delete.
    for (const std::string& call : mServices.calls)
        deletes += call.rfind("delete", 0) == 0;
    EXPECT_EQ(deletes, 2u);
}

TEST_F(FileManagerTest, LoadFailuresShowTheirPopups)
{
    struct Case {
        const char* name;
        bool album;
        uint8_t result;
        bool askRetry;
        std::vector<uint32_t> popups;
    };
    // Each row gives the result sent and the popups it must raise. An empty list means that the
    // failure is not shown to the player; the requester is still told.
    const Case cases[] = {
        {"corrupt", false, 3, false, {13}},
        {"needs format", false, 4, false, {16}},
        {"device error", false, 5, false, {2}},
        {"no device", false, 6, false, {7}},
        {"read failure", false, 2, false, {3}},
        {"not found", false, 7, false, {}},
        {"album: broken picture", true, 12, false, {13}},
        {"album: no card", true, 13, false, {21}},
        {"album: full, asked", true, 6, true, {26}},
        {"album: full, not asked", true, 6, false, {}},
        {"album: not found, asked", true, 10, true, {25}},
        {"album: write protected, asked", true, 18, true, {28}},
        {"album: failed", true, 4, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The notices are posted while automatic saving is on.
        SGM::smbAutoSave = true;
        // Decides whether certain album failures are shown: result 6 raises popup 26 with it set
        // and nothing without it.
        LoadM::mbAskRetry = c.askRetry;
        if (c.album) {
            Module::AddFilename("i_0_0");
            Request(FM::kMsgLoad, FM::FILETYPE_DYNAMICTEXTURE, 0);
            EXPECT_EQ(mServices.calls.back(), "load file i_0_0");
            Notice(Module::kMsgImageDone, 0, c.result);
        } else {
            Request(FM::kMsgLoad, FM::FILETYPE_IMAGE, 0);
            EXPECT_EQ(mServices.calls.back(), "load " + Name(0, 0));
            Notice(SGModule::kMsgServiceLoaded, c.result);
        }
        EXPECT_EQ(mPopups, c.popups);
        // Only a popup that named an object to answer to gets an answer; for the others the job
        // goes on by itself.
        if (!c.popups.empty() && mAnswered.back())
            Answer(1, c.popups.back());
        Timer();
        EXPECT_EQ(Manager()->GetJob(), FM::JOB_NONE);
        const auto notices = Notices();
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices.back().first, LoadM::kMsgLoaded);
        EXPECT_EQ(notices.back().second.size(), 2u);
        // The second byte is the error flag, and it is set for every failure, including those
        // without a popup.
        EXPECT_EQ(notices.back().second[1], 1u);
        TearDown();
        SetUp();
    }
}

TEST_F(FileManagerTest, ATableFromASaveIsCheckedBeforeUse)
{
    FileManagerSaveData saved;
    // The stored count is deliberately far from the truth. After loading it must be the number of
    // names that were kept, which is 2.
    saved.muiCount = 200;
    // Fills the whole entry without a terminating zero, so reading it as a string would run on
    // into the next entry.
    std::memset(saved.maNames[0], 'x', Module::kNameSize);
    std::strcpy(saved.maNames[1], "i_0_3");
    std::strcpy(saved.maNames[2], "i_1_3");
    std::strcpy(saved.maNames[3], "KVR300_File_Slot_0_Image_12");
    std::strcpy(saved.maNames[4], "../KVR300_Save.wsv");
    std::strcpy(saved.maNames[5], "i_0_");
    Send(mManager, SaveDataManager::kMsgSetLoadedData, &saved);
    const FileManagerSaveData& table = Module::smFileManagerSaveData;
    EXPECT_EQ(table.muiCount, 2u);
    // Refused names leave their entries empty and the accepted ones keep their places. The entries
    // i_1_3, i_0_ and the path are refused for another slot number, a missing picture number and a
    // foreign form.
    EXPECT_STREQ(table.maNames[0], "");
    EXPECT_STREQ(table.maNames[1], "i_0_3");
    EXPECT_STREQ(table.maNames[2], "");
    EXPECT_STREQ(table.maNames[3], "KVR300_File_Slot_0_Image_12");
    EXPECT_STREQ(table.maNames[4], "");
    EXPECT_STREQ(table.maNames[5], "");
    for (const char* name : table.maNames)
        EXPECT_EQ(name[Module::kNameSize - 1], '\0');
    EXPECT_TRUE(Module::CanAddFile());

    FileManagerSaveData out;
    Send(mManager, SaveDataManager::kMsgGetDataToSave, &out);
    // Saving must give back the checked table byte for byte, not the one that was loaded.
    EXPECT_EQ(std::memcmp(&out, &table, sizeof(out)), 0);
}

TEST_F(FileManagerTest, ASecondRequestIsToldAtOnceThatItDidNotRun)
{
    Request(FM::kMsgCount, FM::FILETYPE_IMAGE, 0);
    // The first job is still waiting for its listing, so this request finds the manager busy.
    Request(FM::kMsgLoad, FM::FILETYPE_IMAGE, 0);
    // The refused requester is sent kMsgLoadDone directly instead of a posted notice, and the
    // service sees no second call.
    EXPECT_EQ(Received("Requester", LoadM::kMsgLoadDone), 1u);
    EXPECT_EQ(mServices.calls, std::vector<std::string>{"refresh"});
}

TEST_F(FileManagerTest, ABlockLoadsItsFilesOneAfterTheOtherAndSaysWhenItEnds)
{
    SGM::smbAutoSave = true;
    const uint32_t raw = 4 * 2 * FM::kRawBytesPerPixel;
    mServices.loaded = PictureFile(0, 4, 2, raw, 0, raw);
    // Two files remain from picture 1 on. A count of 2 is met exactly, while 5 asks for more than
    // there are.
    for (const uint32_t count : {2u, 5u}) {
        SCOPED_TRACE(count);
        mServices.listed = {Name(0, 0), Name(0, 1), Name(0, 2)};
        Request(FM::kMsgLoadBlock, FM::FILETYPE_IMAGE, 1, count);
        Notice(SGModule::kMsgServiceListed, 0);
        // Pictures 1 and 2 are there either way.
        for (uint32_t file = 0; file < 2; ++file) {
            EXPECT_EQ(mServices.calls.back(), "load " + Name(0, 1 + file));
            Notice(SGModule::kMsgServiceLoaded, 0);
            Notice(Module::kMsgImageDone, 0, Module::kImageSuccess);
            EXPECT_EQ(Manager()->GetStep(), LoadM::STATE_WAIT);
            // Each file waits for its own run of the indicator, so the next load begins only after
            // the timer.
            Timer();
        }
        if (count == 5) {
            // The search for a third file keeps the indicator its second.
            EXPECT_EQ(Manager()->GetStep(), LoadM::STATE_WAIT);
            Timer();
        }
        std::vector<uint32_t> ids;
        for (const auto& notice : Notices())
            ids.push_back(notice.first);
        if (count == 2) {
            // Both asked for were there.
            EXPECT_EQ(ids, (std::vector<uint32_t>{LoadM::kMsgLoaded, LoadM::kMsgLoaded, LoadM::kMsgBlockDone}));
        } else {
            // The block ran out of files: the last notice says none was found.
            ASSERT_EQ(ids, (std::vector<uint32_t>{LoadM::kMsgLoaded, LoadM::kMsgLoaded, LoadM::kMsgLoaded,
                                                  LoadM::kMsgBlockDone}));
            // The first byte is the result, the same 7 that a single load gets for a file that is
            // not found, and the second is the error flag.
            EXPECT_EQ(Notices()[2].second, (Bytes{7, 1}));
            EXPECT_EQ(FM::GetFileData()->muiKind, FM::KIND_NONE);
        }
        EXPECT_EQ(Notices()[0].second, (Bytes{0, 0}));
        EXPECT_EQ(Manager()->GetJob(), FM::JOB_NONE);
        TearDown();
        SetUp();
        // SetUp replaces the services and the statics, so both settings have to be made again for
        // the next count.
        SGM::smbAutoSave = true;
        mServices.loaded = PictureFile(0, 4, 2, raw, 0, raw);
    }
}

TEST_F(FileManagerTest, ALoadedRecordIsTakenByItsKind)
{
    uint8_t pixels[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    FM::FileData image;
    image.muiKind = FM::KIND_IMAGE;
    image.muiWidth = 2;
    image.muiHeight = 1;
    image.muiSize = sizeof(pixels);
    image.mpData = pixels;
    FM::SetFileData(&image);
    // The manager keeps its own copy of the pixels, so the caller's buffer may go away after the
    // call. The size is then the header plus the 8 bytes of data.
    EXPECT_NE(FM::GetFileData()->mpData, pixels);
    EXPECT_EQ(std::memcmp(FM::GetFileData()->mpData, pixels, sizeof(pixels)), 0);
    EXPECT_EQ(FM::GetFileDataSize(), FM::kHeaderSize + sizeof(pixels));

    FM::FileData texture;
    texture.muiKind = FM::KIND_DYNAMICTEXTURE;
    texture.muiTexture = kTexture;
    FM::SetFileData(&texture);
    EXPECT_EQ(FM::GetFileData()->muiTexture, kTexture);
    // A texture record has a fixed size, as it carries a handle rather than the picture's data.
    EXPECT_EQ(FM::GetFileDataSize(), FM::kDynamicTextureRecordSize);

    FM::FileData other;
    other.muiKind = 9;
    other.muiSize = 100;
    FM::SetFileData(&other);
    EXPECT_EQ(FM::GetFileData()->muiKind, 9u);
    // An unknown kind is kept as it is, but its size of 100 is not taken over, so the record
    // counts as a header without data.
    EXPECT_EQ(FM::GetFileData()->muiSize, 0u);
    EXPECT_EQ(FM::GetFileDataSize(), FM::kHeaderSize);
}

TEST_F(FileManagerTest, AnswersToLoadPopupsRetryDeleteOrEnd)
{
    struct Case {
        const char* name;
        uint8_t result;
        std::vector<std::pair<uint32_t, uint32_t>> answers; // {answer, kind}
        std::vector<uint32_t> popups;
        std::string lastCall;
    };
    const std::string load = "load " + Name(0, 2);
    const std::string remove = "delete " + Name(0, 2);
    // The corrupt file shows the chain: accepting popup 13 opens the confirmation 22, where 0
    // deletes the file and 1 brings popup 13 back, giving 13, 22, 13.
    const Case cases[] = {
        {"access failure, try again", 2, {{0, 3}}, {3}, load},
        {"access failure, give up", 2, {{1, 3}}, {3}, load},
        {"corrupt, delete", 3, {{0, 13}, {0, 22}}, {13, 22}, remove},
        {"corrupt, keep after all", 3, {{0, 13}, {1, 22}}, {13, 22, 13}, load},
        {"needs format, no", 4, {{1, 16}}, {16}, load},
        {"no device, try again", 6, {{0, 7}}, {7}, load},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Request(FM::kMsgLoad, FM::FILETYPE_IMAGE, 2);
        ASSERT_EQ(mServices.calls.back(), load);
        Notice(SGModule::kMsgServiceLoaded, c.result);
        for (const auto& [answer, kind] : c.answers)
            Answer(answer, kind);
        EXPECT_EQ(mPopups, c.popups);
        EXPECT_EQ(mServices.calls.back(), c.lastCall);
        // An unchanged last call does not tell a retry from giving up, as both end with the same
        // load. A final answer of 0 must have produced a second one.
        if (c.lastCall == load && c.answers.back().first == 0) {
            // Tried again from the device selection.
            EXPECT_EQ(mServices.calls.size(), 2u);
            EXPECT_TRUE(SGM::smbDeviceSelected);
        }
        TearDown();
        SetUp();
    }
}

TEST_F(FileManagerTest, AJobRunsInItsModuleAtTheFramesStateChanges)
{
    FM::FileMgrMsgParameters params{mRequester->GetHandle(), FM::FILETYPE_IMAGE, 2, 0, 0};
    // Sent without running frames, so that each following step can be looked at one frame at a
    // time.
    Send(mManager, FM::kMsgLoad, &params);
    // Nothing is asked of the service while the request is taken...
    EXPECT_EQ(Manager()->GetJob(), FM::JOB_LOAD);
    EXPECT_EQ(Manager()->GetStep(), BaseObject::kNoState);
    EXPECT_TRUE(mServices.calls.empty());
    // ...nor while the module is switched on...
    Frame(mManager, kStep);
    EXPECT_TRUE(mServices.calls.empty());
    // The busy flag is taken before the service is asked for anything and has to be back at 0 when
    // the job ends.
    EXPECT_EQ(GameStateManager::GetBusyFlagCount(GameStateManager::BUSYFLAG_PHOTO), 1u);
    // ...and its states run from device selection to the load at the next.
    Frame(mManager, kStep);
    EXPECT_EQ(Manager()->GetStep(), LoadM::STATE_LOAD);
    EXPECT_EQ(mServices.calls, std::vector<std::string>{"load " + Name(0, 2)});
    // The device selection is shared, so it records which module is using it; the owner is null
    // again once the job is over.
    EXPECT_EQ(Manager()->GetSelectDeviceModule().GetOwnerModule(), &Manager()->GetLoadModule());
    EXPECT_TRUE(SGM::smbDeviceSelected);
    Settle();
    // Further frames must not repeat the request while the answer is outstanding.
    EXPECT_EQ(mServices.calls.size(), 1u);

    // The end: the manager idle, and a new job taken.
    Notice(SGModule::kMsgServiceLoaded, 7);
    EXPECT_EQ(Manager()->GetJob(), FM::JOB_NONE);
    EXPECT_EQ(Manager()->GetSelectDeviceModule().GetOwnerModule(), nullptr);
    EXPECT_EQ(GameStateManager::GetBusyFlagCount(GameStateManager::BUSYFLAG_PHOTO), 0u);
    Request(FM::kMsgCount, FM::FILETYPE_IMAGE, 0);
    // Counting runs in the load module as well, so its job shows as JOB_LOAD.
    EXPECT_EQ(Manager()->GetJob(), FM::JOB_LOAD);
    EXPECT_EQ(mServices.calls.back(), "refresh");
}

TEST_F(FileManagerTest, ACancelEndsTheJobAndLateAnswersChangeNothing)
{
    struct Case {
        const char* name;
        bool save;
        bool popup;
    };
    const Case cases[] = {
        {"load waiting for the service", false, false},
        {"load waiting for an answer", false, true},
        {"save waiting for the service", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SGM::smbAutoSave = true;
        if (c.save) {
            FM::SetFileData(FM::DynamicTextureFileData{kTexture, 0});
            // Stops halfway on purpose: the save has been sent to the picture hooks, and their
            // answer has not come.
            ASSERT_TRUE(SaveFile(FM::FILETYPE_DYNAMICTEXTURE, 0));
        } else {
            Request(FM::kMsgLoad, FM::FILETYPE_IMAGE, 0);
            // Result 3 raises popup 13, which leaves the job waiting for the player rather than
            // the service.
            if (c.popup)
                Notice(SGModule::kMsgServiceLoaded, 3);
        }
        // Taken before the cancel, so the later comparison covers the cancel itself and every late
        // answer.
        const size_t calls = mServices.calls.size();
        SendAndSettle(SGModule::kMsgCancel, nullptr);
        // Late answers of the services and the player are not taken.
        Notice(SGModule::kMsgServiceLoaded, 0);
        Notice(Module::kMsgImageDone, 0, Module::kImageSuccess);
        // An answer of 0 to this popup would normally lead towards deleting the file, so it must
        // find no job to act on.
        Answer(0, 13);
        Timer();
        EXPECT_EQ(mServices.calls.size(), calls);
        EXPECT_EQ(Manager()->GetJob(), FM::JOB_NONE);
        EXPECT_EQ(GameStateManager::GetBusyFlagCount(GameStateManager::BUSYFLAG_PHOTO), 0u);
        // The requester hears once, with the error flag.
        const auto notices = Notices();
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].first, c.save ? SaveM::kMsgSaved : LoadM::kMsgLoaded);
        // The flag sits at a different place in each notice: behind the index for a save, in the
        // second byte for a load.
        EXPECT_EQ(notices[0].second[c.save ? offsetof(SaveM::SavedNotice, muiError) : 1], 1u);
        TearDown();
        SetUp();
    }
}

} // namespace FileManagerTest_cpp
