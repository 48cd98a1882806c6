/*
 * Drives the message boxes of nn::cec against the host's CEC service, which keeps a box in a file
 * below the system folder. A test creates a box for one title, opens it, and then writes, reads or
 * deletes messages through it, while host::Cec() shows the service's side. Resetting that service
 * stands for a restart: it forgets what is in memory and leaves the file. Other tests cover
 * limits, injected failures, cut-off files, arriving messages, paths that lead outside the system
 * folder, and the scanning state.
 */
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/cec.h"
#include "host/faults.h"
#include "nn/cec.h"
#include "nn/os.h"
#include "support/HostTest.h"

namespace CecTest_cpp {

namespace {

using namespace nn::cec;
using Bytes = std::vector<uint8_t>;
using nn::Result;

constexpr TitleId kTitle = MakeCecTitleId(0xFF000);
// Test values only.
constexpr uint32_t kPrivateId = 1;
const uint8_t kKey[kHmacKeySize] = {};
// The size is given in 16-bit units because the service takes it in bytes; sizeof(kName) therefore
// covers the whole field, with zeros after the text.
const char16_t kName[kBoxNameSize / 2] = u"Box name";
const uint8_t kIcon[] = {1, 2, 3, 4, 5, 6};

class CecTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        // The service and the fault rules are shared by the whole process, so both are cleared on
        // the way in and on the way out; a leftover box would make the next Create fail.
        host::Cec().Reset();
        host::Faults().Clear();
    }

    void TearDown() override
    {
        host::Faults().Clear();
        host::Cec().Reset();
        HostTest::TearDown();
    }

    // Creates the box but does not open it; callers need OpenMessageBox before they write. The
    // defaults are roomy, and a test of the limits passes smaller values. The one message count is
    // used for both of the box's count limits.
    static Result Create(MessageBox& box, size_t maxMessageSize = 102400, uint32_t maxMessages = 99)
    {
        return box.CreateMessageBox(kTitle, kPrivateId, kKey, sizeof(kKey), kIcon, sizeof(kIcon), kName, sizeof(kName),
                                    524288, 524288, maxMessages, maxMessages, maxMessageSize);
    }

    // Returns void because the ASSERT macros need that. A failed check leaves this helper but does
    // not stop the calling test.
    static void MakeMessage(Message& message, const Bytes& body, uint16_t tag)
    {
        // The last four numbers differ from one another so that mixed-up fields show when the
        // message is read back: 1 is the type flag, 2 the send mode, 3 the send count and 4 the
        // propagation count.
        ASSERT_TRUE(message.Create(kTitle, 0x77, 1, 2, 3, 4).IsSuccess());
        ASSERT_TRUE(message.SetIcon(kIcon, sizeof(kIcon)).IsSuccess());
        ASSERT_TRUE(message.SetInfoText(kName, sizeof(kName)).IsSuccess());
        message.SetTag(tag);
        ASSERT_TRUE(message.SetMessageBody(body.data(), body.size()).IsSuccess());
    }

    // Goes from the ID to an index, from the index to the size, and then reads by ID into a buffer
    // of just that size. The checks are EXPECT because the function returns a value; if a lookup
    // fails, the size stays 0 and the result is empty.
    static Bytes Read(MessageBox& box, CecBoxType type, const MessageId& id)
    {
        uint32_t index = 0;
        size_t size = 0;
        EXPECT_TRUE(box.GetMessageIndex(type, id, &index).IsSuccess());
        EXPECT_TRUE(box.GetMessageSize(type, index, &size).IsSuccess());
        Bytes whole(size);
        size_t read = 0;
        EXPECT_TRUE(box.ReadMessage(type, id, whole.data(), whole.size(), &read).IsSuccess());
        EXPECT_EQ(read, size);
        return whole;
    }

    // The file is named after the title: 0xFF000 shifted left by eight bits, written as eight hex
    // digits, gives 0FF00000.
    std::string BoxFile() const { return Root() + "/system/cec/0FF00000.box"; }
};

