/*
 * Drives the save-game manager against a real folder on the host and checks files, result codes
 * and messages. A request only queues a job. Later Update calls on the test thread deliver one
 * message to a receiver object, so most tests go through Expect, which queues, pumps frames and
 * compares. Fault strings make chosen file operations fail, and a replaceable clock records pauses
 * or holds the job in one. The mounted flag, fault list, applet state and object manager pointer
 * are global, so SetUp and TearDown must put them back or one test leaks into the next.
 */
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/3ds/GEEngineMgrImp.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameLogic/GLLogicMgrBC.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/SaveGame/3ds/SGSaveGameMgrImp.h"
#include "Gamelogic/API/BaseObject.h"
#include "host/applet.h"
#include "host/faults.h"
#include "nn/fs.h"
#include "support/GatedClock.h"
#include "support/HostTest.h"

namespace SGSaveGameMgrImpTest_cpp {

namespace {

using Bytes = std::vector<uint8_t>;

// Clock ticks in one millisecond, so a 100 ms pause is recorded as 100,000,000.
constexpr int64_t kMs = 1000000;
// Must equal the suffix the manager gives its temporary file. With another value, the checks that
// no such file is left behind would pass without testing anything.
constexpr const char* kTempSuffix = ".savegame-writing";

// The i / 251 term keeps equal-sized pieces distinct. Without it the pattern repeats every 256
// bytes, and swapped 16,384-byte pieces would compare equal. With seed 3, byte 0 is 3, but byte
// 16,384 is 3 + 0 + 65 = 68.
Bytes Pattern(size_t size, uint8_t seed)
{
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 7 + i / 251);
    return bytes;
}

// The expected file image: the header with its lowest byte first, then the data. 0x12345678
// becomes 78 56 34 12 on any host. Empty data gives a file of exactly four bytes.
Bytes WithHeader(uint32_t header, const Bytes& data)
{
    constexpr size_t kHeaderBytes = 4;
    Bytes file(kHeaderBytes + data.size());
    for (size_t i = 0; i < kHeaderBytes; ++i)
        file[i] = static_cast<uint8_t>(header >> (8 * i));
    std::copy(data.begin(), data.end(), file.begin() + kHeaderBytes);
    return file;
}

// The logic save-game manager of the tests: a logic object that keeps every
// message it is sent, with the payload as it was then.
class SaveResultReceiver : public BaseObject {
public:
    // The pointer is kept only to compare addresses. The contents are copied into info, because
    // the manager's own result struct can change with a later job.
    struct Received {
        unsigned id;
        const void* payload;
        SGSaveGameResultInfo info;
    };

    SaveResultReceiver() : BaseObject(0, nullptr, false, 1) {}

    uint32_t HandleMessage(uint32_t id, void* data) override
    {
        const auto* info = static_cast<const SGSaveGameResultInfo*>(data);
        // A message without a payload is stored with a default-made info, so a null pointer is
        // recorded rather than read.
        mReceived.push_back({id, data, info != nullptr ? *info : SGSaveGameResultInfo{}});
        return 1;
    }

