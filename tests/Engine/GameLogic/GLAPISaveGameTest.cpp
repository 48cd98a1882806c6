/*
 * Drives the save-game API against a real save-game manager and a temporary folder on the host. A
 * request is answered at once as queued or refused; a queued job then runs while the test thread
 * keeps calling the manager's Update, which ends the job and delivers one message to a recording
 * logic. The tests read the outcome from three places: the recorded messages, the API's last
 * result and the files on disk. One job at a time is accepted, so a test must finish each queued
 * job before it asks for the next.
 */
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/GameLogic/GLAPISaveGame.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameLogic/GLLogicMgrBC.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/SaveGame/SGSaveGameMgrImp.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "host/applet.h"
#include "host/faults.h"
#include "nn/fs.h"
#include "support/HostTest.h"

namespace GLAPISaveGameTest_cpp {

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kQueued = SGSaveGameMgrBC::kRequestQueued;
constexpr uint32_t kRefused = SGSaveGameMgrBC::kRequestRefused;

// The logic save-game manager of the tests: keeps each message with the
// result it carried and the thread it came on.
class SaveLogic : public BaseLogic {
public:
    struct Received {
        unsigned id;
        uint8_t result;
        std::thread::id thread;
    };

    SaveLogic() : BaseLogic(0, nullptr) {}

    // Copies the result byte out of the message during the call, so the record does not depend on
    // how long the sender's data lives. A message without data is stored as 0xFF, so a missing
    // result stands out in the record. The sending thread is stored too, which lets a test prove
    // where the delivery happened.
    uint32_t HandleMessage(uint32_t id, void* data) override
    {
        const auto* result = static_cast<const uint8_t*>(data);
        mReceived.push_back({id, result ? *result : uint8_t{0xFF}, std::this_thread::get_id()});
        return 1;
    }

    std::vector<Received> mReceived;
};

// The save family over the save-game manager and its save thread, in a
// temporary save folder, with a registered logic save-game manager.
class GLAPISaveGameTest : public HostTest {
protected:
    // The order matters: the object manager must exist before the object is registered, and the
    // object needs its logic instance before its handle is given to the save API as the receiver.
    // The receiver is set last, once both the manager and the API table are there.
    void SetUp() override
    {
        HostTest::SetUp();
        host::Applet().Reset();
        host::Faults().Clear();
        // The mounted flag is static and would survive from the previous test, so it is cleared
        // here to make the first job of each test mount the archive again.
        SGSaveGameMgrImp::smbNANDMounted = false;
        // The initialiser of a function-local static runs once per process, so StaticInit is
        // called for the first test alone, however many tests use the fixture.
        static const bool pool = (GLLogicInstance::StaticInit(), true);
        (void)pool;
        mObjects = std::make_unique<GOGameObjMgr>();
        gpGameObjMgrPtr = mObjects.get();
        mpObject = new GOGameObj(0, GAMEOBJ_BASE);
        mpObject->flags |= GOGameObj::kFlagsFullyActive;
        mObjects->Register(mpObject);
        mpInstance = new GLLogicInstance;
        // The instance borrows a member of the fixture. TearDown takes the pointer back before the
        // object manager is destroyed.
        mpInstance->mpLogic = &mLogic;
        mpInstance->AddFlags(GLLogicInstance::kFlagConstructed | GLLogicInstance::kFlagInitialised);
        mpObject->AddLogicInstance(mpInstance);
        mMgr = std::make_unique<SGSaveGameMgrImp>();
        gpSaveGameMgrPtr = mMgr.get();
        mFamily.Init();
        mpAPI = mFamily.GetAPI();
        mpAPI->SetLogicSaveGameMgr(mpObject->GetHandle(), nullptr);
    }

    // Terminates the save manager first, while the logic and the object that receive its messages
    // still exist. The global pointers are cleared as their managers go, so no later test sees a
    // stale one, and the host state is put back before the base fixture finishes.
    void TearDown() override
    {
        mMgr->Terminate();
        gpSaveGameMgrPtr = nullptr;
        mMgr.reset();
        mpInstance->mpLogic = nullptr;
        mObjects.reset();
        gpGameObjMgrPtr = nullptr;
        host::Faults().Clear();
        nn::fs::Finalize();
        SGSaveGameMgrImp::smbNANDMounted = false;
        host::Applet().Reset();
        HostTest::TearDown();
    }

