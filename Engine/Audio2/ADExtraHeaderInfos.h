// One loaded extra header: its record, its data block (owned), and the
// subtitle and second-table slots bound to it (handles, kNoSlot for none).
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"

struct ADExtraHeaderInfos {
    BU_DECLARE_POOL(ADExtraHeaderInfos, 16)

public:
    static constexpr uint32_t kNoSlot = 0xFFFFFFFFu;

    uint32_t muiId = 0;
    uint32_t muiWord = 0;
    uint32_t muiDataSize = 0;
    uint32_t muiSecondTableOffset = 0;
    uint32_t muiSecondTable = 0;
    uint8_t* mpData = nullptr;
    uint32_t muiSubtitleHandle = kNoSlot;
    uint32_t muiSecondTableHandle = kNoSlot;
    ADExtraHeaderInfos* mpNext = nullptr;
};
