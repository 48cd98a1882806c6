/*
 * Defines the one static pool object that class PSObjColPrimDynamicData declares.
 */
#include "Engine/Physic/PSObjColPrimDynamicData.h"

BUPool<PSObjColPrimDynamicData, 16> PSObjColPrimDynamicData::sPool;
