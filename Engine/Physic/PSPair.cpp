/*
 * Manages a pair's manifold list, which starts on an inline slot and moves to the heap when it
 * outgrows it. The list pointer may point into the pair itself, so pairs are transferred by
 * MoveFrom and not by copying bytes.
 */
#include "Engine/Physic/PSPair.h"

#include <cstring>
#include <new>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/Physic/PSManifoldMgr.h"

void PSPair::Clean(PSManifoldMgr* manifolds)
{
    // An empty pair skips the lock. NoCS release is called with the manager's lock held for the
    // whole loop.
    if (manifolds != nullptr && muiManifoldCount != 0) {
        BUScopedLock lock(manifolds->GetLock());
        for (uint32_t i = 0; i < muiManifoldCount; ++i)
            manifolds->ReleaseManifoldNoCS(mpManifolds[i]);
    }
    FreeManifolds();
}

void PSPair::RemoveManifold(uint32_t index)
{
    BU_ASSERT(index < muiManifoldCount, "removing a manifold beyond the pair's count");
    // With 3 manifolds, removing index 0 puts entry 2 there and leaves 2, so a forward walk must
    // look at the same index again.
    mpManifolds[index] = mpManifolds[--muiManifoldCount];
}

void PSPair::FreeManifolds()
{
    if (OnHeap())
        delete[] mpManifolds;
    mpManifolds = mInlineManifolds;
    mInlineManifolds[0] = nullptr;
    muiManifoldCapacity = kManifoldInitialCapacity;
    muiManifoldCount = 0;
}

void PSPair::MoveFrom(PSPair& source)
{
    BU_ASSERT(&source != this, "a pair moved onto itself");
    FreeManifolds();
    mpHandle0 = source.mpHandle0;
    mpHandle1 = source.mpHandle1;
    muiManifoldCount = source.muiManifoldCount;
    muiManifoldCapacity = source.muiManifoldCapacity;
    if (source.OnHeap()) {
        mpManifolds = source.mpManifolds;
        // Detaches the heap array from source; otherwise the FreeManifolds below would delete the
        // list just taken over.
        source.mpManifolds = source.mInlineManifolds;
    } else {
        // FreeManifolds has already pointed this list at its own inline slot, so only the contents
        // are copied.
        std::memcpy(mInlineManifolds, source.mInlineManifolds, sizeof mInlineManifolds);
    }
    source.FreeManifolds();
}

bool PSPair::AddManifold(PSManifold* manifold)
{
    if (muiManifoldCount == muiManifoldCapacity) {
        const uint32_t capacity = muiManifoldCapacity + kManifoldGrowthStep;
        // Allocated before anything changes, so on failure the old list stays intact. Capacities
        // run 1, 6, 11.
        PSManifold** grown = new (std::nothrow) PSManifold*[capacity];
        if (grown == nullptr)
            return false;
        std::memcpy(grown, mpManifolds, sizeof(PSManifold*) * muiManifoldCount);
        if (OnHeap())
            delete[] mpManifolds;
        mpManifolds = grown;
        muiManifoldCapacity = capacity;
    }
    mpManifolds[muiManifoldCount++] = manifold;
    return true;
}
