/*
 * Supplies the message id and payload for the base activator, looking the camera up again on each
 * request.
 */
#include "Gamelogic/BaseGameplay/Helper/PostFXIntervalActivator.h"

#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {

constexpr uint32_t kPlayer = 0;

} // namespace

BaseObject* GLInstanciatePostFXIntervalActivator(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<PostFXIntervalActivator>(args, first, second);
}

PostFXIntervalActivator::PostFXIntervalActivator(const BaseArgs* args) : IntervalActivator(args, STATE_COUNT) {}

uint32_t PostFXIntervalActivator::GetActivateMessage()
{
    return kMsgInitPostFx;
}

// The payload is a member so the returned pointer stays valid after the call; the next call
// overwrites its camera, while mfValue keeps its initial -1.
const void* PostFXIntervalActivator::GetActivateMessageData(unsigned int& size)
{
    // The second camera, or the current one when there is none.
    mPayload.mhCamera = PlayerData::GetCameraLenseID(PLAYERDATA_CAMLENSE_SECOND, kPlayer);
    size = sizeof(mPayload);
    return &mPayload;
}
