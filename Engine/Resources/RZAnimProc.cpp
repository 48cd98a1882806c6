/*
 * Defines the pool declared by the class, whose methods are all inline.
 */
#include "Engine/Resources/RZAnimProc.h"

BUPool<RZAnimProc, 16> RZAnimProc::sPool;
