// Diagnostic operations of the memory manager.
#pragma once

#include "Engine/Memory/3ds/MMMemoryMgrImp.h"

class MMMemoryMgrDebug : public MMMemoryMgrImp {
public:
    // The heap table entry; null for heaps without memory (3, 5).
    MMHeapBC* GetHeap(MemoryHeaps_e heap) const;
    void AddMemoryWatch(const void* address, unsigned size, const char* name);
};
