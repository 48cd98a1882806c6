/*
 * Passes one job at a time from the requesting thread to the operation thread. An Execute call
 * fills mJob; Queue takes the token and an icon holder where one is needed, stores the operation
 * and releases the semaphore. RunNextJob then stops scanning, waits for the service to be idle and
 * calls the matching Run method, and each of these ends in Finish, which gives back what Queue
 * took and posts the answer. mJob belongs to the requester while the current operation is NONE and
 * to the operation thread otherwise. The receive thread runs its own loop beside this.
 */
#include "Engine/3ds/GEStreetPassMgr.h"

#include <algorithm>
#include <cstring>

#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/3ds/CECAllocator.h"
#include "Engine/GECallTrace.h"
#include "Engine/GameLogic/GLLogicMgr.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/Graphics/GRTexture.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Engine/Resources/RZResourceMgrBC.h"
#include "Engine/Resources/RZTexture.h"
#include "nn/os.h"

namespace {

// The one-operation token: taken by a successful CanExecute, given back
// when the operation's 161 has been posted.
BUSemaphore sStreetPassCritical(1, BUSemaphore::kDefaultMaxCount);
// The system's message-received event.
nn::os::Event recvEvent;

// Sleep between two looks at the service state; it also sets how soon a waiting job notices a stop
// request.
constexpr int64_t kServicePollMs = 10;
constexpr unsigned kReadAlignment = 32;
constexpr uint8_t kTitleVariation = 0;

// One bit per operation, so that a table row can name several at once. The 16-bit result has room
// for operations numbered 0 to 15.
constexpr uint16_t Op(StreetPassOperations_e op)
{
    return static_cast<uint16_t>(1u << op);
}

// STEP_CREATE is 1 and gives 0x02, STEP_BODY is 4 and gives 0x10, so a row for both holds 0x12.
constexpr uint8_t StepBit(GEStreetPassMgr::Step step)
{
    return static_cast<uint8_t>(1u << step);
}

// The icon's texture resource while it is live and loaded, with one more
// holder; null otherwise.
RZTexture* HoldLoadedIcon(ResourceHandle icon)
{
    // GetRes adds a holder to what it returns, so each way out must either give it back or pass it
    // on to the caller, who then has to release it.
    RZResource* resource = RZResourceMgrBC::GetRes(icon, false);
    if (resource == nullptr)
        return nullptr;
    // The type must be known before the cast below. Another kind of resource, or a texture that is
    // not loaded, counts as no icon.
    if (resource->GetType() != CM_RESOURCE_TEXTURE || (resource->GetFlags() & RZResource::kFlagLoaded) == 0) {
        resource->Release();
        return nullptr;
    }
    return static_cast<RZTexture*>(resource);
}

bool IsIconLoaded(ResourceHandle icon)
{
    RZTexture* texture = HoldLoadedIcon(icon);
    if (texture != nullptr)
        texture->Release();
    // Only the pointer is compared; the texture itself must not be used after the release.
    return texture != nullptr;
}

// The pixels of a live and loaded icon and their size; false without.
bool GetIconData(ResourceHandle icon, const void*& data, uint32_t& size)
{
    data = nullptr;
    size = 0;
    RZTexture* texture = HoldLoadedIcon(icon);
    if (texture == nullptr)
        return false;
    if (const GRTexture* pixels = texture->GetTexture(false); pixels != nullptr) {
        data = pixels->GetTextureData();
        size = data != nullptr ? pixels->GetDataSize() : 0;
    }
    // The pointer handed out is no longer covered by this holder. The one Queue took for the job
    // has to last until the pixels have been used.
    texture->Release();
    return data != nullptr;
}

// Gives back the holder a queued job took on its icon.
void ReleaseIcon(ResourceHandle icon)
{
    RZResource* resource = RZResourceMgrBC::GetRes(icon, false);
    if (resource == nullptr)
        return;
    // Two releases, because the lookup above added a holder of its own: with 3 holders including
    // the job's, GetRes makes 4 and the releases leave 2.
    resource->Release();
    resource->Release();
}

// All bits set, so the row fits whichever step is passed, STEP_ANY with its bit 0x01 included.
constexpr uint8_t kAnyStep = 0xFF;
constexpr uint8_t kCreateOrBody = StepBit(GEStreetPassMgr::STEP_CREATE) | StepBit(GEStreetPassMgr::STEP_BODY);
constexpr uint8_t kCreateOrWrite = StepBit(GEStreetPassMgr::STEP_CREATE) | StepBit(GEStreetPassMgr::STEP_WRITE);
constexpr uint8_t kWriteStep = StepBit(GEStreetPassMgr::STEP_WRITE);
constexpr uint8_t kBodyStep = StepBit(GEStreetPassMgr::STEP_BODY);

// Leaves out writing, whose rows also depend on the step, and closing the box, for which the table
// has no row.
constexpr uint16_t kBoxAndMessageOps = Op(STREETPASS_OP_CREATE_BOX) | Op(STREETPASS_OP_OPEN_BOX) |
                                       Op(STREETPASS_OP_COMMIT_BOX) | Op(STREETPASS_OP_DELETE_OPEN_BOX) |
                                       Op(STREETPASS_OP_DELETE_BOX_BY_TITLE) | Op(STREETPASS_OP_READ_MESSAGE) |
                                       Op(STREETPASS_OP_DELETE_MESSAGE) | Op(STREETPASS_OP_DELETE_ALL_MESSAGES);
constexpr uint16_t kWrite = Op(STREETPASS_OP_WRITE_MESSAGE);

// Platform results the engine names, by operation and, for a write, step.
struct ResultRow {
    // Compared for equality with all the printable bits of the platform result.
    uint32_t code;
    uint16_t ops;
    uint8_t steps;
    StreetPassResults_e result;
};

// One code can stand for different results: 0xC8810BEA gives PLATFORM_6 for a read and PLATFORM_14
// for a write. The search takes the first row that fits, so a new row loses to an earlier one
// wherever code, operation and step overlap.
constexpr ResultRow kResultTable[] = {
    {0xC8A10BF0, kBoxAndMessageOps, kAnyStep, STREETPASS_RESULT_PLATFORM_4},
    {0xC8A10BF0, kWrite, kWriteStep, STREETPASS_RESULT_PLATFORM_4},
    {0xE0E10BFD, Op(STREETPASS_OP_CREATE_BOX) | Op(STREETPASS_OP_READ_MESSAGE), kAnyStep, STREETPASS_RESULT_PLATFORM_5},
    {0xE0E10BFD, kWrite, kCreateOrBody, STREETPASS_RESULT_PLATFORM_5},
    {0xC8810BEA,
     Op(STREETPASS_OP_OPEN_BOX) | Op(STREETPASS_OP_READ_MESSAGE) | Op(STREETPASS_OP_DELETE_MESSAGE) |
         Op(STREETPASS_OP_DELETE_ALL_MESSAGES),
     kAnyStep, STREETPASS_RESULT_PLATFORM_6},
    {0xC8E1086A, Op(STREETPASS_OP_CREATE_BOX), kAnyStep, STREETPASS_RESULT_PLATFORM_7},
    {0xC8E10868, Op(STREETPASS_OP_CREATE_BOX), kAnyStep, STREETPASS_RESULT_PLATFORM_8},
    {0xC8E10867, Op(STREETPASS_OP_CREATE_BOX), kAnyStep, STREETPASS_RESULT_PLATFORM_9},
    {0xC8E10BE9, Op(STREETPASS_OP_CREATE_BOX), kAnyStep, STREETPASS_RESULT_PLATFORM_10},
    {0xC8810BEF, Op(STREETPASS_OP_OPEN_BOX), kAnyStep, STREETPASS_RESULT_PLATFORM_11},
    {0xE0E10BEE, kWrite, kCreateOrWrite, STREETPASS_RESULT_PLATFORM_12},
    {0xC8E10BE9, kWrite, kCreateOrBody, STREETPASS_RESULT_PLATFORM_13},
    {0xC8E10869, kWrite, kWriteStep, STREETPASS_RESULT_PLATFORM_13},
    {0xC8810BEA, kWrite, kAnyStep, STREETPASS_RESULT_PLATFORM_14},
    {0xC8A10BF2, kWrite, kBodyStep, STREETPASS_RESULT_PLATFORM_15},
    {0xC8E10865, kWrite, kWriteStep, STREETPASS_RESULT_PLATFORM_16},
    {0xC8E10866, kWrite, kWriteStep, STREETPASS_RESULT_PLATFORM_17},
    {0xC8810BEF, kWrite, kWriteStep, STREETPASS_RESULT_PLATFORM_18},
    {0xE0A1086C, kWrite, kWriteStep, STREETPASS_RESULT_PLATFORM_19},
    {0xE0A1086D, kWrite, kWriteStep, STREETPASS_RESULT_PLATFORM_20},
};

// Finish asks this to decide whether a success carries a message id and data.
bool IsMessageOperation(StreetPassOperations_e op)
{
    return op == STREETPASS_OP_WRITE_MESSAGE || op == STREETPASS_OP_READ_MESSAGE ||
           op == STREETPASS_OP_DELETE_MESSAGE || op == STREETPASS_OP_DELETE_ALL_MESSAGES;
}

// Builds the record that a read reports from the message just parsed. A write sends back the
// caller's own record from the job instead.
StreetPassMessage ToStreetPassMessage(const nn::cec::Message& message)
{
    StreetPassMessage record{};
    record.muiGroupID = message.GetGroupId();
    record.mucMessageTypeFlag = message.GetMessageTypeFlag();
    record.mucSendMode = message.GetSendMode();
    record.mucSendCount = message.GetSendCount();
    record.mucPropagationCount = message.GetPropagationCount();
    record.musTag = message.GetTag();
    record.muiSessionID = message.GetSessionId();
    record.mCreationDate = message.GetCreationDate();
    record.mSendDate = message.GetSendDate();
    record.mReceiveDate = message.GetReceiveDate();
    return record;
}

} // namespace

