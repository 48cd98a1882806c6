// One time chunk of a cutscene: where its data lies, whether it is in
// memory, how many players want it, the time it covers, and one key-frame
// block per object once loaded.
#pragma once

#include <atomic>
#include <cstdint>

struct RZCutSceneChunk {
    enum State : uint16_t { kAbsent = 0, kLoading = 1, kLoaded = 2 };
    // Chunk flag bit 0: a key chunk (its blocks are the objects' key frames).
    static constexpr uint16_t kFlagKey = 0x1;

    struct Slot {
        uint32_t muiLength = 0;
        void* mpData = nullptr;
    };

    // Relative to the discardable data's start once chunk 0 is read.
    uint32_t muiOffset = 0;
    // Written by the loading thread, read by the player.
    std::atomic<uint16_t> muiState{kAbsent};
    uint16_t muiFlags = 0;
    std::atomic<int32_t> miRequests{0};
    float mfStartTime = 0.0f;
    float mfEndTime = 0.0f;
    // One per object of the cutscene.
    Slot* mpSlots = nullptr;
};
