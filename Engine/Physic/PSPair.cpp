#include "Engine/Physic/PSPair.h"

#include <cstring>
#include <new>

#include "BaseUtils/Debug/BUAssert.h"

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
        source.mpManifolds = source.mInlineManifolds;
    } else {
        std::memcpy(mInlineManifolds, source.mInlineManifolds, sizeof mInlineManifolds);
    }
    source.FreeManifolds();
}

bool PSPair::AddManifold(PSManifold* manifold)
{
    if (muiManifoldCount == muiManifoldCapacity) {
        const uint32_t capacity = muiManifoldCapacity + kManifoldGrowthStep;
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
