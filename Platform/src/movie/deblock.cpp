/*
 * Copies a planar YUV picture with half-size chroma into a buffer the filter owns, then evens out
 * small luma steps across block edges; chroma is copied unchanged. Filters take their memory from
 * the allocator given to Initialize. Create fixes the picture size, and Apply accepts only that
 * size. The output image points into the filter's single buffer, so it holds until the next Apply
 * or Release.
 */
#include "mw/mo/deblock.h"

#include <cstdlib>
#include <cstring>

#include "movie_internal.h"
#include "mw/mo/moviefile.h"

namespace mw::mo::deblock {

struct Filter {
    uint32_t stride;
    uint32_t width;
    uint32_t height;
    uint8_t* pixels;
};

namespace {

internal::Allocator sAllocator;

void Smooth(uint8_t& p, uint8_t& q)
{
    // A step above kThreshold is left alone. Within it both pixels take the mean, rounded up at a
    // half: 100 and 105 both become 103.
    const int step = std::abs(int{p} - int{q});
    if (step == 0 || step > kThreshold)
        return;
    const uint8_t mean = static_cast<uint8_t>((p + q + 1) / 2);
    p = mean;
    q = mean;
}

void SmoothLuma(uint8_t* y, uint32_t stride, uint32_t width, uint32_t height)
{
    // Starts at the second block because the picture's left border has no neighbour; the pass
    // below skips the top border likewise. That pass works on pixels this one has already changed.
    for (uint32_t row = 0; row < height; ++row) {
        for (uint32_t x = file::kBlockSize; x < width; x += file::kBlockSize)
            Smooth(y[row * stride + x - 1], y[row * stride + x]);
    }
    for (uint32_t edge = file::kBlockSize; edge < height; edge += file::kBlockSize) {
        for (uint32_t x = 0; x < width; ++x)
            Smooth(y[(edge - 1) * stride + x], y[edge * stride + x]);
    }
}

void CopyPlane(uint8_t* dst, uint32_t dstStride, const uint8_t* src, uint32_t srcStride, uint32_t width,
               uint32_t height)
{
    for (uint32_t row = 0; row < height; ++row)
        std::memcpy(dst + row * dstStride, src + row * srcStride, width);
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

Filter* Create(uint32_t width, uint32_t height)
{
    // The OR has its lowest bit set if either side is odd; both must be even because chroma has
    // half the width and height.
    if (width == 0 || height == 0 || (width | height) & 1 || width > 0x1000 || height > 0x1000)
        return nullptr;
    Filter* filter = static_cast<Filter*>(sAllocator.Alloc(sizeof(Filter)));
    if (filter == nullptr)
        return nullptr;
    filter->stride = internal::PaddedWidth(width);
    filter->width = width;
    filter->height = height;
    // Luma plus two chroma planes of a quarter each: stride 512 and height 240 give 122880 + 2 *
    // 30720 = 184320 bytes.
    const uint32_t bytes = filter->stride * height * 3 / 2;
    filter->pixels = static_cast<uint8_t*>(sAllocator.Alloc(bytes));
    if (filter->pixels == nullptr) {
        sAllocator.Free(filter);
        return nullptr;
    }
    std::memset(filter->pixels, 0, bytes);
    return filter;
}

void Release(Filter* filter)
{
    if (filter == nullptr)
        return;
    sAllocator.Free(filter->pixels);
    sAllocator.Free(filter);
}

bool Apply(Filter* filter, const mwmofilterYuvImage& input, mwmofilterYuvImage& output)
{
    // A refused input leaves output unchanged.
    if (filter == nullptr || input.width != filter->width || input.height != filter->height || input.y == nullptr ||
        input.u == nullptr || input.v == nullptr || input.yStride < input.width || input.uvStride < input.width / 2)
        return false;
    const uint32_t w = filter->width;
    const uint32_t h = filter->height;
    const uint32_t stride = filter->stride;
    output.y = filter->pixels;
    output.u = output.y + stride * h;
    output.v = output.u + stride * h / 4;
    output.yStride = stride;
    output.uvStride = stride / 2;
    output.width = w;
    output.height = h;
    CopyPlane(output.y, stride, input.y, input.yStride, w, h);
    CopyPlane(output.u, stride / 2, input.u, input.uvStride, w / 2, h / 2);
    CopyPlane(output.v, stride / 2, input.v, input.uvStride, w / 2, h / 2);
    SmoothLuma(output.y, stride, w, h);
    return true;
}

} // namespace mw::mo::deblock
