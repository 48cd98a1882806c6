// Streaming-side operations of the memory manager.
#pragma once

#include "Engine/Memory/MMMemoryMgrDebug.h"

class MMMemoryMgrST : public MMMemoryMgrDebug {
public:
    static constexpr unsigned kLoadingWorkBuffer = 1;

    // Frees the package loader's work-buffer record (unless its memory is
    // external) and empties it.
    void DestroyLoadingWorkBuffer();
};