TEST_F(CecTest, MessagesSurviveInTheSystemFolderAcrossARestart)
{
    {
        MessageBox box;
        ASSERT_TRUE(Create(box).IsSuccess());
        // The file exists from creation on, although the box has not been opened yet.
        EXPECT_TRUE(std::filesystem::exists(BoxFile()));
        EXPECT_FALSE(box.IsOpened());
        ASSERT_TRUE(box.OpenMessageBox(kTitle, kPrivateId).IsSuccess());
        Message message;
        MakeMessage(message, {'h', 'e', 'l', 'l', 'o'}, 0x1234);
        MessageId first{};
        MessageId second{};
        ASSERT_TRUE(box.WriteMessage(message, CEC_BOXTYPE_OUTBOX, first).IsSuccess());
        // Writing the same message object twice stores two messages, each with its own ID.
        ASSERT_TRUE(box.WriteMessage(message, CEC_BOXTYPE_OUTBOX, second).IsSuccess());
        EXPECT_FALSE(first == second);
        // One of the two goes, so the count of 1 after the restart shows that the write and the
        // deletion both reached the file, without a call to CommitMessageBox here.
        ASSERT_TRUE(box.DeleteMessage(CEC_BOXTYPE_OUTBOX, first).IsSuccess());
    }
    // A new run reads the box from its file.
    host::Cec().Reset();
    MessageBox box;
    ASSERT_TRUE(box.OpenMessageBox(kTitle, kPrivateId).IsSuccess());
    ASSERT_EQ(box.GetBoxMessageNum(CEC_BOXTYPE_OUTBOX), 1u);
    EXPECT_EQ(box.GetBoxMessageNum(CEC_BOXTYPE_INBOX), 0u);
    MessageId id{};
    ASSERT_TRUE(box.GetMessageId(CEC_BOXTYPE_OUTBOX, 0, &id).IsSuccess());
    // These are the bytes of the whole message, not just its body; Import rebuilds the fields from
    // them.
    const Bytes whole = Read(box, CEC_BOXTYPE_OUTBOX, id);
    Message read;
    ASSERT_TRUE(read.Import(whole.data(), whole.size()));
    EXPECT_EQ(read.GetGroupId(), 0x77u);
    EXPECT_EQ(read.GetMessageTypeFlag(), 1);
    EXPECT_EQ(read.GetSendMode(), 2);
    EXPECT_EQ(read.GetSendCount(), 3);
    EXPECT_EQ(read.GetPropagationCount(), 4);
    EXPECT_EQ(read.GetTag(), 0x1234);
    // The creation date comes from the virtual clock, which starts in the year 2000.
    EXPECT_EQ(read.GetCreationDate().year, 2000u);
    EXPECT_EQ(Bytes(read.GetMessageBody(), read.GetMessageBody() + read.GetMessageBodySize()),
              Bytes("hello", "hello" + 5));
    EXPECT_EQ(host::Cec().BoxIcon(kTitle), Bytes(kIcon, kIcon + sizeof(kIcon)));
    EXPECT_EQ(host::Cec().BoxName(kTitle), u"Box name");

    ASSERT_TRUE(box.DeleteAllMessages(CEC_BOXTYPE_OUTBOX).IsSuccess());
    // Deleting the box removes its file and also closes this object.
    ASSERT_TRUE(box.DeleteMessageBox().IsSuccess());
    EXPECT_FALSE(std::filesystem::exists(BoxFile()));
    EXPECT_FALSE(box.IsOpened());
}

