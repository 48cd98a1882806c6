// The recording engine API with the chunk manager's rings and rationing
// window and the chunk templates cleared around every test.
#pragma once

#include "../Physics/EngineApiRecorder.h"
#include "Gamelogic/BaseGameplay/Debris/ChunkHelper.h"
#include "Gamelogic/BaseGameplay/Debris/DestructibleChunkManager.h"

class DebrisFixture : public EngineApiRecorder {
protected:
    void SetUp() override
    {
        EngineApiRecorder::SetUp();
        ResetStatics();
        mPayloadSizes[ChunkHelper::kMsgChunkPhysicType] = sizeof(uint32_t);
        mPayloadSizes[ChunkHelper::kMsgChunkFlagA] = sizeof(uint8_t);
        mPayloadSizes[ChunkHelper::kMsgChunkFlagB] = sizeof(uint8_t);
    }

    void TearDown() override
    {
        ResetStatics();
        EngineApiRecorder::TearDown();
    }

    static void ResetStatics()
    {
        DestructibleChunkManager::ClearLists();
        DestructibleChunkManager::smuiChunkAddFrame = 0;
        DestructibleChunkManager::smuiRenderedChunkCount = 0;
        ChunkHelper::smhDefaultChunk = kNoGameObjHandle;
        ChunkHelper::smhPermanentChunk = kNoGameObjHandle;
    }

    // A chunk object with a bounding sphere of the radius.
    GameObjHandle Chunk(GameObjHandle handle, float radius)
    {
        mObjects[handle].radius = radius;
        return handle;
    }
};
