/*
 * Drives the control one platform answer at a time, against fake tables that record the operations
 * it starts. A test sends a request, checks the recorded names, then delivers the matching result
 * with Result, upon which the control takes its next step. Start has to come first; it leaves the
 * control probing, with an open in flight that still needs its answer. The box state and message
 * count are statics that outlive a control, so SetUp and TearDown both put them back.
 */
#include "Gamelogic/Common/Manager/StreetPassControl.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../Util/UtilityObjFixture.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPIUtil.h"
#include "Engine/GameObj/GameObjectTypes.h"

namespace StreetPassControlTest_cpp {

namespace {

using SP = StreetPassControl;

// The engine's pass-by operations as the control calls them, recorded; the
// test answers each with the result message the engine would post.
class StreetPassControlTest : public UtilityObjFixture {
protected:
    // The fakes capture nothing and find the running test through this pointer. W dereferences it,
    // so the fakes can be called only between SetUp and TearDown.
    static StreetPassControlTest*& Current()
    {
        static StreetPassControlTest* current = nullptr;
        return current;
    }
    static StreetPassControlTest& W() { return *Current(); }

    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        Current() = this;
        SP::smiBoxState = SP::BOX_UNKNOWN;
        SP::smuiNbMessage = 0;
        // Replace fills the whole copy, so it has to run before the entries below are set;
        // afterwards it would overwrite them.
        Replace(gpAPI3DS, m3DS);
        m3DS.SetLogicStreetPass = [](GameObjHandle handle, GetObjParams*) { W().mhReceiver = handle; };
        m3DS.StreetPassSetInfo = [](uint32_t box, uint32_t, const char* key, ResourceHandle, const char16_t* title) {
            W().muiBoxId = box;
            // Records whether a key of 32 characters came in, not the key itself.
            W().mbKeyGiven = key != nullptr && std::string(key).size() == 32;
            W().mTitle = title;
        };
        m3DS.StreetPassResetScanningDebugOnly = [] { return W().Call("reset"); };
        m3DS.StreetPassBoxCreate = [] { return W().Op("create"); };
        m3DS.StreetPassBoxOpen = [] { return W().Op("open"); };
        m3DS.StreetPassBoxClose = [] { return W().Op("close"); };
        m3DS.StreetPassBoxDelete = [] { return W().Op("delete"); };
        m3DS.StreetPassMessageDeleteAll = [](bool inbox) {
            EXPECT_TRUE(inbox);
            return W().Op("delete all");
        };
        // The count is handed back through the reference during the call, so unlike an open or a
        // write it needs no Result afterwards.
        m3DS.StreetPassBoxGetMessageCount = [](bool inbox, uint32_t& count) {
            EXPECT_TRUE(inbox);
            count = W().muiInbox;
            return W().Call("count");
        };
        // The expectations run on each write, retries included. The body is read inside the call,
        // while the control still owns the block.
        m3DS.StreetPassMessageWrite = [](bool inbox, const StreetPassMessage& message, void* body, uint32_t size,
                                         ResourceHandle, const char16_t* text) {
            EXPECT_FALSE(inbox);
            EXPECT_EQ(message.mucMessageTypeFlag, 3);
            EXPECT_EQ(message.mucSendMode, 3);
            EXPECT_EQ(message.mucSendCount, 255);
            EXPECT_EQ(message.mucPropagationCount, 1);
            EXPECT_EQ(size, 4u);
            EXPECT_EQ(*static_cast<const uint32_t*>(body), 0xDEADBEEFu);
            EXPECT_EQ(std::u16string(text), u"Vantor");
            return W().Op("write");
        };
        Replace(gpAPIUtil, mUtil);
        // A fixed value keeps whatever the control draws the same from run to run.
        mUtil.Rand = [] { return 1234u; };
        mUtil.MemoryAlloc = [](uint32_t size) -> void* {
            void* block = ::operator new(size);
            W().mLive.insert(block);
            return block;
        };
        mUtil.MemoryFree = [](void* block) {
            // Erasing gives 1 only for a block that MemoryAlloc handed out and that has not been
            // freed yet, so a second free or a foreign pointer fails the test.
            EXPECT_EQ(W().mLive.erase(block), 1u);
            ::operator delete(block);
        };
        Replace(gpAPIHUD, mHUD);
        // The string handle is the CRC itself, which lets the tests compare window texts directly
        // with the control's constants.
        mHUD.FindStringFromCRC = [](uint32_t crc) -> StringHandle { return crc; };

