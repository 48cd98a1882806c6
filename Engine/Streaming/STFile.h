// The shared file object of one translated path, from its pool. The stream
// manager keeps every file in its open-file list and hands it out by
// reference count; the worker index names the worker its tasks go to.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/Streaming/3ds/STFileImp.h"

class STFile : public STFileImp {
    BU_DECLARE_POOL(STFile, 16)

public:
    STFile(const char* path, uint32_t workerIndex) : STFileImp(path), muiWorkerIndex(workerIndex) {}

    // Opens with the streaming-only bits (0x08 to 0x80) removed.
    uint32_t Open(uint32_t openFlags) override;

    uint32_t GetWorkerIndex() const { return muiWorkerIndex; }
    STFile* GetNext() const { return mpNext; }
    void SetNext(STFile* next) { mpNext = next; }

private:
    STFile* mpNext = nullptr;
    uint32_t muiWorkerIndex;
};
