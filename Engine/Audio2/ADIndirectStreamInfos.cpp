/*
 * Provides the storage for the static pool that ADIndirectStreamInfos declares.
 */
#include "Engine/Audio2/ADIndirectStreamInfos.h"

BUPool<ADIndirectStreamInfos, 16> ADIndirectStreamInfos::sPool;
