// The memory manager: six numbered heaps carved at start-up from the
// application heap and device memory, and the small-block heap chain.
//
//   void* p = gpMemoryMgr->Alloc(size, 16, MEMHEAP_MAIN, 0);  // null on failure
//   MMHeap<MMNode>::Free(p);                                  // or operator delete
//
// The engine's operator new/delete route here (16-byte alignment, the
// calling thread's current heap, see MMAutoPushHeap).
#pragma once

#include "Engine/Memory/MMMemoryMgrST.h"

class MMMemoryMgr : public MMMemoryMgrST {
public:
    MMMemoryMgr() = default;
};

extern MMMemoryMgr* gpMemoryMgr;

// Exercises each allocation operator once; called by the main entry right
// after the main thread's record is set up.
void ForceActive();
