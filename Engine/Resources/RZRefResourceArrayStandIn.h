// Stand-in: a resource's reference array until reference arrays land. It
// keeps no references: a 5020 chunk is accepted and passed over, resolving
// does nothing, and load requests count the loads of the resource itself
// (its load count), asking the resource manager for its discardable data
// when the count leaves 0 and dropping it when the count comes back to 0.
#pragma once

#include <atomic>
#include <cstdint>

#include "Engine/Resources/RZResDiscardablePriority.h"

class BUStream;
class LDChunk;
class RZResource;

class RZRefResourceArray {
public:
    static constexpr unsigned int kChunkType = 5020;

    // True for a 5020 chunk; the stream is left where it is.
    bool Load(LDChunk& chunk, BUStream&, unsigned int, unsigned int);
    void Resolve(unsigned int) {}
    void Unresolve() {}
    int32_t GetLoadCount() const { return miLoadCount.load(); }
    bool IsLoaded(const RZResource*) const { return true; }
    void RequestLoadImmediate(RZResource* resource, RZResDiscardablePriority_e priority);
    void RequestUnloadImmediate(RZResource*);
    // The reference-request thread is not running yet.
    static bool IsRequestThreadRunning() { return false; }

private:
    std::atomic<int32_t> miLoadCount{0};
};
