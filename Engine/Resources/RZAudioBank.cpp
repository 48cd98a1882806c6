/*
 * Holds the definition of the static object pool for RZAudioBank.
 */
#include "Engine/Resources/RZAudioBank.h"

BUPool<RZAudioBank, 16> RZAudioBank::sPool;
