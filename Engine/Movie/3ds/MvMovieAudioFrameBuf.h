// One decoded piece of a movie's audio (16-bit PCM), queued by the decoder
// until the movie sound takes it.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"

class MvMovieAudioFrameBuf {
    BU_DECLARE_POOL(MvMovieAudioFrameBuf, 16)

public:
    static constexpr uint32_t kAlignment = 16;

    MvMovieAudioFrameBuf() = default;
    ~MvMovieAudioFrameBuf();
    MvMovieAudioFrameBuf(const MvMovieAudioFrameBuf&) = delete;
    MvMovieAudioFrameBuf& operator=(const MvMovieAudioFrameBuf&) = delete;

    // A copy of bytes of data from the calling thread's current heap; false
    // when memory is short.
    bool SetData(const void* data, uint32_t bytes);

    uint32_t muiBytes = 0;
    unsigned char* mpData = nullptr;
    MvMovieAudioFrameBuf* mpPrev = nullptr;
    MvMovieAudioFrameBuf* mpNext = nullptr;
};
