// What the audio input of a movie sound calls: PCM for up to a number of
// frames, de-interleaved into a left and a right plane. Several outputs
// share each decoded chunk.
#pragma once

#include <cstdint>

class ADAudioBuffer;
class ADAudioInput;

// The shared chunks and the inputs of a sound with several outputs.
struct ADMultipleOutputInfos {
    uint32_t muiOutputCount = 0;
    ADAudioBuffer* mpHead = nullptr;
    ADAudioBuffer* mpTail = nullptr;
    struct MVMovieOutputCookie* mpCookies = nullptr;
    ADAudioInput** mppInputs = nullptr;
};

class MVMovieToSnd {
public:
    MVMovieToSnd() = default;
    virtual ~MVMovieToSnd();
    MVMovieToSnd(const MVMovieToSnd&) = delete;
    MVMovieToSnd& operator=(const MVMovieToSnd&) = delete;

    // Fills up to maxFrames frames; false when no more data follows.
    virtual bool GetAudioData(void* left, void* right, uint16_t maxFrames, uint32_t channels, uint16_t& frames) = 0;

    // Serves one output: a chunk it has not taken yet, or a new one.
    bool GetAudioDataForMultipleOutputs(ADMultipleOutputInfos* infos, void* left, void* right, uint16_t maxFrames,
                                        uint32_t channels, uint16_t& frames, uint32_t output, uint32_t bytesPerSample);

private:
    ADAudioBuffer* TakeFreeChunk(ADMultipleOutputInfos* infos);
    static void CopyOut(ADAudioBuffer& chunk, void* left, void* right, uint32_t wanted, uint32_t& copied);
    static void RecycleTakenChunks(ADMultipleOutputInfos* infos);
};
