/*
 * Provides the storage for the static pool that ADExtraHeaderInfos declares.
 */
#include "Engine/Audio2/ADExtraHeaderInfos.h"

BUPool<ADExtraHeaderInfos, 16> ADExtraHeaderInfos::sPool;
