/*
 * Provides the single definition of the static pool that ANTreeUtil declares.
 */
#include "Engine/Animation/TreeStruct/ANTreeUtil.h"

BUPool<ANTreeUtil, 16> ANTreeUtil::sPool;
