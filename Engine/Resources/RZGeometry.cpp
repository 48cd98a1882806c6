/*
 * Defines the static pool that RZGeometry's pool declaration relies on.
 */
#include "Engine/Resources/RZGeometry.h"

BUPool<RZGeometry, 16> RZGeometry::sPool;
