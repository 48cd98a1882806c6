// The sizes of one object's bone buffers: every part of the block, their
// total with a slack for the alignment of the parts, and the counts.
#pragma once

#include <cstdint>

struct ANBufferSizes {
    static constexpr uint32_t kSlack = 16;

    uint32_t muiHeaderBytes;
    uint32_t muiBitSetBytes;
    uint32_t muiSlackBytes;
    uint32_t muiTransformBytes;
    uint32_t muiMorphBytes;
    uint32_t muiTotalBytes;
    uint32_t muiBoneCount;
    uint32_t muiMorphCount;
};