        // Registers an object under the name of the settings screen, so that SettingsTold can
        // count the box-changed messages that reach it.
        mGameObjMgr->SetObjectHandle(GAMEOBJ_BASE, SP::kSettingsScreenName, Built("settings")->GetHandle());
    }

    void TearDown() override
    {
        // Undone in reverse, so a table that was replaced twice would end up with its oldest
        // pointer.
        for (auto it = mRestore.rbegin(); it != mRestore.rend(); ++it)
            (*it)();
        SP::smiBoxState = SP::BOX_UNKNOWN;
        SP::smuiNbMessage = 0;
        Current() = nullptr;
        UtilityObjFixture::TearDown();
    }

    // Points the global at a copy held by the fixture. Entries that the test does not set keep the
    // previous table's functions if there was one.
    template <class Family>
    void Replace(Family*& global, Family& copy)
    {
        if (global != nullptr)
            copy = *global;
        copy.FillNotInit();
        // The old pointer is captured by value and the global by reference, so this must be pushed
        // before the global changes on the next line.
        mRestore.push_back([&global, previous = global] { global = previous; });
        global = &copy;
    }

    // For operations that end later: 0 is returned at once and the outcome follows when the test
    // calls Result.
    uint32_t Op(const std::string& name)
    {
        mCalls.push_back(name);
        return 0;
    }
    // For calls that are complete when they return, so no result message is due.
    bool Call(const std::string& name)
    {
        mCalls.push_back(name);
        return true;
    }

    // The control, constructed, initialised and probing.
    void Start()
    {
        // Can be called again within a test, which then works with a new control. Start itself
        // does not touch the static box state, so that carries over between rounds.
        mControl = Object("StreetPassControl");
        GLLogicInstance* instance = Instance(mControl);
        // The three set-up calls run outside a frame and need the instance pushed by hand. The
        // frame after them is the one in which the probe's open is seen.
        GLLogicMgrBC::PushLogicInstance(instance);
        instance->Constructor();
        instance->Init();
        instance->PostInit();
        GLLogicMgrBC::PopLogicInstance();
        Frames(1);
    }

    SP& Control() { return *As<SP>(mControl); }

    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            Frame(mControl, kStep);
    }

    // The engine's answer to the operation in flight, then a few frames.
    void Result(uint8_t operation, uint8_t result, int frames = 2)
    {
        // The frame count is part of a check. One frame shows that the next operation starts on
        // the very next update; five or ten show that nothing more follows.
        StreetPassOperationResult record{};
        record.mucOperation = operation;
        record.mucResult = result;
        Send(mControl, SP::kMsgOperationEnded, &record);
        Frames(frames);
    }

    void Request(uint32_t id, int frames = 2)
    {
        Send(mControl, id, nullptr);
        Frames(frames);
    }

    // Swapping empties the record, so a check sees just the operations started since the last
    // take.
    std::vector<std::string> TakeCalls()
    {
        std::vector<std::string> calls;
        calls.swap(mCalls);
        return calls;
    }

    size_t SettingsTold() const { return Received("settings", SP::kMsgBoxChanged); }

    static constexpr float kStep = 1.0f / 30.0f;
    using Calls = std::vector<std::string>;

    API3DS m3DS{};
    APIUtil mUtil{};
    APIHUD mHUD{};
    std::vector<std::function<void()>> mRestore;
    std::vector<std::string> mCalls;
    std::set<void*> mLive;
    GOGameObj* mControl = nullptr;
    GameObjHandle mhReceiver = kNoGameObjHandle;
    uint32_t muiBoxId = 0;
    bool mbKeyGiven = false;
    std::u16string mTitle;
    uint32_t muiInbox = 0;
};

TEST_F(StreetPassControlTest, SetUpDescribesTheBoxAndProbes)
{
    Start();
    EXPECT_EQ(mhReceiver, mControl->GetHandle());
    EXPECT_EQ(muiBoxId, SP::kBoxId);
    EXPECT_TRUE(mbKeyGiven);
    EXPECT_EQ(mTitle, u"Vantor");
    EXPECT_EQ(TakeCalls(), Calls{"open"});
    EXPECT_TRUE(Control().IsProbing());
    EXPECT_TRUE(Control().IsBusy());
}

