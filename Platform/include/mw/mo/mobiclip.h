// The movie video decoder: decodes compressed pictures of the host movie
// container into a queue of YUV 4:2:0 pictures, oldest first.
#pragma once

#include <cstdint>

#include "mw/mo/allocator.h"

// One picture as separate 8-bit planes; U and V at half width and height.
// The decoder pads every line to a power-of-two width (the strides).
struct mwmofilterYuvImage {
    uint8_t* y = nullptr;
    uint8_t* u = nullptr;
    uint8_t* v = nullptr;
    uint32_t yStride = 0;
    uint32_t uvStride = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

namespace mw::mo::mobiclip {

bool Initialize(AllocFn alloc, FreeFn free);
void Finalize();

class Decoder {
public:
    static constexpr uint32_t kMaxQueue = 8;

    Decoder() = default;
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // False for odd or zero sizes, a bad queue length or short memory.
    bool Create(uint32_t width, uint32_t height, uint32_t queueLength);
    void Destroy();
    int GetQueueCapacity() const { return static_cast<int>(muiQueueLength); }
    void GetNbPushedFrame(int& count) const { count = static_cast<int>(muiCount); }
    // Decodes one compressed picture of size bytes into the queue; false
    // when the queue is full or the data is not a whole picture of this size.
    bool UnpackFrame(const void* data, uint32_t size);
    // The oldest picture; false when the queue is empty.
    bool GetFrame(mwmofilterYuvImage& image) const;
    void PopFrame();

private:
    bool DecodeInto(const uint8_t* data, uint32_t size, uint8_t* picture) const;

    uint32_t muiWidth = 0;
    uint32_t muiHeight = 0;
    uint32_t muiStride = 0;
    uint32_t muiQueueLength = 0;
    uint32_t muiFirst = 0;
    uint32_t muiCount = 0;
    uint8_t* mapPictures[kMaxQueue] = {};
};

} // namespace mw::mo::mobiclip