    std::vector<Received> mReceived;
};

class SGSaveGameMgrImpTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        host::Applet().Reset();
        host::Faults().Clear();
        // This flag is static and outlives the manager. Cleared here, it makes the first job of
        // each test mount that test's own folder.
        SGSaveGameMgrImp::smbNANDMounted = false;
        mMgr = std::make_unique<SGSaveGameMgrImp>();
        MakeReceiver();
        mMgr->SetLogicSaveGameMgr(mpReceiverObj->GetHandle());
    }

    // A registered object whose logic is the receiver.
    void MakeReceiver()
    {
        // The function-local static runs StaticInit once per process, although this method runs
        // for every test.
        static const bool pool = (GLLogicInstance::StaticInit(), true);
        (void)pool;
        mObjects = std::make_unique<GOGameObjMgr>();
        gpGameObjMgrPtr = mObjects.get();
        mpReceiverObj = new GOGameObj(0, GAMEOBJ_BASE);
        mpReceiverObj->GetHandle();
        mpReceiverObj->flags |= GOGameObj::kFlagsFullyActive;
        mObjects->Register(mpReceiverObj);
        mpReceiverInstance = new GLLogicInstance;
        // The instance borrows the fixture's member instead of making a logic object, so the
        // constructed and initialised flags are set by hand. TearDown must take the pointer out
        // again before the objects go.
        mpReceiverInstance->mpLogic = &mReceiver;
        mpReceiverInstance->AddFlags(GLLogicInstance::kFlagConstructed | GLLogicInstance::kFlagInitialised);
        mpReceiverObj->AddLogicInstance(mpReceiverInstance);
    }

    void TearDown() override
    {
        // The manager is shut down first, while the receiver and the object manager it reports
        // through still exist.
        mMgr->Terminate();
        mMgr.reset();
        // The receiver belongs to the fixture, not to its instance.
        mpReceiverInstance->mpLogic = nullptr;
        mObjects.reset();
        gpGameObjMgrPtr = nullptr;
        host::Faults().Clear();
        // The next test has another save folder: forget this mount.
        nn::fs::Finalize();
        SGSaveGameMgrImp::smbNANDMounted = false;
        host::Applet().Reset();
        HostTest::TearDown();
    }

    // Frames go by until the ended job has been reported.
    void Finish()
    {
        // Update has to be called here, since it is what reports an ended job. There is no time
        // limit, so a test that holds the job with a gated clock must open the gate before coming
        // here.
        while (mMgr->IsJobInProgress()) {
            std::this_thread::yield();
            mMgr->Update(1.0f / 60.0f);
        }
    }

    // Runs a job queued by request and checks the message that reports it
    // to the receiving logic object.
    void Expect(int queued, unsigned message, uint8_t result, uint8_t deviceState, const char* what)
    {
        // A failed ASSERT leaves only this helper, and the calling test carries on. The what text
        // tells which step of the test failed.
        ASSERT_EQ(queued, SGSaveGameMgrBC::kRequestQueued) << what;
        // The request was already made when the arguments were evaluated. A message sent from
        // within the request itself would therefore be counted here and fail the check for exactly
        // one more.
        const size_t before = mReceiver.mReceived.size();
        Finish();
        ASSERT_EQ(mReceiver.mReceived.size(), before + 1) << what;
        const SaveResultReceiver::Received& got = mReceiver.mReceived.back();
        EXPECT_EQ(got.id, message) << what;
        // The message must carry the address of the manager's own result struct, not of a copy.
        EXPECT_EQ(got.payload, &mMgr->GetResultInfo()) << what;
        EXPECT_EQ(got.info.mucLastResult, result) << what;
        EXPECT_EQ(got.info.mucDeviceState, deviceState) << what;
    }

    // The job reads the caller's bytes while it runs. Expect pumps the job to its end before this
    // returns, which is why callers can pass a temporary such as Pattern(40000, 6).
    void Save(const char* name, uint32_t header, const Bytes& data, uint8_t result = 0, uint8_t deviceState = 0,
              const char* what = "save")
    {
        Expect(mMgr->SaveGame(name, u"title", header, data.data(), static_cast<unsigned>(data.size()),
                              SAVEGAME_FLAGS_NONE),
               SGSaveGameMgrBC::kMessageSaved, result, deviceState, what);
    }

    // Copies the loaded bytes out of the manager. A null pointer becomes an empty vector, so an
    // empty return stands for no data kept.
    Bytes Load(const char* name, uint8_t result = 0, uint8_t deviceState = 0, const char* what = "load")
    {
        Expect(mMgr->LoadGame(name), SGSaveGameMgrBC::kMessageLoaded, result, deviceState, what);
        unsigned size = 0;
        const uint8_t* data = mMgr->GetLoadedGameData(&size);
        return data != nullptr ? Bytes(data, data + size) : Bytes();
    }

    std::string HostPath(const std::string& name) const { return Root() + "/save/" + name; }

    // A missing file also reads as empty, so tests that care about absence ask the file system
    // directly.
    Bytes ReadHostFile(const std::string& name) const
    {
        std::ifstream in(HostPath(name), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Replaces any file of that name. Call it only after a job has mounted the archive, because
    // the first mount formats it.
    void WriteHostFile(const std::string& name, const Bytes& bytes) const
    {
        std::ofstream out(HostPath(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    std::unique_ptr<SGSaveGameMgrImp> mMgr;
    std::unique_ptr<GOGameObjMgr> mObjects;
    // Both are made with new and handed on, to the object manager and to the object. The fixture
    // never deletes them itself.
    GOGameObj* mpReceiverObj = nullptr;
    GLLogicInstance* mpReceiverInstance = nullptr;
    SaveResultReceiver mReceiver;
};

TEST_F(SGSaveGameMgrImpTest, SaveWritesHeaderThenDataInThrottledPiecesAndLoadsBack)
{
    const Bytes data = Pattern(40000, 3);
    // Drops pauses recorded before the save, so that the list compared below belongs to this job
    // alone.
    Clock().ClearSleeps();
    Save("slot", 0x12345678u, data);

    EXPECT_EQ(ReadHostFile("slot"), WithHeader(0x12345678u, data));
    // One pause of 100 ms before each of the three pieces (16,384 + 16,384 + 7,232).
    EXPECT_EQ(Clock().Sleeps(), (std::vector<int64_t>{100 * kMs, 100 * kMs, 100 * kMs}));
    // One byte more than the 40,004 bytes of header and data that the file holds.
    EXPECT_EQ(SGSaveGameMgrBC::GetSaveGameTotalSize(40000), 40005u);
    EXPECT_EQ(host::Applet().SleepEnabledCount(), 0);
    EXPECT_FALSE(std::filesystem::exists(HostPath(std::string("slot") + kTempSuffix)));

    EXPECT_EQ(Load("slot"), data);
}

TEST_F(SGSaveGameMgrImpTest, ShorterSaveOverALongerOneLoadsBackExactly)
{
    Save("slot", 1, Pattern(20000, 1));
    const Bytes shorter = Pattern(10, 9);
    Save("slot", 2, shorter);

    // The file must be exactly 14 bytes. Any tail of the earlier 20,004-byte file would break the
    // comparison.
    EXPECT_EQ(ReadHostFile("slot"), WithHeader(2, shorter));
    EXPECT_EQ(Load("slot"), shorter);
}

TEST_F(SGSaveGameMgrImpTest, EmptySaveWritesOnlyTheHeaderAndLoadsAsDamaged)
{
    Clock().ClearSleeps();
    Save("empty", 0xCAFEu, Bytes());
    EXPECT_EQ(ReadHostFile("empty"), WithHeader(0xCAFEu, Bytes()));
    EXPECT_TRUE(Clock().Sleeps().empty());

    // The save itself succeeded, but a file with a header and no data counts as damaged when
    // loaded.
    EXPECT_TRUE(Load("empty", SAVEGAME_RESULT_DAMAGED).empty());
    // Starts at a wrong value to prove that the call writes 0 even when it returns null.
    unsigned size = 99;
    EXPECT_EQ(mMgr->GetLoadedGameData(&size), nullptr);
    EXPECT_EQ(size, 0u);
}

TEST_F(SGSaveGameMgrImpTest, FailedSaveKeepsThePreviousSaveAndReportsTheMappedError)
{
    // Each row breaks one step of the save: open, write, flush or rename. The expected pair
    // follows the description ranges tested further down: 150 lies in 130-179 and gives failed and
    // not accessible, 210 lies in 200-219 and gives failed and full.
    struct Case {
        const char* fault;
        uint8_t result;
        uint8_t deviceState;
    };
    // The header is written unflushed; the first flush is the first data piece's.
    const Case cases[] = {
        {"fs:save:open:desc=150", SAVEGAME_RESULT_FAILED, DEVICE_STATE_NOT_ACCESSIBLE},
        {"fs:save:write:desc=210", SAVEGAME_RESULT_FAILED, DEVICE_STATE_FULL},
        {"fs:save:write:desc=395@times=1", SAVEGAME_RESULT_DAMAGED, DEVICE_STATE_NORMAL},
        {"fs:save:flush:desc=290", SAVEGAME_RESULT_FAILED, DEVICE_STATE_NOT_ACCESSIBLE},
        {"fs:save:flush:desc=395", SAVEGAME_RESULT_DAMAGED, DEVICE_STATE_NORMAL},
        {"fs:save:flush:code=0x80004C00", SAVEGAME_RESULT_FAILED, DEVICE_STATE_NORMAL},
        {"fs:save:rename:desc=150", SAVEGAME_RESULT_FAILED, DEVICE_STATE_NOT_ACCESSIBLE},
    };
    const Bytes previous = Pattern(30000, 5);
    Save("slot", 7, previous);
    // Whole file image, including header 7. A failed attempt that replaced even the header with
    // its 8 would show.
    const Bytes file = ReadHostFile("slot");

    for (const Case& c : cases) {
        std::string error;
        ASSERT_TRUE(host::Faults().Add(c.fault, error)) << error;
        Save("slot", 8, Pattern(40000, 6), c.result, c.deviceState, c.fault);
        // Must come before the load below, or a fault on open would hit that as well.
        host::Faults().Clear();

        EXPECT_EQ(ReadHostFile("slot"), file) << c.fault;
        EXPECT_FALSE(std::filesystem::exists(HostPath(std::string("slot") + kTempSuffix))) << c.fault;
        EXPECT_EQ(host::Applet().SleepEnabledCount(), 0) << c.fault;
        EXPECT_EQ(Load("slot", 0, 0, c.fault), previous) << c.fault;
    }
}

TEST_F(SGSaveGameMgrImpTest, SaveThatDoesNotFitReportsAFullDeviceAndKeepsThePreviousSave)
{
    const Bytes previous = Pattern(1000, 2);
    Save("slot", 1, previous);
    // Lowered only after the first save, which needs 1,004 bytes. The second needs more than
    // 40,000 and cannot fit into 8,192.
    host::Config().saveCapacity = 8 * 1024;

    EXPECT_EQ(mMgr->HasEnoughRoomFor(SGSaveGameMgrBC::GetSaveGameTotalSize(40000)), SAVEGAME_RESULT_FAILED);
    Save("slot", 2, Pattern(40000, 3), SAVEGAME_RESULT_FAILED, DEVICE_STATE_FULL);
    EXPECT_EQ(Load("slot"), previous);
}

TEST_F(SGSaveGameMgrImpTest, SaveOverAnExistingOneFitsTheFormattedFileLimit)
{
    // Set before the first save, because that job formats the archive. The second save needs room
    // for its temporary file beside the existing one.
    host::Config().strictSaveLimits = true;
    Save("slot", 1, Pattern(100, 1));
    const Bytes second = Pattern(200, 2);
    Save("slot", 2, second);
    EXPECT_EQ(Load("slot"), second);
}

TEST_F(SGSaveGameMgrImpTest, LoadFailuresMapToResultAndDeviceStateAndKeepNoData)
{
    struct Case {
        const char* fault;
        uint8_t result;
        uint8_t deviceState;
    };
    // A null fault stands for loading a name that was never saved. The other rows load a file that
    // does exist, so a not-found result there comes purely from the injected description.
    const Case cases[] = {
        {nullptr, SAVEGAME_RESULT_NOT_FOUND, DEVICE_STATE_NORMAL},
        {"fs:save:open:desc=210", SAVEGAME_RESULT_FAILED, DEVICE_STATE_FULL},
        {"fs:save:open:desc=395", SAVEGAME_RESULT_DAMAGED, DEVICE_STATE_NORMAL},
        {"fs:save:open", SAVEGAME_RESULT_FAILED, DEVICE_STATE_NOT_ACCESSIBLE},
        {"fs:save:open:desc=120", SAVEGAME_RESULT_NOT_FOUND, DEVICE_STATE_NORMAL},
        // An open file is there: a read failing with a not-found description
        // is a failed read, never a missing file.
        {"fs:save:read:desc=100", SAVEGAME_RESULT_FAILED, DEVICE_STATE_NORMAL},
        {"fs:save:read:desc=120", SAVEGAME_RESULT_FAILED, DEVICE_STATE_NORMAL},
        {"fs:save:read:desc=129", SAVEGAME_RESULT_FAILED, DEVICE_STATE_NORMAL},
        {"fs:save:read:desc=170", SAVEGAME_RESULT_FAILED, DEVICE_STATE_NOT_ACCESSIBLE},
        {"fs:save:read:desc=395", SAVEGAME_RESULT_DAMAGED, DEVICE_STATE_NORMAL},
    };
    Save("slot", 1, Pattern(64, 1));
    for (const Case& c : cases) {
        const char* name = "slot";
        if (c.fault == nullptr) {
            name = "missing";
        } else {
            std::string error;
            ASSERT_TRUE(host::Faults().Add(c.fault, error)) << error;
        }
        const char* what = c.fault != nullptr ? c.fault : "missing";
        EXPECT_TRUE(Load(name, c.result, c.deviceState, what).empty()) << what;
        EXPECT_EQ(mMgr->GetLoadedGameData(nullptr), nullptr) << what;
        host::Faults().Clear();
    }
    EXPECT_EQ(Load("slot"), Pattern(64, 1));
}

TEST_F(SGSaveGameMgrImpTest, ResultMappingFollowsTheDescriptionRangesInOrder)
{
    struct Case {
        uint32_t module;
        uint32_t description;
        uint8_t result;
        uint8_t deviceState;
    };
    // Rows sit on both sides of each range edge: 129 still gives 7, 130 gives 2 with state 1. The
    // last two rows show that only module 17 is mapped by range: 395 gives 3 there but plain 2
    // under module 18.
    const Case cases[] = {
        {17, 99, 2, 0},  {17, 100, 7, 0}, {17, 129, 7, 0}, {17, 130, 2, 1}, {17, 179, 2, 1},
        {17, 180, 2, 0}, {17, 199, 2, 0}, {17, 200, 2, 6}, {17, 219, 2, 6}, {17, 220, 2, 0},
        {17, 279, 2, 0}, {17, 280, 2, 1}, {17, 339, 2, 1}, {17, 340, 2, 0}, {17, 389, 2, 0},
        {17, 390, 3, 0}, {17, 399, 3, 0}, {17, 400, 2, 0}, {16, 120, 2, 0}, {18, 395, 2, 0},
    };
    for (const Case& c : cases) {
        const SGSaveGameResultInfo info =
            SGSaveGameMgrImp::GetSavegameResultFromNNResult(nn::Result::MakeFailure(c.module, c.description));
        EXPECT_EQ(info.mucLastResult, c.result) << c.module << ":" << c.description;
        EXPECT_EQ(info.mucDeviceState, c.deviceState) << c.module << ":" << c.description;
    }
}

TEST_F(SGSaveGameMgrImpTest, ThrottleGrowsWithStarvingAudioUpTo900Ms)
{
    // The wait stops growing at four starving tasks. The row with 50 checks that a large count
    // stays at 900.
    const std::pair<unsigned, unsigned> cases[] = {{0, 100}, {1, 400}, {2, 600}, {3, 800}, {4, 900}, {50, 900}};
    for (const auto& [tasks, ms] : cases)
        EXPECT_EQ(SGSaveGameMgrImp::GetSaveThrottleMs(tasks), ms) << tasks;
}

TEST_F(SGSaveGameMgrImpTest, BadNamesAndRequestsWhileAJobIsPendingAreRefused)
{
    // The last name has 17 characters. The 16-character name saved below is accepted, which fixes
    // the limit at 16.
    const char* badNames[] = {nullptr, "", "seventeen-chars-x"};
    for (const char* name : badNames) {
        EXPECT_EQ(mMgr->LoadGame(name), SGSaveGameMgrBC::kRequestRefused);
        EXPECT_EQ(mMgr->SaveGameExists(name), SGSaveGameMgrBC::kRequestRefused);
        EXPECT_EQ(mMgr->DeleteGame(name), SGSaveGameMgrBC::kRequestRefused);
        EXPECT_EQ(mMgr->SaveGame(name, nullptr, 0, nullptr, 0, SAVEGAME_FLAGS_NONE), SGSaveGameMgrBC::kRequestRefused);
        EXPECT_FALSE(mMgr->IsJobInProgress());
    }
    Save("sixteen-chars-ok", 4, Pattern(4, 4));

    // Two loads in one frame: the second is refused and does not touch the
    // result the first one's message carries.
    ASSERT_EQ(mMgr->LoadGame("sixteen-chars-ok"), SGSaveGameMgrBC::kRequestQueued);
    // No Update runs between these calls, so the first load still counts as pending even if its
    // thread has already ended.
    EXPECT_EQ(mMgr->LoadGame("sixteen-chars-ok"), SGSaveGameMgrBC::kRequestRefused);
    EXPECT_EQ(mMgr->RefreshGameList(false), SGSaveGameMgrBC::kRequestRefused);
    // The refusal shows in the query result only. The last job result is separate and must still
    // read success once the first load is reported.
    EXPECT_EQ(mMgr->GetQueryResult(), SAVEGAME_RESULT_FAILED);
    // The load was queued above, so the expected return value is passed in place of a new request.
    Expect(SGSaveGameMgrBC::kRequestQueued, SGSaveGameMgrBC::kMessageLoaded, 0, 0, "first load");
    EXPECT_EQ(mMgr->GetLastResult(), SAVEGAME_RESULT_SUCCESS);
}

TEST_F(SGSaveGameMgrImpTest, ExistsAndDeleteReportTheirMessages)
{
    Save("slot", 1, Pattern(10, 1));
    Expect(mMgr->SaveGameExists("slot"), SGSaveGameMgrBC::kMessageExists, 0, 0, "exists");
    Expect(mMgr->DeleteGame("slot"), SGSaveGameMgrBC::kMessageDeleted, 0, 0, "delete");
    EXPECT_FALSE(std::filesystem::exists(HostPath("slot")));
    Expect(mMgr->SaveGameExists("slot"), SGSaveGameMgrBC::kMessageExists, SAVEGAME_RESULT_NOT_FOUND, 0, "gone");
    Expect(mMgr->DeleteGame("slot"), SGSaveGameMgrBC::kMessageDeleted, SAVEGAME_RESULT_NOT_FOUND, 0, "again");

    std::string error;
    ASSERT_TRUE(host::Faults().Add("fs:save:delete:desc=300", error)) << error;
    // The fault hits deletes only. The slot is gone by now, so this save still succeeds and leaves
    // a file for the refused delete.
    Save("slot", 1, Pattern(10, 1));
    Expect(mMgr->DeleteGame("slot"), SGSaveGameMgrBC::kMessageDeleted, 2, DEVICE_STATE_NOT_ACCESSIBLE, "refused");
    EXPECT_TRUE(std::filesystem::exists(HostPath("slot")));
}

TEST_F(SGSaveGameMgrImpTest, ListReadsSixteenEntriesAndSkipsFoldersAndUnfinishedSaves)
{
    Expect(mMgr->RefreshGameList(true), SGSaveGameMgrBC::kMessageListed, 0, 0, "empty archive");
    EXPECT_EQ(mMgr->GetGameInfoCount(), 0u);

    std::filesystem::create_directory(HostPath("a-folder"));
    WriteHostFile(std::string("a") + kTempSuffix, WithHeader(99, Bytes(8)));
    // With the folder and the unfinished save there are 22 entries. The first 16 are read and two
    // of them skipped, which leaves 14. File s00 has a header and no data and is listed all the
    // same.
    for (uint32_t i = 0; i < 20; ++i) {
        char name[8];
        std::snprintf(name, sizeof(name), "s%02u", i);
        WriteHostFile(name, WithHeader(0x100 + i, Bytes(i)));
    }
    Expect(mMgr->RefreshGameList(false), SGSaveGameMgrBC::kMessageListed, 0, 0, "list");

    // Entries in name order: the folder, the unfinished save, then s00-s13.
    ASSERT_EQ(mMgr->GetGameInfoCount(), 14u);
    for (unsigned i = 0; i < 14; ++i) {
        const SGSaveGameInfo* info = mMgr->GetGameInfo(i);
        ASSERT_NE(info, nullptr);
        char name[8];
        std::snprintf(name, sizeof(name), "s%02u", i);
        EXPECT_STREQ(info->mszFileName, name);
        EXPECT_STREQ(info->mszDisplayName, name);
        EXPECT_EQ(info->muiHeaderValue, 0x100 + i);
    }
    EXPECT_EQ(mMgr->GetGameInfo(14), nullptr);
}

TEST_F(SGSaveGameMgrImpTest, ListEndsAtTheFirstSaveThatCannotBeRead)
{
    // Mounts and formats the empty archive first, since formatting would wipe files planted before
    // it.
    Expect(mMgr->RefreshGameList(true), SGSaveGameMgrBC::kMessageListed, 0, 0, "mount");
    WriteHostFile("a", WithHeader(1, Bytes()));
    // Two bytes are too short for the four-byte header, so reading stops here.
    WriteHostFile("b", Bytes{1, 2});
    WriteHostFile("c", WithHeader(3, Bytes()));
    Expect(mMgr->RefreshGameList(true), SGSaveGameMgrBC::kMessageListed, SAVEGAME_RESULT_DAMAGED, 0, "short");

    // The count still covers all three files. The entries from the unreadable one onwards have
    // empty names.
    ASSERT_EQ(mMgr->GetGameInfoCount(), 3u);
    EXPECT_STREQ(mMgr->GetGameInfo(0)->mszFileName, "a");
    EXPECT_STREQ(mMgr->GetGameInfo(1)->mszFileName, "");
    EXPECT_STREQ(mMgr->GetGameInfo(2)->mszFileName, "");

    std::string error;
    ASSERT_TRUE(host::Faults().Add("fs:save:dir:desc=210", error)) << error;
    Expect(mMgr->RefreshGameList(true), SGSaveGameMgrBC::kMessageListed, 2, DEVICE_STATE_FULL, "dir");
    EXPECT_EQ(mMgr->GetGameInfoCount(), 0u);

    // A listed save that cannot be opened or read is there all the same.
    std::filesystem::remove(HostPath("b"));
    for (const char* fault : {"fs:save:open:desc=120", "fs:save:read:desc=120"}) {
        // Also drops the directory fault left from above, so each round has a single cause of
        // failure.
        host::Faults().Clear();
        ASSERT_TRUE(host::Faults().Add(fault, error)) << error;
        Expect(mMgr->RefreshGameList(true), SGSaveGameMgrBC::kMessageListed, SAVEGAME_RESULT_FAILED,
               DEVICE_STATE_NORMAL, fault);
    }
}

TEST_F(SGSaveGameMgrImpTest, UnformattedOrDamagedArchiveIsFormattedThenMounted)
{
    // The test's save folder starts unformatted.
    EXPECT_FALSE(std::filesystem::exists(HostPath(".format")));
    Save("slot", 1, Pattern(10, 1), 0, 0, "unformatted");
    EXPECT_TRUE(std::filesystem::exists(HostPath(".format")));
    EXPECT_TRUE(SGSaveGameMgrImp::smbNANDMounted);

    // Damaged: formatting wipes what the archive held.
    SGSaveGameMgrImp::smbNANDMounted = false;
    // Flag and mount are undone together. With the flag still set, the next job would take the
    // archive as mounted and never meet the fault.
    nn::fs::Finalize();
    std::string error;
    // Limited to one hit, so the first mount fails as damaged and the mount after formatting
    // succeeds.
    ASSERT_TRUE(host::Faults().Add("fs:save:mount:desc=395@times=1", error)) << error;
    Save("other", 2, Pattern(10, 2), 0, 0, "damaged");
    EXPECT_TRUE(SGSaveGameMgrImp::smbNANDMounted);
    EXPECT_FALSE(std::filesystem::exists(HostPath("slot")));
    EXPECT_TRUE(std::filesystem::exists(HostPath("other")));
}

TEST_F(SGSaveGameMgrImpTest, ArchiveThatCannotBeMountedFailsJobsUntilALaterOneMountsIt)
{
    std::string error;
    ASSERT_TRUE(host::Faults().Add("fs:save:mount:desc=150", error)) << error;
    // Description 150 gives state 1 for a failed open, but a job that could not mount reports
    // state 0. The missing .format file shows that this error does not lead to formatting.
    Expect(mMgr->SaveGameExists("slot"), SGSaveGameMgrBC::kMessageExists, SAVEGAME_RESULT_FAILED, 0, "no mount");
    EXPECT_FALSE(SGSaveGameMgrImp::smbNANDMounted);
    EXPECT_FALSE(std::filesystem::exists(HostPath(".format")));

    host::Faults().Clear();
    Save("slot", 1, Pattern(10, 1));
    EXPECT_TRUE(SGSaveGameMgrImp::smbNANDMounted);
}

TEST_F(SGSaveGameMgrImpTest, RoomQueryAnswersWithoutTouchingTheJobResult)
{
    EXPECT_EQ(mMgr->HasEnoughRoomFor(1), SAVEGAME_RESULT_FAILED); // not mounted yet
    // A load that finds nothing still mounts the archive, and it leaves a last result that the
    // queries below must not overwrite.
    Load("missing", SAVEGAME_RESULT_NOT_FOUND);

    const unsigned capacity = static_cast<unsigned>(host::Config().saveCapacity);
    // Nothing is stored yet, so the full capacity just fits and one byte more does not.
    EXPECT_EQ(mMgr->HasEnoughRoomFor(capacity), SAVEGAME_RESULT_SUCCESS);
    EXPECT_EQ(mMgr->GetQueryResult(), SAVEGAME_RESULT_SUCCESS);
    EXPECT_EQ(mMgr->HasEnoughRoomFor(capacity + 1), SAVEGAME_RESULT_FAILED);
    EXPECT_EQ(mMgr->GetQueryResult(), SAVEGAME_RESULT_FAILED);
    EXPECT_EQ(mMgr->GetLastResult(), SAVEGAME_RESULT_NOT_FOUND);
}

// The receiver is found as game logic names it: by table handle, or as the
// running logic's object; a stale handle, a query handle or none reaches
// nobody.
TEST_F(SGSaveGameMgrImpTest, TheResultGoesToTheObjectTheReceiverHandleNames)
{
    const GameObjHandle live = mpReceiverObj->GetHandle();
    const GameObjHandle stale = live + 1;
    struct Case {
        const char* name;
        GameObjHandle handle;
        bool running;
        size_t received;
    };
    // Of the handles with the top bit set, only 0x80000001 delivers, and only while a logic
    // instance is running.
    const Case cases[] = {
        {"table handle", live, false, 1},
        {"running logic's object", 0x80000001u, true, 1},
        {"no running logic", 0x80000001u, false, 0},
        {"stale serial", stale, false, 0},
        {"none", SGSaveGameMgrBC::kNoReceiver, false, 0},
        {"first match", 0x80000002u, false, 0},
        {"last result", 0x80000006u, false, 0},
    };
    for (const Case& c : cases) {
        mReceiver.mReceived.clear();
        mMgr->SetLogicSaveGameMgr(c.handle);
        ASSERT_EQ(mMgr->SaveGameExists("slot"), SGSaveGameMgrBC::kRequestQueued) << c.name;
        if (c.running) {
            // Pushed after the request but before any Update, so this also shows that the handle
            // is looked up at delivery and not when the job is queued.
            ASSERT_TRUE(GLLogicMgrBC::PushLogicInstance(mpReceiverInstance));
        }
        Finish();
        // Popped before the next ASSERT, which would otherwise return with the instance still on
        // the stack.
        if (c.running)
            GLLogicMgrBC::PopLogicInstance();
        ASSERT_EQ(mReceiver.mReceived.size(), c.received) << c.name;
        if (c.received != 0) {
            EXPECT_EQ(mReceiver.mReceived[0].id, SGSaveGameMgrBC::kMessageExists) << c.name;
            EXPECT_EQ(mReceiver.mReceived[0].info.mucLastResult, SAVEGAME_RESULT_NOT_FOUND) << c.name;
        }
    }
}

TEST_F(SGSaveGameMgrImpTest, WriteRunsWithSleepDisabledAndHoldsTheSaveLockForTheWholeJob)
{
    auto clock = std::make_shared<GatedClock>();
    host::SetClock(clock);
    const Bytes data = Pattern(40000, 8);
    ASSERT_EQ(mMgr->SaveGame("slot", nullptr, 5, data.data(), 40000, SAVEGAME_FLAGS_NONE),
              SGSaveGameMgrBC::kRequestQueued);
    // Returns once the job sleeps in its first pause, before any data piece is written. The checks
    // below then see a job that is certainly in the middle of its work.
    clock->WaitForSleeper();

    EXPECT_EQ(host::Applet().SleepEnabledCount(), -1);
    EXPECT_TRUE(mMgr->IsJobInProgress());
    EXPECT_FALSE(GEEngineMgrImp::smSaveGameCS.TryEnter());

    // What the platform layer does before it lets the system suspend us.
    std::atomic<bool> savedWhenLocked{false};
    std::thread suspender([&] {
        // Blocks until the job lets go of the save lock. Finding the complete file right after
        // that proves the lock was held until the save had its final name.
        BUScopedLock save(GEEngineMgrImp::smSaveGameCS);
        BUScopedLock fileSystem(GEEngineMgrImp::smFileSystemCS);
        savedWhenLocked = ReadHostFile("slot") == WithHeader(5, data);
    });
    clock->Open();
    // No Update has run since the request, so the job gives up the lock on its own thread, before
    // its result is reported.
    suspender.join();

    EXPECT_TRUE(savedWhenLocked);
    Expect(SGSaveGameMgrBC::kRequestQueued, SGSaveGameMgrBC::kMessageSaved, 0, 0, "gated save");
    EXPECT_EQ(host::Applet().SleepEnabledCount(), 0);
}

} // namespace

namespace {

// The gated clock, telling when the main thread first waits.
class MainWaitClock : public GatedClock {
public:
    // Notes a wait by the main thread, then blocks at the gate like any other sleeper. Pauses of
    // the save thread leave the flag alone.
    void SleepFor(int64_t ticks) override
    {
        if (host::IsMainThread()) {
            // The lock ends with this block, before the gate. Held while sleeping, it would keep
            // WaitForMain from returning, and the gate would never open.
            std::lock_guard lock(mMutex);
            mbMainWaited = true;
            mChanged.notify_all();
        }
        GatedClock::SleepFor(ticks);
    }
    // Until the main thread waits or the test gives up on it.
    void WaitForMain()
    {
        std::unique_lock lock(mMutex);
        // The condition also covers a wait that began before this call, so a notification sent
        // early is not lost.
        mChanged.wait(lock, [this] { return mbMainWaited || mbGivenUp; });
    }
    bool MainWaited()
    {
        std::lock_guard lock(mMutex);
        return mbMainWaited;
    }
    // Frees WaitForMain when the main thread never waited. MainWaited stays false then, so the
    // test fails instead of hanging.
    void GiveUp()
    {
        std::lock_guard lock(mMutex);
        mbGivenUp = true;
        mChanged.notify_all();
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mbMainWaited = false;
    bool mbGivenUp = false;
};

} // namespace

// The game frees its save buffer when its objects go at quit, which may be
// while the save thread still writes from it: the release waits for the
// write, and the file holds the whole save.
TEST_F(SGSaveGameMgrImpTest, ReleasingTheBufferASaveWritesFromWaitsForTheWrite)
{
    auto clock = std::make_shared<MainWaitClock>();
    host::SetClock(clock);
    const Bytes data = Pattern(40000, 4);
    uint8_t* buffer = SGSaveGameMgrBC::AllocSaveGameData(static_cast<unsigned>(data.size()));
    ASSERT_NE(buffer, nullptr);
    // The manager gets its own copy of the pattern. The original stays valid for comparing the
    // file after the buffer is released.
    std::copy(data.begin(), data.end(), buffer);
    ASSERT_EQ(mMgr->SaveGame("slot", nullptr, 6, buffer, static_cast<unsigned>(data.size()), SAVEGAME_FLAGS_NONE),
              SGSaveGameMgrBC::kRequestQueued);
    clock->WaitForSleeper();

    // The gate opens once the release waits.
    std::thread opener([&clock] {
        // Needs a second thread, because the main thread is stuck in the release until the gate
        // opens.
        clock->WaitForMain();
        clock->Open();
    });
    mMgr->ReleaseGameData(buffer);
    // Read right after the release, so that no later wait of the main thread can count.
    const bool waited = clock->MainWaited();
    // Had the release returned without waiting, the opener would still be blocked and the join
    // below would never end.
    clock->GiveUp();
    clock->Open();
    opener.join();

    EXPECT_TRUE(waited);
    Expect(SGSaveGameMgrBC::kRequestQueued, SGSaveGameMgrBC::kMessageSaved, 0, 0, "save of a released buffer");
    EXPECT_EQ(ReadHostFile("slot"), WithHeader(6, data));
}

} // namespace SGSaveGameMgrImpTest_cpp