// The ten frames after the failure would show a second open if the control tried again. A read
// request then returns to STATE_ACTIVE without any platform call, as there is no box to open.
TEST_F(StreetPassControlTest, WithoutTheServiceThereIsNoBoxAndNoRetry)
{
    Start();
    TakeCalls();
    Result(STREETPASS_OP_OPEN_BOX, STREETPASS_RESULT_FAILED, 10);
    EXPECT_EQ(SP::smiBoxState, SP::BOX_NONE);
    EXPECT_FALSE(SP::IsBoxExist());
    EXPECT_FALSE(Control().IsBusy());
    EXPECT_TRUE(TakeCalls().empty());
    // A read with no box ends at once.
    Request(SP::kMsgRequestRead, 5);
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_EQ(CurrentState(mControl), SP::STATE_ACTIVE);
}

// The probe ends with the successful open, before the close is answered. A closed box still counts
// as existing.
TEST_F(StreetPassControlTest, ProbeOfAnExistingBoxClosesIt)
{
    Start();
    Result(STREETPASS_OP_OPEN_BOX, STREETPASS_RESULT_SUCCESS);
    EXPECT_EQ(SP::smiBoxState, SP::BOX_OPEN);
    EXPECT_FALSE(Control().IsProbing());
    Result(STREETPASS_OP_CLOSE_BOX, STREETPASS_RESULT_SUCCESS);
    EXPECT_EQ(TakeCalls(), (Calls{"open", "close"}));
    EXPECT_EQ(SP::smiBoxState, SP::BOX_CLOSED);
    EXPECT_TRUE(SP::IsBoxExist());
}

// The open answered with result 11 leaves no box, so the write starts with a create. The rest of
// the chain is write, retries, close, each step waiting for the result of the one before.
TEST_F(StreetPassControlTest, WriteWithoutABoxCreatesItWritesAndCloses)
{
    Start();
    Result(STREETPASS_OP_OPEN_BOX, STREETPASS_RESULT_PLATFORM_11);
    EXPECT_EQ(SP::smiBoxState, SP::BOX_NONE);
    TakeCalls();

    Request(SP::kMsgRequestWrite);
    EXPECT_EQ(CurrentState(mControl), SP::STATE_WRITING_MESSAGE);
    EXPECT_EQ(TakeCalls(), Calls{"create"});
    // The single frame covers both the new box state and the first write.
    Result(STREETPASS_OP_CREATE_BOX, STREETPASS_RESULT_SUCCESS, 1);
    EXPECT_EQ(SP::smiBoxState, SP::BOX_OPEN);
    EXPECT_EQ(SettingsTold(), 1u);
    EXPECT_EQ(TakeCalls(), Calls{"write"});

    // Results 14 to 18 retry on the next update, until another result.
    for (uint8_t retry = STREETPASS_RESULT_PLATFORM_14; retry <= STREETPASS_RESULT_PLATFORM_18; ++retry) {
        // Each of these results is answered by exactly one new write. With five of them the
        // control has written six times when the success below arrives.
        Result(STREETPASS_OP_WRITE_MESSAGE, retry, 1);
        EXPECT_EQ(TakeCalls(), Calls{"write"}) << int{retry};
    }
    Result(STREETPASS_OP_WRITE_MESSAGE, STREETPASS_RESULT_SUCCESS);
    EXPECT_EQ(Control().GetMessageWindow().mhText, SP::kTextWritten);
    EXPECT_EQ(Control().GetMessageWindow().mahCaptions[0], SP::kMessageTitle);
    EXPECT_EQ(TakeCalls(), Calls{"close"});
    Result(STREETPASS_OP_CLOSE_BOX, STREETPASS_RESULT_SUCCESS, 5);
    EXPECT_EQ(SP::smiBoxState, SP::BOX_CLOSED);
    EXPECT_EQ(CurrentState(mControl), SP::STATE_ACTIVE);
    EXPECT_TRUE(TakeCalls().empty());
    // Every body given to a write was released once its result came.
    EXPECT_TRUE(mLive.empty());
}

