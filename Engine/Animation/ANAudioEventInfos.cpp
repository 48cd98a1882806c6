/*
 * Fills one timed sound event from a cue record and finds what emits it. Init resolves the event's
 * name to a resource handle, notes the stream's identifiers and passes the cue's object and bone
 * names to Init3D, which looks up the object and then the bone on it. An event or object that is
 * not found leaves its none value in place instead of failing.
 */
#include "Engine/Animation/ANAudioEventInfos.h"

#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameLogic/GLLogicMgr.h"
#include "Engine/GameObj/GO3dObjBC.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/Resources/CMCutSceneSndEventInfos.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Engine/Resources/RZResource.h"
#include "Engine/Resources/RZResourceMgr.h"

void ANAudioEventInfos::Init(const CMCutSceneSndEventInfos& cue, const RZCutScene*, uint32_t streamCRC, uint32_t tag)
{
    mfTime = cue.mfStartTime;
    muiEventCRC = cue.muiAudioEventCRC;
    mhEvent = kNoResourceHandle;
    if (gpResourceMgrPtr != nullptr) {
        RZResource* event = gpResourceMgrPtr->GetResourceByCRC(CM_RESOURCE_AUDIO_EVENT, cue.muiAudioEventCRC, false);
        if (event != nullptr) {
            mhEvent = event->GetHandle();
            // Only the handle is kept; the reference that came with the lookup is given back here.
            event->Release();
        }
    }
    muiStreamCRC = streamCRC;
    muiStreamTag = tag;
    muiStreamId = kNoStream;
    Init3D(cue.muiObjectCRC, cue.muiBoneCRC);
    mpNext = nullptr;
}

void ANAudioEventInfos::Init3D(uint32_t objectCRC, uint32_t boneCRC)
{
    // Reset first, because each early return below leaves the event without an emitter.
    mhObject = kNoGameObjHandle;
    muiBone = kNoBone;
    if (objectCRC == kNoName || gpGameObjMgrPtr == nullptr)
        return;
    if (objectCRC == GOGameObjMgrBC::kHandleQueryLast)
        return;
    GOGameObj* object = nullptr;
    if (objectCRC == GOGameObjMgrBC::kHandleCurrentLogic) {
        const GLLogicInstance* running = GLLogicMgrBC::GetCurrentLogicInstance();
        object = running != nullptr ? running->mpOwner : nullptr;
    } else {
        const GameObjHandle handle = gpGameObjMgrPtr->FindGameObjFromCRC(GAMEOBJ_ALL, objectCRC, false);
        object = gpGameObjMgrPtr->GetObjEx(handle, nullptr, nullptr, GAMEOBJ_ALL, false, false);
    }
    if (object == nullptr)
        return;
    mhObject = object->GetHandle();
    // The object stays the emitter even when it is no 3D object or has no bones; muiBone then
    // remains kNoBone.
    const GO3dObjBC* model = GO3dObjBC::Of(object);
    if (model != nullptr && boneCRC != kNoName && model->GetBoneCount() != 0)
        muiBone = model->FindBoneIndexFromCRC(boneCRC);
}
