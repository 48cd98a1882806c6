// Pass-by message service over boxes held by the host: in memory, and
// unless tests ask otherwise in the --system folder (store.cpp). One lock
// guards every box, every box object's open state and the observers.
#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

#include "../host/warn.h"
#include "cec_internal.h"
#include "host/applet.h"
#include "host/cec.h"
#include "host/faults.h"
#include "host/host.h"
#include "nn/fnd.h"
#include "nn/os.h"

namespace nn::cec {

namespace {

using detail::Box;
using detail::MessageData;

// All of the service's state. changed is notified when scanningStarts, infoReads or events grows,
// which is what the Wait functions of CecHost wait for.
struct Service {
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    // Boxes created or loaded so far. Map entries do not move when others are added, so a Box
    // pointer from Find stays valid until that title is erased, provided the lock is held.
    std::map<TitleId, Box> boxes;
    bool memory = false;
    bool scanning = true;
    int32_t scanningStarts = 0;
    int32_t infoReads = 0;
    // Registered by the application and not owned here. Each must stay alive until
    // CloseCecRecvEventHandle removes it.
    std::vector<nn::os::Event*> events;
    CecAllocatorInterface* allocator = nullptr;
};

// Never destroyed: engine threads may still call in while the process exits.
Service& State()
{
    static Service* service = [] {
        host::SystemAllocationScope system;
        return new Service;
    }();
    return *service;
}

Result Failure(uint32_t description)
{
    return Result::MakeFailure(kModuleCec, description);
}

// The result an armed fault point injects, or success.
Result Injected(const char* point)
{
    host::Fault fault;
    if (!host::Faults().Check(point, &fault))
        return ResultSuccess();
    return fault.ResultFor(kModuleCec, kDescriptionBadArgument);
}

// The service's refusal of a call before it acts: no service, or a fault.
Result Refusal(const char* point)
{
    // A disabled service takes precedence, so no fault point is consulted then. Callers ask before
    // they take the service lock.
    if (host::Config().noCec)
        return Failure(kDescriptionNotAvailable);
    return Injected(point);
}

// A byte field of a created message (its icon or body), set whole.
Result SetBytes(const char* point, bool created, std::vector<uint8_t>& field, const void* data, size_t size)
{
    const Result refused = Refusal(point);
    if (refused.IsFailure())
        return refused;
    // Null data is accepted with a size of zero, which empties the field. A message that was never
    // created takes no data.
    if (!created || (data == nullptr && size != 0))
        return Failure(kDescriptionBadArgument);
    host::SystemAllocationScope system;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    field.assign(bytes, bytes + size);
    return ResultSuccess();
}

// Lock held. The title's box, read from its file on first use.
Box* Find(Service& s, TitleId title)
{
    const auto found = s.boxes.find(title);
    if (found != s.boxes.end())
        return &found->second;
    Box box;
    // A miss is not remembered, so a later call tries the file again. In memory mode the disk is
    // not looked at and only boxes already in the map exist.
    if (s.memory || !detail::LoadBox(detail::BoxPath(title), title, box))
        return nullptr;
    return &s.boxes.emplace(title, std::move(box)).first->second;
}

// Lock held.
Result Store(const Service& s, const Box& box)
{
    // Memory mode reports success without writing. The box need not be in the map yet, and
    // CreateMessageBox uses this to store a box before adding it.
    if (s.memory || detail::SaveBox(detail::BoxPath(box.title), box))
        return ResultSuccess();
    host::detail::Warn("cannot store the pass-by box in \"%s\"", detail::BoxPath(box.title).c_str());
    return Failure(kDescriptionStore);
}

CecTimestamp Now()
{
    // The values are given by position, so their order here has to match the order of the fields
    // in CecTimestamp, with the day of the week between day and hour.
    const nn::fnd::DateTimeParameters p = nn::fnd::DateTime::GetNow().GetParameters();
    return {static_cast<uint32_t>(p.year),  static_cast<uint8_t>(p.month),       static_cast<uint8_t>(p.day),
            static_cast<uint8_t>(p.week),   static_cast<uint8_t>(p.hour),        static_cast<uint8_t>(p.minute),
            static_cast<uint8_t>(p.second), static_cast<uint16_t>(p.milliSecond)};
}

// Takes the box's next id for a new message.
MessageId NextId(Box& box)
{
    MessageId id{};
    // Writes the counter with its lowest byte first: 258 becomes the bytes 2, 1 and then zeros.
    // Inbox and outbox draw on the same counter, so an id is not shared between the two boxes of a
    // title.
    const uint64_t value = box.nextId++;
    for (size_t i = 0; i < kMessageIdSize; ++i)
        id.bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    return id;
}

// Adds up the encoded sizes, headers and icons included as far as the encoding holds them, since
// the box limits are measured in encoded bytes and not in body bytes.
size_t BoxBytes(const std::vector<MessageData>& messages)
{
    size_t bytes = 0;
    for (const MessageData& message : messages)
        bytes += detail::EncodedSize(message);
    return bytes;
}

// Lock held. Whether the message fits the box beside the others.
Result CheckRoom(const Box& box, int which, const MessageData& message)
{
    // The limit for a single message is tested first, so an oversized message is reported as too
    // large even when the box is also full.
    const std::vector<MessageData>& messages = box.messages[which];
    const size_t size = detail::EncodedSize(message);
    if (size > box.maxMessageSize)
        return Failure(kDescriptionTooLarge);
    // An exact fit is allowed: with 900 of 1000 bytes used, a message of 100 goes in and one of
    // 101 does not. The count must still be below its maximum before the message is added.
    if (messages.size() >= box.maxMessages[which] || BoxBytes(messages) + size > box.boxSize[which])
        return Failure(kDescriptionBoxFull);
    return ResultSuccess();
}

// Gives the index used by messages, boxSize and maxMessages: 1 for the outbox, and 0, the inbox,
// for any other value.
int BoxIndex(CecBoxType box)
{
    return box == CEC_BOXTYPE_OUTBOX ? 1 : 0;
}

// Searches from the front and writes the index only on a match. The pointer is into the vector, so
// it ends with the next change to that box or when the lock is released.
const MessageData* FindMessage(const Box& box, CecBoxType type, const MessageId& id, uint32_t* index = nullptr)
{
    const std::vector<MessageData>& messages = box.messages[BoxIndex(type)];
    for (size_t i = 0; i < messages.size(); ++i) {
        if (messages[i].id == id) {
            if (index != nullptr)
                *index = static_cast<uint32_t>(i);
            return &messages[i];
        }
    }
    return nullptr;
}

// Accepts a null box so that callers can pass the result of Find directly. A closed or missing box
// then looks the same as an index out of range.
const MessageData* MessageAt(const Box* box, CecBoxType type, uint32_t index)
{
    if (box == nullptr || index >= box->messages[BoxIndex(type)].size())
        return nullptr;
    return &box->messages[BoxIndex(type)][index];
}

// Lock held. The box-information block of CecControl::GetCecInfoBuffer.
std::vector<uint8_t> InfoBlock(const Box& box)
{
    // Two 32-bit words, the inbox count and the arrivals since the box was last opened, are
    // followed by one entry of 16 bytes per inbox message, lowest byte first. Two messages give 8
    // + 2 * 16 = 40 bytes.
    std::vector<uint8_t> block;
    const auto put32 = [&block](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            block.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    put32(static_cast<uint32_t>(box.messages[0].size()));
    put32(box.arrived);
    for (const MessageData& message : box.messages[0]) {
        // The 16 is one entry: the id, 4 bytes of body size, 2 of tag and 2 zeros. Entries are
        // left out whole once the limit is reached, while the count in the first word still covers
        // the entire inbox.
        if (block.size() + 16 > kBoxInfoMaxSize)
            break;
        block.insert(block.end(), message.id.bytes, message.id.bytes + kMessageIdSize);
        put32(static_cast<uint32_t>(message.body.size()));
        block.push_back(static_cast<uint8_t>(message.tag));
        block.push_back(static_cast<uint8_t>(message.tag >> 8));
        block.push_back(0);
        block.push_back(0);
    }
    return block;
}

// Files of "cec FILE" stay inside the --system folder.
bool ResolveSystemFile(const std::string& file, std::filesystem::path& resolved)
{
    namespace fs = std::filesystem;
    const fs::path relative(file);
    // An absolute path is refused because joining it to the root would discard the root.
    if (file.empty() || relative.is_absolute())
        return false;
    for (const fs::path& part : relative) {
        // Compares whole path components, so a file name such as "a..b" is still accepted.
        if (part == "..")
            return false;
    }
    std::error_code error;
    const fs::path root = fs::canonical(host::Config().systemDir, error);
    if (error)
        return false;
    // Resolves symbolic links, which the check on the text of the path cannot see. It also fails
    // for a file that does not exist.
    resolved = fs::canonical(root / relative, error);
    if (error)
        return false;
    // Compares component by component and not as strings: below a root of /data/sys, the path
    // /data/system/x differs at the second component. The root lies above the file only if all of
    // its components matched.
    const auto [end, unused] = std::mismatch(root.begin(), root.end(), resolved.begin(), resolved.end());
    (void)unused;
    return end == root.end();
}

bool ParseUniqueId(const std::string& text, uint32_t& uniqueId)
{
    // The text is read as hexadecimal with no more than six characters, so "00123" gives 0x123.
    // uniqueId is left alone on failure.
    if (text.empty() || text.size() > 6)
        return false;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 16);
    // strtoul stops at the first character it cannot use. "12g" stops at the g and is refused
    // instead of being read as 0x12.
    if (*end != '\0')
        return false;
    uniqueId = static_cast<uint32_t>(value);
    return true;
}

// Bodies of scripted messages are read whole: larger files are refused
// before they are read (no box takes a message this large).
constexpr uintmax_t kMaxScriptedBody = 1u << 20;

// A message from another console arrives in the title's inbox.
bool ReceiveData(TitleId title, const MessageData& message)
{
    host::SystemAllocationScope system;
    Service& s = State();
    std::lock_guard lock(s.mutex);
    Box* box = Find(s, title);
    // Only a title that has created its box can receive, and nothing is created here on its
    // behalf.
    if (box == nullptr)
        return false;
    MessageData arrived = message;
    arrived.title = title;
    arrived.created = true;
    // Checked before an id is taken, so a message that does not fit uses none up.
    if (CheckRoom(*box, 0, arrived).IsFailure())
        return false;
    arrived.id = NextId(*box);
    // Read after NextId has moved the counter on, so it is one above the number in the id: a
    // message with id 7 gets session 8.
    arrived.sessionId = static_cast<uint32_t>(box->nextId);
    arrived.received = Now();
    box->messages[0].push_back(std::move(arrived));
    ++box->arrived;
    // If the box cannot be stored, the message and the arrival count are taken back so that memory
    // does not show a message that was reported as dropped. The id is not given out again.
    if (Store(s, *box).IsFailure()) {
        box->messages[0].pop_back();
        --box->arrived;
        return false;
    }
    // Signalled with the lock held, so CloseCecRecvEventHandle cannot return while an event is in
    // use here, and its owner may destroy it afterwards.
    for (nn::os::Event* event : s.events)
        event->Signal();
    return true;
}

} // namespace

inline namespace CTR {

// CecControl

Result CecControl::Initialize(CecAllocatorInterface& allocator)
{
    {
        // This lock ends before SetCecHandler takes the applet's own, so the two are not held
        // together.
        Service& s = State();
        std::lock_guard lock(s.mutex);
        s.allocator = &allocator;
    }
    // From here on, pass-by events reach ReceiveFile on the applet thread. Without a handler the
    // applet drops them with a warning.
    host::Applet().SetCecHandler([](const std::string& file) { host::Cec().ReceiveFile(file); });
    return ResultSuccess();
}

Result CecControl::Finalize()
{
    // Events that come after this are dropped by the applet. A delivery already under way is not
    // waited for.
    host::Applet().SetCecHandler(nullptr);
    Service& s = State();
    std::lock_guard lock(s.mutex);
    s.allocator = nullptr;
    return ResultSuccess();
}

Result CecControl::StopScanning()
{
    const Result refused = Refusal("cec:stop");
    if (refused.IsFailure())
        return refused;
    Service& s = State();
    std::lock_guard lock(s.mutex);
    s.scanning = false;
    return ResultSuccess();
}

Result CecControl::StartScanning()
{
    Service& s = State();
    const Result refused = Refusal("cec:start");
    std::lock_guard lock(s.mutex);
    // Counted even when refused: the caller has finished with the box.
    ++s.scanningStarts;
    // Wakes WaitScanningStarts. The waiter cannot go on until this function gives up the lock, so
    // it also sees the value of scanning set below.
    s.changed.notify_all();
    if (refused.IsFailure())
        return refused;
    s.scanning = true;
    return ResultSuccess();
}

Result CecControl::GetCecState(uint8_t* state)
{
    if (state == nullptr)
        return Failure(kDescriptionBadArgument);
    Service& s = State();
    // This fault point does not make the call fail. It makes the service look busy, so the state
    // reads as scanning even after StopScanning.
    const bool busy = !host::Config().noCec && host::Faults().Check("cec:state");
    std::lock_guard lock(s.mutex);
    // Without the service nothing scans.
    *state = (host::Config().noCec || !s.scanning) && !busy ? kCecStateIdle : kCecStateScanning;
    return ResultSuccess();
}

Result CecControl::GetCecRecvEventHandle(nn::os::Event* event)
{
    if (event == nullptr)
        return Failure(kDescriptionBadArgument);
    host::SystemAllocationScope system;
    event->Initialize(false);
    Service& s = State();
    std::lock_guard lock(s.mutex);
    // An event registered twice is kept once and so is signalled once per message, though each
    // call initializes it again.
    if (std::find(s.events.begin(), s.events.end(), event) == s.events.end())
        s.events.push_back(event);
    s.changed.notify_all();
    return ResultSuccess();
}

void CecControl::CloseCecRecvEventHandle(nn::os::Event* event)
{
    Service& s = State();
    std::lock_guard lock(s.mutex);
    // Does nothing for an event that is not registered. No waiter is notified, since they wait
    // only for the number to grow.
    s.events.erase(std::remove(s.events.begin(), s.events.end(), event), s.events.end());
}

Result CecControl::GetCecInfoBuffer(TitleId title, void* buffer, size_t size)
{
    host::SystemAllocationScope system;
    Service& s = State();
    {
        std::lock_guard lock(s.mutex);
        // Counted before the call can be refused or fail, so WaitInfoReads also sees attempts that
        // returned no data.
        ++s.infoReads;
        s.changed.notify_all();
    }
    const Result refused = Refusal("cec:info");
    if (refused.IsFailure())
        return refused;
    if (buffer == nullptr)
        return Failure(kDescriptionBadArgument);
    std::lock_guard lock(s.mutex);
    const Box* box = Find(s, title);
    if (box == nullptr)
        return Failure(kDescriptionNoBox);
    const std::vector<uint8_t> block = InfoBlock(*box);
    // Copies as much as fits and does not report the length. A buffer of 20 bytes gets both
    // leading words and the first 12 bytes of the first entry, while in a larger buffer the bytes
    // past the block keep their old values.
    std::memcpy(buffer, block.data(), std::min(size, block.size()));
    return ResultSuccess();
}

// Message

Message::Message()
{
    host::SystemAllocationScope system;
    mpData = new Data;
}

Message::~Message()
{
    delete mpData;
}

Result Message::Create(TitleId title, uint32_t groupId, uint8_t typeFlag, uint8_t sendMode, uint8_t sendCount,
                       uint8_t propagationCount)
{
    const Result refused = Refusal("cec:message:create");
    if (refused.IsFailure())
        return refused;
    host::SystemAllocationScope system;
    *mpData = Data();
    // The data has just been replaced by a default one, so icon, body, tag and dates from an
    // earlier use are gone. A refused call returns before that and keeps the old content.
    mpData->title = title;
    mpData->groupId = groupId;
    mpData->typeFlag = typeFlag;
    mpData->sendMode = sendMode;
    mpData->sendCount = sendCount;
    mpData->propagationCount = propagationCount;
    mpData->created = true;
    return ResultSuccess();
}

Result Message::SetIcon(const void* data, size_t size)
{
    return SetBytes("cec:message:icon", mpData->created, mpData->icon, data, size);
}

Result Message::SetInfoText(const char16_t* text, size_t bytes)
{
    const Result refused = Refusal("cec:message:info");
    if (refused.IsFailure())
        return refused;
    // The limit is in bytes and includes kInfoTextSize itself. Ten char16_t characters take 20
    // bytes.
    if (!mpData->created || text == nullptr || bytes > kInfoTextSize)
        return Failure(kDescriptionBadArgument);
    host::SystemAllocationScope system;
    mpData->info.resize(bytes);
    std::memcpy(mpData->info.data(), text, bytes);
    return ResultSuccess();
}

void Message::SetTag(uint16_t tag)
{
    // Needs no created message and cannot be refused, but Create clears the tag, so it has to be
    // set after Create.
    mpData->tag = tag;
}

Result Message::SetMessageBody(const void* data, size_t size)
{
    return SetBytes("cec:message:body", mpData->created, mpData->body, data, size);
}

bool Message::Import(const void* data, size_t size)
{
    host::SystemAllocationScope system;
    // Decodes the form that MessageBox::ReadMessage writes. On failure the object is reset,
    // because it may have been partly filled, and so whatever message it held before is lost too.
    if (data != nullptr && detail::DecodeMessage(static_cast<const uint8_t*>(data), size, *mpData))
        return true;
    *mpData = Data();
    return false;
}

uint32_t Message::GetGroupId() const
{
    return mpData->groupId;
}
uint8_t Message::GetMessageTypeFlag() const
{
    return mpData->typeFlag;
}
uint8_t Message::GetSendMode() const
{
    return mpData->sendMode;
}
uint8_t Message::GetSendCount() const
{
    return mpData->sendCount;
}
uint8_t Message::GetPropagationCount() const
{
    return mpData->propagationCount;
}
uint16_t Message::GetTag() const
{
    return mpData->tag;
}
uint32_t Message::GetSessionId() const
{
    return mpData->sessionId;
}
CecTimestamp Message::GetCreationDate() const
{
    return mpData->creation;
}
CecTimestamp Message::GetSendDate() const
{
    return mpData->sent;
}
CecTimestamp Message::GetReceiveDate() const
{
    return mpData->received;
}
// Points into the message's own buffer. It is valid until the body is replaced or the message
// destroyed, and may be null when the body is empty.
const uint8_t* Message::GetMessageBody() const
{
    return mpData->body.data();
}
size_t Message::GetMessageBodySize() const
{
    return mpData->body.size();
}

// MessageBox

MessageBox::~MessageBox()
{
    CloseMessageBox();
}

Result MessageBox::CreateMessageBox(TitleId title, uint32_t, const uint8_t* hmacKey, size_t hmacKeySize,
                                    const void* icon, size_t iconSize, const char16_t* name, size_t nameBytes,
                                    size_t inboxSize, size_t outboxSize, uint32_t inboxMessages,
                                    uint32_t outboxMessages, size_t maxMessageSize)
{
    const Result refused = Refusal("cec:create");
    if (refused.IsFailure())
        return refused;
    // The box keeps its sizes in 32 bits, so larger values are refused here instead of being cut
    // off by the casts below. A null icon is accepted only with size zero.
    if (hmacKey == nullptr || hmacKeySize != kHmacKeySize || (icon == nullptr && iconSize != 0) || name == nullptr ||
        nameBytes > kBoxNameSize || iconSize > maxMessageSize || inboxSize > UINT32_MAX || outboxSize > UINT32_MAX ||
        maxMessageSize > UINT32_MAX)
        return Failure(kDescriptionBadArgument);
    host::SystemAllocationScope system;
    Service& s = State();
    std::lock_guard lock(s.mutex);
    // Find also looks in the box's file, so a box left by an earlier run counts as existing. The
    // lock is held until the new box is in the map, so two callers cannot both create it.
    if (Find(s, title) != nullptr)
        return Failure(kDescriptionBoxExists);
    Box box;
    box.title = title;
    box.boxSize[0] = static_cast<uint32_t>(inboxSize);
    box.boxSize[1] = static_cast<uint32_t>(outboxSize);
    box.maxMessages[0] = inboxMessages;
    box.maxMessages[1] = outboxMessages;
    box.maxMessageSize = static_cast<uint32_t>(maxMessageSize);
    std::memcpy(box.name, name, nameBytes);
    const uint8_t* iconBytes = static_cast<const uint8_t*>(icon);
    box.icon.assign(iconBytes, iconBytes + iconSize);
    // Stored before it enters the map, so a failed write leaves no box behind in memory. Creating
    // a box does not open it.
    const Result stored = Store(s, box);
    if (stored.IsFailure())
        return stored;
    s.boxes.emplace(title, std::move(box));
    return ResultSuccess();
}

Result MessageBox::OpenMessageBox(TitleId title, uint32_t)
{
    const Result refused = Refusal("cec:open");
    if (refused.IsFailure())
        return refused;
    host::SystemAllocationScope system;
    Service& s = State();
    std::lock_guard lock(s.mutex);
    // The open state belongs to this object, which holds one box at a time. Other objects may have
    // the same title open.
    if (mOpened)
        return Failure(kDescriptionAlreadyOpen);
    Box* box = Find(s, title);
    if (box == nullptr)
        return Failure(kDescriptionNoBox);
    // Restarts the arrival count that GetCecInfoBuffer reports. This changes memory only, as
    // nothing is stored here.
    box->arrived = 0;
    mTitle = title;
    mOpened = true;
    return ResultSuccess();
}

// Writes nothing, because the calls that change messages store the box themselves. Closing an
// object that is not open has no effect.
void MessageBox::CloseMessageBox()
{
    Service& s = State();
    std::lock_guard lock(s.mutex);
    mOpened = false;
}

bool MessageBox::IsOpened() const
{
    Service& s = State();
    std::lock_guard lock(s.mutex);
    return mOpened;
}

Result MessageBox::CommitMessageBox()
{
    const Result refused = Refusal("cec:commit");
    if (refused.IsFailure())
        return refused;
    host::SystemAllocationScope system;
    Service& s = State();
    std::lock_guard lock(s.mutex);
    // The box is looked up by title on each call and no pointer is kept, because another object
    // may delete it in the meantime. An open object whose box has gone gets the same answer as a
    // closed one.
    const Box* box = mOpened ? Find(s, mTitle) : nullptr;
    if (box == nullptr)
        return Failure(kDescriptionNotOpen);
    return Store(s, *box);
}

Result MessageBox::DeleteMessageBox()
{
    const Result refused = Refusal("cec:deletebox");
    if (refused.IsFailure())
        return refused;
    Service& s = State();
    std::lock_guard lock(s.mutex);
    if (!mOpened)
        return Failure(kDescriptionNotOpen);
    // Both the entry and the file have to go, since Find would otherwise load the box back from
    // disk.
    s.boxes.erase(mTitle);
    if (!s.memory)
        detail::RemoveBox(detail::BoxPath(mTitle));
    mOpened = false;
    return ResultSuccess();
}

Result MessageBox::DeleteMessageBox(TitleId title)
{
    const Result refused = Refusal("cec:deletebox");
    if (refused.IsFailure())
        return refused;
    host::SystemAllocationScope system;
    Service& s = State();
    std::lock_guard lock(s.mutex);
    // The lookup may load the box just to learn that it exists, so a box that has only a file can
    // be deleted as well. No open object is needed.
    if (Find(s, title) == nullptr)
        return Failure(kDescriptionNoBox);
    s.boxes.erase(title);
    if (!s.memory)
        detail::RemoveBox(detail::BoxPath(title));
    return ResultSuccess();
}

Result MessageBox::WriteMessage(const Message& message, CecBoxType type, MessageId& id)
{
    const Result refused = Refusal("cec:write");
    if (refused.IsFailure())
        return refused;
    host::SystemAllocationScope system;
    Service& s = State();
    std::lock_guard lock(s.mutex);
    Box* box = mOpened ? Find(s, mTitle) : nullptr;
    if (box == nullptr)
        return Failure(kDescriptionNotOpen);
    if (!message.GetData().created)
        return Failure(kDescriptionBadArgument);
    const int which = BoxIndex(type);
    // Works on a copy, so the caller's message keeps its own title, id and dates and can be
    // written again, each time under a new id.
    MessageData written = message.GetData();
    written.title = box->title;
    const Result room = CheckRoom(*box, which, written);
    if (room.IsFailure())
        return room;
    written.id = NextId(*box);
    written.creation = Now();
    // Copied and not moved, because the id is still read from written at the end.
    box->messages[which].push_back(written);
    const Result stored = Store(s, *box);
    if (stored.IsFailure()) {
        // The message was added last, so pop_back removes exactly that one and the box is as full
        // as before. The caller's id is not touched.
        box->messages[which].pop_back();
        return stored;
    }
    id = written.id;
    return ResultSuccess();
}

Result MessageBox::GetMessageIndex(CecBoxType type, const MessageId& id, uint32_t* index) const
{
    const Result refused = Refusal("cec:index");
    if (refused.IsFailure())
        return refused;
    Service& s = State();
    std::lock_guard lock(s.mutex);
    const Box* box = mOpened ? Find(s, mTitle) : nullptr;
    if (box == nullptr)
        return Failure(kDescriptionNotOpen);
    // A null index is reported as a missing message. The index is a position at this moment and
    // shifts when an earlier message is deleted.
    if (index == nullptr || FindMessage(*box, type, id, index) == nullptr)
        return Failure(kDescriptionNoMessage);
    return ResultSuccess();
}

Result MessageBox::GetMessageSize(CecBoxType type, uint32_t index, size_t* size) const
{
    Service& s = State();
    std::lock_guard lock(s.mutex);
    // This has no fault point, and a closed box gives kDescriptionNoMessage where GetMessageIndex
    // gives kDescriptionNotOpen. The result is the encoded size, which is the buffer size
    // ReadMessage needs.
    const MessageData* message = MessageAt(mOpened ? Find(s, mTitle) : nullptr, type, index);
    if (message == nullptr || size == nullptr)
        return Failure(kDescriptionNoMessage);
    *size = detail::EncodedSize(*message);
    return ResultSuccess();
}

Result MessageBox::ReadMessage(CecBoxType type, const MessageId& id, void* buffer, size_t size, size_t* read)
{
    const Result refused = Refusal("cec:read");
    if (refused.IsFailure())
        return refused;
    host::SystemAllocationScope system;
    Service& s = State();
    std::lock_guard lock(s.mutex);
    const Box* box = mOpened ? Find(s, mTitle) : nullptr;
    if (box == nullptr)
        return Failure(kDescriptionNotOpen);
    const MessageData* message = FindMessage(*box, type, id);
    if (message == nullptr)
        return Failure(kDescriptionNoMessage);
    const std::vector<uint8_t> bytes = detail::EncodeMessage(*message);
    // All or nothing: a message of 300 encoded bytes and a buffer of 256 fail with
    // kDescriptionTooLarge, leaving the buffer and the read count untouched.
    if (buffer == nullptr || bytes.size() > size)
        return Failure(kDescriptionTooLarge);
    std::memcpy(buffer, bytes.data(), bytes.size());
    if (read != nullptr)
        *read = bytes.size();
    return ResultSuccess();
}

Result MessageBox::DeleteMessage(CecBoxType type, const MessageId& id)
{
    const Result refused = Refusal("cec:deletemessage");
    if (refused.IsFailure())
        return refused;
    host::SystemAllocationScope system;
    Service& s = State();
    std::lock_guard lock(s.mutex);
    Box* box = mOpened ? Find(s, mTitle) : nullptr;
    if (box == nullptr)
        return Failure(kDescriptionNotOpen);
    uint32_t index = 0;
    if (FindMessage(*box, type, id, &index) == nullptr)
        return Failure(kDescriptionNoMessage);
    std::vector<MessageData>& messages = box->messages[BoxIndex(type)];
    // Later messages move down by one: after deleting index 1 of three, the former index 2 is 1. A
    // caller deleting by position should go from the end.
    messages.erase(messages.begin() + index);
    return Store(s, *box);
}

Result MessageBox::DeleteAllMessages(CecBoxType type)
{
    const Result refused = Refusal("cec:deleteall");
    if (refused.IsFailure())
        return refused;
    host::SystemAllocationScope system;
    Service& s = State();
    std::lock_guard lock(s.mutex);
    Box* box = mOpened ? Find(s, mTitle) : nullptr;
    if (box == nullptr)
        return Failure(kDescriptionNotOpen);
    // Clearing an empty box also succeeds. The id counter is not reset, so new messages do not
    // reuse the ids of those removed.
    box->messages[BoxIndex(type)].clear();
    return Store(s, *box);
}

uint32_t MessageBox::GetBoxMessageNum(CecBoxType type) const
{
    Service& s = State();
    std::lock_guard lock(s.mutex);
    const Box* box = mOpened ? Find(s, mTitle) : nullptr;
    // A closed object, a deleted box and an empty box all give 0.
    return box != nullptr ? static_cast<uint32_t>(box->messages[BoxIndex(type)].size()) : 0;
}

namespace {

// One field of a message of the opened box, under the service lock.
template <typename T, typename Field>
Result ReadMessageField(bool opened, TitleId title, CecBoxType type, uint32_t index, T* out, Field field)
{
    Service& s = State();
    std::lock_guard lock(s.mutex);
    // The message is looked up and its field copied out under one lock, so the value stays good
    // even if the message is deleted right after.
    const MessageData* message = MessageAt(opened ? Find(s, title) : nullptr, type, index);
    if (message == nullptr || out == nullptr)
        return Failure(kDescriptionNoMessage);
    *out = field(*message);
    return ResultSuccess();
}

} // namespace

Result MessageBox::GetMessageTag(CecBoxType type, uint32_t index, uint16_t* tag) const
{
    return ReadMessageField(mOpened, mTitle, type, index, tag, [](const MessageData& m) { return m.tag; });
}

// The body alone, where GetMessageSize gives the size of the whole encoded message.
Result MessageBox::GetMessageBodySize(CecBoxType type, uint32_t index, size_t* size) const
{
    return ReadMessageField(mOpened, mTitle, type, index, size, [](const MessageData& m) { return m.body.size(); });
}

Result MessageBox::GetMessageId(CecBoxType type, uint32_t index, MessageId* id) const
{
    return ReadMessageField(mOpened, mTitle, type, index, id, [](const MessageData& m) { return m.id; });
}

} // namespace CTR
} // namespace nn::cec

