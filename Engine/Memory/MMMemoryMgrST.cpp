/*
 * Releases one entry of the manager's work-buffer array, the package loader's.
 */
#include "Engine/Memory/MMMemoryMgrST.h"

void MMMemoryMgrST::DestroyLoadingWorkBuffer()
{
    mWorkBuffers[kLoadingWorkBuffer].Release();
}
