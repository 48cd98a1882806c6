/*
 * Defines both addresses as zero, their value until start-up placement.
 */
#include "Engine/Graphics/3ds/GRRenderPostEffects.h"

uint32_t GRRenderPostEffects::smuiRTCopy = 0;
uint32_t GRRenderPostEffects::smuiRTAddr = 0;
