/*
 * Decodes pictures made of flat and raw blocks into a ring of planar YUV buffers with half-size
 * chroma. Create allocates the ring from the allocator given to Initialize. UnpackFrame fills the
 * next free buffer, GetFrame lends the oldest picture and PopFrame gives its buffer back. A full
 * ring refuses further pictures until one is popped.
 */
#include "mw/mo/mobiclip.h"

#include <cstring>

#include "movie_internal.h"
#include "mw/mo/moviefile.h"

namespace mw::mo::mobiclip {

namespace {

internal::Allocator sAllocator;

// Largest picture side the decoder accepts.
constexpr uint32_t kMaxSide = 4096;

struct Plane {
    uint8_t* pixels;
    uint32_t stride;
    uint32_t width;
    uint32_t height;
};

// Decodes one plane's blocks from data[at..size); at moves past them.
bool DecodePlane(const uint8_t* data, uint32_t size, uint32_t& at, const Plane& plane)
{
    const uint32_t n = file::kBlockSize;
    for (uint32_t by = 0; by < plane.height; by += n) {
        // Blocks at the right and bottom edges are cut to the plane, and raw ones store only the
        // pixels kept. With blocks of 8, a plane 100 wide ends in blocks 4 wide.
        const uint32_t bh = plane.height - by < n ? plane.height - by : n;
        for (uint32_t bx = 0; bx < plane.width; bx += n) {
            const uint32_t bw = plane.width - bx < n ? plane.width - bx : n;
            if (at >= size)
                return false;
            const uint8_t tag = data[at++];
            uint8_t* origin = plane.pixels + by * plane.stride + bx;
            if (tag == file::kBlockFlat) {
                if (at >= size)
                    return false;
                const uint8_t value = data[at++];
                for (uint32_t row = 0; row < bh; ++row)
                    std::memset(origin + row * plane.stride, value, bw);
                continue;
            }
            // at is not above size here, so the subtraction cannot wrap.
            if (tag != file::kBlockRaw || size - at < bw * bh)
                return false;
            for (uint32_t row = 0; row < bh; ++row, at += bw)
                std::memcpy(origin + row * plane.stride, data + at, bw);
        }
    }
    return true;
}

} // namespace

bool Initialize(AllocFn alloc, FreeFn free)
{
    return sAllocator.Initialize(alloc, free);
}

void Finalize()
{
    sAllocator.Finalize();
}

Decoder::~Decoder()
{
    Destroy();
}

bool Decoder::Create(uint32_t width, uint32_t height, uint32_t queueLength)
{
    // The old ring goes first, so a refused call leaves the decoder empty.
    Destroy();
    if (width == 0 || height == 0 || (width | height) & 1 || width > kMaxSide || height > kMaxSide ||
        queueLength == 0 || queueLength > kMaxQueue)
        return false;
    const uint32_t stride = internal::PaddedWidth(width);
    const uint32_t pictureBytes = stride * height * 3 / 2;
    for (uint32_t i = 0; i < queueLength; ++i) {
        mapPictures[i] = static_cast<uint8_t*>(sAllocator.Alloc(pictureBytes));
        if (mapPictures[i] == nullptr) {
            // Frees the buffers obtained so far; slots not reached are still null.
            Destroy();
            return false;
        }
        std::memset(mapPictures[i], 0, pictureBytes);
    }
    muiStride = stride;
    muiWidth = width;
    muiHeight = height;
    // Nonzero only once every buffer exists, which UnpackFrame relies on to tell that the decoder
    // is ready.
    muiQueueLength = queueLength;
    return true;
}

void Decoder::Destroy()
{
    // Taken by reference so that the slot itself becomes null and a second Destroy frees nothing
    // twice.
    for (uint8_t*& picture : mapPictures) {
        sAllocator.Free(picture);
        picture = nullptr;
    }
    muiWidth = muiHeight = muiStride = muiQueueLength = muiFirst = muiCount = 0;
}

bool Decoder::DecodeInto(const uint8_t* data, uint32_t size, uint8_t* picture) const
{
    // The data begins with its picture size, which must equal the one from Create, since the
    // planes are laid out from that.
    if (size < 4 || internal::ReadU16(data) != muiWidth || internal::ReadU16(data + 2) != muiHeight)
        return false;
    // The three planes follow one another without separators, so one position runs through them
    // all.
    uint32_t at = 4;
    const uint32_t lumaBytes = muiStride * muiHeight;
    const uint32_t chromaBytes = lumaBytes / 4;
    const Plane planes[3] = {{picture, muiStride, muiWidth, muiHeight},
                             {picture + lumaBytes, muiStride / 2, muiWidth / 2, muiHeight / 2},
                             {picture + lumaBytes + chromaBytes, muiStride / 2, muiWidth / 2, muiHeight / 2}};
    for (const Plane& plane : planes) {
        if (!DecodePlane(data, size, at, plane))
            return false;
    }
    return true;
}

bool Decoder::UnpackFrame(const void* data, uint32_t size)
{
    if (data == nullptr || muiQueueLength == 0 || muiCount == muiQueueLength)
        return false;
    // The slot after the newest picture, wrapping round: first 2 and count 2 in a ring of 3 give
    // slot 1.
    uint8_t* picture = mapPictures[(muiFirst + muiCount) % muiQueueLength];
    // A failed decode may leave part of a picture in the slot, but the count does not rise, so
    // GetFrame does not show it and the next try writes there again.
    if (!DecodeInto(static_cast<const uint8_t*>(data), size, picture))
        return false;
    ++muiCount;
    return true;
}

bool Decoder::GetFrame(mwmofilterYuvImage& image) const
{
    if (muiCount == 0)
        return false;
    // The image points into the ring, so its pixels are stable only until PopFrame frees the slot
    // for reuse or the decoder is destroyed.
    uint8_t* picture = mapPictures[muiFirst];
    image.y = picture;
    image.u = picture + muiStride * muiHeight;
    image.v = image.u + muiStride * muiHeight / 4;
    image.yStride = muiStride;
    image.uvStride = muiStride / 2;
    image.width = muiWidth;
    image.height = muiHeight;
    return true;
}

void Decoder::PopFrame()
{
    // Also prevents a division by zero below, as the queue length is 0 before Create.
    if (muiCount == 0)
        return;
    muiFirst = (muiFirst + 1) % muiQueueLength;
    --muiCount;
}

} // namespace mw::mo::mobiclip
