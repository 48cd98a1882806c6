// A message queued for one of the three flush points of the frame. Its
// payload (and the query record naming its receivers) is copied when it is
// posted; the instance that posted it is made current when it is delivered.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/GameObj/GameObjHandle.h"

class BUCriticalSection;
class GLLogicInstance;
class GLPostedMessageList;
class GOGameObj;
struct GetObjParams;

class GLPostedMessage {
    BU_DECLARE_POOL(GLPostedMessage, 16)

public:
    static constexpr GameObjHandle kCancelled = 0xFFFFFFFF;
    static constexpr GameObjHandle kNoSender = kNoGameObjHandle;

    // A length of 0 keeps the caller's payload pointer as it is. A sender
    // with a game object has its pending-message count raised until the
    // message is delivered or discarded.
    GLPostedMessage(GLLogicInstance* sender, GameObjHandle target, const GetObjParams* query, uint32_t id,
                    void* payload, uint32_t length);
    // Virtual: a delayed message goes back to its own pool.
    virtual ~GLPostedMessage();
    GLPostedMessage(const GLPostedMessage&) = delete;
    GLPostedMessage& operator=(const GLPostedMessage&) = delete;

    // Releases the sender, then delivers to every object the target and the
    // query copy designate, with the sender current. A cancelled message is
    // only released.
    void Send();
    // True when the message must wait for a later flush: its sender's
    // package is loaded but not active yet.
    bool ShouldStall() const;
    void Cancel() { mhTarget = kCancelled; }
    // Lowers the sender's pending-message count without delivering; forgets
    // the sender instance when its object is gone.
    void FreeSender();

    bool IsCancelled() const { return mhTarget == kCancelled; }
    bool OwnsPayload() const { return muiLength != 0; }

    // Flushes one phase list: each message is taken under the lock and
    // delivered without it, so a handler may wait for a thread that is
    // posting. Messages posted meanwhile for this phase are taken too;
    // stalled ones go back, in order, for the same phase of a later frame.
    static void FlushList(GLPostedMessageList& list, GLPostedMessageList& stallList, BUCriticalSection& lock);

    GameObjHandle mhTarget;
    GetObjParams* mpQuery = nullptr; // copy of the caller's record, or null
    // The posting instance: only compared, never read, until its object's
    // logic is found to hold it still (see LiveSender).
    GLLogicInstance* mpSender;
    uint32_t muiSenderSerial = 0;
    GameObjHandle mhSender = kNoSender;
    uint32_t muiId;
    void* mpPayload;
    uint32_t muiLength;
    GLPostedMessage* mpNext = nullptr;
    GLPostedMessage* mpPrev = nullptr;

private:
    // The sender's object, also while it is being killed; null when gone.
    GOGameObj* FindSenderObj(bool includeKilled) const;
    // The instance to make current for delivery: the poster while its
    // object's logic still holds it; once it has been released (a module
    // unregistered since), the object's own logic, which stands for the same
    // object. A released poster is never read, even when its memory has gone
    // to another instance.
    GLLogicInstance* LiveSender(const GOGameObj& sender) const;
    void Deliver();
    // Under the lock: the first message of the list that need not stall,
    // the stalled ones before it set aside; at the end of the list, the
    // set-aside messages go back to it, and null.
    static GLPostedMessage* TakeDeliverable(GLPostedMessageList& list, GLPostedMessageList& stallList,
                                            BUCriticalSection& lock);

    // The combined block of a query copy and its payload, or the payload copy.
    void* mpStorage = nullptr;
};