// The result decides what happens to the box. After 19 or 20 a text is shown and the box is
// deleted; after 4 the window stays without text and the box is merely closed.
TEST_F(StreetPassControlTest, WriteFailuresTable)
{
    struct Case {
        uint8_t result;
        uint32_t text;
        const char* next;
    };
    const Case cases[] = {
        {STREETPASS_RESULT_PLATFORM_19, SP::kTextWriteRefused, "delete"},
        {STREETPASS_RESULT_PLATFORM_20, SP::kTextWriteFailed, "delete"},
        {STREETPASS_RESULT_PLATFORM_4, TextWindowComponent::kNoString, "close"},
    };
    for (const Case& c : cases) {
        // The previous row ended with a close or delete still unanswered, so the static state is
        // set by hand before a new control starts.
        SP::smiBoxState = SP::BOX_CLOSED;
        Start();
        Result(STREETPASS_OP_OPEN_BOX, STREETPASS_RESULT_SUCCESS);
        Result(STREETPASS_OP_CLOSE_BOX, STREETPASS_RESULT_SUCCESS);
        TakeCalls();
        Request(SP::kMsgRequestWrite);
        Result(STREETPASS_OP_OPEN_BOX, STREETPASS_RESULT_SUCCESS, 1);
        EXPECT_EQ(TakeCalls(), (Calls{"open", "write"}));
        Result(STREETPASS_OP_WRITE_MESSAGE, c.result, 3);
        EXPECT_EQ(Control().GetMessageWindow().mhText, c.text) << int{c.result};
        EXPECT_EQ(TakeCalls(), Calls{c.next}) << int{c.result};
        // The body has to be released after a failed write as well, not just after a successful
        // one.
        EXPECT_TRUE(mLive.empty()) << int{c.result};
    }
}

// A failed create leaves no box behind, so neither a close nor a delete may follow. Results 7 and
// 10 share one text.
TEST_F(StreetPassControlTest, CreateFailuresEndTheWrite)
{
    struct Case {
        uint8_t result;
        uint32_t text;
    };
    for (const Case& c :
         {Case{STREETPASS_RESULT_PLATFORM_9, SP::kTextTooManyBoxes},
          Case{STREETPASS_RESULT_PLATFORM_7, SP::kTextNoRoom}, Case{STREETPASS_RESULT_PLATFORM_10, SP::kTextNoRoom}}) {
        Start();
        Result(STREETPASS_OP_OPEN_BOX, STREETPASS_RESULT_PLATFORM_11);
        Request(SP::kMsgRequestWrite);
        // Drops the open and create recorded so far, so the empty check at the end speaks for the
        // time after the failure.
        TakeCalls();
        Result(STREETPASS_OP_CREATE_BOX, c.result, 5);
        EXPECT_EQ(Control().GetMessageWindow().mhText, c.text);
        EXPECT_EQ(SP::smiBoxState, SP::BOX_NONE);
        EXPECT_EQ(CurrentState(mControl), SP::STATE_ACTIVE);
        EXPECT_TRUE(TakeCalls().empty()) << int{c.result};
    }
}

