/*
 * Packs the outcome of a screenshot, image operation or picture save into a fixed-size payload and
 * posts it to the game object that asked. The public methods build the bytes, and Post resolves
 * the receiver and drops the message when there is none.
 */
#include "Engine/Graphics/GRImageMessages.h"

#include <cstring>

#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/GLLogicMgr.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/GameObj/GameObjectTypes.h"

namespace {

void Post(GameObjHandle notify, uint32_t id, void* payload, uint32_t length)
{
    // Resolved before posting, because a handle meaning the running object may designate another
    // one by the time the queue is flushed.
    const GameObjHandle target = GRImageMessages::Resolve(notify);
    if (target == kNoGameObjHandle || gpLogicMgrPtr == nullptr)
        return;
    gpLogicMgrPtr->PostMessage(nullptr, target, nullptr, id, payload, length, ENGINE_STATE_CURRENT_PHASE);
}

} // namespace

GameObjHandle GRImageMessages::Resolve(GameObjHandle notify)
{
    if (gpGameObjMgrPtr == nullptr)
        return kNoGameObjHandle;
    GOGameObj* object = gpGameObjMgrPtr->GetObj(notify, nullptr, nullptr, GAMEOBJ_ALL, false, false);
    return object != nullptr ? object->GetHandle() : kNoGameObjHandle;
}

void GRImageMessages::PostScreenshotFinished(GameObjHandle notify, uint32_t handle, bool failed)
{
    // {u32 handle, byte failed}, the rest of the 8 bytes zero.
    uint8_t payload[kScreenshotPayloadBytes] = {};
    // On a little-endian machine, handle 0x01020304 with failed set gives the bytes 04 03 02 01 01
    // 00 00 00.
    std::memcpy(payload, &handle, sizeof handle);
    payload[sizeof handle] = failed ? 1 : 0;
    Post(notify, kMsgScreenshotFinished, payload, kScreenshotPayloadBytes);
}

void GRImageMessages::PostOperationFinished(GameObjHandle notify, uint8_t kind, uint8_t result)
{
    uint8_t payload[kOperationPayloadBytes] = {kind, result};
    Post(notify, kMsgImageOperationFinished, payload, kOperationPayloadBytes);
}

void GRImageMessages::PostPictureSaved(GameObjHandle notify, const char (&path)[kPicturePathBytes])
{
    // Post takes a non-const payload, so the path is copied whole, including what follows its
    // terminator.
    char payload[kPicturePathBytes];
    for (uint32_t i = 0; i < kPicturePathBytes; ++i)
        payload[i] = path[i];
    Post(notify, kMsgPictureSaved, payload, kPicturePathBytes);
}
