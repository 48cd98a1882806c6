// Stand-in: the managers of other subsystems that the hero calls directly
// (input masks, health, HUD contextual actions, the camera
// manager's registration, the danger-sense tingle), until
// their own work lands. Each records what it was told, so the hero's calls
// can be followed.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"

class VantorServicesStandIn {
public:
    static constexpr uint32_t kNoKey = 0xFFFFFFFFu;

    // Input masks: a key per pushed mask.
    static uint32_t InputMaskAddMask(uint32_t bits, uint32_t kind);
    static void InputMaskRemoveMask(uint32_t key);
    static bool IsInputMaskHeld(uint32_t key);
    static uint32_t GetInputMaskBits(uint32_t key);
    static uint32_t GetHeldInputMaskCount();

    static void RemoveContextualAction(uint32_t action);

    // Forgets everything recorded.
    static void Reset();

    // The combat-table manager, told of the hero after its initialisation.
    static inline GameObjHandle smhCombatTableManager = kNoGameObjHandle;
    // The health manager, told when a cutscene takes the hero.
    static inline GameObjHandle smhHealthManager = kNoGameObjHandle;
    static inline bool smbDizzy = false;
    static inline bool smbForceDisableTingleFX = false;
    static inline uint32_t smuiLastRemovedAction = kNoKey;
};
