// A message queued for one of the three flush points of the frame. Its
// payload (and the query record naming its receivers) is copied when it is
// posted; the instance that posted it is made current when it is delivered.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/GEHashValueTypesStandIn.h"

class GLLogicInstance;
struct GetObjParams;

class GLPostedMessage {
    BU_DECLARE_POOL(GLPostedMessage, 16)

public:
    static constexpr GameObjHandle kCancelled = 0xFFFFFFFF;
    static constexpr GameObjHandle kNoSender = 0xFFFFFFFF;

    // A length of 0 keeps the caller's payload pointer as it is.
    GLPostedMessage(GLLogicInstance* sender, GameObjHandle target, const GetObjParams* query, uint32_t id,
                    void* payload, uint32_t length);
    // Virtual: a delayed message goes back to its own pool.
    virtual ~GLPostedMessage();
    GLPostedMessage(const GLPostedMessage&) = delete;
    GLPostedMessage& operator=(const GLPostedMessage&) = delete;

    // Delivers to every object the target and the query copy designate,
    // with the sender current.
    void Send();
    // True when the message must wait for a later flush.
    bool ShouldStall() const;
    void Cancel() { mhTarget = kCancelled; }
    // Releases the sender's pending-message count without delivering.
    void FreeSender();

    bool IsCancelled() const { return mhTarget == kCancelled; }
    bool OwnsPayload() const { return muiLength != 0; }

    GameObjHandle mhTarget;
    GetObjParams* mpQuery = nullptr; // copy of the caller's record, or null
    GLLogicInstance* mpSender;
    GameObjHandle mhSender = kNoSender;
    uint32_t muiId;
    void* mpPayload;
    uint32_t muiLength;
    GLPostedMessage* mpNext = nullptr;
    GLPostedMessage* mpPrev = nullptr;

private:
    // The combined block of a query copy and its payload, or the payload copy.
    void* mpStorage = nullptr;
};