    // Frames go by on this thread until the manager has reported the job.
    void Finish()
    {
        // Update is what brings the state back to STATE_NONE, so waiting without calling it would
        // never end. The yield gives the save thread a chance to work between frames. There is no
        // time limit, and with no job pending the loop does not run at all.
        while (mpAPI->GetCurrentState() != SGSaveGameMgrBC::STATE_NONE) {
            std::this_thread::yield();
            mMgr->Update(1.0f / 60.0f);
        }
    }

    // The archive is mounted by the first job.
    void Mount()
    {
        // A failed ASSERT in a helper leaves the helper alone, not the calling test, which would
        // then carry on without a mounted archive.
        ASSERT_EQ(mpAPI->RefreshGameList(), kQueued);
        Finish();
        // Drops the message of the mounting job, so that a test's own messages count from index 0.
        mLogic.mReceived.clear();
    }

    std::string HostPath(const std::string& name) const { return Root() + "/save/" + name; }

    // Writes a file behind the manager's back. The folder is created first because an ofstream
    // does not create missing directories.
    void WriteHostFile(const std::string& name, const Bytes& bytes) const
    {
        std::filesystem::create_directories(Root() + "/save");
        std::ofstream out(HostPath(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // A file that cannot be opened gives an empty vector, so a missing file shows up as a wrong
    // size or content in the caller's check.
    Bytes ReadHostFile(const std::string& name) const
    {
        std::ifstream in(HostPath(name), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::unique_ptr<GOGameObjMgr> mObjects;
    GOGameObj* mpObject = nullptr;
    GLLogicInstance* mpInstance = nullptr;
    SaveLogic mLogic;
    std::unique_ptr<SGSaveGameMgrImp> mMgr;
    GLAPISaveGame mFamily;
    APISaveGame* mpAPI = nullptr;
};

TEST_F(GLAPISaveGameTest, BadNamesAreRefusedWithResult2AndNoStateChange)
{
    const std::string seventeen(17, 'n');
    struct Row {
        const char* what;
        uint32_t answer;
    };
    // The calls are made while the array is being built, so all six requests have been answered
    // before the first check. The lengths tried are 0 and 17 characters, plus a null name.
    const Row rows[] = {
        {"load empty", mpAPI->LoadGame("")},
        {"load 17", mpAPI->LoadGame(seventeen.c_str())},
        {"load null", mpAPI->LoadGame(nullptr)},
        {"delete empty", mpAPI->DeleteGame("")},
        {"exists 17", mpAPI->SaveGameExists(seventeen.c_str())},
        {"save empty", mpAPI->SaveGame("", u"t", 0, nullptr, 0, SAVEGAME_FLAGS_NONE)},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.answer, kRefused) << row.what;
    EXPECT_EQ(mpAPI->GetLastResult(), SAVEGAME_RESULT_FAILED);
    EXPECT_EQ(mpAPI->GetCurrentState(), SGSaveGameMgrBC::STATE_NONE);
    // One frame after the refusals shows that none of them left a completion behind to be
    // delivered late.
    mMgr->Update(1.0f / 60.0f);
    EXPECT_TRUE(mLogic.mReceived.empty());
}

TEST_F(GLAPISaveGameTest, SaveRoundTripsThroughTheSaveThreadWithOneMessageEach)
{
    // The bytes follow i * 3 + 1 cut to eight bits: 1, 4, 7 and so on, with index 85 giving 256,
    // stored as 0. Lost or shifted bytes would therefore show in the comparison.
    Bytes data(100);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 3 + 1);

    ASSERT_EQ(mpAPI->SaveGame("slot1", u"Slot", 0xAABBCCDDu, data.data(), 100, SAVEGAME_FLAGS_NONE), kQueued);
    // The job stays current until Update has reported it, even if the save thread is already done.
    // That makes the two refusals below certain and not a matter of timing.
    EXPECT_EQ(mpAPI->GetCurrentState(), SGSaveGameMgrBC::STATE_SAVE);
    EXPECT_EQ(mpAPI->SaveGame("slot2", u"Slot", 1, data.data(), 100, SAVEGAME_FLAGS_NONE), kRefused);
    EXPECT_EQ(mpAPI->LoadGame("slot1"), kRefused);
    Finish();
    // A further frame after the job has ended must not deliver the message a second time.
    mMgr->Update(1.0f / 60.0f);
    ASSERT_EQ(mLogic.mReceived.size(), 1u);
    EXPECT_EQ(mLogic.mReceived[0].id, SGSaveGameMgrBC::kMessageSaved);
    EXPECT_EQ(mLogic.mReceived[0].result, SAVEGAME_RESULT_SUCCESS);
    // The message has to arrive on the thread that calls Update, not on the save thread, so the
    // receiving logic needs no locking.
    EXPECT_EQ(mLogic.mReceived[0].thread, std::this_thread::get_id());
    EXPECT_EQ(mpAPI->GetLastResult(), SAVEGAME_RESULT_SUCCESS);

    const Bytes file = ReadHostFile("slot1");
    // The file is a four-byte word followed by the data, 4 + 100 = 104 bytes. The word 0xAABBCCDD
    // is stored with its lowest byte first.
    ASSERT_EQ(file.size(), 104u);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 4), (Bytes{0xDD, 0xCC, 0xBB, 0xAA}));

    ASSERT_EQ(mpAPI->LoadGame("slot1"), kQueued);
    Finish();
    ASSERT_EQ(mLogic.mReceived.size(), 2u);
    EXPECT_EQ(mLogic.mReceived[1].id, SGSaveGameMgrBC::kMessageLoaded);
    uint32_t size = 0;
    auto* loaded = static_cast<uint8_t*>(mpAPI->GetLoadedGameData(&size));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(size, 100u);
    EXPECT_EQ(Bytes(loaded, loaded + size), data);
    // Releasing the block also makes the manager forget it: the next query gives null and sets the
    // size to 0.
    mpAPI->ReleaseGameData(loaded);
    EXPECT_EQ(mpAPI->GetLoadedGameData(&size), nullptr);
    EXPECT_EQ(size, 0u);
}

TEST_F(GLAPISaveGameTest, AFileTooShortLoadsNothingWithResult3)
{
    // Mounting beforehand keeps the refresh job and its message out of the count, so the load
    // below is the only message recorded.
    Mount();
    // Three bytes cannot even hold the four-byte word at the start of a save.
    WriteHostFile("short", Bytes{1, 2, 3});
    ASSERT_EQ(mpAPI->LoadGame("short"), kQueued);
    Finish();
    ASSERT_EQ(mLogic.mReceived.size(), 1u);
    EXPECT_EQ(mLogic.mReceived[0].result, SAVEGAME_RESULT_DAMAGED);
    EXPECT_EQ(mpAPI->GetLastResult(), SAVEGAME_RESULT_DAMAGED);
    // Starts at a value other than 0 to prove that the getter writes the size even when it has no
    // data to give.
    uint32_t size = 7;
    EXPECT_EQ(mpAPI->GetLoadedGameData(&size), nullptr);
    EXPECT_EQ(size, 0u);
}

TEST_F(GLAPISaveGameTest, GameListAnswersWithinItsCount)
{
    const uint8_t byte = 9;
    ASSERT_EQ(mpAPI->SaveGame("listed", u"Listed", 5, &byte, 1, SAVEGAME_FLAGS_NONE), kQueued);
    Finish();
    ASSERT_EQ(mpAPI->RefreshGameList(), kQueued);
    EXPECT_EQ(mpAPI->GetCurrentState(), SGSaveGameMgrBC::STATE_LIST);
    Finish();
    ASSERT_EQ(mLogic.mReceived.size(), 2u);
    EXPECT_EQ(mLogic.mReceived[1].id, SGSaveGameMgrBC::kMessageListed);
    const uint32_t count = mpAPI->GetGameCount();
    ASSERT_EQ(count, 1u);
    EXPECT_STREQ(mpAPI->GetGameFilename(0), "listed");
    EXPECT_NE(mpAPI->GetGameDisplayName(0), nullptr);
    // Valid indices run from 0 to count - 1, so the count itself is the first one that must answer
    // null.
    EXPECT_EQ(mpAPI->GetGameFilename(count), nullptr);
    EXPECT_EQ(mpAPI->GetGameDisplayName(count), nullptr);

    ASSERT_EQ(mpAPI->SaveGameExists("listed"), kQueued);
    Finish();
    ASSERT_EQ(mpAPI->DeleteGame("listed"), kQueued);
    Finish();
    // The jobs so far are save, list, exists and delete, one message each and in the order they
    // were queued.
    ASSERT_EQ(mLogic.mReceived.size(), 4u);
    EXPECT_EQ(mLogic.mReceived[2].id, SGSaveGameMgrBC::kMessageExists);
    EXPECT_EQ(mLogic.mReceived[3].id, SGSaveGameMgrBC::kMessageDeleted);
    EXPECT_FALSE(std::filesystem::exists(HostPath("listed")));
}

TEST_F(GLAPISaveGameTest, SizesRoomAndConstants)
{
    Mount();
    // The answer is the data size plus five: 64500 + 5 = 64505.
    EXPECT_EQ(mpAPI->GetSaveGameSize(64500), 64505u);
    EXPECT_TRUE(mpAPI->HasEnoughRoomFor(0));
    // The room query also sets the last result, success when there is room and failure when not,
    // so it overwrites the result of an earlier job.
    EXPECT_EQ(mpAPI->GetLastResult(), SAVEGAME_RESULT_SUCCESS);
    EXPECT_FALSE(mpAPI->HasEnoughRoomFor(0xFFFFFFFFu));
    EXPECT_EQ(mpAPI->GetLastResult(), SAVEGAME_RESULT_FAILED);
    EXPECT_FALSE(mpAPI->SelectActiveDevice(0, true, true));
    EXPECT_EQ(mpAPI->GetGameLevelID(0), 0u);
    // The buffer is filled beforehand, so an unchanged first unit shows that this call writes
    // nothing into it.
    char16_t out[2] = {u'k', 0};
    mpAPI->GetGameDisplayNameW(0, out, 2);
    EXPECT_EQ(out[0], u'k');
    void* block = mpAPI->AllocSaveGameData(16);
    ASSERT_NE(block, nullptr);
    mpAPI->ReleaseGameData(block);
}

TEST_F(GLAPISaveGameTest, OlderSaveWidensABoundedDisplayName)
{
    // 300 characters are more than the static name buffer holds. The text is cut so that the last
    // unit stays free for the terminator, and the unit before it still carries an x.
    const std::string longName(300, 'x');
    const uint8_t byte = 1;
    ASSERT_EQ(mpAPI->SaveGameOld("old", longName.c_str(), 2, &byte, 1, SAVEGAME_FLAGS_NONE), kQueued);
    EXPECT_EQ(GLAPISaveGame::msDisplayName[GLAPISaveGame::kDisplayNameUnits - 2], u'x');
    EXPECT_EQ(GLAPISaveGame::msDisplayName[GLAPISaveGame::kDisplayNameUnits - 1], u'\0');
    Finish();
    ASSERT_EQ(mLogic.mReceived.size(), 1u);
    // The word 2 in four bytes, lowest first, then the single data byte 1.
    EXPECT_EQ(ReadHostFile("old"), (Bytes{2, 0, 0, 0, 1}));
}

TEST_F(GLAPISaveGameTest, AnUnresolvedManagerStoresNoneAndCompletionsAreDropped)
{
    // No object has this handle, so the manager stores its no-receiver value and not the handle it
    // was given.
    mpAPI->SetLogicSaveGameMgr(0x00090001, nullptr);
    EXPECT_EQ(mMgr->GetLogicSaveGameMgr(), SGSaveGameMgrBC::kNoReceiver);
    ASSERT_EQ(mpAPI->DeleteGame("none"), kQueued);
    Finish();
    EXPECT_TRUE(mLogic.mReceived.empty());

    // The self handle stores the running logic's real handle.
    ASSERT_TRUE(GLLogicMgrBC::PushLogicInstance(mpInstance));
    mpAPI->SetLogicSaveGameMgr(GOGameObjMgrBC::kHandleCurrentLogic, nullptr);
    // The instance is popped before the check. The handle found must therefore have been resolved
    // when it was set, as the self handle would mean nothing once no logic runs.
    GLLogicMgrBC::PopLogicInstance();
    EXPECT_EQ(mMgr->GetLogicSaveGameMgr(), mpObject->GetHandle());
}

} // namespace

} // namespace GLAPISaveGameTest_cpp
