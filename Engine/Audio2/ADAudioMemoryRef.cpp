/*
 * Defines the static pool that the shared sample record declares.
 */
#include "Engine/Audio2/ADAudioMemoryRef.h"

BUPool<ADAudioMemoryRef, 16> ADAudioMemoryRef::sPool;
