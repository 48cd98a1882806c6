/*
 * Frees the pointer array and zeroes its count, so unloading twice is harmless.
 */
#include "Engine/Resources/RZResourcesList.h"

BUPool<RZResourcesList, 16> RZResourcesList::sPool;

void RZResourcesList::Unload()
{
    delete[] mpList;
    mpList = nullptr;
    muiCount = 0;
}
