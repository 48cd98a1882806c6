/*
 * Defines the one shared pool that stands behind the reference-request entries.
 */
#include "Engine/Resources/RZRefResourceRequestEntry.h"

BUPool<RZRefResourceRequestEntry, 16> RZRefResourceRequestEntry::sPool;
