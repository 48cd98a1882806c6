// A stream the sound engine reads from its owner's memory rather than from
// a file (a cutscene soundtrack): its file id (the key), its size in bytes,
// the owner with a cookie, and the two callbacks that hand the bytes over
// and tell whether they are there.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"

struct ADIndirectStreamInfos {
    BU_DECLARE_POOL(ADIndirectStreamInfos, 16)

public:
    using ReadCallback = uint32_t (*)(void* owner, unsigned char* destination, uint32_t cookie, uint32_t offset,
                                      uint32_t length);
    using DataReadyCallback = bool (*)(void* owner, uint32_t cookie, uint32_t offset, uint32_t length);

    uint32_t muiValue = 0;
    uint32_t muiFileId = 0;
    uint32_t muiSize = 0;
    void* mpOwner = nullptr;
    uint32_t muiCookie = 0;
    ReadCallback mpRead = nullptr;
    DataReadyCallback mpDataReady = nullptr;
    ADIndirectStreamInfos* mpNext = nullptr;
};