namespace host {

using nn::cec::State;

void CecHost::SetMemoryStore(bool memory)
{
    auto& s = State();
    std::lock_guard lock(s.mutex);
    // Affects only later loads and stores. Boxes already in the map stay there, and after a switch
    // back to files they are written at their next store.
    s.memory = memory;
}

bool CecHost::Receive(nn::cec::TitleId title, const nn::cec::Message& message)
{
    // ReceiveData copies the message and sets title, id, session and receive date on the copy, so
    // the one passed in can be sent to several titles.
    return nn::cec::ReceiveData(title, message.GetData());
}

bool CecHost::ReceiveFile(const std::string& file)
{
    host::SystemAllocationScope system;
    std::filesystem::path path;
    if (!nn::cec::ResolveSystemFile(file, path)) {
        detail::Warn("pass-by message \"%s\" is not a file of the system folder; dropped", file.c_str());
        return false;
    }
    uint32_t uniqueId = 0;
    // The title comes from the folder that holds the file, after links are resolved: a file in a
    // folder named 00123 goes to the title with unique id 0x123.
    if (!nn::cec::ParseUniqueId(path.parent_path().filename().string(), uniqueId)) {
        detail::Warn("pass-by message \"%s\": its folder does not name a title; dropped", file.c_str());
        return false;
    }
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    nn::cec::detail::MessageData data;
    // The size is checked before the file is opened, so an oversized file is not read into memory.
    // The contents become the body, and the tag and other fields keep their defaults.
    if (!error && size <= nn::cec::kMaxScriptedBody) {
        std::ifstream in(path, std::ios::binary);
        data.body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (error || size > nn::cec::kMaxScriptedBody || !nn::cec::ReceiveData(nn::cec::MakeCecTitleId(uniqueId), data)) {
        detail::Warn("pass-by message \"%s\" found no room in a box of title %05X; dropped", file.c_str(), uniqueId);
        return false;
    }
    return true;
}

int32_t CecHost::ScanningStarts() const
{
    auto& s = State();
    std::lock_guard lock(s.mutex);
    return s.scanningStarts;
}

void CecHost::WaitScanningStarts(int32_t count) const
{
    auto& s = State();
    std::unique_lock lock(s.mutex);
    // The count runs from the last Reset and includes refused starts, so a total that has already
    // been reached returns at once. There is no timeout.
    s.changed.wait(lock, [&] { return s.scanningStarts >= count; });
}

bool CecHost::IsScanning() const
{
    auto& s = State();
    std::lock_guard lock(s.mutex);
    return s.scanning;
}

int32_t CecHost::InfoReads() const
{
    auto& s = State();
    std::lock_guard lock(s.mutex);
    return s.infoReads;
}

void CecHost::WaitInfoReads(int32_t count) const
{
    auto& s = State();
    std::unique_lock lock(s.mutex);
    s.changed.wait(lock, [&] { return s.infoReads >= count; });
}

void CecHost::WaitReceiveEventHandles(size_t count) const
{
    auto& s = State();
    std::unique_lock lock(s.mutex);
    // Counts the events registered now, not the calls made: registering one event twice counts
    // once, and a closed one no longer counts.
    s.changed.wait(lock, [&] { return s.events.size() >= count; });
}

bool CecHost::HasBox(nn::cec::TitleId title) const
{
    host::SystemAllocationScope system;
    auto& s = State();
    std::lock_guard lock(s.mutex);
    // May load the box from its file, so a box stored by an earlier run is found unless the memory
    // store is on.
    return nn::cec::Find(s, title) != nullptr;
}

uint32_t CecHost::MessageCount(nn::cec::TitleId title, nn::cec::CecBoxType box) const
{
    host::SystemAllocationScope system;
    auto& s = State();
    std::lock_guard lock(s.mutex);
    const nn::cec::detail::Box* found = nn::cec::Find(s, title);
    return found != nullptr ? static_cast<uint32_t>(found->messages[nn::cec::BoxIndex(box)].size()) : 0;
}

std::vector<uint8_t> CecHost::BoxIcon(nn::cec::TitleId title) const
{
    host::SystemAllocationScope system;
    auto& s = State();
    std::lock_guard lock(s.mutex);
    const nn::cec::detail::Box* found = nn::cec::Find(s, title);
    return found != nullptr ? found->icon : std::vector<uint8_t>();
}

std::u16string CecHost::BoxName(nn::cec::TitleId title) const
{
    host::SystemAllocationScope system;
    auto& s = State();
    std::lock_guard lock(s.mutex);
    const nn::cec::detail::Box* found = nn::cec::Find(s, title);
    if (found == nullptr)
        return std::u16string();
    size_t length = 0;
    // A name that fills the array has no terminating zero, so the length is bounded by the array
    // as well. A name "AB" followed by a zero gives 2.
    while (length < std::size(found->name) && found->name[length] != u'\0')
        ++length;
    return std::u16string(found->name, length);
}

void CecHost::Reset()
{
    auto& s = State();
    std::lock_guard lock(s.mutex);
    // Only the copies in memory are dropped. With memory back to false, a box that has a file is
    // loaded again at the next lookup. Box objects keep their open state and find their box by
    // title as before.
    s.boxes.clear();
    s.memory = false;
    s.scanning = true;
    s.scanningStarts = 0;
    s.infoReads = 0;
    s.events.clear();
}

CecHost& Cec()
{
    static CecHost cec;
    return cec;
}

} // namespace host
