// The shared state the hero writes into other managers, and a way back to
// that of a fresh game.
#pragma once

#include "Gamelogic/BaseGameplay/FX/ArkelSenseTingle.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HealthManager.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"

// No input mask held, the stick not inverted, the tingle allowed.
inline void ResetHeroServices()
{
    GameStateManager::smInputMask.Clear();
    HealthManager::smbDizzy = false;
    ArkelSenseTingle::smbForceDisableTingleFX = false;
}

// The bits of the held input mask with the key; 0 when it is not held.
inline uint32_t HeldInputMaskBits(uint32_t key)
{
    return GameStateManager::smInputMask.GetValue(key, 0);
}
