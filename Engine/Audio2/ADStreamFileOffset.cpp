/*
 * Defines the one pool that ADStreamFileOffset records share.
 */
#include "Engine/Audio2/ADStreamFileOffset.h"

BUPool<ADStreamFileOffset, 16> ADStreamFileOffset::sPool;
