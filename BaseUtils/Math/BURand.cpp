/*
 * Steps the calling thread's state once per call and returns bits 16 to 30; state 0 gives 38.
 */
#include "BaseUtils/Math/BURand.h"

#include "BaseUtils/Multithread/BUThreadHooks.h"

int BURand()
{
    unsigned int& state = BURandSeed();
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFFu);
}

unsigned int& BURandSeed()
{
    if (const auto seed = BUGetThreadHooks().randSeed)
        return seed();
    thread_local unsigned int ownSeed = 0;
    return ownSeed;
}
