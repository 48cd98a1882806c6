// Pass-by message service: one message box per title with an inbox and an
// outbox, messages written to and read from them, the system's scanning
// for other consoles, and the event raised when a message arrives.
//
// Failures are result words of module kModuleCec. The host fails with its
// own descriptions (kDescription...); every call also consults a fault
// point ("cec:open", "cec:write"... see each call) through which a test or
// --fault injects any result word, e.g. cec:open:code=0xC8810BEF.
#pragma once

#include <cstddef>
#include <cstdint>

#include "nn/result.h"

namespace nn::os {
class Event;
}

namespace nn::cec {

inline namespace CTR {

constexpr uint32_t kModuleCec = 66;

// Host failures.
constexpr uint32_t kDescriptionNotAvailable = 1; // --no-cec
constexpr uint32_t kDescriptionNoBox = 2;        // no box for the title
constexpr uint32_t kDescriptionBoxExists = 3;    // create: the title has a box
constexpr uint32_t kDescriptionNotOpen = 4;      // the box object is not open
constexpr uint32_t kDescriptionAlreadyOpen = 5;
constexpr uint32_t kDescriptionNoMessage = 6; // unknown message id or index
constexpr uint32_t kDescriptionBoxFull = 7;   // message count or bytes
constexpr uint32_t kDescriptionTooLarge = 8;  // message above the box's limit, buffer too small
constexpr uint32_t kDescriptionBadArgument = 9;
constexpr uint32_t kDescriptionStore = 10; // the box could not be stored

using TitleId = uint32_t;

// The title id of a box: the title's unique id and a variation.
constexpr TitleId MakeCecTitleId(uint32_t uniqueId, uint8_t variation = 0)
{
    return (uniqueId << 8) | variation;
}

enum CecBoxType : uint8_t { CEC_BOXTYPE_INBOX = 0, CEC_BOXTYPE_OUTBOX = 1 };

constexpr size_t kMessageIdSize = 8;
constexpr size_t kHmacKeySize = 32;
constexpr size_t kBoxNameSize = 128;  // bytes: 64 UTF-16 characters
constexpr size_t kInfoTextSize = 128; // bytes
constexpr size_t kBoxInfoMaxSize = 584;

struct MessageId {
    uint8_t bytes[kMessageIdSize];
    bool operator==(const MessageId&) const = default;
};

// A date in the platform's 12-byte form.
struct CecTimestamp {
    uint32_t year;
    uint8_t month;
    uint8_t day;
    uint8_t week;
    uint8_t hour;
    uint8_t minute;
    uint8_t second;
    uint16_t millisecond;
};
static_assert(sizeof(CecTimestamp) == 12);

// Memory the service may ask of the application.
class CecAllocatorInterface {
public:
    virtual ~CecAllocatorInterface() = default;
    virtual void* Allocate(size_t size, size_t alignment) = 0;
    virtual void Free(void* p) = 0;
};

// Service states GetCecState reports.
constexpr uint8_t kCecStateScanning = 0;
constexpr uint8_t kCecStateIdle = 1; // scanning stopped: boxes may be used

class CecControl {
public:
    // Installs the handler of scripted "cec FILE" events.
    static Result Initialize(CecAllocatorInterface& allocator);
    static Result Finalize();

    // Fault points cec:stop and cec:start.
    static Result StopScanning();
    static Result StartScanning();
    // kCecStateIdle once scanning is stopped; fault point cec:state makes
    // it report kCecStateScanning.
    static Result GetCecState(uint8_t* state);

    // Makes event (automatic reset, not signalled) the one the service
    // signals when a message arrives, until it is closed.
    static Result GetCecRecvEventHandle(nn::os::Event* event);
    static void CloseCecRecvEventHandle(nn::os::Event* event);

    // The box-information block of the title (fault point cec:info):
    //   0 u32 messages in the inbox, 4 u32 messages arrived since the box
    //   was last opened, then one 16-byte entry per inbox message (message
    //   id, u32 body size, u16 tag, u16 zero) while room is left.
    // Writes at most size bytes; the block is at most kBoxInfoMaxSize.
    static Result GetCecInfoBuffer(TitleId title, void* buffer, size_t size);
};

// A message being built for writing, or parsed from bytes read from a box.
class Message {
public:
    Message();
    ~Message();
    Message(const Message&) = delete;
    Message& operator=(const Message&) = delete;

    // Fault point cec:message:create.
    Result Create(TitleId title, uint32_t groupId, uint8_t typeFlag, uint8_t sendMode, uint8_t sendCount,
                  uint8_t propagationCount);
    // Fault points cec:message:icon, cec:message:info, cec:message:body.
    Result SetIcon(const void* data, size_t size);
    Result SetInfoText(const char16_t* text, size_t bytes);
    void SetTag(uint16_t tag);
    Result SetMessageBody(const void* data, size_t size);

    // Parses a whole message as ReadMessage returns it; false (and the
    // message left empty) when the bytes do not hold one.
    bool Import(const void* data, size_t size);

    uint32_t GetGroupId() const;
    uint8_t GetMessageTypeFlag() const;
    uint8_t GetSendMode() const;
    uint8_t GetSendCount() const;
    uint8_t GetPropagationCount() const;
    uint16_t GetTag() const;
    uint32_t GetSessionId() const;
    CecTimestamp GetCreationDate() const;
    CecTimestamp GetSendDate() const;
    CecTimestamp GetReceiveDate() const;
    const uint8_t* GetMessageBody() const;
    size_t GetMessageBodySize() const;

    struct Data;
    const Data& GetData() const { return *mpData; }

private:
    Data* mpData;
};

// The application's view of its title's box. Its counts and lists are
// those of the service at each call.
class MessageBox {
public:
    MessageBox() = default;
    ~MessageBox();
    MessageBox(const MessageBox&) = delete;
    MessageBox& operator=(const MessageBox&) = delete;

    // Makes the title's box (fault point cec:create); the box is not opened.
    // The private id and the key are not kept by the host.
    Result CreateMessageBox(TitleId title, uint32_t privateId, const uint8_t* hmacKey, size_t hmacKeySize,
                            const void* icon, size_t iconSize, const char16_t* name, size_t nameBytes, size_t inboxSize,
                            size_t outboxSize, uint32_t inboxMessages, uint32_t outboxMessages, size_t maxMessageSize);
    // Fault point cec:open.
    Result OpenMessageBox(TitleId title, uint32_t privateId);
    void CloseMessageBox();
    bool IsOpened() const;
    // Fault point cec:commit.
    Result CommitMessageBox();
    // Deletes the open box and closes it (fault point cec:deletebox).
    Result DeleteMessageBox();
    // Deletes the box of a title that is not open (fault point cec:deletebox).
    static Result DeleteMessageBox(TitleId title);

    // Fault point cec:write. id receives the new message's id.
    Result WriteMessage(const Message& message, CecBoxType box, MessageId& id);
    // Fault point cec:index.
    Result GetMessageIndex(CecBoxType box, const MessageId& id, uint32_t* index) const;
    // Size of the whole message at index, as ReadMessage returns it.
    Result GetMessageSize(CecBoxType box, uint32_t index, size_t* size) const;
    // Reads the whole message (fault point cec:read).
    Result ReadMessage(CecBoxType box, const MessageId& id, void* buffer, size_t size, size_t* read);
    // Fault points cec:deletemessage, cec:deleteall.
    Result DeleteMessage(CecBoxType box, const MessageId& id);
    Result DeleteAllMessages(CecBoxType box);

    // 0 when the box is not open.
    uint32_t GetBoxMessageNum(CecBoxType box) const;
    Result GetMessageTag(CecBoxType box, uint32_t index, uint16_t* tag) const;
    Result GetMessageBodySize(CecBoxType box, uint32_t index, size_t* size) const;
    Result GetMessageId(CecBoxType box, uint32_t index, MessageId* id) const;

private:
    // Written and read under the service's lock.
    TitleId mTitle = 0;
    bool mOpened = false;
};

} // namespace CTR
} // namespace nn::cec
