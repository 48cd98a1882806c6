// Bounds the debris of broken objects: the newest big and small chunks are
// kept in rings and the oldest is removed when a ring is full, and new
// chunks are rationed over windows of frames. Everything is static; the
// level-placed object clears the rings and kills every chunk on a level
// respawn.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

struct BaseArgs;

class DestructibleChunkManager : public BaseLogic {
public:
    static constexpr uint32_t kBigChunkCount = 10;
    static constexpr uint32_t kSmallChunkCount = 20;
    static constexpr uint32_t kPhysicFreeChunkCount = 100;
    // A chunk whose bounding sphere reaches this radius is big.
    static constexpr float kfBigChunkRadius = 1.0f;
    // At most this many new chunks in a window of this many frames.
    static constexpr uint32_t kChunksPerWindow = 10;
    static constexpr uint32_t kWindowFrames = 20;

    static constexpr uint32_t kMsgLevelRespawn = 0x13E5F310;
    static constexpr uint32_t kGroupLevelRespawn = 0x2000;
    // Sent to an evicted chunk.
    static constexpr uint32_t kMsgKill = 0x31BCBBDD;
    static constexpr uint32_t kMsgKilled = 0xCC7C8382;
    static constexpr uint32_t kMsgDeactivatePhysic = 0x6921F054;

    explicit DestructibleChunkManager(const BaseArgs* args);

    uint32_t HandleMessage(uint32_t id, void* data) override;

    static void AddChunk(GameObjHandle chunk);
    // Stores the chunk at the ring's index, first evicting a live chunk held
    // there: killed, or with its physics switched off and moved to the
    // physics-free ring.
    static void AddChunkToList(GameObjHandle chunk, bool killEvicted, GameObjHandle* list, uint32_t size,
                               uint32_t& index);
    // How many of n new chunks may appear now.
    static uint32_t GetChunkSlots(uint32_t n);
    static void KillAllChunck();
    static void ClearLists();

    static inline GameObjHandle smhBigChunkList[kBigChunkCount];
    static inline uint32_t smuiBigCycleIndex = 0;
    static inline GameObjHandle smhSmallChunkList[kSmallChunkCount];
    static inline uint32_t smuiSmallCycleIndex = 0;
    static inline GameObjHandle smhPhysicFreeChunkList[kPhysicFreeChunkCount];
    static inline uint32_t smuiPhysicFreeCycleIndex = 0;
    static inline uint32_t smuiChunkAddFrame = 0;
    static inline uint32_t smuiRenderedChunkCount = 0;
};

BaseObject* GLInstanciateDestructibleChunkManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
