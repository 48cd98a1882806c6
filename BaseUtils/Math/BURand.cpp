#include "BaseUtils/Math/BURand.h"

#include "Engine/Multithread/MTThreadData.h"
#include "Engine/Multithread/MTThreadMgr.h"

int BURand()
{
    unsigned int& state = BURandSeed();
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFFu);
}

unsigned int& BURandSeed()
{
    return MTThreadMgr::GetThreadData()->muiRandSeed;
}
