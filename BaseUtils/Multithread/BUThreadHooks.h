// What BaseUtils takes from the engine's per-thread records: the random seed
// and the heap stack. The engine's thread manager installs the hooks at
// start-up; without them each thread keeps a seed of its own and pool pages
// come from whatever heap is current.
#pragma once

struct BUThreadHooks {
    unsigned int& (*randSeed)() = nullptr; // the calling thread's random seed
    bool (*pushMainHeap)() = nullptr;      // makes the main heap current; false when refused
    void (*popHeap)() = nullptr;           // undoes an accepted pushMainHeap
};

// Set once, before a second thread runs.
void BUSetThreadHooks(const BUThreadHooks& hooks);
const BUThreadHooks& BUGetThreadHooks();

// Makes the main heap the calling thread's current heap for a scope.
class BUMainHeapScope {
public:
    BUMainHeapScope();
    ~BUMainHeapScope();
    BUMainHeapScope(const BUMainHeapScope&) = delete;
    BUMainHeapScope& operator=(const BUMainHeapScope&) = delete;

private:
    bool mbPushed;
};
