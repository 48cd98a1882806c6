#include "Engine/Animation/AnimType/ANAnimKFData.h"

#include "Engine/Animation/ANAnimationHandler.h"
#include "Engine/Animation/ANCutSceneObject.h"
#include "Engine/Resources/RZAnimBuffer.h"
#include "Engine/Resources/RZHAnim.h"

bool ANAnimKFData::Init(ANAnimationHandler& handler, const RZHAnim& animation, bool fromCutscene)
{
    muiOffset = 0;
    muiChunk = 0;
    mucFromCutscene = fromCutscene && handler.mpCutSceneObject != nullptr;
    if (mucFromCutscene) {
        mpCutSceneObject = handler.mpCutSceneObject;
        uint32_t size = 0;
        mpCutSceneObject->AnimGetData(size, 0);
        muiChunkSize = size;
        const uint32_t count = mpCutSceneObject->AnimGetBufferCount();
        muiChunkCount = static_cast<uint16_t>(count > 0xFFFFu ? 0xFFFFu : count);
        return muiChunkSize != 0;
    }
    mpCutSceneObject = nullptr;
    const RZAnimBuffer* first = animation.GetBuffers();
    muiChunkSize = first != nullptr ? first->muiSize : 0;
    muiChunkCount = animation.GetBufferCount();
    return muiChunkSize != 0;
}

void ANAnimKFData::Skip(uint32_t size, uint16_t chunk)
{
    muiOffset = 0;
    muiChunkSize = size;
    muiChunk = chunk;
}

const uint8_t* ANAnimKFData::CurrentData(const RZHAnim& animation)
{
    if (mucFromCutscene) {
        if (mpCutSceneObject == nullptr)
            return nullptr;
        uint32_t size = 0;
        const void* data = mpCutSceneObject->AnimGetData(size, muiChunk);
        if (data != nullptr)
            muiChunkSize = size;
        return static_cast<const uint8_t*>(data);
    }
    const RZAnimBuffer* chunk = animation.GetBuffers();
    for (uint16_t i = 0; i < muiChunk && chunk != nullptr; ++i)
        chunk = chunk->mpNext;
    if (chunk == nullptr)
        return nullptr;
    muiChunkSize = chunk->muiSize;
    return chunk->mpData;
}