GEStreetPassMgr::GEStreetPassMgr() : mReceiveThread(this), mMessageIds(kIdTableCapacity, kIdTableGrowth, false)
{
    GECallTrace::Record("GEStreetPassMgr::GEStreetPassMgr");
    // The token is free again whatever an earlier manager left.
    while (sStreetPassCritical.WaitFor(0)) {
    }
    // The loop above took the count down to 0, so this release leaves exactly one token, even if
    // an earlier manager ended without giving its token back.
    sStreetPassCritical.Release();
    // The threads start after the token is reset and the members are built, since both run
    // functions of this object.
    Create(kPriority, kStackSize + BUThreadBC::GetExtraStackSize(), "StreetPassMgrThread");
    mReceiveThread.Create(GEReceiveEventThread::kPriority,
                          GEReceiveEventThread::kStackSize + BUThreadBC::GetExtraStackSize(), "ReceiveEventThread");
}

GEStreetPassMgr::~GEStreetPassMgr()
{
    GECallTrace::Record("GEStreetPassMgr::~GEStreetPassMgr");
    // Both threads end before the box they use goes.
    Terminate();
    mMessageBox.CloseMessageBox();
}

void GEStreetPassMgr::Init()
{
    GECallTrace::Record("GEStreetPassMgr::Init");
}

