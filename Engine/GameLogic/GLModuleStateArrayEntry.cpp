/*
 * Defines the one pool that state-array registry entries come from.
 */
#include "Engine/GameLogic/GLModuleStateArrayEntry.h"

BUPool<GLModuleStateArrayEntry, 32> GLModuleStateArrayEntry::sPool;
