/*
 * Copies what a message needs when it is posted and delivers it later with its sender current.
 * FlushList takes messages one by one through TakeDeliverable, which works under the lock, and
 * calls Send outside it. The constructor raises the pending count of the sender's object and
 * FreeSender lowers it; the destructor does not, so a message needs exactly one Send or FreeSender
 * before it is deleted.
 */
#include "Engine/GameLogic/GLPostedMessage.h"

#include <cstring>
#include <new>

#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameLogic/GLLogicMgrBC.h"
#include "Engine/GameLogic/GLPostedMessageList.h"
#include "Engine/GameLogic/GetObjParams.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/Package/PKPackageMgr.h"

BUPool<GLPostedMessage, 16> GLPostedMessage::sPool;

namespace {

// The payload after a query copy starts on a 16-byte boundary, so payloads
// that carry pointers stay aligned.
constexpr size_t kQueryCopySize = (sizeof(GetObjParams) + 15) / 16 * 16;

// The one object a handle names, without a query.
GOGameObj* FindObj(GameObjHandle handle, bool includeKilled)
{
    if (gpGameObjMgrPtr == nullptr)
        return nullptr;
    return gpGameObjMgrPtr->GetObj(handle, nullptr, nullptr, GAMEOBJ_ALL, false, includeKilled);
}

// The sender's package holds its messages back while it is loaded but not
// active yet.
bool IsPackageHoldingBack(const PKPackage& package, unsigned int index)
{
    const uint32_t state = package.GetState();
    // A package marked for unloading that is no longer loading holds nothing back, even when it is
    // not active.
    if (gpPackageMgrPtr->HasUnloadMark(index) && !package.IsLoading())
        return false;
    return (state & PKPackage::kStateActive) == 0;
}

} // namespace

GLPostedMessage::GLPostedMessage(GLLogicInstance* sender, GameObjHandle target, const GetObjParams* query, uint32_t id,
                                 void* payload, uint32_t length)
    : mhTarget(target), mpSender(sender), muiId(id), mpPayload(payload), muiLength(length)
{
    if (query != nullptr) {
        // One allocation holds both copies, so the destructor frees them together through
        // mpStorage. A query record of 20 bytes, for example, would put the payload at offset 32.
        uint8_t* block = new (std::nothrow) uint8_t[kQueryCopySize + length];
        mpStorage = block;
        if (block != nullptr) {
            mpQuery = new (block) GetObjParams(*query);
            if (length > 0) {
                std::memcpy(block + kQueryCopySize, payload, length);
                mpPayload = block + kQueryCopySize;
            }
        }
    } else if (length > 0) {
        uint8_t* copy = new (std::nothrow) uint8_t[length];
        mpStorage = copy;
        if (copy != nullptr)
            std::memcpy(copy, payload, length);
        mpPayload = copy;
    }
    // Without its copies the message cannot be delivered as posted: it is
    // released at its flush instead.
    if ((query != nullptr || length > 0) && mpStorage == nullptr)
        Cancel();
    GOGameObj* object = sender != nullptr ? sender->GetOwner() : nullptr;
    const GameObjHandle handle = object != nullptr ? object->GetHandle() : 0;
    // Without an object handle mhSender stays kNoSender, so FreeSender later finds no object and
    // lowers no count.
    if (handle == 0)
        return;
    mhSender = handle;
    muiSenderSerial = sender->GetSerial();
    object->AddPendingPostedMessage();
}

GLPostedMessage::~GLPostedMessage()
{
    delete[] static_cast<uint8_t*>(mpStorage);
}

GOGameObj* GLPostedMessage::FindSenderObj(bool includeKilled) const
{
    if (mhSender == kNoSender)
        return nullptr;
    return FindObj(mhSender, includeKilled);
}

// Passes the stored pointer and serial to the search without reading through the pointer, which
// may be stale. Without a match the result is the object's first instance, null when it has none.
GLLogicInstance* GLPostedMessage::LiveSender(const GOGameObj& sender) const
{
    for (GLLogicInstance* instance = sender.logicInstances; instance != nullptr; instance = instance->mpNextInstance) {
        if (GLLogicInstance* live = instance->FindInTree(mpSender, muiSenderSerial))
            return live;
    }
    return sender.logicInstances;
}

void GLPostedMessage::FreeSender()
{
    // Objects being killed are included, so that their pending count is still lowered.
    GOGameObj* sender = FindSenderObj(true);
    if (sender == nullptr) {
        mpSender = nullptr;
        return;
    }
    sender->RemovePendingPostedMessage();
    mpSender = LiveSender(*sender);
}

void GLPostedMessage::Send()
{
    // Comes before the cancel test, because a cancelled message has raised the count too. It also
    // replaces mpSender with an instance that the object still holds, or null, before that is
    // pushed.
    FreeSender();
    if (IsCancelled())
        return;
    // When the push is refused the message is dropped undelivered, and no pop is owed.
    if (!GLLogicMgrBC::PushLogicInstance(mpSender))
        return;
    Deliver();
    GLLogicMgrBC::PopLogicInstance();
}

void GLPostedMessage::Deliver()
{
    // Each receiver is handed the same payload pointer, not a copy of its own.
    if (gpGameObjMgrPtr != nullptr)
        gpGameObjMgrPtr->ForEachObj(mhTarget, mpQuery, GAMEOBJ_ALL, false,
                                    [this](GOGameObj* object) { object->SendMessageFromGL(muiId, mpPayload); });
}

bool GLPostedMessage::ShouldStall() const
{
    // A sender that is gone or being killed is not found here, so its message does not stall.
    const GOGameObj* sender = FindSenderObj(false);
    if (sender == nullptr || gpPackageMgrPtr == nullptr)
        return false;
    const unsigned int index = sender->packageIndex;
    const PKPackage* package = gpPackageMgrPtr->GetPackage(index);
    if (package == nullptr || !IsPackageHoldingBack(*package, index))
        return false;
    // A message with a query, or one whose sender's package is not joined yet, waits without a
    // lookup of its target.
    if (mpQuery != nullptr || (package->GetState() & PKPackage::kStateJoined) == 0)
        return true;
    // A plain target goes through when it already resolves.
    if (!GLLogicMgrBC::PushLogicInstance(LiveSender(*sender)))
        return true;
    // The target is looked up with the sender current, as it will be at delivery; the pop restores
    // the state before returning.
    const bool unresolved = FindObj(mhTarget, false) == nullptr;
    GLLogicMgrBC::PopLogicInstance();
    return unresolved;
}

void GLPostedMessage::FlushList(GLPostedMessageList& list, GLPostedMessageList& stallList, BUCriticalSection& lock)
{
    while (GLPostedMessage* message = TakeDeliverable(list, stallList, lock)) {
        message->Send();
        delete message;
    }
}

GLPostedMessage* GLPostedMessage::TakeDeliverable(GLPostedMessageList& list, GLPostedMessageList& stallList,
                                                  BUCriticalSection& lock)
{
    BUScopedLock held(lock);
    // The stall list carries over between the calls of one flush, so a stalled message is tested
    // once per flush. With A and C stalled and B ready, the first call parks A and returns B; the
    // second parks C, reaches the end and puts back A, then C.
    while (GLPostedMessage* message = list.PopFront()) {
        if (!message->ShouldStall())
            return message;
        stallList.Append(message);
    }
    // The list is empty here and the lock still held, so the stalled messages go back in their old
    // order, ahead of later posts.
    list.AppendList(stallList);
    return nullptr;
}
