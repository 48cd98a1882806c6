/*
 * Defines the static pool that goes with BU_DECLARE_POOL in the class.
 */
#include "Engine/Graphics/GRTexture.h"

BUPool<GRTexture, 16> GRTexture::sPool;
