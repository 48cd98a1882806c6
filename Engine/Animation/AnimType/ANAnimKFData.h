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
    // The cutscene object whose blocks are read now: the handler's, while the
    // position is marked from cutscene and that object neither blends out
    // nor has finished; null when the animation's own chunks are read.
    static const ANCutSceneObject* CutsceneSource(const ANAnimationHandler& handler, bool fromCutscene);
    // The bytes of the chunk at the current index from the source read now,
    // its size refreshed; null past the chunks or while a cutscene chunk is
    // not in memory.
    const uint8_t* CurrentData(const ANAnimationHandler& handler, const RZHAnim& animation);
    // The number of chunks of the source read now.
    uint32_t ChunkCount(const ANAnimationHandler& handler, const RZHAnim& animation) const;

    uint32_t muiOffset = 0;
    uint32_t muiChunkSize = 0;
    uint16_t muiChunk = 0;
    uint16_t muiChunkCount = 0;
    uint8_t mucFromCutscene = 0;
};
