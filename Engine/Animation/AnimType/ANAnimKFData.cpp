#include "Engine/Animation/AnimType/ANAnimKFData.h"

#include "Engine/Animation/ANAnimationHandler.h"
#include "Engine/Resources/RZAnimBuffer.h"
#include "Engine/Resources/RZHAnim.h"

bool ANAnimKFData::Init(ANAnimationHandler& handler, const RZHAnim& animation, bool fromCutscene)
{
    muiOffset = 0;
    muiChunk = 0;
    mucFromCutscene = fromCutscene && handler.mpCutSceneObject != nullptr;
    if (mucFromCutscene) {
        muiChunkSize = 0;
        muiChunkCount = 0;
        return false;
    }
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

const RZAnimBuffer* ANAnimKFData::CurrentChunk(const RZHAnim& animation)
{
    if (mucFromCutscene)
        return nullptr;
    const RZAnimBuffer* chunk = animation.GetBuffers();
    for (uint16_t i = 0; i < muiChunk && chunk != nullptr; ++i)
        chunk = chunk->mpNext;
    if (chunk != nullptr)
        muiChunkSize = chunk->muiSize;
    return chunk;
}
