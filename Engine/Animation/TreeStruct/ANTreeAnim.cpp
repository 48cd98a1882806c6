/*
 * Provides the single definition of the static pool that ANTreeAnim declares.
 */
#include "Engine/Animation/TreeStruct/ANTreeAnim.h"

BUPool<ANTreeAnim, 16> ANTreeAnim::sPool;