// Ends the receive thread first, then the operation thread, and waits for each. The destructor
// comes here again after an explicit call; the flag only keeps the trace entry from being
// repeated, the other steps run both times. A job already running is completed before the join
// returns, while one still waiting for the service is ended as failed.
void GEStreetPassMgr::Terminate()
{
    if (!mbThreadsStopped)
        GECallTrace::Record("GEStreetPassMgr::Terminate");
    mbThreadsStopped = true;
    // The signalled event ends the receive thread's wait.
    mReceiveThread.RequestStop();
    recvEvent.Signal();
    mReceiveThread.JoinThread();
    // Requested before the semaphore is released, so that the woken thread finds the stop when it
    // tests its loop condition.
    RequestStop();
    mOperationSemaphore.Release();
    JoinThread();
}

void GEStreetPassMgr::SetHmacKey(const uint8_t* key)
{
    // Reads exactly 32 bytes, so the key must be at least that long. The manager keeps its own
    // copy.
    std::memcpy(mHmacKey, key, kHmacKeySize);
}

void GEStreetPassMgr::SetBoxName(const char16_t* name)
{
    // Copies all 64 characters, 128 bytes, without stopping at a terminator: a shorter name must
    // still lie in a buffer of that size.
    std::memcpy(mBoxName, name, sizeof(mBoxName));
}

nn::cec::TitleId GEStreetPassMgr::GetTitleId() const
{
    // Built afresh at each use, so a changed unique id counts from the next call on.
    return nn::cec::MakeCecTitleId(muiTitleUniqueId, kTitleVariation);
}

// Requests (main thread)

bool GEStreetPassMgr::MeetsRequirement(StreetPassOperations_e op, ResourceHandle icon)
{
    // Creating needs a loaded icon, opening and deleting by title need the box closed, and the
    // rest need it open; a write needs both the icon and the open box. NONE and unknown values are
    // turned down.
    switch (op) {
    case STREETPASS_OP_CREATE_BOX:
        return IsIconLoaded(icon);
    case STREETPASS_OP_OPEN_BOX:
    case STREETPASS_OP_DELETE_BOX_BY_TITLE:
        return !mMessageBox.IsOpened();
    case STREETPASS_OP_WRITE_MESSAGE:
        return IsIconLoaded(icon) && mMessageBox.IsOpened();
    case STREETPASS_OP_CLOSE_BOX:
    case STREETPASS_OP_COMMIT_BOX:
    case STREETPASS_OP_DELETE_OPEN_BOX:
    case STREETPASS_OP_READ_MESSAGE:
    case STREETPASS_OP_DELETE_MESSAGE:
    case STREETPASS_OP_DELETE_ALL_MESSAGES:
        return mMessageBox.IsOpened();
    default:
        return false;
    }
}

