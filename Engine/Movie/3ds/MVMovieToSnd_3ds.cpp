/*
 * Lets several outputs play the same decoded audio although each asks at its own pace. A chunk
 * carries a mask with one bit per output that has yet to take it. An output first gets its oldest
 * pending chunk; if there is none, it decodes a new one for all of them through GetAudioData. The
 * chunk list is unlocked here, so callers must serialise access.
 */
#include "Engine/Movie/3ds/MVMovieToSnd.h"

#include <cstring>

#include "Engine/Movie/3ds/ADAudioBuffer.h"

MVMovieToSnd::~MVMovieToSnd() = default;

bool MVMovieToSnd::GetAudioDataForMultipleOutputs(ADMultipleOutputInfos* infos, void* left, void* right,
                                                  uint16_t maxFrames, uint32_t channels, uint16_t& frames,
                                                  uint32_t output, uint32_t bytesPerSample)
{
    frames = 0;
    const uint32_t frameBytes = channels * bytesPerSample;
    if (infos == nullptr || output >= infos->muiOutputCount || frameBytes == 0)
        return true;
    const uint32_t bit = 1u << output;
    const uint32_t wanted = maxFrames * frameBytes;
    for (ADAudioBuffer* chunk = infos->mpHead; chunk != nullptr; chunk = chunk->mpNext) {
        if (!(chunk->muiPendingMask & bit))
            continue;
        uint32_t copied = 0;
        CopyOut(*chunk, left, right, wanted, copied);
        chunk->muiPendingMask &= ~bit;
        frames = static_cast<uint16_t>(copied / frameBytes);
        // Only after the copy, since a recycled chunk may be overwritten by the next decode.
        RecycleTakenChunks(infos);
        return true;
    }
    ADAudioBuffer* chunk = TakeFreeChunk(infos);
    // Without memory the output gets 0 frames but true, so the sound is not reported as ended.
    if (chunk == nullptr || !chunk->Reserve(wanted))
        return true;
    // Three outputs give mask 7; once output 1 has taken the chunk, 5 remains. A count of 32 is
    // handled apart because shifting by the full width is undefined.
    chunk->muiPendingMask = (infos->muiOutputCount >= 32 ? ~0u : (1u << infos->muiOutputCount) - 1);
    uint16_t produced = 0;
    const bool more = GetAudioData(chunk->mpLeft, chunk->mpRight, maxFrames, channels, produced);
    chunk->muiSize = channels * bytesPerSample * produced;
    uint32_t copied = 0;
    CopyOut(*chunk, left, right, wanted, copied);
    chunk->muiPendingMask &= ~bit;
    frames = produced;
    return more;
}

// Half of the bytes go to each plane when there is a right plane.
void MVMovieToSnd::CopyOut(ADAudioBuffer& chunk, void* left, void* right, uint32_t wanted, uint32_t& copied)
{
    copied = chunk.muiSize < wanted ? chunk.muiSize : wanted;
    // 512 stereo frames make muiSize 2048, so 1024 bytes go to each plane.
    const uint32_t plane = right != nullptr ? copied / 2 : copied;
    if (left != nullptr && plane != 0)
        std::memcpy(left, chunk.mpLeft, plane);
    if (right != nullptr && plane != 0)
        std::memcpy(right, chunk.mpRight, plane);
}

ADAudioBuffer* MVMovieToSnd::TakeFreeChunk(ADMultipleOutputInfos* infos)
{
    for (ADAudioBuffer* chunk = infos->mpHead; chunk != nullptr; chunk = chunk->mpNext) {
        if (chunk->muiPendingMask == 0)
            return chunk;
    }
    ADAudioBuffer* chunk = new ADAudioBuffer;
    if (chunk == nullptr)
        return nullptr;
    (infos->mpTail != nullptr ? infos->mpTail->mpNext : infos->mpHead) = chunk;
    infos->mpTail = chunk;
    return chunk;
}

// Chunks every output has taken move from the head to the tail for reuse.
void MVMovieToSnd::RecycleTakenChunks(ADMultipleOutputInfos* infos)
{
    // Stops at the first chunk still pending, which keeps the pending ones in decoding order. A
    // lone chunk stays in place, where TakeFreeChunk finds it by its empty mask.
    while (infos->mpHead != nullptr && infos->mpHead != infos->mpTail && infos->mpHead->muiPendingMask == 0) {
        ADAudioBuffer* chunk = infos->mpHead;
        infos->mpHead = chunk->mpNext;
        chunk->mpNext = nullptr;
        infos->mpTail->mpNext = chunk;
        infos->mpTail = chunk;
    }
}
