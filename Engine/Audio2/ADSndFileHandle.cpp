/*
 * Defines the static pools that the three open-file kinds declare in their header.
 */
#include "Engine/Audio2/ADSndFileHandle.h"

BUPool<ADSndInMemoryFileHandle, 16> ADSndInMemoryFileHandle::sPool;
BUPool<ADSndStreamingFileHandle, 16> ADSndStreamingFileHandle::sPool;
BUPool<ADSndIndirectStreamFileHandle, 16> ADSndIndirectStreamFileHandle::sPool;
