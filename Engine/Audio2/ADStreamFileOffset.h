// Where one streamed file of "L:/Streams2.dat" lies: its record, and the
// start and size of its audio data (the sound engine's position 0).
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"

struct ADStreamFileOffset {
    BU_DECLARE_POOL(ADStreamFileOffset, 16)

public:
    uint64_t muiRecordOffset = 0;
    uint32_t muiKept = 0;
    uint32_t muiFileId = 0;
    uint32_t muiExtraHeaderSize = 0;
    uint32_t muiGapSize = 0;
    uint64_t muiDataOffset = 0;
    uint32_t muiDataSize = 0;
    uint32_t muiPackageIndex = 0;
    ADStreamFileOffset* mpNext = nullptr;
};
