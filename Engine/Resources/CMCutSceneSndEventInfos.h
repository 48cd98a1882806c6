// One audio cue of a cutscene, the same 24 bytes in the file and in memory.
#pragma once

#include <cstddef>
#include <cstdint>

struct CMCutSceneSndEventInfos {
    // Flag bit 0: the cue comes with the streamed audio chunks.
    static constexpr uint32_t kFlagStreamed = 0x1;
    // A track word of its own: the track is numbered at load.
    static constexpr uint32_t kOwnTrack = 0xFFFFFFFFu;
    static constexpr uint32_t kNoName = 0xFFFFFFFFu;

    uint32_t muiFlags;
    uint32_t muiTrack;
    float mfStartTime;
    uint32_t muiAudioEventCRC;
    uint32_t muiObjectCRC;
    uint32_t muiBoneCRC;
};

static_assert(sizeof(CMCutSceneSndEventInfos) == 24);
static_assert(offsetof(CMCutSceneSndEventInfos, mfStartTime) == 8);
static_assert(offsetof(CMCutSceneSndEventInfos, muiBoneCRC) == 20);
