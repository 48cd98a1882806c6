/*
 * Provides the storage for the static pool that ADPakStreamedFile declares.
 */
#include "Engine/Audio2/ADPakStreamedFile.h"

BUPool<ADPakStreamedFile, 16> ADPakStreamedFile::sPool;
