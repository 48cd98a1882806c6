/*
 * Defines the file pool and strips streaming-only flag bits before opening.
 */
#include "Engine/Streaming/STFile.h"

#include "Engine/Streaming/STStreamMgrBC.h"

BUPool<STFile, 16> STFile::sPool;

uint32_t STFile::Open(uint32_t openFlags)
{
    return STFileImp::Open(openFlags & ~STStreamMgrBC::kOpenStreamingBits);
}
