// A hash table of distance-field cells that ages its cells out a few
// buckets per call, so no frame pays for a full sweep.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUArray.h"

struct PSSdfCell;

class PSSparseSDF {
public:
    static constexpr unsigned kBucketCount = 2383;
    // Buckets visited by one clean-up call.
    static constexpr unsigned kBucketsPerClean = 100;
    // A cell unused for more frames than this is released.
    static constexpr uint32_t kMaxCellAge = 150;
    static constexpr unsigned kStateWordCount = 4;

    PSSparseSDF() = default;
    ~PSSparseSDF();
    PSSparseSDF(const PSSparseSDF&) = delete;
    PSSparseSDF& operator=(const PSSparseSDF&) = delete;

    // Holds kBucketCount empty buckets afterwards.
    void Initialize();
    // Releases every cell and sets the state words back.
    void Reset();
    // Visits the next kBucketsPerClean buckets, the engine frame counter
    // telling the age of their cells.
    void CleanOldCells();
    void CleanOldCells(uint32_t frame);

    unsigned GetBucketCount() const { return mBuckets.GetCount(); }
    // The head of a bucket's chain.
    PSSdfCell*& Bucket(unsigned index) { return mBuckets[index]; }
    uint32_t GetStateWord(unsigned index) const { return muiState[index]; }
    uint32_t GetCleanPos() const { return muiCleanPos; }

private:
    static constexpr uint32_t kInitialState[kStateWordCount] = {1, 1, 0, 0};

    BUArray<PSSdfCell*> mBuckets{0, kBucketCount, false};
    uint32_t muiState[kStateWordCount] = {0, 0, 0, 0};
    uint32_t muiCleanPos = 0;
};