// After a true return the caller owns the token, and Finish must run to give it back, or later
// requests are refused. A false return reports the same general failure whichever test stopped it.
bool GEStreetPassMgr::CanExecute(StreetPassOperations_e op, StreetPassResults_e& result, ResourceHandle icon)
{
    result = STREETPASS_RESULT_FAILED;
    // The limit itself is out of range: 0xFFFFF passes, 0x100000 does not.
    if (muiTitleUniqueId >= kTitleUniqueIdLimit || !MeetsRequirement(op, icon))
        return false;
    // The token is tried last and without waiting, so no refusal has to give it back. It also
    // covers the short time in Finish when the operation already reads NONE but its 161 has not
    // been posted.
    if (GetCurrentOperation() != STREETPASS_OP_NONE || !sStreetPassCritical.WaitFor(0))
        return false;
    result = STREETPASS_RESULT_SUCCESS;
    return true;
}

// Answers on the caller's thread and touches neither the token nor the job, so an operation in
// flight goes on undisturbed.
int GEStreetPassMgr::Refuse(StreetPassOperations_e op, StreetPassResults_e result)
{
    StreetPassOperationResult record{};
    record.mucOperation = op;
    record.mucResult = result;
    record.miMessageID = kNoStreetPassMessageID;
    PostOperationEnded(record);
    return kRequestRefused;
}

// The job's arguments are in place: the icon the thread will read is held
// until the job ends, so that it cannot be unloaded meanwhile.
int GEStreetPassMgr::Queue(StreetPassOperations_e op, ResourceHandle icon)
{
    StreetPassResults_e result = STREETPASS_RESULT_FAILED;
    if (!CanExecute(op, result, icon))
        return Refuse(op, result);
    // Must be empty for operations without an icon, or Finish would release a holder that was not
    // taken.
    mJob.heldIcon = kNoIcon;
    if (op == STREETPASS_OP_CREATE_BOX || op == STREETPASS_OP_WRITE_MESSAGE) {
        // The check in CanExecute has already let go of its own holder, so a new one is taken
        // here. If the icon went away in between, heldIcon stays empty and there is nothing to
        // give back.
        if (RZResource* held = RZResourceMgrBC::GetRes(icon, false); held != nullptr)
            mJob.heldIcon = icon;
    }
    // Stored before the semaphore is released, so that the woken thread finds the operation. The
    // release order also makes the job's fields visible to the thread that loads this value.
    mucCurrentOperation.store(op, std::memory_order_release);
    mOperationSemaphore.Release();
    return kRequestQueued;
}

int GEStreetPassMgr::ExecuteBoxOperation(StreetPassOperations_e op)
{
    // Lets through one unbroken range of values, so the test depends on the order of the
    // enumeration.
    if (op < STREETPASS_OP_CREATE_BOX || op > STREETPASS_OP_DELETE_BOX_BY_TITLE)
        return Refuse(op, STREETPASS_RESULT_FAILED);
    // The icon goes along with each box operation, but only creating checks it and holds it.
    return Queue(op, mhBoxIcon);
}

int GEStreetPassMgr::ExecuteMessageWriteOperation(CecBoxType box, const StreetPassMessage& message, void* body,
                                                  unsigned size, ResourceHandle icon, const char16_t* text)
{
    // The job is written only while no operation runs.
    if (GetCurrentOperation() != STREETPASS_OP_NONE)
        return Refuse(STREETPASS_OP_WRITE_MESSAGE, STREETPASS_RESULT_FAILED);
    // Reading NONE above, with acquire order, pairs with the store in Finish: the operation thread
    // is done with the job by then.
    mJob.box = box;
    mJob.messageId = kNoStreetPassMessageID;
    mJob.message = message;
    // Only the pointer is kept and the operation thread reads the body later, so it must stay
    // valid and unchanged until the 161 arrives. The message record, in contrast, is copied.
    mJob.data = body;
    mJob.size = size;
    mJob.icon = icon;
    // Up to its terminator: the caller's text may be shorter than 128 bytes.
    std::memset(mJob.text, 0, sizeof(mJob.text));
    for (unsigned i = 0; text != nullptr && i < kBoxNameChars && text[i] != u'\0'; ++i)
        mJob.text[i] = text[i];
    return Queue(STREETPASS_OP_WRITE_MESSAGE, icon);
}

int GEStreetPassMgr::ExecuteMessageReadOperation(CecBoxType box, StreetPassMessageID id, void* buffer, unsigned size)
{
    // This checks only that the id is in the table. Whether the box still has the message is found
    // out when the job runs.
    if (GetCurrentOperation() != STREETPASS_OP_NONE || !IsKnownMessageID(id))
        return Refuse(STREETPASS_OP_READ_MESSAGE, STREETPASS_RESULT_FAILED);
    mJob.box = box;
    mJob.messageId = id;
    // The operation thread writes here later, so the buffer must last until the 161 arrives.
    mJob.data = buffer;
    mJob.size = size;
    return Queue(STREETPASS_OP_READ_MESSAGE, kNoIcon);
}

