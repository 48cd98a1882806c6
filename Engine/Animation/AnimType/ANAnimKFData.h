// Where a keyframe slot stands in its animation's stream: the chunk it
// reads and how many of the chunk's bytes it has consumed. The chunks are
// the animation's own, or, for an object a cutscene drives, the blocks of
// its cutscene object.
#pragma once

#include <cstdint>

class ANAnimationHandler;
class ANCutSceneObject;
class RZHAnim;

struct ANAnimKFData {
    // Back to the stream's start. True when the first chunk has bytes.
    bool Init(ANAnimationHandler& handler, const RZHAnim& animation, bool fromCutscene);
    void Skip(uint32_t size, uint16_t chunk);
    // The bytes of the chunk at the current index, its size refreshed; null
    // past the chain or while a cutscene chunk is not in memory.
    const uint8_t* CurrentData(const RZHAnim& animation);

    uint32_t muiOffset = 0;
    uint32_t muiChunkSize = 0;
    uint16_t muiChunk = 0;
    uint16_t muiChunkCount = 0;
    uint8_t mucFromCutscene = 0;
    // The data source while reading from a cutscene.
    const ANCutSceneObject* mpCutSceneObject = nullptr;
};
