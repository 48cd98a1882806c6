/*
 * Holds one request through an engine timer's delay, hands its message to the target and then
 * kills the object that waited. The start message moves the request into mRequest and starts the
 * timer; the timer's message delivers if the target still exists; the cancel message kills without
 * delivering. The payload stays with this object until the destructor or a newer request frees it,
 * so it is still there while the message is delivered.
 */
#include "Gamelogic/Common/Util/ExternTimer.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GOTimer.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"
#include "Gamelogic/Main/Util/AllocUtil.h"

namespace {

constexpr uint32_t kTimerValue = 0;

} // namespace

BaseObject* GLInstanciateExternTimer(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<ExternTimer>(args, first, second);
}

// The payload starts null because Start and the destructor pass it to MemFree even when no request
// has come.
ExternTimer::ExternTimer(const BaseArgs* args)
    : BaseObject(0, args, false, 1), mRequest{0, 0, 0.0f, GOGameObj::kNoHandle, nullptr, 0}
{}

ExternTimer::~ExternTimer()
{
    AllocUtil::MemFree(mRequest.mpPayload, kPayloadTag);
}

uint32_t ExternTimer::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgStart:
        // A start without a request counts as handled but starts nothing.
        if (data != nullptr)
            Start(static_cast<Request*>(data));
        return 1;
    case GOTimer::kMsgTimerFired:
        // The target may have gone during the delay; then nothing is delivered, but this object
        // still goes.
        if (GLAPIGameObj::GetGameObj(mRequest.muiTarget, nullptr) == GOGameObj::kNoHandle) {
            GLAPIGameObj::Kill(kSelf, nullptr);
            return 1;
        }
        Deliver();
        GLAPIGameObj::Kill(kSelf, nullptr);
        if (data != nullptr)
            static_cast<GOTimer::Message*>(data)->reply = GOTimer::kReplyDelete;
        return 1;
    case kMsgCancel:
        GLAPIGameObj::Kill(kSelf, nullptr);
        return 1;
    default:
        return BaseObject::HandleMessage(id, data);
    }
}

void ExternTimer::Start(Request* request)
{
    // A second request replaces the first; its payload is ours to free.
    AllocUtil::MemFree(mRequest.mpPayload, kPayloadTag);
    mRequest = *request;
    // Ownership moves here: with the sender's pointer cleared, the block has one owner and is not
    // freed twice.
    request->mpPayload = nullptr;
    if (mRequest.muiFlags & kFlagClearPausable)
        GLAPIGameObj::SetPackagePausableMask(kSelf, nullptr, 0);
    if (mRequest.muiFlags & kFlagAddGroupMask)
        GLAPIGameObj::AddGroupMask(kSelf, nullptr, kGroupMaskBit);
    const unsigned int timer = GLAPIGameObj::TimerCreate(kSelf, nullptr, kTimerValue);
    GLAPIGameObj::TimerSetInterval(timer, mRequest.mfDelay);
    GLAPIGameObj::TimerStart(timer);
    GLAPIGameObj::Activate(kSelf, nullptr, 1);
}

void ExternTimer::Deliver()
{
    if (gpAPILogic == nullptr)
        return;
    if (mRequest.muiFlags & kFlagPost) {
        // Posted as a copy: the payload itself goes with this object.
        gpAPILogic->PostMessage(mRequest.muiTarget, nullptr, mRequest.muiMessage, mRequest.mpPayload, PayloadSize(),
                                ENGINE_STATE_CURRENT_PHASE);
        return;
    }
    // The target gets the payload pointer itself, which this object still owns and later frees.
    gpAPILogic->SendMessage(mRequest.muiTarget, nullptr, mRequest.muiMessage, mRequest.mpPayload);
}

uint32_t ExternTimer::PayloadSize() const
{
    // The null test also guards the header read below, since a null payload has no block in front
    // of it.
    if (mRequest.mpPayload == nullptr || mRequest.muiSize != 0)
        return mRequest.muiSize;
    // The header lies directly before the payload, so one Header back reaches it; this holds only
    // for AllocUtil blocks.
    return (static_cast<const AllocUtil::Header*>(mRequest.mpPayload) - 1)->muiSize;
}
