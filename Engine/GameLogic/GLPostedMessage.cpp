#include "Engine/GameLogic/GLPostedMessage.h"

#include <cstring>
#include <new>

#include "Engine/GameLogic/GetObjParams.h"

BUPool<GLPostedMessage, 16> GLPostedMessage::sPool;

namespace {

// The payload after a query copy starts on a 16-byte boundary, so payloads
// that carry pointers stay aligned.
constexpr size_t kQueryCopySize = (sizeof(GetObjParams) + 15) / 16 * 16;

} // namespace

GLPostedMessage::GLPostedMessage(GLLogicInstance* sender, GameObjHandle target, const GetObjParams* query,
                                 uint32_t id, void* payload, uint32_t length)
    : mhTarget(target), mpSender(sender), muiId(id), mpPayload(payload), muiLength(length)
{
    if (query != nullptr) {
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
    // Stand-in: the sender's handle and its pending-message count wait for
    // the game object to expose them; until then no sender handle is kept.
}

GLPostedMessage::~GLPostedMessage()
{
    delete[] static_cast<uint8_t*>(mpStorage);
}

// Stand-in: delivery, stalling and the release of the sender's pending
// count need the game-object manager's handle resolution and the package
// states; until they land a flushed message is discarded undelivered.
void GLPostedMessage::Send()
{
    FreeSender();
}

bool GLPostedMessage::ShouldStall() const
{
    return false;
}

void GLPostedMessage::FreeSender()
{
    mhSender = kNoSender;
}