int GEStreetPassMgr::ExecuteMessageDeleteOperation(CecBoxType box, StreetPassMessageID id)
{
    if (GetCurrentOperation() != STREETPASS_OP_NONE || !IsKnownMessageID(id))
        return Refuse(STREETPASS_OP_DELETE_MESSAGE, STREETPASS_RESULT_FAILED);
    mJob.box = box;
    mJob.messageId = id;
    // No pointer from an earlier read or write stays behind in the job.
    mJob.data = nullptr;
    mJob.size = 0;
    return Queue(STREETPASS_OP_DELETE_MESSAGE, kNoIcon);
}

int GEStreetPassMgr::ExecuteMessageDeleteAllOperation(CecBoxType box)
{
    if (GetCurrentOperation() != STREETPASS_OP_NONE)
        return Refuse(STREETPASS_OP_DELETE_ALL_MESSAGES, STREETPASS_RESULT_FAILED);
    mJob.box = box;
    mJob.messageId = kNoStreetPassMessageID;
    mJob.data = nullptr;
    mJob.size = 0;
    return Queue(STREETPASS_OP_DELETE_ALL_MESSAGES, kNoIcon);
}

// Synchronous queries

bool GEStreetPassMgr::BoxGetMessageCount(CecBoxType box, unsigned& count)
{
    // A closed box and an empty one both give 0; the return value tells them apart.
    count = 0;
    if (!mMessageBox.IsOpened())
        return false;
    count = mMessageBox.GetBoxMessageNum(box);
    return true;
}

bool GEStreetPassMgr::MessageGetTag(CecBoxType box, unsigned index, uint16_t& tag)
{
    tag = 0;
    return mMessageBox.IsOpened() && mMessageBox.GetMessageTag(box, index, &tag).IsSuccess();
}

bool GEStreetPassMgr::MessageGetBodySize(CecBoxType box, unsigned index, unsigned& size)
{
    size = 0;
    size_t bodySize = 0;
    if (!mMessageBox.IsOpened() || mMessageBox.GetMessageBodySize(box, index, &bodySize).IsFailure())
        return false;
    size = static_cast<unsigned>(bodySize);
    return true;
}

bool GEStreetPassMgr::MessageIndexToMessageID(CecBoxType box, unsigned index, StreetPassMessageID& id)
{
    id = kNoStreetPassMessageID;
    nn::cec::MessageId platformId{};
    if (!mMessageBox.IsOpened() || mMessageBox.GetMessageId(box, index, &platformId).IsFailure())
        return false;
    // This may add the platform id to the table, which is what makes the message known to later
    // read and delete requests.
    id = CecMessageIDToKorvaneMessageID(platformId);
    return id != kNoStreetPassMessageID;
}

// Message ids

StreetPassMessageID GEStreetPassMgr::CecMessageIDToKorvaneMessageID(const nn::cec::MessageId& id)
{
    // Search and append share one lock, so two threads cannot both add the same id.
    BUScopedLock lock(mIdTableCS);
    const unsigned count = mMessageIds.GetCount();
    unsigned index = 0;
    // The position in the table is the engine id. Entries are not removed, so an id keeps its
    // meaning as long as the manager lives: with three ids known, a new message gets 3 and is
    // found at 3 from then on.
    while (index < count && !(mMessageIds[index] == id))
        ++index;
    if (index == count) {
        mMessageIds.SetCount(count + 1);
        // The count is read back because the array may not have grown; the new slot is written
        // only if it exists.
        if (mMessageIds.GetCount() == count + 1)
            mMessageIds[index] = id;
        else
            index = static_cast<unsigned>(kNoStreetPassMessageID);
    }
    return static_cast<StreetPassMessageID>(index);
}

bool GEStreetPassMgr::IsKnownMessageID(StreetPassMessageID id)
{
    return id >= 0 && static_cast<unsigned>(id) < GetMessageIdCount();
}

bool GEStreetPassMgr::GetPlatformMessageID(StreetPassMessageID id, nn::cec::MessageId& out)
{
    BUScopedLock lock(mIdTableCS);
    const bool known = id >= 0 && static_cast<unsigned>(id) < mMessageIds.GetCount();
    // Copied out under the lock, as another thread may append meanwhile. For an unknown id the
    // output is left as it was.
    if (known)
        out = mMessageIds[static_cast<unsigned>(id)];
    return known;
}

unsigned GEStreetPassMgr::GetMessageIdCount()
{
    BUScopedLock lock(mIdTableCS);
    const unsigned count = mMessageIds.GetCount();
    return count;
}

