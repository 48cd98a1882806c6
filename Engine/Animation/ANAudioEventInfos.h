// One timed sound event of a cutscene soundtrack: when it starts, which
// audio event resource plays, whether it streams from the cutscene's own
// data, and the object (and bone) that emits it.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"

class RZCutScene;
struct CMCutSceneSndEventInfos;

struct ANAudioEventInfos {
    static constexpr uint32_t kNoStream = 0xFFFFFFFFu;
    static constexpr uint32_t kNoBone = 255;
    static constexpr uint32_t kNoName = 0xFFFFFFFFu;

    // From a cue record of the resource: time and event; the event
    // resource is looked up by its name.
    void Init(const CMCutSceneSndEventInfos& cue, const RZCutScene* cutscene, uint32_t streamCRC, uint32_t tag);
    // The emitting object by name (and its bone by name); -1 and 255 for none.
    void Init3D(uint32_t objectCRC, uint32_t boneCRC);

    uint8_t mucValid = 0;
    float mfTime = 0.0f;
    ResourceHandle mhEvent = kNoResourceHandle;
    uint32_t muiEventCRC = kNoName;
    uint32_t muiStreamCRC = kNoStream;
    uint32_t muiStreamId = kNoStream;
    GameObjHandle mhObject = kNoGameObjHandle;
    uint32_t muiBone = kNoBone;
    ANAudioEventInfos* mpNext = nullptr;
    uint32_t muiStreamTag = 0;
};