TEST_F(CecTest, BoxRefusesWhatDoesNotFit)
{
    MessageBox box;
    // At most 300 bytes a message and one message a box, small enough for a single write to reach
    // the limit.
    ASSERT_TRUE(Create(box, 300, 1).IsSuccess());
    EXPECT_EQ(Create(box).GetDescription(), kDescriptionBoxExists);
    Message message;
    MakeMessage(message, Bytes(10), 0);
    MessageId id{};
    EXPECT_EQ(box.WriteMessage(message, CEC_BOXTYPE_OUTBOX, id).GetDescription(), kDescriptionNotOpen);
    ASSERT_TRUE(box.OpenMessageBox(kTitle, kPrivateId).IsSuccess());
    EXPECT_EQ(box.OpenMessageBox(kTitle, kPrivateId).GetDescription(), kDescriptionAlreadyOpen);
    ASSERT_TRUE(box.WriteMessage(message, CEC_BOXTYPE_OUTBOX, id).IsSuccess());
    EXPECT_EQ(box.WriteMessage(message, CEC_BOXTYPE_OUTBOX, id).GetDescription(), kDescriptionBoxFull);
    Message large;
    MakeMessage(large, Bytes(100), 0);
    // The size limit covers more than the body: 100 bytes of body are refused under a limit of
    // 300, while 10 bytes fit. The inbox is used because it is still empty, so a full box cannot
    // be the cause.
    EXPECT_EQ(box.WriteMessage(large, CEC_BOXTYPE_INBOX, id).GetDescription(), kDescriptionTooLarge);
    // Eight bytes cannot hold even the 10-byte body, so the read has to be refused.
    Bytes small(8);
    size_t read = 0;
    EXPECT_EQ(box.ReadMessage(CEC_BOXTYPE_OUTBOX, id, small.data(), small.size(), &read).GetDescription(),
              kDescriptionTooLarge);
    // The message lies in the outbox; the same ID finds nothing in the inbox.
    EXPECT_EQ(box.DeleteMessage(CEC_BOXTYPE_INBOX, id).GetDescription(), kDescriptionNoMessage);
}

// Injected result words come back bit for bit from the call they name.
TEST_F(CecTest, InjectedResultWordsAreReturnedWhole)
{
    MessageBox box;
    ASSERT_TRUE(Create(box).IsSuccess());
    ASSERT_TRUE(box.OpenMessageBox(kTitle, kPrivateId).IsSuccess());
    Message message;
    MakeMessage(message, Bytes(4), 0);
    MessageId id{};
    ASSERT_TRUE(box.WriteMessage(message, CEC_BOXTYPE_OUTBOX, id).IsSuccess());

    // One injected fault: the rule to add, the call it should hit, and the full result word
    // expected back.
    struct Case {
        const char* rule;
        std::function<Result()> call;
        uint32_t expected;
    };
    // The calls capture the box, message and ID by reference and share them, so a call that got
    // past its fault would disturb the cases after it. The read case passes null pointers and
    // relies on the fault being returned before they are used.
    const std::vector<Case> cases = {
        {"cec:write:code=0xC8A10BF0", [&] { return box.WriteMessage(message, CEC_BOXTYPE_OUTBOX, id); }, 0xC8A10BF0},
        {"cec:read:code=0xE0E10BFD", [&] { return box.ReadMessage(CEC_BOXTYPE_OUTBOX, id, nullptr, 0, nullptr); },
         0xE0E10BFD},
        {"cec:index:code=0xC8810BEA",
         [&] {
             uint32_t i = 0;
             return box.GetMessageIndex(CEC_BOXTYPE_OUTBOX, id, &i);
         },
         0xC8810BEA},
        {"cec:commit:code=0xC8A10BF0", [&] { return box.CommitMessageBox(); }, 0xC8A10BF0},
        {"cec:deletemessage:code=0xC8810BEA", [&] { return box.DeleteMessage(CEC_BOXTYPE_OUTBOX, id); }, 0xC8810BEA},
        {"cec:deleteall:code=0xC8A10BF0", [&] { return box.DeleteAllMessages(CEC_BOXTYPE_OUTBOX); }, 0xC8A10BF0},
        {"cec:message:create:code=0xE0E10BEE",
         [&] {
             // A separate object, so that the shared message keeps its contents.
             Message m;
             return m.Create(kTitle, 0, 0, 0, 0, 0);
         },
         0xE0E10BEE},
        {"cec:message:body:code=0xC8A10BF2", [&] { return message.SetMessageBody("x", 1); }, 0xC8A10BF2},
        {"cec:create:code=0xC8E1086A",
         [&] {
             // The title already has a box, which without the fault would give
             // kDescriptionBoxExists; the injected word has to win.
             MessageBox other;
             return Create(other);
         },
         0xC8E1086A},
        {"cec:open:desc=20",
         [&] {
             // This rule names a description instead of a full word, so the expected value is
             // built from the CEC module and the number 20.
             MessageBox other;
             return other.OpenMessageBox(kTitle, kPrivateId);
         },
         Result::MakeFailure(kModuleCec, 20).GetPrintableBits()},
    };
    std::string error;
    for (const Case& c : cases) {
        // With times=1 a rule is used up by the one call it is meant for and cannot fail a later
        // case.
        ASSERT_TRUE(host::Faults().Add(std::string(c.rule) + "@times=1", error)) << error;
        EXPECT_EQ(c.call().GetPrintableBits(), c.expected) << c.rule;
    }
    // A failed call must change nothing: the write added no second message, and neither deletion
    // took the first one away.
    EXPECT_EQ(box.GetBoxMessageNum(CEC_BOXTYPE_OUTBOX), 1u);
}

