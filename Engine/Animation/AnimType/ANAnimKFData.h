// Where a keyframe slot stands in its animation's stream: the chunk it
// reads and how many of the chunk's bytes it has consumed.
#pragma once

#include <cstdint>

class ANAnimationHandler;
class RZAnimBuffer;
class RZHAnim;

struct ANAnimKFData {
    // Back to the stream's start. Streams come from the animation's own
    // chunks; a cutscene object's streamed chunks are not read here, so
    // asking for them finds no data. True when the first chunk has bytes.
    bool Init(ANAnimationHandler& handler, const RZHAnim& animation, bool fromCutscene);
    void Skip(uint32_t size, uint16_t chunk);
    // The animation's chunk at the current index, its size refreshed; null
    // past the chain.
    const RZAnimBuffer* CurrentChunk(const RZHAnim& animation);

    uint32_t muiOffset = 0;
    uint32_t muiChunkSize = 0;
    uint16_t muiChunk = 0;
    uint16_t muiChunkCount = 0;
    uint8_t mucFromCutscene = 0;
};
