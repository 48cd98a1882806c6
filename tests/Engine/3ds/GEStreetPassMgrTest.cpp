/*
 * Tests the StreetPass manager against the host's in-memory message store. An accepted request is
 * queued and run on the manager's thread; a refused one is answered at once on the caller's. Both
 * end in a posted message whose payload is a StreetPassOperationResult, which the helpers copy out
 * of the logic manager's lists. Tests keep in step with the thread by counting scanning starts:
 * one follows each finished operation, and mJobs holds the number expected so far. An operation
 * queued without Finished must therefore be added to mJobs by the test itself.
 */
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/3ds/GEStreetPassMgr.h"
#include "Engine/GameLogic/GLFakeEngine.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/Graphics/GRTexture.h"
#include "Engine/Memory/MemoryTestFixture.h"
#include "Engine/Resources/RZResourceMgrBC.h"
#include "Engine/Resources/RZTexture.h"
#include "host/cec.h"
#include "host/faults.h"
#include "host_runtime.h"
#include "support/GatedClock.h"

namespace GEStreetPassMgrTest_cpp {

namespace {

using Bytes = std::vector<uint8_t>;

constexpr nn::cec::TitleId kTitle = nn::cec::MakeCecTitleId(GEStreetPassMgr::kDefaultTitleUniqueId);
// The two icons differ in content and length, so a mix-up between box icon and message icon would
// show.
const Bytes kIconBytes = {9, 8, 7, 6};
const Bytes kMessageIconBytes = {1, 1, 2, 3, 5};
constexpr auto kInbox = nn::cec::CEC_BOXTYPE_INBOX;
constexpr auto kOutbox = nn::cec::CEC_BOXTYPE_OUTBOX;

class GEStreetPassMgrTest : public MemoryTest {
protected:
    void SetUp() override
    {
        MemoryTest::SetUp();
        host::Cec().Reset();
        host::Cec().SetMemoryStore(true);
        host::Faults().Clear();
        RZTexture::StaticInit();
        // The icons are made before the engine's memory manager is installed and freed after it is
        // removed, so both happen under the same allocator.
        mBoxIcon.Make(kIconBytes);
        mMessageIcon.Make(kMessageIconBytes);
        shBoxIcon = mBoxIcon.Handle();
        shMessageIcon = mMessageIcon.Handle();
        SetEngineMemoryMgr(mpMgr);
        mLogic = std::make_unique<GLFakeLogicMgr>();
        gpLogicMgrPtr = mLogic.get();
        mObjects = std::make_unique<GOGameObjMgr>();
        gpGameObjMgrPtr = mObjects.get();
        mReceiver = new GOGameObj(0, GAMEOBJ_BASE);
        mReceiver->GetHandle();
        mReceiver->flags |= GOGameObj::kFlagsFullyActive;
        mObjects->Register(mReceiver);
        mMgr = std::make_unique<GEStreetPassMgr>();
        // Results are posted to this handle. The tests compare it with each message's target, and
        // one test replaces it with kNoReceiver to see the notices dropped.
        mMgr->SetLogicReceiver(mReceiver->GetHandle());
        mMgr->SetBoxIcon(shBoxIcon);
        const char16_t name[GEStreetPassMgr::kBoxNameChars] = u"Test box";
        mMgr->SetBoxName(name);
        const uint8_t key[GEStreetPassMgr::kHmacKeySize] = {};
        mMgr->SetHmacKey(key);
        mMgr->SetPrivateId(1);
    }

    void TearDown() override
    {
        // Stops the manager's threads before the object and logic managers they post to are
        // destroyed. A test may already have called it.
        mMgr->Terminate();
        mMgr.reset();
        mObjects.reset();
        gpGameObjMgrPtr = nullptr;
        gpLogicMgrPtr = nullptr;
        mLogic.reset();
        SetEngineMemoryMgr(nullptr);
        host::Faults().Clear();
        host::Cec().Reset();
        mBoxIcon.Free();
        mMessageIcon.Free();
        MemoryTest::TearDown();
    }

    // Posted messages of one id, oldest first.
    std::vector<const GLPostedMessage*> Posted(unsigned id) const
    {
        // Collects pointers to the messages themselves, which stay in the logic manager's lists;
        // they are good for as long as those lists hold them. The phases are walked in order.
        std::vector<const GLPostedMessage*> found;
        for (uint32_t phase = 0; phase < GLLogicMgrBC::kPhaseCount; ++phase) {
            for (GLPostedMessage* m = mLogic->GetPhaseList(phase).GetHead(); m != nullptr; m = m->mpNext) {
                if (m->muiId == id)
                    found.push_back(m);
            }
        }
        return found;
    }

