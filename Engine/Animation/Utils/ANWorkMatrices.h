// Matrices taken from the calling thread's work buffer for the length of a
// scope and given back when it ends; null when the work buffer has no room.
#pragma once

#include "BaseUtils/Math/BUMatrix.h"
#include "Engine/Memory/MMWorkBuffer.h"
#include "Engine/Multithread/MTThreadData.h"
#include "Engine/Multithread/MTThreadMgr.h"

class ANWorkMatrices {
public:
    explicit ANWorkMatrices(unsigned int count)
        : muiBytes(count * static_cast<unsigned int>(sizeof(BUMatrix))),
          mpMatrices(static_cast<BUMatrix*>(Work().Get(muiBytes)))
    {
    }
    ~ANWorkMatrices()
    {
        if (mpMatrices != nullptr)
            Work().Free(muiBytes, mpMatrices);
    }
    ANWorkMatrices(const ANWorkMatrices&) = delete;
    ANWorkMatrices& operator=(const ANWorkMatrices&) = delete;

    BUMatrix* Get() const { return mpMatrices; }

private:
    static MMWorkBuffer& Work() { return MTThreadMgr::GetThreadData()->mWorkBuffer; }

    unsigned int muiBytes;
    BUMatrix* mpMatrices;
};
