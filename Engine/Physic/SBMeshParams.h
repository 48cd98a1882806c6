#pragma once

#include <cstdint>

// A mesh soft body's construction record: the packed mesh block (32-bit
// words, read in place) and its size in words.
struct SBMeshParams {
    uint32_t muiCount;
    // Non-zero: the count is halved.
    uint32_t muiHalve;
    uint32_t muiWord;
    const uint32_t* mpBlock;
    uint32_t muiBlockWords;
};
