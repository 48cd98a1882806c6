// The deblocking filter: copies a picture and smooths the small steps of
// its luma plane across the 8 x 8 block edges.
#pragma once

#include <cstdint>

#include "mw/mo/allocator.h"
#include "mw/mo/mobiclip.h"

namespace mw::mo::deblock {

// Steps of at most this much across a block edge are smoothed.
constexpr int kThreshold = 3;

struct Filter;

bool Initialize(AllocFn alloc, FreeFn free);
void Finalize();

// Null for a zero or odd size or short memory.
Filter* Create(uint32_t width, uint32_t height);
void Release(Filter* filter);
// Filters input into the filter's own picture (lines padded to a power of
// two, as the decoder's), described by output. False
// when the input is not of the filter's size.
bool Apply(Filter* filter, const mwmofilterYuvImage& input, mwmofilterYuvImage& output);

} // namespace mw::mo::deblock