// A damaged box file is not read past its end: the title has no box.
TEST_F(CecTest, TruncatedBoxFilesAreRefused)
{
    {
        // The inner scope ends the box object before its file is read and cut.
        MessageBox box;
        ASSERT_TRUE(Create(box).IsSuccess());
        ASSERT_TRUE(box.OpenMessageBox(kTitle, kPrivateId).IsSuccess());
        Message message;
        MakeMessage(message, Bytes(40, 9), 3);
        MessageId id{};
        ASSERT_TRUE(box.WriteMessage(message, CEC_BOXTYPE_INBOX, id).IsSuccess());
    }
    std::ifstream in(BoxFile(), std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const Bytes whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // From an empty file up to one that lacks just its last byte, so even the smallest loss has to
    // be noticed.
    for (size_t length : {size_t(0), size_t(3), size_t(40), size_t(170), whole.size() - 1}) {
        {
            // The stream closes at the end of this scope, which puts the bytes on disk before the
            // service looks at them.
            std::ofstream out(BoxFile(), std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(whole.data()), static_cast<std::streamsize>(length));
        }
        // Without the reset the service could answer from memory instead of reading the shortened
        // file.
        host::Cec().Reset();
        EXPECT_FALSE(host::Cec().HasBox(kTitle)) << length;
    }
    Message parsed;
    // Import gets the first 20 bytes of the box file, which are no whole message, and has to
    // return false.
    EXPECT_FALSE(parsed.Import(whole.data(), 20));
}

TEST_F(CecTest, ArrivingMessageSignalsTheReceiveEventAndShowsInTheInformation)
{
    MessageBox box;
    // The box is left closed on purpose: a message can arrive for a title whose box exists but is
    // not open.
    ASSERT_TRUE(Create(box).IsSuccess());
    nn::os::Event event;
    ASSERT_TRUE(CecControl::GetCecRecvEventHandle(&event).IsSuccess());
    EXPECT_FALSE(event.TryWait());

    std::filesystem::create_directories(Root() + "/system/incoming/FF000");
    std::ofstream(Root() + "/system/incoming/FF000/hello.msg") << "hi there";
    // The path is relative to the system folder, and its FF000 folder carries the number kTitle is
    // made from.
    ASSERT_TRUE(host::Cec().ReceiveFile("incoming/FF000/hello.msg"));
    EXPECT_TRUE(event.TryWait());
    // The first TryWait used up the signal, so one arrival is seen once.
    EXPECT_FALSE(event.TryWait());

    uint8_t info[kBoxInfoMaxSize] = {};
    ASSERT_TRUE(CecControl::GetCecInfoBuffer(kTitle, info, sizeof(info)).IsSuccess());
    EXPECT_EQ(info[0], 1);  // in the inbox
    EXPECT_EQ(info[4], 1);  // arrived since last opened
    EXPECT_EQ(info[16], 8); // body size of the first entry

    // Opening the box resets the count of new arrivals, which the second look at the information
    // shows as 0; the message itself stays.
    ASSERT_TRUE(box.OpenMessageBox(kTitle, kPrivateId).IsSuccess());
    size_t size = 0;
    ASSERT_TRUE(box.GetMessageBodySize(CEC_BOXTYPE_INBOX, 0, &size).IsSuccess());
    EXPECT_EQ(size, 8u);
    ASSERT_TRUE(CecControl::GetCecInfoBuffer(kTitle, info, sizeof(info)).IsSuccess());
    EXPECT_EQ(info[4], 0);

    // After this the event is no longer signalled, although the next file is still received.
    CecControl::CloseCecRecvEventHandle(&event);
    ASSERT_TRUE(host::Cec().ReceiveFile("incoming/FF000/hello.msg"));
    EXPECT_FALSE(event.TryWait());
}

TEST_F(CecTest, ScriptedFilesStayInsideTheSystemFolder)
{
    MessageBox box;
    ASSERT_TRUE(Create(box).IsSuccess());
    std::ofstream(Root() + "/outside.msg") << "x";
    std::filesystem::create_directories(Root() + "/system/FF000");
    // The link itself lies inside the system folder, so a check of the path's text alone would let
    // it through; its target is outside.
    std::filesystem::create_symlink(Root() + "/outside.msg", Root() + "/system/FF000/link.msg");
    // Among these are a path that climbs out, an absolute path, the link to the outside and a file
    // that does not exist.
    for (const char* file : {"../outside.msg", "/etc/hostname", "FF000/link.msg", "FF000/missing.msg", ""})
        EXPECT_FALSE(host::Cec().ReceiveFile(file)) << file;
    EXPECT_EQ(host::Cec().MessageCount(kTitle, CEC_BOXTYPE_INBOX), 0u);
}

TEST_F(CecTest, WithoutTheServiceEveryCallFails)
{
    host::Config().noCec = true;
    MessageBox box;
    EXPECT_EQ(Create(box).GetDescription(), kDescriptionNotAvailable);
    EXPECT_EQ(box.OpenMessageBox(kTitle, kPrivateId).GetDescription(), kDescriptionNotAvailable);
    // Starts as the opposite of the expected value, so the idle state must come from the call.
    // Unlike the box calls, GetCecState succeeds without the service.
    uint8_t state = kCecStateScanning;
    ASSERT_TRUE(CecControl::GetCecState(&state).IsSuccess());
    EXPECT_EQ(state, kCecStateIdle);
}

TEST_F(CecTest, StateIsIdleOnlyWhileScanningIsStopped)
{
    uint8_t state = kCecStateIdle;
    ASSERT_TRUE(CecControl::GetCecState(&state).IsSuccess());
    EXPECT_EQ(state, kCecStateScanning);
    ASSERT_TRUE(CecControl::StopScanning().IsSuccess());
    ASSERT_TRUE(CecControl::GetCecState(&state).IsSuccess());
    EXPECT_EQ(state, kCecStateIdle);
    std::string error;
    // This rule does not fail the call: for one query the state reads as scanning although
    // scanning is stopped.
    ASSERT_TRUE(host::Faults().Add("cec:state@times=1", error));
    ASSERT_TRUE(CecControl::GetCecState(&state).IsSuccess());
    EXPECT_EQ(state, kCecStateScanning);
    ASSERT_TRUE(CecControl::StartScanning().IsSuccess());
    EXPECT_TRUE(host::Cec().IsScanning());
    // Counts calls of StartScanning; the scanning that was already on at the start of the test is
    // not included.
    EXPECT_EQ(host::Cec().ScanningStarts(), 1);
}

} // namespace

} // namespace CecTest_cpp
