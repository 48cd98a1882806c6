/*
 * Defines the class's static pool; its 16 has to match the one in BU_DECLARE_POOL.
 */
#include "Engine/GameLogic/GLCriticalSection.h"

BUPool<GLCriticalSection, 16> GLCriticalSection::sPool;
