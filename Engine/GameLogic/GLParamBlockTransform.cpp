/*
 * Defines the static pool object that GLParamBlockTransform declares through BU_DECLARE_POOL.
 */
#include "Engine/GameLogic/GLParamBlockTransform.h"

BUPool<GLParamBlockTransform, 16> GLParamBlockTransform::sPool;
