/*
 * Keeps heap-allocated cells in singly linked chains, one per bucket; the table owns them, deletes
 * them on reset, destruction or ageing, and lets each clean-up call resume at the bucket where the
 * last one stopped.
 */
#include "Engine/Physic/PSSparseSDF.h"

#include "Engine/GEEngineMgr.h"
#include "Engine/Physic/PSSdfCell.h"

BUPool<PSSdfCell, 16> PSSdfCell::sPool;

PSSparseSDF::~PSSparseSDF()
{
    Reset();
    mBuckets.SetCount(0);
}

void PSSparseSDF::Initialize()
{
    mBuckets.SetCount(kBucketCount);
    for (unsigned i = 0; i < mBuckets.GetCount(); ++i)
        mBuckets[i] = nullptr;
    Reset();
}

void PSSparseSDF::Reset()
{
    for (unsigned i = 0; i < mBuckets.GetCount(); ++i) {
        PSSdfCell* cell = mBuckets[i];
        mBuckets[i] = nullptr;
        while (cell != nullptr) {
            PSSdfCell* next = cell->next;
            delete cell;
            cell = next;
        }
    }
    for (unsigned i = 0; i < kStateWordCount; ++i)
        muiState[i] = kInitialState[i];
}

void PSSparseSDF::CleanOldCells()
{
    CleanOldCells(gpEngineMgrPtr != nullptr ? gpEngineMgrPtr->GetFrameCounter() : 0);
}

void PSSparseSDF::CleanOldCells(uint32_t frame)
{
    const unsigned count = mBuckets.GetCount();
    if (count == 0)
        return;
    for (unsigned visit = 0; visit < kBucketsPerClean; ++visit) {
        // Points at the pointer that leads to the current cell, so a bucket's head and a later
        // cell are unlinked the same way.
        PSSdfCell** link = &mBuckets[muiCleanPos];
        while (*link != nullptr) {
            PSSdfCell* cell = *link;
            // Unsigned subtraction survives a wrap of the counter: frame 10 less 0xFFFFFFF6 gives
            // 20, so the cell stays.
            if (frame - cell->lastUseFrame <= kMaxCellAge) {
                link = &cell->next;
                continue;
            }
            *link = cell->next;
            delete cell;
        }
        muiCleanPos = muiCleanPos + 1 < count ? muiCleanPos + 1 : 0;
    }
}