unsigned GEStreetPassMgr::GetMessageIdCapacity()
{
    BUScopedLock lock(mIdTableCS);
    const unsigned capacity = mMessageIds.GetCapacity();
    return capacity;
}

StreetPassResults_e GEStreetPassMgr::GetResultFromNNResult(StreetPassOperations_e op, Step step, nn::Result result)
{
    const uint32_t code = result.GetPrintableBits();
    // Code, operation and step must all fit. 0xC8A10BF0 from a write gives PLATFORM_4 at
    // STEP_WRITE, but at STEP_ICON no row fits and the general failure is returned.
    for (const ResultRow& row : kResultTable) {
        if (row.code == code && (row.ops & Op(op)) && (row.steps & StepBit(step)))
            return row.result;
    }
    return STREETPASS_RESULT_FAILED;
}

// Operation thread

int GEStreetPassMgr::MainThreadEntryFn()
{
    // The stop is tested between jobs, so a job that has begun its platform calls is not cut short
    // here.
    while (!IsStopRequested())
        RunNextJob();
    return 0;
}

void GEStreetPassMgr::RunNextJob()
{
    // The result of the wait is not looked at: the stored operation alone decides whether there is
    // work.
    mOperationSemaphore.WaitFor(1);
    const StreetPassOperations_e op = GetCurrentOperation();
    // Woken to stop with nothing queued.
    if (op == STREETPASS_OP_NONE)
        return;
    // Stopped before the wait, since the service counts as ready only once it is idle. The paths
    // from here on all reach Finish, which starts scanning again.
    nn::cec::CecControl::StopScanning();
    if (!WaitForService()) {
        // Needed even when stopping: the token and the icon holder must go back and the request
        // gets its answer.
        Finish(op, STREETPASS_RESULT_FAILED);
        return;
    }
    RunOperation(op);
}

// False when the manager stops before the service is ready.
bool GEStreetPassMgr::WaitForService()
{
    for (;;) {
        // Preset to a state that is not idle, so the loop keeps waiting if the call leaves the
        // variable unwritten.
        uint8_t state = nn::cec::kCecStateScanning;
        nn::cec::CecControl::GetCecState(&state);
        // Idle is tested before the stop, so a job that finds the service ready still runs.
        if (state == nn::cec::kCecStateIdle)
            return true;
        if (IsStopRequested())
            return false;
        nn::os::Thread::Sleep(nn::os::TimeSpan::FromMilliSeconds(kServicePollMs));
    }
}

void GEStreetPassMgr::RunOperation(StreetPassOperations_e op)
{
    switch (op) {
    case STREETPASS_OP_WRITE_MESSAGE:
        RunWrite();
        return;
    case STREETPASS_OP_READ_MESSAGE:
        RunRead();
        return;
    case STREETPASS_OP_DELETE_MESSAGE:
        RunDelete();
        return;
    case STREETPASS_OP_DELETE_ALL_MESSAGES:
        RunDeleteAll();
        return;
    default:
        RunBoxOperation(op);
        return;
    }
}

void GEStreetPassMgr::RunBoxOperation(StreetPassOperations_e op)
{
    // Closing the box returns nothing, so the check after the switch then reads this default
    // value.
    nn::Result result;
    switch (op) {
    case STREETPASS_OP_CREATE_BOX: {
        const void* icon = nullptr;
        uint32_t iconSize = 0;
        if (!GetIconData(mhBoxIcon, icon, iconSize)) {
            Finish(op, STREETPASS_RESULT_FAILED);
            return;
        }
        // The name's size is given in bytes, 128 for its 64 characters.
        result = mMessageBox.CreateMessageBox(GetTitleId(), muiPrivateId, mHmacKey, kHmacKeySize, icon, iconSize,
                                              mBoxName, sizeof(mBoxName), kBoxBytes, kBoxBytes, kBoxMessages,
                                              kBoxMessages, kMessageBytes);
        break;
    }
    case STREETPASS_OP_OPEN_BOX:
        result = mMessageBox.OpenMessageBox(GetTitleId(), muiPrivateId);
        break;
    case STREETPASS_OP_CLOSE_BOX:
        mMessageBox.CloseMessageBox();
        break;
    case STREETPASS_OP_COMMIT_BOX:
        result = mMessageBox.CommitMessageBox();
        break;
    case STREETPASS_OP_DELETE_OPEN_BOX:
        result = mMessageBox.DeleteMessageBox();
        break;
    case STREETPASS_OP_DELETE_BOX_BY_TITLE:
        // Works from the title id alone and leaves mMessageBox out of it, which the request check
        // required to be closed.
        result = nn::cec::MessageBox::DeleteMessageBox(GetTitleId());
        break;
    default:
        break;
    }
    if (result.IsFailure()) {
        // A box operation has a single step, so only rows that accept any step can fit.
        FinishFailed(op, STEP_ANY, result);
        return;
    }
    Finish(op, STREETPASS_RESULT_SUCCESS);
}

