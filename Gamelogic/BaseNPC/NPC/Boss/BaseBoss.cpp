/*
 * Forwards a boss's state count, arguments and layer count unchanged to BaseLogic.
 */
#include "Gamelogic/BaseNPC/NPC/Boss/BaseBoss.h"

BaseBoss::BaseBoss(uint32_t stateCount, const BaseArgs* args, uint32_t layerCount)
    : BaseLogic(stateCount, args, layerCount)
{}

void BaseBoss::PostInit() {}
