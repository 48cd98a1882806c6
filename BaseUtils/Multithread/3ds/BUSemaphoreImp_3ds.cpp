/*
 * The length of a nonzero timeout is ignored: 1 and 1000 wait alike.
 */
#include "BaseUtils/Multithread/3ds/BUSemaphoreImp.h"

bool BUSemaphoreImp::WaitFor(unsigned timeout)
{
    if (timeout == 0)
        return mSemaphore.TryAcquire();
    mSemaphore.Acquire();
    return true;
}
