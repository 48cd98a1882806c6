/*
 * Passes both counts to BaseModule and answers active-state messages with 0, unread.
 */
#include "Gamelogic/BaseNPC/NPC/Boss/BossModule.h"

BossModule::BossModule(uint32_t stateCount, uint32_t layerCount) : BaseModule(stateCount, layerCount) {}

uint32_t BossModule::HandleMessageWhenActive(uint32_t, void*)
{
    return 0;
}