// A request that arrives while an operation is in flight is kept, not run at once. The read goes
// open, count, close, and the deletion then opens the box again for itself.
TEST_F(StreetPassControlTest, DeleteBoxDuringAReadRunsAfterTheReadClosed)
{
    Start();
    Result(STREETPASS_OP_OPEN_BOX, STREETPASS_RESULT_SUCCESS);
    Result(STREETPASS_OP_CLOSE_BOX, STREETPASS_RESULT_SUCCESS);
    TakeCalls();
    muiInbox = 3;

    Request(SP::kMsgMessageReceived);
    EXPECT_EQ(TakeCalls(), Calls{"open"});
    Request(SP::kMsgRequestDeleteBox);
    // The open from the read is still unanswered, so no delete may start here.
    EXPECT_TRUE(TakeCalls().empty());
    Result(STREETPASS_OP_OPEN_BOX, STREETPASS_RESULT_SUCCESS);
    EXPECT_EQ(TakeCalls(), (Calls{"count", "close"}));
    // The read took its count from the three messages in muiInbox; GetNbMessages below must report
    // the same number.
    EXPECT_EQ(SP::smuiNbMessage, 3u);
    unsigned int n = 0;
    SP::GetNbMessages(n);
    EXPECT_EQ(n, 3u);

    Result(STREETPASS_OP_CLOSE_BOX, STREETPASS_RESULT_SUCCESS, 3);
    // Deleting works on an open box, so the kept request begins with its own open although the
    // read has just closed the box.
    EXPECT_EQ(TakeCalls(), Calls{"open"});
    EXPECT_EQ(CurrentState(mControl), SP::STATE_DELETE_BOX);
    Result(STREETPASS_OP_OPEN_BOX, STREETPASS_RESULT_SUCCESS, 1);
    EXPECT_EQ(TakeCalls(), Calls{"delete"});
    Result(STREETPASS_OP_DELETE_OPEN_BOX, STREETPASS_RESULT_SUCCESS, 5);
    EXPECT_EQ(SP::smiBoxState, SP::BOX_NONE);
    // The count covers the whole test, so the read and the deletion together produced one notice.
    EXPECT_EQ(SettingsTold(), 1u);
    EXPECT_EQ(CurrentState(mControl), SP::STATE_ACTIVE);
    EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(StreetPassControlTest, DeletingReceivedMessagesEmptiesTheCount)
{
    Start();
    Result(STREETPASS_OP_OPEN_BOX, STREETPASS_RESULT_SUCCESS);
    Result(STREETPASS_OP_CLOSE_BOX, STREETPASS_RESULT_SUCCESS);
    // Starts from a count that is not zero, or the check for zero below would prove nothing.
    SP::smuiNbMessage = 3;
    TakeCalls();

    Request(SP::kMsgRequestDeleteMessages);
    Result(STREETPASS_OP_OPEN_BOX, STREETPASS_RESULT_SUCCESS, 1);
    EXPECT_EQ(TakeCalls(), (Calls{"open", "delete all"}));
    // The count is already cleared when the deletion has been started, before its result comes in.
    EXPECT_EQ(SP::smuiNbMessage, 0u);
    Result(STREETPASS_OP_DELETE_ALL_MESSAGES, STREETPASS_RESULT_SUCCESS);
    EXPECT_EQ(TakeCalls(), Calls{"close"});
    Result(STREETPASS_OP_CLOSE_BOX, STREETPASS_RESULT_SUCCESS, 5);
    EXPECT_EQ(SP::smiBoxState, SP::BOX_CLOSED);
    EXPECT_TRUE(TakeCalls().empty());
}

// The box never opened, so the failed request ends without a close. The second read shows that the
// failure did not leave the control waiting.
TEST_F(StreetPassControlTest, FailedOpenEndsTheRequest)
{
    Start();
    Result(STREETPASS_OP_OPEN_BOX, STREETPASS_RESULT_SUCCESS);
    Result(STREETPASS_OP_CLOSE_BOX, STREETPASS_RESULT_SUCCESS);
    TakeCalls();
    Request(SP::kMsgRequestRead);
    Result(STREETPASS_OP_OPEN_BOX, STREETPASS_RESULT_PLATFORM_5, 5);
    EXPECT_EQ(CurrentState(mControl), SP::STATE_ACTIVE);
    EXPECT_EQ(TakeCalls(), Calls{"open"});
    // The next request runs.
    Request(SP::kMsgRequestRead);
    EXPECT_EQ(TakeCalls(), Calls{"open"});
}

// The scan reset comes before the open that leads to the deletion. The test stops with that open
// in flight, so the delete itself is not reached.
TEST_F(StreetPassControlTest, ResetRequestDeletesTheBox)
{
    Start();
    Result(STREETPASS_OP_OPEN_BOX, STREETPASS_RESULT_SUCCESS);
    Result(STREETPASS_OP_CLOSE_BOX, STREETPASS_RESULT_SUCCESS);
    TakeCalls();
    Request(SP::kMsgResetAndDeleteBox);
    EXPECT_EQ(TakeCalls(), (Calls{"reset", "open"}));
    EXPECT_EQ(CurrentState(mControl), SP::STATE_DELETE_BOX);
}

} // namespace

} // namespace StreetPassControlTest_cpp