    // Read with the C library's allocator: a test may have taken the whole
    // engine heap.
    std::vector<StreetPassOperationResult> Results() const
    {
        host::SystemAllocationScope system;
        std::vector<StreetPassOperationResult> results;
        for (const GLPostedMessage* m : Posted(GEStreetPassMgr::kMsgOperationEnded)) {
            StreetPassOperationResult record;
            // Copied out byte by byte, so the payload needs no particular alignment. The checks
            // below run for each record, so any test that reads results also verifies their size
            // and target.
            std::memcpy(&record, m->mpPayload, sizeof(record));
            EXPECT_EQ(m->muiLength, sizeof(record));
            EXPECT_EQ(m->mhTarget, mReceiver->GetHandle());
            results.push_back(record);
        }
        return results;
    }

    StreetPassOperationResult Last() const
    {
        const std::vector<StreetPassOperationResult> results = Results();
        EXPECT_FALSE(results.empty());
        // An empty list fails the test but still returns a zeroed record, because back() on an
        // empty vector is undefined.
        return results.empty() ? StreetPassOperationResult{} : results.back();
    }

    // The operation was queued; waits until its thread has ended it.
    void Finished(int queued)
    {
        // Returns here for a refused request, so mJobs does not count an operation that never
        // reached the thread.
        ASSERT_EQ(queued, GEStreetPassMgr::kRequestQueued);
        // After create and open mJobs is 2, so the next operation waits for the third start.
        // Callers read the result straight afterwards, which relies on the manager posting it
        // before scanning starts again.
        host::Cec().WaitScanningStarts(++mJobs);
    }

    // Runs an operation and returns its 161 record.
    StreetPassOperationResult Run(StreetPassOperations_e op)
    {
        // Only one operation can be in flight, so once it has finished the newest record belongs
        // to it.
        Finished(mMgr->ExecuteBoxOperation(op));
        return Last();
    }

    // Uses two jobs. Most requests on messages are refused until the box is open, so tests begin
    // with this.
    void CreateAndOpen()
    {
        ASSERT_EQ(Run(STREETPASS_OP_CREATE_BOX).mucResult, STREETPASS_RESULT_SUCCESS);
        ASSERT_EQ(Run(STREETPASS_OP_OPEN_BOX).mucResult, STREETPASS_RESULT_SUCCESS);
    }

    static StreetPassMessage MessageRecord(uint16_t tag)
    {
        // The fields are given values that can be told apart after a round trip; the rest stay
        // zero.
        StreetPassMessage message{};
        message.muiGroupID = 0x42;
        message.mucMessageTypeFlag = 1;
        message.mucSendMode = 3;
        message.mucSendCount = 2;
        message.mucPropagationCount = 1;
        message.musTag = tag;
        return message;
    }

    // The body is passed by pointer and read later on the manager's thread, so the caller's vector
    // must stay alive and unchanged in size until the operation ends. The default tag and icon
    // suit tests that do not look at them.
    int Write(Bytes& body, uint16_t tag = 5, ResourceHandle icon = shMessageIcon)
    {
        const StreetPassMessage message = MessageRecord(tag);
        return mMgr->ExecuteMessageWriteOperation(kOutbox, message, body.data(), static_cast<unsigned>(body.size()),
                                                  icon, u"text");
    }

    // A loaded texture resource whose pixels are the bytes; the test holds it.
    struct Icon {
        // The texture points at these bytes and the resource points at the texture, so an Icon
        // must stay where it is between Make and Free.
        Bytes mPixels;
        GRTexture mTexture;
        RZTexture* mpResource = nullptr;

        void Make(const Bytes& pixels)
        {
            mPixels = pixels;
            mTexture.SetTextureHeader(CMTextureHeader3DS{}, static_cast<unsigned>(mPixels.size()));
            mTexture.SetTextureData(mPixels.data());
            mpResource = new RZTexture(RZResource::kUnnamed);
            // The test's own reference, which GetRefCount leaves out: 0 there means that nobody
            // else holds the icon.
            mpResource->Get();
            mpResource->SetHandle(RZResourceMgrBC::TakeHandle(mpResource));
            mpResource->SetFlags(RZResource::kFlagLoaded);
            mpResource->SetOverrideTexture(&mTexture);
        }
        ResourceHandle Handle() const { return mpResource->GetHandle(); }
        // Changes the flag alone. The resource and its pixels stay in place, so a test can make
        // the icon appear unloaded while an operation still holds it.
        void SetLoaded(bool loaded)
        {
            if (loaded)
                mpResource->SetFlags(RZResource::kFlagLoaded);
            else
                mpResource->ClearFlags(RZResource::kFlagLoaded);
        }
        // Holders besides the test's own.
        int32_t GetRefCount() const { return mpResource->GetRefCount() - 1; }
        void Free()
        {
            // The texture and pixels belong to the Icon, so they are detached before the resource
            // is deleted.
            mpResource->SetOverrideTexture(nullptr);
            mTexture.SetTextureData(nullptr);
            mpResource->Release();
            delete mpResource;
            mpResource = nullptr;
        }
    };

    // The icons' handles, for default arguments.
    static inline ResourceHandle shBoxIcon = 0;
    // Static because a default argument cannot name a non-static member. SetUp assigns both
    // handles anew for each test.
    static inline ResourceHandle shMessageIcon = 0;