void GEStreetPassMgr::RunWrite()
{
    constexpr StreetPassOperations_e op = STREETPASS_OP_WRITE_MESSAGE;
    const void* icon = nullptr;
    uint32_t iconSize = 0;
    // The icon was unloaded since the request.
    if (!GetIconData(mJob.icon, icon, iconSize)) {
        Finish(op, STREETPASS_RESULT_FAILED);
        return;
    }
    const StreetPassMessage& record = mJob.message;
    nn::cec::Message message;
    // Each call below reports its own step on failure, because the result table names the same
    // code differently, or not at all, depending on where the write failed.
    nn::Result result = message.Create(GetTitleId(), record.muiGroupID, record.mucMessageTypeFlag, record.mucSendMode,
                                       record.mucSendCount, record.mucPropagationCount);
    if (result.IsFailure())
        return FinishFailed(op, STEP_CREATE, result);
    result = message.SetIcon(icon, iconSize);
    if (result.IsFailure())
        return FinishFailed(op, STEP_ICON, result);
    result = message.SetInfoText(mBoxName, sizeof(mBoxName));
    if (result.IsFailure())
        return FinishFailed(op, STEP_INFO, result);
    message.SetTag(record.musTag);
    result = message.SetMessageBody(mJob.data, mJob.size);
    if (result.IsFailure())
        return FinishFailed(op, STEP_BODY, result);
    nn::cec::MessageId id{};
    // The box is first touched here; a failure in an earlier step leaves it as it was.
    result = mMessageBox.WriteMessage(message, mJob.box, id);
    if (result.IsFailure())
        return FinishFailed(op, STEP_WRITE, result);
    // If the table cannot take the new id, the write still counts as a success and its 161 carries
    // -1.
    const StreetPassMessageID engineId = CecMessageIDToKorvaneMessageID(id);
    Finish(op, STREETPASS_RESULT_SUCCESS, engineId, &mJob.message, mJob.data, mJob.size);
}

void GEStreetPassMgr::RunRead()
{
    constexpr StreetPassOperations_e op = STREETPASS_OP_READ_MESSAGE;
    nn::cec::MessageId id{};
    uint32_t index = 0;
    size_t fullSize = 0;
    if (!GetPlatformMessageID(mJob.messageId, id))
        return Finish(op, STREETPASS_RESULT_FAILED);
    // The size can only be asked for by index, so the id is first turned into the message's
    // present index.
    nn::Result result = mMessageBox.GetMessageIndex(mJob.box, id, &index);
    if (result.IsSuccess())
        result = mMessageBox.GetMessageSize(mJob.box, index, &fullSize);
    if (result.IsFailure())
        return FinishFailed(op, STEP_ANY, result);
    CECAllocator allocator;
    // Holds the whole stored message, which Import needs; the caller's buffer gets the body alone.
    void* buffer = allocator.Allocate(fullSize, kReadAlignment);
    if (buffer == nullptr)
        return Finish(op, STREETPASS_RESULT_FAILED);
    size_t read = 0;
    result = mMessageBox.ReadMessage(mJob.box, id, buffer, fullSize, &read);
    nn::cec::Message message;
    // Kept apart from the platform result, since a message that was read but cannot be parsed has
    // no code to look up.
    const bool parsed = result.IsSuccess() && message.Import(buffer, read);
    // Freed before the outcomes are examined, so that no exit below has to do it.
    allocator.Free(buffer);
    if (result.IsFailure())
        return FinishFailed(op, STEP_ANY, result);
    if (!parsed)
        return Finish(op, STREETPASS_RESULT_FAILED);
    // A body of 300 bytes read into a buffer of 256 is cut to 256 and still reported as a success.
    const size_t copied = std::min(message.GetMessageBodySize(), static_cast<size_t>(mJob.size));
    if (copied != 0)
        std::memcpy(mJob.data, message.GetMessageBody(), copied);
    const StreetPassMessage record = ToStreetPassMessage(message);
    Finish(op, STREETPASS_RESULT_SUCCESS, mJob.messageId, &record, mJob.data, mJob.size);
}

void GEStreetPassMgr::RunDelete()
{
    constexpr StreetPassOperations_e op = STREETPASS_OP_DELETE_MESSAGE;
    nn::cec::MessageId id{};
    if (!GetPlatformMessageID(mJob.messageId, id))
        return Finish(op, STREETPASS_RESULT_FAILED);
    const nn::Result result = mMessageBox.DeleteMessage(mJob.box, id);
    if (result.IsFailure())
        return FinishFailed(op, STEP_ANY, result);
    // The id keeps its place in the table after the delete, so its number is not given to another
    // message.
    Finish(op, STREETPASS_RESULT_SUCCESS, mJob.messageId);
}

