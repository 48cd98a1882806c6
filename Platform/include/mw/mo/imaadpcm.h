// The IMA-ADPCM audio decoder: one frame of the host movie container in,
// interleaved 16-bit PCM out.
#pragma once

#include <cstdint>

#include "mw/mo/allocator.h"

namespace mw::mo::imaadpcm {

constexpr uint32_t kMaxChannels = 2;

bool Initialize(AllocFn alloc, FreeFn free);
void Finalize();

class Decoder {
public:
    Decoder() = default;
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // False for 0 or more than kMaxChannels channels or a zero rate.
    bool Create(uint32_t sampleRate, uint32_t channelCount);
    // Decodes one frame of size bytes; false (and no PCM) when it is not a
    // whole frame or memory is short.
    bool UnpackFrame(const void* data, int size);
    // The PCM of the last frame; false when there is none.
    bool GetFrame(const void*& pcm, int& bytes) const;

private:
    uint32_t muiChannels = 0;
    uint32_t muiCapacity = 0;
    uint32_t muiBytes = 0;
    int16_t* mpPcm = nullptr;
};

} // namespace mw::mo::imaadpcm
