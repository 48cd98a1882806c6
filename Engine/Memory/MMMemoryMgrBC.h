// Portable base of the memory manager.
#pragma once

class MMMemoryMgrBC {
public:
    MMMemoryMgrBC() = default;
    virtual ~MMMemoryMgrBC() = default;
    MMMemoryMgrBC(const MMMemoryMgrBC&) = delete;
    MMMemoryMgrBC& operator=(const MMMemoryMgrBC&) = delete;

    // Called once by the engine after start-up; nothing to do here.
    virtual void PostInitHeap() {}
};