    Icon mBoxIcon;
    Icon mMessageIcon;
    std::unique_ptr<GLFakeLogicMgr> mLogic;
    std::unique_ptr<GOGameObjMgr> mObjects;
    GOGameObj* mReceiver = nullptr;
    std::unique_ptr<GEStreetPassMgr> mMgr;
    int32_t mJobs = 0;
};

TEST_F(GEStreetPassMgrTest, BoxIsCreatedAndMessagesRoundTrip)
{
    EXPECT_FALSE(host::Cec().HasBox(kTitle));
    const StreetPassOperationResult created = Run(STREETPASS_OP_CREATE_BOX);
    EXPECT_EQ(created.mucOperation, STREETPASS_OP_CREATE_BOX);
    EXPECT_EQ(created.mucResult, STREETPASS_RESULT_SUCCESS);
    // Box operations concern no message, so the record carries the "no message" id and no data.
    EXPECT_EQ(created.miMessageID, kNoStreetPassMessageID);
    EXPECT_EQ(created.mpData, nullptr);
    ASSERT_TRUE(host::Cec().HasBox(kTitle));
    EXPECT_EQ(host::Cec().BoxIcon(kTitle), kIconBytes);
    EXPECT_EQ(host::Cec().BoxName(kTitle), u"Test box");
    EXPECT_EQ(Run(STREETPASS_OP_OPEN_BOX).mucResult, STREETPASS_RESULT_SUCCESS);

    Bytes body = {'p', 'a', 's', 's'};
    Finished(Write(body, 0x3344));
    const StreetPassOperationResult written = Last();
    EXPECT_EQ(written.mucOperation, STREETPASS_OP_WRITE_MESSAGE);
    EXPECT_EQ(written.mucResult, STREETPASS_RESULT_SUCCESS);
    // Message ids are indices into the manager's table, so the first message gets 0.
    EXPECT_EQ(written.miMessageID, 0);
    EXPECT_EQ(written.mMessage.musTag, 0x3344);
    EXPECT_EQ(written.mMessage.muiGroupID, 0x42u);
    EXPECT_EQ(written.mpData, body.data());
    EXPECT_EQ(written.muiDataSize, 4u);
    EXPECT_EQ(host::Cec().MessageCount(kTitle, kOutbox), 1u);
    // The manager has let go of the icon by the time the write has ended.
    EXPECT_EQ(mMessageIcon.GetRefCount(), 0);

    unsigned count = 0;
    uint16_t tag = 0;
    unsigned size = 0;
    StreetPassMessageID id = kNoStreetPassMessageID;
    EXPECT_TRUE(mMgr->BoxGetMessageCount(kOutbox, count));
    EXPECT_EQ(count, 1u);
    EXPECT_TRUE(mMgr->MessageGetTag(kOutbox, 0, tag));
    EXPECT_EQ(tag, 0x3344);
    EXPECT_TRUE(mMgr->MessageGetBodySize(kOutbox, 0, size));
    EXPECT_EQ(size, 4u);
    EXPECT_TRUE(mMgr->MessageIndexToMessageID(kOutbox, 0, id));
    EXPECT_EQ(id, 0);
    // One message is stored, so index 1 is past the end: the call fails and also overwrites the 0
    // left in id by the call before.
    EXPECT_FALSE(mMgr->MessageIndexToMessageID(kOutbox, 1, id));
    EXPECT_EQ(id, kNoStreetPassMessageID);

    // Filled with 0xEE to show where the copy stops: the message has 4 bytes, the limit given is
    // 3, and the fourth byte must keep its filling. The record also reports 3, the size copied,
    // not 4.
    Bytes readBack(16, 0xEE);
    Finished(mMgr->ExecuteMessageReadOperation(kOutbox, 0, readBack.data(), 3));
    const StreetPassOperationResult read = Last();
    EXPECT_EQ(read.mucResult, STREETPASS_RESULT_SUCCESS);
    EXPECT_EQ(read.miMessageID, 0);
    EXPECT_EQ(read.mMessage.musTag, 0x3344);
    EXPECT_EQ(read.mMessage.mucSendMode, 3);
    EXPECT_EQ(read.mMessage.mucPropagationCount, 1);
    EXPECT_EQ(read.mMessage.mCreationDate.year, 2000u);
    EXPECT_EQ(read.mpData, readBack.data());
    EXPECT_EQ(read.muiDataSize, 3u);
    // At most the buffer's size is copied.
    EXPECT_EQ(readBack,
              (Bytes{'p', 'a', 's', 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));

    Finished(mMgr->ExecuteMessageDeleteOperation(kOutbox, 0));
    EXPECT_EQ(Last().mucResult, STREETPASS_RESULT_SUCCESS);
    EXPECT_EQ(Last().miMessageID, 0);
    EXPECT_EQ(host::Cec().MessageCount(kTitle, kOutbox), 0u);
    // Scanning is paused while an operation runs and must be on again afterwards.
    EXPECT_TRUE(host::Cec().IsScanning());

    EXPECT_EQ(Run(STREETPASS_OP_CLOSE_BOX).mucResult, STREETPASS_RESULT_SUCCESS);
    // Queries answer false once the box is closed.
    EXPECT_FALSE(mMgr->BoxGetMessageCount(kOutbox, count));
    // Deleting by title is accepted here because the box has just been closed; with the box open
    // the same request is refused.
    EXPECT_EQ(Run(STREETPASS_OP_DELETE_BOX_BY_TITLE).mucResult, STREETPASS_RESULT_SUCCESS);
    EXPECT_FALSE(host::Cec().HasBox(kTitle));
}

// Refused requests are answered at once, without the thread.
TEST_F(GEStreetPassMgrTest, RefusedRequestsPostResultTwoAtOnce)
{
    struct Case {
        const char* what;
        std::function<int(GEStreetPassMgr&)> request;
        StreetPassOperations_e op;
    };
    Bytes body(4);
    // The record names the operation that was asked for, even one that is no box operation, so the
    // logic can match the answer to its request.
    const std::vector<Case> closedBox = {
        {"close", [](GEStreetPassMgr& m) { return m.ExecuteBoxOperation(STREETPASS_OP_CLOSE_BOX); },
         STREETPASS_OP_CLOSE_BOX},
        {"commit", [](GEStreetPassMgr& m) { return m.ExecuteBoxOperation(STREETPASS_OP_COMMIT_BOX); },
         STREETPASS_OP_COMMIT_BOX},
        {"write", [&](GEStreetPassMgr&) { return Write(body); }, STREETPASS_OP_WRITE_MESSAGE},
        {"delete all", [](GEStreetPassMgr& m) { return m.ExecuteMessageDeleteAllOperation(kInbox); },
         STREETPASS_OP_DELETE_ALL_MESSAGES},
        {"no operation", [](GEStreetPassMgr& m) { return m.ExecuteBoxOperation(STREETPASS_OP_NONE); },
         STREETPASS_OP_NONE},
        {"not a box operation", [](GEStreetPassMgr& m) { return m.ExecuteBoxOperation(STREETPASS_OP_WRITE_MESSAGE); },
         STREETPASS_OP_WRITE_MESSAGE},
    };
    for (const Case& c : closedBox) {
        EXPECT_EQ(c.request(*mMgr), GEStreetPassMgr::kRequestRefused) << c.what;
        EXPECT_EQ(Last().mucOperation, c.op) << c.what;
        EXPECT_EQ(Last().mucResult, STREETPASS_RESULT_FAILED) << c.what;
        EXPECT_EQ(Last().miMessageID, kNoStreetPassMessageID) << c.what;
    }
    CreateAndOpen();
    // Compared again after the refusals: an unchanged count shows that none of them reached the
    // thread.
    const int32_t starts = host::Cec().ScanningStarts();
    EXPECT_EQ(mMgr->ExecuteBoxOperation(STREETPASS_OP_OPEN_BOX), GEStreetPassMgr::kRequestRefused);
    EXPECT_EQ(Last().mucOperation, STREETPASS_OP_OPEN_BOX);
    EXPECT_EQ(Last().mucResult, STREETPASS_RESULT_FAILED);
    EXPECT_EQ(mMgr->ExecuteBoxOperation(STREETPASS_OP_DELETE_BOX_BY_TITLE), GEStreetPassMgr::kRequestRefused);
    // An icon that is not loaded is refused when the request is made, and so is a handle that
    // belongs to no resource (the next write but one).
    mMessageIcon.SetLoaded(false);
    EXPECT_EQ(Write(body), GEStreetPassMgr::kRequestRefused);
    EXPECT_EQ(Write(body, 0, 0x12345678), GEStreetPassMgr::kRequestRefused);
    EXPECT_EQ(host::Cec().ScanningStarts(), starts);
    EXPECT_EQ(mMgr->GetCurrentOperation(), STREETPASS_OP_NONE);

    // The limit itself is already out of range. The box is still open, so it is the title id that
    // gets the close refused.
    mMgr->SetTitleUniqueId(GEStreetPassMgr::kTitleUniqueIdLimit);
    EXPECT_EQ(mMgr->ExecuteBoxOperation(STREETPASS_OP_CLOSE_BOX), GEStreetPassMgr::kRequestRefused);
}

// Ids the table does not hold are refused instead of indexing past it.
TEST_F(GEStreetPassMgrTest, ReadAndDeleteOfUnknownIdsAreRefused)
{
    CreateAndOpen();
    Bytes body(4);
    Finished(Write(body));
    Bytes buffer(8);
    // After one write the table holds id 0 alone: -1 lies before it, 1 is the first free place,
    // and 40 is beyond the initial capacity of 32.
    for (StreetPassMessageID id : {-1, 1, 40}) {
        EXPECT_EQ(mMgr->ExecuteMessageReadOperation(kOutbox, id, buffer.data(), 8), GEStreetPassMgr::kRequestRefused);
        EXPECT_EQ(Last().mucOperation, STREETPASS_OP_READ_MESSAGE);
        EXPECT_EQ(Last().mucResult, STREETPASS_RESULT_FAILED);
        EXPECT_EQ(mMgr->ExecuteMessageDeleteOperation(kOutbox, id), GEStreetPassMgr::kRequestRefused);
        EXPECT_EQ(Last().mucOperation, STREETPASS_OP_DELETE_MESSAGE);
    }
}

TEST_F(GEStreetPassMgrTest, MessageIdsAreTableIndicesThatGrowBySixteen)
{
    // Ids made from different numbers differ in their first byte alone, which is enough for the
    // table to keep them apart.
    const auto make = [](uint8_t n) {
        nn::cec::MessageId id{};
        id.bytes[0] = n;
        id.bytes[7] = 0xA0;
        return id;
    };
    EXPECT_EQ(mMgr->GetMessageIdCapacity(), 32u);
    // A new id takes the next free index and a known one keeps its own: 7 gives 0, 3 gives 1, and
    // 7 gives 0 again.
    EXPECT_EQ(mMgr->CecMessageIDToKorvaneMessageID(make(7)), 0);
    EXPECT_EQ(mMgr->CecMessageIDToKorvaneMessageID(make(3)), 1);
    EXPECT_EQ(mMgr->CecMessageIDToKorvaneMessageID(make(7)), 0);
    // These 30 ids fill the table exactly: 10 gets index 2 and 39 gets 31, making 32 entries with
    // the two above.
    for (uint8_t n = 10; n < 40; ++n)
        EXPECT_EQ(mMgr->CecMessageIDToKorvaneMessageID(make(n)), n - 8);
    EXPECT_EQ(mMgr->GetMessageIdCount(), 32u);
    EXPECT_EQ(mMgr->GetMessageIdCapacity(), 32u);
    // The 33rd id does not fit, so the table grows from 32 to 48 and the id gets index 32. Indices
    // given out earlier must survive this, as the last line checks.
    EXPECT_EQ(mMgr->CecMessageIDToKorvaneMessageID(make(200)), 32);
    EXPECT_EQ(mMgr->GetMessageIdCapacity(), 48u);
    EXPECT_EQ(mMgr->CecMessageIDToKorvaneMessageID(make(3)), 1);
}

TEST_F(GEStreetPassMgrTest, ResultTableMapsFullWordsByOperationAndStep)
{
    using M = GEStreetPassMgr;
    struct Case {
        StreetPassOperations_e op;
        // Matters for writing a message, which has several steps; the other operations use
        // STEP_ANY in this table.
        M::Step step;
        uint32_t code;
        StreetPassResults_e expected;
    };
    // The same word can mean different results. 0xC8810BEF is a plain failure for creating a box,
    // PLATFORM_11 for opening one and PLATFORM_18 for the write step of a message. The step counts
    // too: 0xC8A10BF0 gives PLATFORM_4 at STEP_WRITE but FAILED at STEP_BODY. A pair that has no
    // entry ends as FAILED.
    const Case cases[] = {
        {STREETPASS_OP_CREATE_BOX, M::STEP_ANY, 0xC8A10BF0, STREETPASS_RESULT_PLATFORM_4},
        {STREETPASS_OP_CREATE_BOX, M::STEP_ANY, 0xE0E10BFD, STREETPASS_RESULT_PLATFORM_5},
        {STREETPASS_OP_CREATE_BOX, M::STEP_ANY, 0xC8E1086A, STREETPASS_RESULT_PLATFORM_7},
        {STREETPASS_OP_CREATE_BOX, M::STEP_ANY, 0xC8E10868, STREETPASS_RESULT_PLATFORM_8},
        {STREETPASS_OP_CREATE_BOX, M::STEP_ANY, 0xC8E10867, STREETPASS_RESULT_PLATFORM_9},
        {STREETPASS_OP_CREATE_BOX, M::STEP_ANY, 0xC8E10BE9, STREETPASS_RESULT_PLATFORM_10},
        {STREETPASS_OP_CREATE_BOX, M::STEP_ANY, 0xC8810BEF, STREETPASS_RESULT_FAILED},
        {STREETPASS_OP_OPEN_BOX, M::STEP_ANY, 0xC8A10BF0, STREETPASS_RESULT_PLATFORM_4},
        {STREETPASS_OP_OPEN_BOX, M::STEP_ANY, 0xC8810BEA, STREETPASS_RESULT_PLATFORM_6},
        {STREETPASS_OP_OPEN_BOX, M::STEP_ANY, 0xC8810BEF, STREETPASS_RESULT_PLATFORM_11},
        {STREETPASS_OP_OPEN_BOX, M::STEP_ANY, 0xE0E10BFD, STREETPASS_RESULT_FAILED},
        {STREETPASS_OP_COMMIT_BOX, M::STEP_ANY, 0xC8A10BF0, STREETPASS_RESULT_PLATFORM_4},
        {STREETPASS_OP_DELETE_OPEN_BOX, M::STEP_ANY, 0xC8A10BF0, STREETPASS_RESULT_PLATFORM_4},
        {STREETPASS_OP_DELETE_BOX_BY_TITLE, M::STEP_ANY, 0xC8A10BF0, STREETPASS_RESULT_PLATFORM_4},
        {STREETPASS_OP_DELETE_BOX_BY_TITLE, M::STEP_ANY, 0xC8810BEA, STREETPASS_RESULT_FAILED},
        {STREETPASS_OP_WRITE_MESSAGE, M::STEP_WRITE, 0xC8A10BF0, STREETPASS_RESULT_PLATFORM_4},
        {STREETPASS_OP_WRITE_MESSAGE, M::STEP_BODY, 0xC8A10BF0, STREETPASS_RESULT_FAILED},
        {STREETPASS_OP_WRITE_MESSAGE, M::STEP_CREATE, 0xE0E10BFD, STREETPASS_RESULT_PLATFORM_5},
        {STREETPASS_OP_WRITE_MESSAGE, M::STEP_BODY, 0xE0E10BFD, STREETPASS_RESULT_PLATFORM_5},
        {STREETPASS_OP_WRITE_MESSAGE, M::STEP_WRITE, 0xE0E10BFD, STREETPASS_RESULT_FAILED},
        {STREETPASS_OP_WRITE_MESSAGE, M::STEP_CREATE, 0xE0E10BEE, STREETPASS_RESULT_PLATFORM_12},
        {STREETPASS_OP_WRITE_MESSAGE, M::STEP_WRITE, 0xE0E10BEE, STREETPASS_RESULT_PLATFORM_12},
        {STREETPASS_OP_WRITE_MESSAGE, M::STEP_CREATE, 0xC8E10BE9, STREETPASS_RESULT_PLATFORM_13},
        {STREETPASS_OP_WRITE_MESSAGE, M::STEP_WRITE, 0xC8E10869, STREETPASS_RESULT_PLATFORM_13},
        {STREETPASS_OP_WRITE_MESSAGE, M::STEP_ICON, 0xC8810BEA, STREETPASS_RESULT_PLATFORM_14},
        {STREETPASS_OP_WRITE_MESSAGE, M::STEP_BODY, 0xC8A10BF2, STREETPASS_RESULT_PLATFORM_15},
        {STREETPASS_OP_WRITE_MESSAGE, M::STEP_WRITE, 0xC8E10865, STREETPASS_RESULT_PLATFORM_16},
        {STREETPASS_OP_WRITE_MESSAGE, M::STEP_WRITE, 0xC8E10866, STREETPASS_RESULT_PLATFORM_17},
        {STREETPASS_OP_WRITE_MESSAGE, M::STEP_WRITE, 0xC8810BEF, STREETPASS_RESULT_PLATFORM_18},
        {STREETPASS_OP_WRITE_MESSAGE, M::STEP_WRITE, 0xE0A1086C, STREETPASS_RESULT_PLATFORM_19},
        {STREETPASS_OP_WRITE_MESSAGE, M::STEP_WRITE, 0xE0A1086D, STREETPASS_RESULT_PLATFORM_20},
        {STREETPASS_OP_READ_MESSAGE, M::STEP_ANY, 0xC8A10BF0, STREETPASS_RESULT_PLATFORM_4},
        {STREETPASS_OP_READ_MESSAGE, M::STEP_ANY, 0xE0E10BFD, STREETPASS_RESULT_PLATFORM_5},
        {STREETPASS_OP_READ_MESSAGE, M::STEP_ANY, 0xC8810BEA, STREETPASS_RESULT_PLATFORM_6},
        {STREETPASS_OP_DELETE_MESSAGE, M::STEP_ANY, 0xC8810BEA, STREETPASS_RESULT_PLATFORM_6},
        {STREETPASS_OP_DELETE_ALL_MESSAGES, M::STEP_ANY, 0xC8A10BF0, STREETPASS_RESULT_PLATFORM_4},
        {STREETPASS_OP_DELETE_ALL_MESSAGES, M::STEP_ANY, 0xE0E10BFD, STREETPASS_RESULT_FAILED},
        // Same module and description, other bits: not the platform's word.
        {STREETPASS_OP_OPEN_BOX, M::STEP_ANY, 0x80010BEF, STREETPASS_RESULT_FAILED},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(M::GetResultFromNNResult(c.op, c.step, nn::Result(c.code)), c.expected)
            << "op " << int(c.op) << " step " << int(c.step) << std::hex << " code " << c.code;
    }
}

// Injected platform words travel through the thread to the 161 record.
TEST_F(GEStreetPassMgrTest, InjectedFailuresEndOperationsWithTheirResult)
{
    std::string error;
    // The rule applies once (times=1), so the create inside CreateAndOpen below succeeds.
    ASSERT_TRUE(host::Faults().Add("cec:create:code=0xC8E1086A@times=1", error));
    EXPECT_EQ(Run(STREETPASS_OP_CREATE_BOX).mucResult, STREETPASS_RESULT_PLATFORM_7);
    EXPECT_FALSE(host::Cec().HasBox(kTitle));
    // No box exists yet, but the injected word decides the result, not the missing box.
    ASSERT_TRUE(host::Faults().Add("cec:open:code=0xC8810BEF@times=1", error));
    EXPECT_EQ(Run(STREETPASS_OP_OPEN_BOX).mucResult, STREETPASS_RESULT_PLATFORM_11);
    CreateAndOpen();

    struct Case {
        const char* rule;
        StreetPassResults_e expected;
    };
    // Each rule breaks one step of a write. 0xC8A10BF2 appears twice: at the body step it has a
    // result of its own, at the write step it falls back to FAILED. The last rule builds a word
    // that the table does not list.
    const Case writes[] = {
        {"cec:write:code=0xC8E10869", STREETPASS_RESULT_PLATFORM_13},
        {"cec:message:create:code=0xC8E10BE9", STREETPASS_RESULT_PLATFORM_13},
        {"cec:message:body:code=0xC8A10BF2", STREETPASS_RESULT_PLATFORM_15},
        {"cec:message:icon:code=0xC8810BEA", STREETPASS_RESULT_PLATFORM_14},
        {"cec:write:code=0xC8A10BF2", STREETPASS_RESULT_FAILED},
        {"cec:write:desc=7", STREETPASS_RESULT_FAILED},
    };
    Bytes body(4);
    for (const Case& c : writes) {
        ASSERT_TRUE(host::Faults().Add(std::string(c.rule) + "@times=1", error)) << error;
        Finished(Write(body));
        EXPECT_EQ(Last().mucOperation, STREETPASS_OP_WRITE_MESSAGE) << c.rule;
        EXPECT_EQ(Last().mucResult, c.expected) << c.rule;
        // A failed write reports neither an id nor the caller's buffer, and scanning still
        // resumes.
        EXPECT_EQ(Last().miMessageID, kNoStreetPassMessageID) << c.rule;
        EXPECT_EQ(Last().mpData, nullptr) << c.rule;
        EXPECT_TRUE(host::Cec().IsScanning()) << c.rule;
    }
    // None of the failed writes left a message behind, and none kept a hold on the icon.
    EXPECT_EQ(host::Cec().MessageCount(kTitle, kOutbox), 0u);
    EXPECT_EQ(mMessageIcon.GetRefCount(), 0);
}

// The second request of a frame finds the first in flight; the first
// holds its icon until it ends, and fails when the icon went meanwhile.
TEST_F(GEStreetPassMgrTest, OneOperationAtATimeWithItsIconHeld)
{
    CreateAndOpen();
    // The host keeps the clock beyond the engine's heap.
    std::shared_ptr<GatedClock> clock;
    {
        host::SystemAllocationScope system;
        clock = std::make_shared<GatedClock>();
    }
    // Installed before the write is queued, so that the thread's sleep is caught by the gate.
    host::SetClock(clock);
    std::string error;
    // The single state failure makes the thread sleep before it goes on. With the gate closed it
    // stays there, so the write is certain to be in flight during the checks that follow.
    ASSERT_TRUE(host::Faults().Add("cec:state@times=1", error));
    Bytes body(4);
    ASSERT_EQ(Write(body), GEStreetPassMgr::kRequestQueued);
    clock->WaitForSleeper();
    EXPECT_EQ(mMessageIcon.GetRefCount(), 1);
    EXPECT_FALSE(host::Cec().IsScanning());
    const size_t before = Results().size();
    EXPECT_EQ(Write(body), GEStreetPassMgr::kRequestRefused);
    EXPECT_EQ(mMgr->ExecuteBoxOperation(STREETPASS_OP_COMMIT_BOX), GEStreetPassMgr::kRequestRefused);
    // Both refusals were answered on the spot, one record each, while the first write was still
    // waiting.
    ASSERT_EQ(Results().size(), before + 2);
    EXPECT_EQ(Last().mucResult, STREETPASS_RESULT_FAILED);

    // The request was accepted with a loaded icon. Taking the flag away now shows that the thread
    // checks it again before using the pixels.
    mMessageIcon.SetLoaded(false);
    clock->Open();
    // The write was queued without Finished, so its job is counted here.
    host::Cec().WaitScanningStarts(++mJobs);
    EXPECT_EQ(Last().mucOperation, STREETPASS_OP_WRITE_MESSAGE);
    EXPECT_EQ(Last().mucResult, STREETPASS_RESULT_FAILED);
    EXPECT_EQ(mMessageIcon.GetRefCount(), 0);
    EXPECT_EQ(host::Cec().MessageCount(kTitle, kOutbox), 0u);
    // The token is back.
    EXPECT_EQ(Run(STREETPASS_OP_COMMIT_BOX).mucResult, STREETPASS_RESULT_SUCCESS);
}

// A read whose temporary buffer cannot be had ends with result 2, and the
// manager takes the next request.
TEST_F(GEStreetPassMgrTest, ReadWithoutMemoryForTheMessageFails)
{
    CreateAndOpen();
    // Far larger than the 32768-byte blocks used below to fill the heap, so no space left over can
    // hold a copy of the message.
    Bytes body(90000, 0x5A);
    Finished(Write(body));
    ASSERT_EQ(Last().mucResult, STREETPASS_RESULT_SUCCESS);
    std::vector<void*> blocks;
    // Takes blocks until the heap refuses one. The read below is still accepted and fails only on
    // the thread, when it asks for its buffer.
    while (void* block = mpMgr->TryAlloc(32768, 16, MEMHEAP_MAIN))
        blocks.push_back(block);
    Bytes buffer(16);
    Finished(mMgr->ExecuteMessageReadOperation(kOutbox, 0, buffer.data(), 16));
    EXPECT_EQ(Last().mucOperation, STREETPASS_OP_READ_MESSAGE);
    EXPECT_EQ(Last().mucResult, STREETPASS_RESULT_FAILED);
    for (void* block : blocks)
        MMHeap<MMNode>::Free(block);
    // The same read works once the blocks are back, so the failure left neither the box nor the
    // manager stuck.
    Finished(mMgr->ExecuteMessageReadOperation(kOutbox, 0, buffer.data(), 16));
    EXPECT_EQ(Last().mucResult, STREETPASS_RESULT_SUCCESS);
    // The last byte of the 16 requested comes from the message, so the buffer was filled to its
    // end.
    EXPECT_EQ(buffer[15], 0x5A);
}

TEST_F(GEStreetPassMgrTest, ArrivingMessagePostsTheStartOfTheBoxInformation)
{
    CreateAndOpen();
    nn::cec::Message message;
    ASSERT_TRUE(message.Create(kTitle, 1, 0, 0, 0, 0).IsSuccess());
    // An arrival before the receive thread holds its event would go unnoticed.
    host::Cec().WaitReceiveEventHandles(1);
    ASSERT_TRUE(host::Cec().Receive(kTitle, message));
    // Waits until the receive thread has read the box information, which it does in answer to the
    // arrival.
    host::Cec().WaitInfoReads(1);
    // Ends the threads before the lists are read, so the notice has been posted and nothing is
    // added while the test walks them.
    mMgr->Terminate();
    const std::vector<const GLPostedMessage*> posted = Posted(GEStreetPassMgr::kMsgMessageReceived);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0]->mhTarget, mReceiver->GetHandle());
    ASSERT_EQ(posted[0]->muiLength, 8u);
    // Eight bytes are expected: the beginning of the box information, not the whole of it.
    const uint8_t expected[8] = {1, 0, 0, 0, 1, 0, 0, 0};
    EXPECT_EQ(std::memcmp(posted[0]->mpPayload, expected, 8), 0);
}

TEST_F(GEStreetPassMgrTest, NoticesWithoutAReceiverAreDropped)
{
    CreateAndOpen();
    // Done after the box is open, because Run needs the records of the first two operations.
    mMgr->SetLogicReceiver(GEStreetPassMgr::kNoReceiver);
    nn::cec::Message message;
    ASSERT_TRUE(message.Create(kTitle, 1, 0, 0, 0, 0).IsSuccess());
    // An arrival before the receive thread holds its event would go unnoticed.
    host::Cec().WaitReceiveEventHandles(1);
    ASSERT_TRUE(host::Cec().Receive(kTitle, message));
    host::Cec().WaitInfoReads(1);
    // Counted after the receiver is gone: the two records from create and open remain, and the
    // refused request below must add none, though it still returns its refusal.
    const size_t results = Results().size();
    EXPECT_EQ(mMgr->ExecuteBoxOperation(STREETPASS_OP_OPEN_BOX), GEStreetPassMgr::kRequestRefused);
    mMgr->Terminate();
    EXPECT_TRUE(Posted(GEStreetPassMgr::kMsgMessageReceived).empty());
    EXPECT_EQ(Results().size(), results);
}

// Terminate ends the receive thread's wait at once; nothing more is posted.
TEST_F(GEStreetPassMgrTest, TerminateWhileWaitingStopsBothThreads)
{
    mMgr->Terminate();
    EXPECT_FALSE(mMgr->IsRunning());
    // No information was read, so the thread left its wait without taking the wake-up for an
    // arriving message.
    EXPECT_EQ(host::Cec().InfoReads(), 0);
    EXPECT_TRUE(Posted(GEStreetPassMgr::kMsgMessageReceived).empty());
    EXPECT_TRUE(Results().empty());
    // A second call must be harmless; TearDown makes one more.
    mMgr->Terminate();
}

} // namespace

} // namespace GEStreetPassMgrTest_cpp
