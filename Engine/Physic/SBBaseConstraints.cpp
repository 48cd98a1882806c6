/*
 * Defines the static pool shared by all SBBaseConstraints objects.
 */
#include "Engine/Physic/SBBaseConstraints.h"

BUPool<SBBaseConstraints, 16> SBBaseConstraints::sPool;