void GEStreetPassMgr::RunDeleteAll()
{
    constexpr StreetPassOperations_e op = STREETPASS_OP_DELETE_ALL_MESSAGES;
    const nn::Result result = mMessageBox.DeleteAllMessages(mJob.box);
    if (result.IsFailure())
        return FinishFailed(op, STEP_ANY, result);
    // No id is passed, so the answer carries -1.
    Finish(op, STREETPASS_RESULT_SUCCESS);
}

void GEStreetPassMgr::FinishFailed(StreetPassOperations_e op, Step step, nn::Result result)
{
    Finish(op, GetResultFromNNResult(op, step, result));
}

// The order matters. The answer is built first, since message may point into mJob; the icon is
// then released and heldIcon cleared; only after that does the operation become NONE, from which
// point a requester may overwrite the job.
void GEStreetPassMgr::Finish(StreetPassOperations_e op, StreetPassResults_e result, StreetPassMessageID id,
                             const StreetPassMessage* message, void* data, unsigned size)
{
    StreetPassOperationResult record{};
    record.mucOperation = op;
    record.mucResult = result;
    record.miMessageID = kNoStreetPassMessageID;
    // Failures and box operations keep the id -1 and empty data fields.
    if (result == STREETPASS_RESULT_SUCCESS && IsMessageOperation(op)) {
        record.miMessageID = id;
        if (message != nullptr)
            record.mMessage = *message;
        record.mpData = data;
        record.muiDataSize = size;
    }
    if (mJob.heldIcon != kNoIcon)
        ReleaseIcon(mJob.heldIcon);
    mJob.heldIcon = kNoIcon;
    mucCurrentOperation.store(STREETPASS_OP_NONE, std::memory_order_release);
    PostOperationEnded(record);
    // Given back after the post, so the next operation cannot be queued before this 161 is out.
    sStreetPassCritical.Release();
    // The next job runs on this same thread, so its StopScanning cannot come before this call.
    nn::cec::CecControl::StartScanning();
}

void GEStreetPassMgr::PostOperationEnded(const StreetPassOperationResult& record)
{
    const GameObjHandle receiver = GetLogicReceiver();
    // Without a receiver or a logic manager the answer is dropped, but the operation still ends
    // normally.
    if (receiver == kNoReceiver || gpLogicMgrPtr == nullptr)
        return;
    StreetPassOperationResult payload = record;
    gpLogicMgrPtr->PostMessage(nullptr, receiver, nullptr, kMsgOperationEnded, &payload, sizeof(payload),
                               ENGINE_STATE_CURRENT_PHASE);
}

// Receive thread

void GEStreetPassMgr::ReceiveEvents(GEReceiveEventThread& thread)
{
    // Terminate signals this same event, so one wait serves both for arriving messages and for the
    // stop.
    nn::cec::CecControl::GetCecRecvEventHandle(&recvEvent);
    // The stop flag asked here is the receive thread's own; the manager is a thread too and has a
    // separate one.
    while (!thread.IsStopRequested()) {
        recvEvent.Wait();
        // Woken to stop: nothing more is posted.
        if (thread.IsStopRequested())
            break;
        NotifyMessageReceived();
    }
    nn::cec::CecControl::CloseCecRecvEventHandle(&recvEvent);
}

void GEStreetPassMgr::NotifyMessageReceived()
{
    // Zeroed first and sent whatever the call returns, so bytes it leaves unwritten reach game
    // logic as zeros.
    uint8_t info[nn::cec::kBoxInfoMaxSize] = {};
    nn::cec::CecControl::GetCecInfoBuffer(GetTitleId(), info, sizeof(info));
    const GameObjHandle receiver = GetLogicReceiver();
    if (receiver == kNoReceiver || gpLogicMgrPtr == nullptr || gpGameObjMgrPtr == nullptr)
        return;
    // The handle may outlive its object, so it is looked up again for each event, and nothing is
    // posted if the object is gone.
    GOGameObj* object = gpGameObjMgrPtr->GetObj(receiver, nullptr, nullptr, GAMEOBJ_ALL, false, false);
    if (object == nullptr)
        return;
    StreetPassReceivedInfo payload{};
    std::memcpy(payload.mucInfo, info, sizeof(payload.mucInfo));
    gpLogicMgrPtr->PostMessage(nullptr, object->GetHandle(), nullptr, kMsgMessageReceived, &payload, sizeof(payload),
                               ENGINE_STATE_CURRENT_PHASE);
}
