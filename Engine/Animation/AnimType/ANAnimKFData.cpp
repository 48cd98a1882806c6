/*
 * Tracks the read position in a keyframe stream that has two possible sources, the animation's
 * chunk list or the blocks of a cutscene object. Init rewinds and records whether cutscene blocks
 * are wanted; CutsceneSource then decides at read time whether they still apply, so a cutscene
 * that ends sends later reads to the animation's own chunks at the same index. Code that needs
 * muiChunkSize calls CurrentData first, because that call refreshes it.
 */
#include "Engine/Animation/AnimType/ANAnimKFData.h"

#include "Engine/Animation/ANAnimationHandler.h"
#include "Engine/Animation/ANCutSceneObject.h"
#include "Engine/Resources/RZAnimBuffer.h"
#include "Engine/Resources/RZHAnim.h"

bool ANAnimKFData::Init(ANAnimationHandler& handler, const RZHAnim& animation, bool fromCutscene)
{
    muiOffset = 0;
    muiChunk = 0;
    // Must be set before CutsceneSource and ChunkCount run below, since both depend on the mark.
    mucFromCutscene = fromCutscene && handler.mpCutSceneObject != nullptr;
    uint32_t size = 0;
    if (const ANCutSceneObject* cutscene = CutsceneSource(handler, mucFromCutscene != 0)) {
        cutscene->AnimGetData(size, 0);
    } else {
        const RZAnimBuffer* first = animation.GetBuffers();
        size = first != nullptr ? first->muiSize : 0;
    }
    muiChunkSize = size;
    const uint32_t count = ChunkCount(handler, animation);
    // Clamped, not cut: 70000 chunks give 65535, where a plain cast would give 4464.
    muiChunkCount = static_cast<uint16_t>(count > 0xFFFFu ? 0xFFFFu : count);
    return muiChunkSize != 0;
}

void ANAnimKFData::Skip(uint32_t size, uint16_t chunk)
{
    muiOffset = 0;
    muiChunkSize = size;
    muiChunk = chunk;
}

const ANCutSceneObject* ANAnimKFData::CutsceneSource(const ANAnimationHandler& handler, bool fromCutscene)
{
    const ANCutSceneObject* cutscene = handler.mpCutSceneObject;
    if (!fromCutscene || cutscene == nullptr || cutscene->mucState == ANCutSceneObject::kStateBlendingOut ||
        cutscene->mucState == ANCutSceneObject::kStateFinished)
        return nullptr;
    return cutscene;
}

uint32_t ANAnimKFData::ChunkCount(const ANAnimationHandler& handler, const RZHAnim& animation) const
{
    const ANCutSceneObject* cutscene = CutsceneSource(handler, mucFromCutscene != 0);
    return cutscene != nullptr ? cutscene->AnimGetBufferCount() : animation.GetBufferCount();
}

const uint8_t* ANAnimKFData::CurrentData(const ANAnimationHandler& handler, const RZHAnim& animation)
{
    if (const ANCutSceneObject* cutscene = CutsceneSource(handler, mucFromCutscene != 0)) {
        uint32_t size = 0;
        const void* data = cutscene->AnimGetData(size, muiChunk);
        // A block that is not there leaves the old size in place, so the pointer tells whether
        // there is data, not the size.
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
