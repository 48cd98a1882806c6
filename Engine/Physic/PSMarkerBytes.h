// One marker byte per entry, cleared, from the thread's work buffer; given
// back when it goes out of scope.
#pragma once

#include <cstdint>
#include <cstring>

#include "Engine/Memory/MMWorkBuffer.h"
#include "Engine/Multithread/MTThreadMgr.h"

class PSMarkerBytes {
public:
    explicit PSMarkerBytes(unsigned count)
        : mWork(MTThreadMgr::GetThreadData()->mWorkBuffer), muiCount(count),
          mpBytes(static_cast<uint8_t*>(mWork.Get(count)))
    {
        if (mpBytes != nullptr)
            std::memset(mpBytes, 0, count);
    }
    ~PSMarkerBytes() { mWork.Free(muiCount, mpBytes); }
    PSMarkerBytes(const PSMarkerBytes&) = delete;
    PSMarkerBytes& operator=(const PSMarkerBytes&) = delete;

    bool Valid() const { return mpBytes != nullptr; }
    uint8_t& operator[](unsigned i) { return mpBytes[i]; }

private:
    MMWorkBuffer& mWork;
    unsigned muiCount;
    uint8_t* mpBytes;
};
